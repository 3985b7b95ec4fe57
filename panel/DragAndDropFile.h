#pragma once

#include <wx/dnd.h>

class SingleFilePanel;

// Takes the first of a dropped list of names as the panel's file, when it names a regular file.
// The panel and each of its controls that the platform makes a drop site of its own carry one,
// so that a file dropped anywhere on the window is taken alike.
class DragAndDropFile : public wxFileDropTarget
{
public:
    explicit DragAndDropFile(SingleFilePanel* panel);

    DragAndDropFile(const DragAndDropFile&) = delete;
    DragAndDropFile& operator=(const DragAndDropFile&) = delete;

    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& filenames) override;

private:
    SingleFilePanel* m_panel = nullptr;
};
