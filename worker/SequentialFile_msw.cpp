// Windows: the hint (FILE_FLAG_SEQUENTIAL_SCAN) can only be given when the file is opened, which
// the toolkit's file class does without it; the C runtime gives it for _O_SEQUENTIAL.

#include "worker/SequentialFile.h"

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <fcntl.h>

bool OpenSequential(wxFile& file, const wxString& path)
{
    const int fd = wxOpen(path, O_RDONLY | O_BINARY | _O_SEQUENTIAL, 0);
    if (fd == -1)
    {
        // The toolkit's own words, as its file class logs them for a failed open.
        wxLogSysError(_("can't open file '%s'"), path);
        return false;
    }
    file.Attach(fd);
    return true;
}
