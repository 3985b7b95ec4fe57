#pragma once

#include <wx/string.h>

class wxFile;
class wxThread;

// Opens the file for reading once from its start to its end, and tells the system so where it
// can be told, so that it reads ahead in large steps and does not keep what has been read.
// Other programs may still write, rename or delete the file meanwhile.
// When the file cannot be opened, logs the toolkit's own error and returns false.
bool OpenSequential(wxFile& file, const wxString& path);

// Asks the system to end a read that the thread is blocked in, where the system can (a share
// whose server has gone). Called from another thread; harmless when the thread is not reading.
void CancelBlockedRead(wxThread& reader);

// Whether a read failed with this system error code because CancelBlockedRead() ended it.
bool IsCancelledRead(unsigned long code);
