// A clipboard manager for the tests, as desktops run one: it owns CLIPBOARD_MANAGER and, when a
// program asks it to SAVE_TARGETS (the freedesktop clipboard-manager protocol), fetches that
// program's text from CLIPBOARD and, once the window that asked is destroyed (the program has
// exited), takes the CLIPBOARD over and serves the text, so that it outlives the program that
// copied it. As the desktops' managers do, it waits for that window to go, not merely for the
// CLIPBOARD to have no owner: a program that copies anew may let go of it for a moment first.
//   korvelin_clipboard_manager READY_FILE SECONDS [DELAY_MS [at-once]]
// Writes "ready" into READY_FILE once it is the manager; ends after SECONDS. With DELAY_MS it
// answers a program that asked it to save only that long after it has the text, as a busy
// manager does. With at-once it takes the CLIPBOARD over as soon as it has the text, with the
// time of the program's request, before it answers, as Xfce's manager does.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <time.h>
#include <vector>

namespace
{
Display* g_display = nullptr;
Window g_window = 0;
Atom g_clipboard, g_manager, g_saveTargets, g_targets, g_utf8, g_text, g_property, g_null;
std::string g_saved;
bool g_owning = false;
bool g_holding = false; // saved text, waiting for the window that asked to save it to go
Window g_requestor = 0;   // that window
long g_delayMs = 0;
bool g_atOnce = false;

void TakeOver(Time time)
{
    XSetSelectionOwner(g_display, g_clipboard, g_window, time);
    g_owning = XGetSelectionOwner(g_display, g_clipboard) == g_window;
    g_holding = false;
    std::fprintf(stderr, "clipboard manager: %s the clipboard\n", g_owning ? "took over" : "could not take");
}

void Reply(const XSelectionRequestEvent& request, Atom property)
{
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = request.display;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = property;
    reply.xselection.time = request.time;
    XSendEvent(g_display, request.requestor, False, 0, &reply);
    XFlush(g_display);
}

// Asks the CLIPBOARD's owner for its text and waits for it.
bool FetchText(Time time)
{
    XConvertSelection(g_display, g_clipboard, g_utf8, g_property, g_window, time);
    XFlush(g_display);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline)
    {
        XEvent event;
        if (!XCheckTypedWindowEvent(g_display, g_window, SelectionNotify, &event))
        {
            struct timespec pause = {0, 1000000};
            nanosleep(&pause, nullptr);
            continue;
        }
        if (event.xselection.property == None)
            return false;
        Atom type;
        int format;
        unsigned long count, left;
        unsigned char* data = nullptr;
        XGetWindowProperty(g_display, g_window, g_property, 0, 1 << 20, True, AnyPropertyType, &type, &format,
                           &count, &left, &data);
        g_saved.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        return true;
    }
    return false;
}

void Serve(const XSelectionRequestEvent& request)
{
    const Atom property = request.property != None ? request.property : request.target;
    if (request.selection == g_manager)
    {
        if (request.target == g_saveTargets)
        {
            const bool saved = FetchText(request.time);
            std::fprintf(stderr, "clipboard manager: %s \"%s\"\n", saved ? "saved" : "could not save",
                         g_saved.c_str());
            g_holding = saved;
            if (saved && g_atOnce)
            {
                TakeOver(request.time);
            }
            else if (saved)
            {
                g_requestor = request.requestor;
                XSelectInput(g_display, g_requestor, StructureNotifyMask);
            }
            struct timespec delay = {g_delayMs / 1000, (g_delayMs % 1000) * 1000000L};
            nanosleep(&delay, nullptr);
            XChangeProperty(g_display, request.requestor, property, g_null, 32, PropModeReplace, nullptr, 0);
            Reply(request, property);
            return;
        }
        Reply(request, None);
        return;
    }
    if (request.selection != g_clipboard || !g_owning)
    {
        std::fprintf(stderr, "clipboard manager: refused a request (owning: %d)\n", g_owning);
        Reply(request, None);
        return;
    }
    if (request.target == g_targets)
    {
        const Atom offered[] = {g_targets, g_utf8, XA_STRING, g_text};
        XChangeProperty(g_display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), 4);
    }
    else if (request.target == g_utf8 || request.target == XA_STRING || request.target == g_text)
    {
        XChangeProperty(g_display, request.requestor, property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(g_saved.data()), static_cast<int>(g_saved.size()));
    }
    else
    {
        Reply(request, None);
        return;
    }
    Reply(request, property);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 5 || (argc == 5 && std::string(argv[4]) != "at-once"))
    {
        std::fprintf(stderr, "usage: %s READY_FILE SECONDS [DELAY_MS [at-once]]\n", argv[0]);
        return 2;
    }
    if (argc >= 4)
        g_delayMs = std::atol(argv[3]);
    g_atOnce = argc == 5;
    g_display = XOpenDisplay(nullptr);
    if (g_display == nullptr)
        return 2;
    // A requestor may be gone by the time it is answered; that ends nothing here.
    XSetErrorHandler([](Display*, XErrorEvent* error) {
        std::fprintf(stderr, "clipboard manager: X error %d ignored\n", error->error_code);
        return 0;
    });
    g_window = XCreateSimpleWindow(g_display, DefaultRootWindow(g_display), 0, 0, 1, 1, 0, 0, 0);
    g_clipboard = XInternAtom(g_display, "CLIPBOARD", False);
    g_manager = XInternAtom(g_display, "CLIPBOARD_MANAGER", False);
    g_saveTargets = XInternAtom(g_display, "SAVE_TARGETS", False);
    g_targets = XInternAtom(g_display, "TARGETS", False);
    g_utf8 = XInternAtom(g_display, "UTF8_STRING", False);
    g_text = XInternAtom(g_display, "TEXT", False);
    g_property = XInternAtom(g_display, "KORVELIN_SAVED", False);
    g_null = XInternAtom(g_display, "NULL", False);
    XSetSelectionOwner(g_display, g_manager, g_window, CurrentTime);
    if (XGetSelectionOwner(g_display, g_manager) != g_window)
        return 2;
    XFlush(g_display);
    if (FILE* ready = std::fopen(argv[1], "w"))
    {
        std::fputs("ready", ready);
        std::fclose(ready);
    }

    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[2]));
    while (std::chrono::steady_clock::now() < end)
    {
        while (XPending(g_display) > 0)
        {
            XEvent event;
            XNextEvent(g_display, &event);
            if (event.type == SelectionRequest)
                Serve(event.xselectionrequest);
            else if (event.type == SelectionClear && event.xselectionclear.selection == g_clipboard)
            {
                std::fprintf(stderr, "clipboard manager: another program owns the clipboard now\n");
                g_owning = false;
            }
            else if (event.type == DestroyNotify && g_holding && event.xdestroywindow.window == g_requestor)
            {
                TakeOver(CurrentTime);
            }
        }
        struct timespec pause = {0, 5000000};
        nanosleep(&pause, nullptr);
    }
    return 0;
}
