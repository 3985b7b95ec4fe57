#pragma once

#include <wx/string.h>

class wxFile;

// Opens the file for reading once from its start to its end, and tells the system so where it
// can be told, so that it reads ahead in large steps and does not keep what has been read.
// When the file cannot be opened, logs the toolkit's own error and returns false.
bool OpenSequential(wxFile& file, const wxString& path);
