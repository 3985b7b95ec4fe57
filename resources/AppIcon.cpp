#include "resources/AppIcon.h"

#include <wx/iconbndl.h>

#ifdef __WXMSW__

wxIconBundle LoadAppIcon()
{
    return wxIconBundle("IDI_ICON1", nullptr);
}

#else

#include "resources/IconData.h"

#include <wx/image.h>
#include <wx/log.h>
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
