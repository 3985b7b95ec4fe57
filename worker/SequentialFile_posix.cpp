// POSIX: the hint is given on the open file, which never keeps others from changing it. No call
// ends a read that is blocked in the kernel; the close's time limit covers that.

#include "worker/SequentialFile.h"

#include "worker/SystemTexts.h"
#include "worker/ToolkitTexts.h"

#include <wx/file.h>
#include <wx/filefn.h>

#include <cerrno>
#include <fcntl.h>

bool OpenSequential(wxFile& file, const wxString& path)
{
    // Opened here rather than by the toolkit's file class, whose message would put the path in
    // without isolating it.
    const int fd = wxOpen(path, O_RDONLY | O_CLOEXEC, 0);
    if (fd == -1)
    {
        const int code = errno; // before the message is made
        LogSystemError(static_cast<unsigned long>(code), ToolkitTexts::CannotOpen(path));
        return false;
    }
    file.Attach(fd);
    // Only advice: a system that ignores it reads the file just the same.
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

void CancelBlockedRead(wxThread&) {}

bool IsCancelledRead(unsigned long)
{
    return false;
}
