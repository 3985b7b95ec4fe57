/*
 * Hands the path back as it came, without converting it.
 */
#include "worker/FileNameText.h"

wxString FileNameText(const wxString& path)
{
    return path;
}
