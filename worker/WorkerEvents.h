#pragma once

// Identifiers of the events that a worker posts to the window that started it.
// Progress (0-99) and completion (100, with the digest text) of a calculation.
constexpr int ID_WORKER_EVENT = 1005;
// A calculation that cannot give a digest; the event's integer is the WorkerFailure.
constexpr int ID_WORKER_FAILED = 1006;
