#pragma once

#include <wx/string.h>

#include <cstddef>
#include <memory>
#include <tuple>

class wxFile;
class wxThread;

// Opens the file for reading once from its start to its end, and tells the system so where it
// can be told, so that it reads ahead in large steps and does not keep what has been read.
// Other programs may still write, rename or delete the file meanwhile. When the file cannot be
// opened, returns false with the system's error code.
bool OpenSequential(wxFile& file, const wxString& path, unsigned long& error);

// What the system says of an open file: which file it is (where the system tells it at no
// cost: Linux), its length and when its contents and its attributes were last changed, to the
// finest step that the file system keeps. Any write changes the last two, while a read changes
// none of it.
struct FileState
{
    unsigned long long volume = 0;
    unsigned long long id = 0;
    long long length = -1;
    long long written = 0; // the time of the last write
    long long changed = 0; // the time of the last change of contents or attributes

    bool operator==(const FileState& other) const
    {
        return std::tie(volume, id, length, written, changed) ==
               std::tie(other.volume, other.id, other.length, other.written, other.changed);
    }
    bool operator!=(const FileState& other) const { return !(*this == other); }
};
// Takes the open file's state; false with the system's error code where the system cannot tell.
bool TakeFileState(const wxFile& file, FileState& state, unsigned long& error);

// Memory that reads are made into, given back to the system as it was taken from it.
struct ReadMemoryRelease
{
    void operator()(unsigned char* bytes) const;
};
using ReadMemory = std::unique_ptr<unsigned char[], ReadMemoryRelease>;
// Takes `size` bytes for reads, laid out so that the system maps them in as few pages as it can:
// every byte read is copied there and then hashed from there, and on a cached file the misses of
// the processor's page table cost a reader and the hash more than the copy.
ReadMemory TakeReadMemory(std::size_t size);

// Reads up to `size` bytes of the file from the offset, from any thread and without moving the
// file's position; the number of bytes read (0 at the end of the file), or -1 with the system's
// error code.
long long ReadAt(const wxFile& file, unsigned char* buffer, std::size_t size, long long offset, unsigned long& error);
// Whether a read failed with this code only because a signal came: read again at once.
bool IsInterruptedRead(unsigned long code);
// Whether it failed because the device is momentarily not ready: read again in a moment.
bool IsNotReadyRead(unsigned long code);

// The system's clock now, in the units and from the epoch of FileState's times.
long long FileTimeNow();
// The coarsest step in which a file system keeps a file's times, FAT's two seconds, in the units
// of FileState's times: the system does not say which step a file system keeps. A write within
// the same step as the one before it can leave the file's times as they were.
extern const long long kFileTimeStep;

// When the file's contents or attributes last changed, as its times tell.
inline long long LastChange(const FileState& state)
{
    return state.written > state.changed ? state.written : state.changed;
}
// Whether a write at this moment could leave the file's times as they are: its last change is
// within one time step of the file system of now (or later than now, by a clock that differs).
inline bool ChangedAMomentAgo(const FileState& state, long long now)
{
    return LastChange(state) > now - kFileTimeStep && LastChange(state) < now + kFileTimeStep;
}

// Asks the system to end an open or a read that the thread is blocked in, where the system can
// (a share whose server has gone). Called from another thread; harmless when the thread is not
// opening or reading.
void CancelBlockedRead(wxThread& reader);

// Whether an open or a read failed with this system error code because CancelBlockedRead()
// ended it.
bool IsCancelledRead(unsigned long code);
