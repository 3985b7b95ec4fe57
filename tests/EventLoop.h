#pragma once

// Running the toolkit's event loop from test and benchmark code, which waits for what the
// program does in response to events.

#include <chrono>
#include <functional>

using namespace std::chrono_literals;

// Runs the event loop (toolkit events, queued events, idle processing) until the predicate
// holds or the timeout passes; returns the predicate's last value.
bool WaitFor(const std::function<bool()>& predicate, std::chrono::milliseconds timeout = 20s);
// One round of the event loop, waiting at most a few milliseconds for something to happen.
void PumpEvents();
