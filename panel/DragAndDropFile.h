#pragma once

#include <wx/dnd.h>

class wxTextCtrl;

// Takes the first of a dropped list of names into the path box, when it names a regular file.
class DragAndDropFile : public wxFileDropTarget
{
public:
    explicit DragAndDropFile(wxTextCtrl* target);

    DragAndDropFile(const DragAndDropFile&) = delete;
    DragAndDropFile& operator=(const DragAndDropFile&) = delete;

    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& filenames) override;

private:
    wxTextCtrl* m_target = nullptr;
};
