#pragma once

// Identifiers of the panel's controls, its timer and the events that a worker posts to it.
constexpr int ID_BROWSE = 1001;
constexpr int ID_CALCULATE = 1002;
constexpr int ID_COPY_RESULT = 1003;
constexpr int ID_HASH_TYPE = 1004;
// Progress (0-99) and completion (100, with the digest text) of a calculation.
constexpr int ID_WORKER_EVENT = 1005;
// A calculation that cannot give a digest; the event's string says why, or is empty when
// the toolkit has already reported the error itself.
constexpr int ID_WORKER_FAILED = 1006;
// The panel's timer that brings the gauge up to the newest progress.
constexpr int ID_GAUGE_TIMER = 1007;
// The shortest time between two new values on the gauge, in milliseconds.
constexpr int GAUGE_INTERVAL_MS = 50;
