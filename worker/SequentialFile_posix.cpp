// POSIX: the hint is given on the open file, which never keeps others from changing it. No call
// ends a read that is blocked in the kernel; the close's time limit covers that.

#include "worker/SequentialFile.h"

#include <wx/file.h>

#include <fcntl.h>

bool OpenSequential(wxFile& file, const wxString& path)
{
    if (!file.Open(path, wxFile::read))
        return false;
    // Only advice: a system that ignores it reads the file just the same.
    posix_fadvise(file.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

void CancelBlockedRead(wxThread&) {}

bool IsCancelledRead(unsigned long)
{
    return false;
}
