#pragma once

class wxIconBundle;

// The application icon IDI_ICON1 with all of its sizes; an empty bundle if it cannot be loaded.
wxIconBundle LoadAppIcon();
