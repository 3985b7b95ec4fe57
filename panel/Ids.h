#pragma once

#include "worker/WorkerEvents.h"

// Identifiers of the panel's controls and its timer.
constexpr int ID_BROWSE = 1001;
constexpr int ID_CALCULATE = 1002;
constexpr int ID_COPY_RESULT = 1003;
constexpr int ID_HASH_TYPE = 1004;
// The panel's timer that brings the gauge up to the newest progress.
constexpr int ID_GAUGE_TIMER = 1007;
// The shortest time between two new values on the gauge, in milliseconds.
constexpr int GAUGE_INTERVAL_MS = 50;
