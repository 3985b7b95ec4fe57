#pragma once

class wxFile;

// Tells whether another program has a file open for writing, or maps it for writing, from the
// moment the watch begins until it ends, where the system gives the means. The other program is
// never kept from its work: where the system makes it wait for the watch (a lease on Linux), the
// watch lets go at once.
//   Linux:   a read lease (F_SETLEASE), which the system grants only while nobody has the file
//            open for writing and breaks when somebody opens it for writing or truncates it;
//            none on a file that the user may not lease (not its owner), nor on a file system
//            without leases (NFS 3, FUSE file systems that refuse them) or whose server decides
//            (NFS 4, SMB).
//   Windows: a share-mode probe for a writer at the start, and a read oplock (Windows 7 and
//            later, on NTFS and on shares that grant it), which breaks when somebody opens the
//            file for writing.
class WriterWatch
{
public:
    enum class Start
    {
        Watching,      // any writer from now on is seen
        WriterPresent, // another program has the file open for writing now
        Unwatched      // the system gives no means: only the file's own state tells of a change
    };

    WriterWatch() = default;
    ~WriterWatch();
    WriterWatch(const WriterWatch&) = delete;
    WriterWatch& operator=(const WriterWatch&) = delete;

    // Begins watching the file that `file` has open for reading.
    Start Begin(const wxFile& file);
    // Whether a writer has come since a Begin() that returned Watching.
    bool WriterCame();

private:
    void End();

    int m_descriptor = -1;  // Linux: the leased descriptor
    void* m_oplock = nullptr; // Windows: the handle that holds the oplock
    void* m_event = nullptr;  // Windows: signalled when the oplock breaks
    void* m_request = nullptr; // Windows: the pending oplock request
    bool m_broken = false;
};
