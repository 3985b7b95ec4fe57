#pragma once

// Windows: a share-mode probe for a writer, at the start and at the end, and a read oplock
// (Windows 7 and later, on NTFS and on shares that grant it) held on a handle of its own. The
// system breaks a read oplock when another handle writes to the file (not paging I/O, so never a
// store through a mapped view) or locks a range of it; an open for writing does not break it.
// The probe fails while another program has the file open for writing, and also while a mapping
// that may be written exists, after its handle is closed: so a writer through a mapped view is
// seen there, before the read and after it.
struct WriterWatchPort
{
    void* oplock = nullptr;  // the handle that holds the oplock
    void* event = nullptr;   // signalled when the oplock breaks
    void* request = nullptr; // the pending oplock request
};

// An oplock's break means a write or a lock of a range: only the bytes tell which.
constexpr bool kWatchBreakIsAWriter = false;
