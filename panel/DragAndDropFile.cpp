#include "panel/DragAndDropFile.h"

#include <wx/filefn.h>
#include <wx/textctrl.h>

DragAndDropFile::DragAndDropFile(wxTextCtrl* target) : m_target(target) {}

bool DragAndDropFile::OnDropFiles(wxCoord, wxCoord, const wxArrayString& filenames)
{
    // wxFileExists is true only for a regular file: folders, devices and pipes are refused.
    if (filenames.empty() || !wxFileExists(filenames[0]))
        return false;
    m_target->Clear();
    m_target->AppendText(filenames[0]);
    return true;
}
