#include "resources/AppIcon.h"

#include <wx/iconbndl.h>

#include <wx/log.h>
#include <wx/string.h>

#ifdef __WXMSW__

wxIconBundle LoadIconResource(const wxString& name)
{
    // The toolkit reports a missing resource as an error; the window goes without an icon of
    // its own instead.
    wxLogNull quiet;
    return wxIconBundle(name, nullptr);
}

wxIconBundle LoadAppIcon()
{
    return LoadIconResource("IDI_ICON1");
}

#else

#include "resources/IconData.h"

#include <wx/image.h>
#include <wx/mstream.h>

// wxICON only takes XPM images outside Windows, so the PNG images are embedded instead.
wxIconBundle LoadAppIcon()
{
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);

    // A broken image is passed over without a word, like a missing icon resource.
    wxLogNull quiet;
    wxIconBundle icons;
    for (std::size_t i = 0; i < kAppIconImageCount; ++i)
    {
        wxMemoryInputStream stream(kAppIconImages[i].data, kAppIconImages[i].size);
        const wxImage image(stream, wxBITMAP_TYPE_PNG);
        if (!image.IsOk())
            continue;
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(image));
        icons.AddIcon(icon);
    }
    return icons;
}

#endif
