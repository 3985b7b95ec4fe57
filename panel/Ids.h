#pragma once

// Identifiers of the panel's controls and of the events that a worker posts to the panel.
constexpr int ID_BROWSE = 1001;
constexpr int ID_CALCULATE = 1002;
constexpr int ID_COPY_RESULT = 1003;
constexpr int ID_HASH_TYPE = 1004;
// Progress (0-99) and completion (100, with the digest text) of a calculation.
constexpr int ID_WORKER_EVENT = 1005;
// A calculation that cannot give a digest; the event's string says why, or is empty when
// the toolkit has already reported the error itself.
constexpr int ID_WORKER_FAILED = 1006;
