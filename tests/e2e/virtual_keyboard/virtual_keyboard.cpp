// A keyboard for the end-to-end cases on Wayland: it joins the compositor's seat as a
// virtual keyboard with a whole US keymap, as a real keyboard would, and types the key
// combinations it reads from standard input, one a line, such as "ctrl+q", "F11" or "a"
// (modifiers ctrl, shift and alt, then one key by its keysym name). A line "down KEY"
// presses a key and leaves it held, as a person holding it would, until a line "up KEY"
// releases it. After each line it writes "ok" once the compositor has received the
// events, or "unknown" for a key the keymap does not have. It stays on the seat until
// standard input ends.
//
// wtype types through a keymap made of only the keys it types, which GTK 3 cannot map
// back from a key to its key code, so GTK's accelerators never fire for what it types.

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace {

// Wayland key codes are evdev codes: XKB's minus 8.
constexpr std::uint32_t kEvdevOffset = 8;

struct Globals {
    wl_seat* seat = nullptr;
    zwp_virtual_keyboard_manager_v1* manager = nullptr;
};

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == nullptr) {
        globals->seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        globals->manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
}

void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener = {onGlobal, onGlobalRemove};

// The key code whose first level in the first layout is the keysym.
std::optional<xkb_keycode_t> keycodeFor(xkb_keymap* keymap, xkb_keysym_t keysym) {
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap);
         code <= xkb_keymap_max_keycode(keymap); ++code) {
        const xkb_keysym_t* syms = nullptr;
        if (xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms) > 0 && syms[0] == keysym) {
            return code;
        }
    }
    return std::nullopt;
}

std::uint32_t modifierMask(xkb_keymap* keymap, const std::string& name) {
    const char* xkbName = name == "ctrl"    ? XKB_MOD_NAME_CTRL
                          : name == "shift" ? XKB_MOD_NAME_SHIFT
                          : name == "alt"   ? XKB_MOD_NAME_ALT
                                            : nullptr;
    const xkb_mod_index_t index =
        xkbName != nullptr ? xkb_keymap_mod_get_index(keymap, xkbName) : XKB_MOD_INVALID;
    return index == XKB_MOD_INVALID ? 0 : 1u << index;
}

// Hands the keymap to the compositor through a sealed in-memory file.
void sendKeymap(zwp_virtual_keyboard_v1* keyboard, xkb_keymap* keymap) {
    char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    const std::size_t size = std::strlen(text) + 1;
    const int fd = memfd_create("halvardine-keymap", MFD_CLOEXEC);
    if (fd < 0 || write(fd, text, size) != static_cast<ssize_t>(size)) {
        std::perror("keymap");
        std::exit(1);
    }
    zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   static_cast<std::uint32_t>(size));
    close(fd);
    std::free(text);
}

}  // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no Wayland display\n");
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    wl_display_roundtrip(display);
    if (globals.seat == nullptr || globals.manager == nullptr) {
        std::fprintf(stderr, "the compositor offers no seat or no virtual keyboards\n");
        return 1;
    }

    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names{.rules = "evdev", .model = "pc105", .layout = "us"};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap == nullptr) {
        std::fprintf(stderr, "could not compile the US keymap\n");
        return 1;
    }
    zwp_virtual_keyboard_v1* keyboard =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.manager, globals.seat);
    sendKeymap(keyboard, keymap);
    wl_display_roundtrip(display);
    std::cout << "ready" << std::endl;

    std::uint32_t time = 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        // Which of the key's two events the line sends: both, or only the press or only
        // the release of a held key.
        bool press = true;
        bool release = true;
        for (const auto& [prefix, pressed] : {std::pair{"down ", true}, std::pair{"up ", false}}) {
            if (line.starts_with(prefix)) {
                line.erase(0, std::strlen(prefix));
                press = pressed;
                release = !pressed;
            }
        }
        std::vector<std::string> parts;
        std::stringstream stream(line);
        for (std::string part; std::getline(stream, part, '+');) {
            parts.push_back(part);
        }
        if (parts.empty()) {
            continue;
        }
        const xkb_keysym_t keysym = xkb_keysym_from_name(parts.back().c_str(), XKB_KEYSYM_NO_FLAGS);
        const auto code = keysym != XKB_KEY_NoSymbol ? keycodeFor(keymap, keysym) : std::nullopt;
        if (!code) {
            std::cout << "unknown" << std::endl;
            continue;
        }
        std::uint32_t mods = 0;
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
            mods |= modifierMask(keymap, parts[i]);
        }
        zwp_virtual_keyboard_v1_modifiers(keyboard, mods, 0, 0, 0);
        if (press) {
            zwp_virtual_keyboard_v1_key(keyboard, ++time, *code - kEvdevOffset,
                                        WL_KEYBOARD_KEY_STATE_PRESSED);
        }
        if (release) {
            zwp_virtual_keyboard_v1_key(keyboard, ++time, *code - kEvdevOffset,
                                        WL_KEYBOARD_KEY_STATE_RELEASED);
            zwp_virtual_keyboard_v1_modifiers(keyboard, 0, 0, 0, 0);
        }
        wl_display_roundtrip(display);
        std::cout << "ok" << std::endl;
    }

    zwp_virtual_keyboard_v1_destroy(keyboard);
    wl_display_roundtrip(display);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    wl_display_disconnect(display);
    return 0;
}
