// A program that asks for the clipboard's text again and again, as a polling clipboard manager
// asks for it, with many requests in flight at once, while a program that owns the clipboard
// gives it up and exits, and tells whether every request was answered: by the owner, or by the
// X server once the clipboard has no owner. A request that reached an owner which then neither
// answered nor passed it on leaves its program waiting.
//   korvelin_selection_requester PID
// Asks until the clipboard has no owner (the program has given it up) or the process PID has
// ended, then waits three seconds at most for the last answers and prints "sent N, answered
// with the text T, unanswered U"; exits with 1 if U is not 0.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <time.h>

enum
{
    IN_FLIGHT = 16
};

// Whether the process has ended: gone, or a zombie that its parent has not waited for yet.
static int Ended(pid_t pid)
{
    if (kill(pid, 0) != 0)
        return 1;
    char path[64];
    snprintf(path, sizeof path, "/proc/%ld/stat", (long)pid);
    FILE* stat = fopen(path, "r");
    if (stat == NULL)
        return 1;
    char state = 0;
    const int read = fscanf(stat, "%*d (%*[^)]) %c", &state);
    fclose(stat);
    return read == 1 && state == 'Z';
}

static double Now(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const pid_t pid = (pid_t)atol(argv[1]);
    // A display that is busy with the exit of the program may refuse a new client for a moment
    // on a loaded machine: the requester tries again for five seconds, and says so.
    Display* display = NULL;
    int tries = 0, refusal = 0;
    while ((display = XOpenDisplay(NULL)) == NULL && ++tries < 50)
    {
        refusal = errno;
        const struct timespec pause = {0, 100000000};
        nanosleep(&pause, NULL);
    }
    if (display == NULL)
    {
        fprintf(stderr, "korvelin_selection_requester: cannot open the display %s (%s)\n", XDisplayName(NULL),
                strerror(errno));
        return 2;
    }
    if (tries > 0)
        fprintf(stderr, "korvelin_selection_requester: the display %s took a client only at try %d (%s)\n",
                XDisplayName(NULL), tries + 1, strerror(refusal));
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom property[IN_FLIGHT];
    double askedAt[IN_FLIGHT];
    int waiting[IN_FLIGHT];
    long sent = 0, withText = 0;
    for (int i = 0; i < IN_FLIGHT; ++i)
    {
        char name[32];
        snprintf(name, sizeof name, "KORVELIN_REQUEST_%d", i);
        property[i] = XInternAtom(display, name, False);
        waiting[i] = 0;
    }
    double endedAt = 0;
    int owned = 0;
    for (;;)
    {
        const double now = Now();
        const Window owner = XGetSelectionOwner(display, clipboard);
        owned |= owner != None;
        if (endedAt == 0 && (Ended(pid) || (owned && owner == None)))
            endedAt = now;
        const int asking = endedAt == 0;
        if (!asking)
        {
            int open = 0;
            for (int i = 0; i < IN_FLIGHT; ++i)
                open += waiting[i];
            if (open == 0 || now - endedAt > 3)
                break;
        }
        for (int i = 0; asking && i < IN_FLIGHT; ++i)
            if (!waiting[i])
            {
                XConvertSelection(display, clipboard, utf8, property[i], window, CurrentTime);
                waiting[i] = 1;
                askedAt[i] = now;
                ++sent;
            }
        XFlush(display);
        while (XPending(display) > 0)
        {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != SelectionNotify)
                continue;
            for (int i = 0; i < IN_FLIGHT; ++i)
            {
                if (!waiting[i] || (event.xselection.property != property[i] && event.xselection.property != None))
                    continue;
                if (event.xselection.property == None && event.xselection.target != utf8)
                    continue;
                // A refusal names no property: it answers the oldest request in flight, since an
                // owner and the server answer in the order they were asked.
                if (event.xselection.property == None)
                {
                    int oldest = -1;
                    for (int j = 0; j < IN_FLIGHT; ++j)
                        if (waiting[j] && (oldest < 0 || askedAt[j] < askedAt[oldest]))
                            oldest = j;
                    i = oldest;
                }
                else
                {
                    Atom type;
                    int format;
                    unsigned long count, after;
                    unsigned char* data = NULL;
                    if (XGetWindowProperty(display, window, property[i], 0, 1024, True, AnyPropertyType, &type,
                                           &format, &count, &after, &data) == Success &&
                        count > 0)
                        ++withText;
                    if (data != NULL)
                        XFree(data);
                }
                waiting[i] = 0;
                break;
            }
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(ConnectionNumber(display), &readable);
        struct timeval step = {0, 10000};
        select(ConnectionNumber(display) + 1, &readable, NULL, NULL, &step);
    }
    int unanswered = 0;
    for (int i = 0; i < IN_FLIGHT; ++i)
        if (waiting[i])
        {
            ++unanswered;
            fprintf(stderr, "unanswered: asked %.3f s %s the clipboard was given up\n",
                    askedAt[i] > endedAt ? askedAt[i] - endedAt : endedAt - askedAt[i], askedAt[i] > endedAt ? "after" : "before");
        }
    printf("sent %ld, answered with the text %ld, unanswered %d\n", sent, withText, unanswered);
    return unanswered == 0 ? 0 : 1;
}
