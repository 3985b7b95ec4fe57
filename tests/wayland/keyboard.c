// A keyboard for a Wayland compositor that has none (sway on its headless back-end), with the
// standard US keymap, as a user's keyboard has it. It types the chords that it reads on its
// standard input, one per line ("alt+p", "Return", "ctrl+shift+Tab"), and writes "ok" once the
// compositor has had each; it stays the seat's keyboard until its input ends.
//   korvelin_wayland_keyboard

#define _GNU_SOURCE
#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

// Registry events fill in the seat and the manager, main builds the keymap and hands it over, and
// each input line then goes through Type, KeyFor and Send. An xkb state is kept on this side, so
// that every key event is followed by the modifier masks that result from it. The order of set-up
// matters: KeyFor reads g_keymap, and Send needs both g_state and g_keyboard. Requests are only
// queued until a round trip in main sends them and waits for the compositor.
static struct wl_seat* g_seat;
static struct zwp_virtual_keyboard_manager_v1* g_manager;

static void OnGlobal(void* data, struct wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    (void)data;
    (void)version;
    // Of several seats the first one announced is kept.
    if (strcmp(interface, wl_seat_interface.name) == 0 && g_seat == NULL)
        g_seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        g_manager = wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1);
}

// Nothing to do, but libwayland aborts on an event whose listener entry is null.
static void OnGlobalRemove(void* data, struct wl_registry* registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {OnGlobal, OnGlobalRemove};

static struct xkb_keymap* g_keymap;
static struct xkb_state* g_state;
static struct zwp_virtual_keyboard_v1* g_keyboard;

static uint32_t Now(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Milliseconds cut to 32 bits: the value wraps to 0 about every 49.7 days.
    return (uint32_t)(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

// The key that gives the symbol on the first level, or 0.
static xkb_keycode_t KeyFor(xkb_keysym_t symbol)
{
    for (xkb_keycode_t key = xkb_keymap_min_keycode(g_keymap); key <= xkb_keymap_max_keycode(g_keymap); ++key)
    {
        const xkb_keysym_t* symbols = NULL;
        // Layout 0, level 0 is what a key gives without modifiers, so "A" is not found and a
        // capital is typed as "shift+a". Where two keys give the symbol, the lower code wins.
        const int count = xkb_keymap_key_get_syms_by_level(g_keymap, key, 0, 0, &symbols);
        for (int i = 0; i < count; ++i)
            if (symbols[i] == symbol)
                return key;
    }
    return 0;
}

static void Send(xkb_keycode_t key, int down)
{
    // The state changes before it is serialized, so the masks sent below already count this key:
    // pressing Alt_L sends Alt as depressed, releasing it sends it cleared.
    xkb_state_update_key(g_state, key, down ? XKB_KEY_DOWN : XKB_KEY_UP);
    // Wayland's key codes are the kernel's, 8 below the X keymap's.
    zwp_virtual_keyboard_v1_key(g_keyboard, Now(), key - 8, down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    zwp_virtual_keyboard_v1_modifiers(g_keyboard, xkb_state_serialize_mods(g_state, XKB_STATE_MODS_DEPRESSED),
                                      xkb_state_serialize_mods(g_state, XKB_STATE_MODS_LATCHED),
                                      xkb_state_serialize_mods(g_state, XKB_STATE_MODS_LOCKED),
                                      xkb_state_serialize_layout(g_state, XKB_STATE_LAYOUT_EFFECTIVE));
}

// Types "mod+mod+key"; false if a name is not a key of the keymap.
static int Type(char* chord)
{
    xkb_keycode_t keys[8];
    int count = 0;
    for (char* name = strtok(chord, "+"); name != NULL && count < 8; name = strtok(NULL, "+"))
    {
        const char* symbol = strcmp(name, "alt") == 0     ? "Alt_L"
                             : strcmp(name, "ctrl") == 0  ? "Control_L"
                             : strcmp(name, "shift") == 0 ? "Shift_L"
                                                          : name;
        // The lookup is case-sensitive: "Return" is a key name, "return" is not.
        const xkb_keycode_t key = KeyFor(xkb_keysym_from_name(symbol, XKB_KEYSYM_NO_FLAGS));
        // All names are looked up before any key is sent, so an unknown one leaves no modifier
        // held down.
        if (key == 0)
            return 0;
        keys[count++] = key;
    }
    for (int i = 0; i < count; ++i)
        Send(keys[i], 1);
    // Released in reverse: "alt+p" sends Alt_L down, p down, p up, Alt_L up.
    for (int i = count - 1; i >= 0; --i)
        Send(keys[i], 0);
    return 1;
}

int main(void)
{
    struct wl_display* display = wl_display_connect(NULL);
    if (display == NULL)
    {
        fprintf(stderr, "no Wayland display\n");
        return 1;
    }
    wl_registry_add_listener(wl_display_get_registry(display), &registry_listener, NULL);
    // The globals are announced during this round trip; before it both pointers are still null.
    wl_display_roundtrip(display);
    if (g_seat == NULL || g_manager == NULL)
    {
        fprintf(stderr, "the compositor offers no virtual keyboard\n");
        return 1;
    }

    // The flag keeps XKB_DEFAULT_* variables from changing the layout.
    struct xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    const struct xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
    g_keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (g_keymap == NULL)
    {
        fprintf(stderr, "no US keymap\n");
        return 1;
    }
    g_state = xkb_state_new(g_keymap);
    char* text = xkb_keymap_get_as_string(g_keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    // The size counts the terminating null byte.
    const size_t size = strlen(text) + 1;
    const int fd = memfd_create("keymap", MFD_CLOEXEC);
    if (fd < 0 || write(fd, text, size) != (ssize_t)size)
        return 1;
    g_keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(g_manager, g_seat);
    zwp_virtual_keyboard_v1_keymap(g_keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, (uint32_t)size);
    // The keymap must have arrived before the first key, which the protocol refuses without one.
    wl_display_roundtrip(display);
    printf("ready\n");
    // Output to a pipe is buffered, and a reader waiting for the line would otherwise hang.
    fflush(stdout);

    char line[256];
    while (fgets(line, sizeof line, stdin) != NULL)
    {
        line[strcspn(line, "\r\n")] = '\0';
        if (line[0] == '\0')
            continue;
        const int typed = Type(line);
        if (wl_display_roundtrip(display) < 0)
            return 1;
        printf(typed ? "ok\n" : "unknown key\n");
        fflush(stdout);
    }
    zwp_virtual_keyboard_v1_destroy(g_keyboard);
    // Delivers the queued destroy request before the connection closes.
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
