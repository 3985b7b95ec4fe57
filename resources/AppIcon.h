#pragma once

class wxIconBundle;

class wxString;

// The application icon IDI_ICON1 with all of its sizes; an empty bundle, and not a word to the
// user, if it cannot be loaded.
wxIconBundle LoadAppIcon();

#ifdef __WXMSW__
// The icon group resource of that name from the program's own resources, loaded as above.
wxIconBundle LoadIconResource(const wxString& name);
#endif
