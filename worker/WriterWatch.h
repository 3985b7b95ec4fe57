#pragma once

#include "worker/SequentialFile.h"

#ifdef __WINDOWS__
#include "worker/WriterWatch_msw.h"
#else
#include "worker/WriterWatch_posix.h"
#endif

class wxFile;

// Tells whether another program may have changed a file while it was read: by watching for
// writers from the moment the watch begins until it ends, where the system gives the means, and
// otherwise by what the file's own times can tell on its file system. The other program is never
// kept from its work: where the system makes it wait for the watch (a lease on Linux), the watch
// lets go at once. What each system gives is in its part (WriterWatch_posix.h, WriterWatch_msw.h).
class WriterWatch
{
public:
    enum class Start
    {
        Watching,      // the watch sees the writers that its system tells of, from now on
        WriterPresent, // another program has the file open for writing now
        Unwatched      // the system gives no means: only the file's own state tells of a change
    };

    WriterWatch() = default;
    ~WriterWatch();
    WriterWatch(const WriterWatch&) = delete;
    WriterWatch& operator=(const WriterWatch&) = delete;

    // Begins watching the file that `file` has open for reading.
    Start Begin(const wxFile& file);
    // Whether the watch has broken since a Begin() that returned Watching: on Linux somebody
    // opened the file for writing or truncated it; on Windows somebody wrote to it other than
    // through a mapped view, or locked a range of it (kWatchBreakIsAWriter).
    bool WriterCame();
    // Whether the watch that Begin() started sees every writer that can change the file: not
    // where writers can reach the file other than through this system (FUSE, network shares).
    bool SeesEveryWriter() const;
    // Whether a change from now on would move the file's times from those at the open, so that
    // equal times after the read mean equal bytes: not where a store into a mapped page that is
    // dirty already can leave them as they are, nor within a time step of the last change.
    bool TimesShowEveryChange(const FileState& atOpen, long long now) const;
    // Before a read that checks the one before it: where the system may keep bytes of the file
    // that a writer past it has changed since (FUSE, network shares), it lets them go, so that
    // the read is of the file as it is.
    void ForgetKeptBytes(const wxFile& file) const;
    // Whether another program has the file open for writing at this moment, where the system
    // tells without a watch (Windows; a writer through a mapped view holds it so).
    bool HeldForWritingNow(const wxFile& file) const;
    // Ends the watch; called before the file is closed.
    void End();

private:
    WriterWatchPort m_port;
    bool m_broken = false;
};
