#include "panel/DragAndDropFile.h"

#include "panel/Platform.h"
#include "panel/SingleFilePanel.h"

#include <wx/filefn.h>

DragAndDropFile::DragAndDropFile(SingleFilePanel* panel) : m_panel(panel) {}

bool DragAndDropFile::OnDropFiles(wxCoord, wxCoord, const wxArrayString& filenames)
{
    // wxFileExists is true only for a regular file: folders, devices and pipes are refused. A
    // name that the system does not open as given is taken, so that Calculate tells why.
    if (filenames.empty() || !(wxFileExists(filenames[0]) || Platform::NotOpenedAsGiven(filenames[0])))
        return false;
    return m_panel->ChooseFile(filenames[0]);
}
