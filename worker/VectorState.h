#pragma once

// Marks the upper halves of the processor's vector registers unused. Under Wine a thread comes
// back from every system call with them in use, and the SSE instructions of the SHA-1 hash
// (the processor's SHA extensions) then ran a fifth to a third slower until the thread cleared
// them: a progress event per percent slowed the whole hash. Elsewhere there is nothing to clear.
#if defined(_WIN32) && defined(__x86_64__)
void ClearUpperVectorState();
#else
inline void ClearUpperVectorState() {}
#endif
