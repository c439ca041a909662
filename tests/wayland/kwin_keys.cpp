// The rig's keyboard on kwin: presses keys through kwin's fake-input protocol, which kwin grants
// only to a program its .desktop file names (X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input).
// Reads lines of keys ("Return alt+s Down k"), presses each in turn (the parts of "alt+s" held
// together), and answers "done" once kwin has handled them; "ready" once it may be used.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include <wayland-client.h>

// The protocol's code as wayland-scanner writes it (C), built here as C++: the header's extern
// declarations first, so that the definitions keep their external linkage.
extern "C" {
#include "fake-input-client-protocol.h"
#include "fake-input-protocol.c"
}

namespace {

// Linux input key codes (linux/input-event-codes.h) of the keys the tests press; kwin's keymap
// (us) turns them into the symbols.
const std::map<std::string, unsigned>& keyCodes() {
    static const std::map<std::string, unsigned> codes = [] {
        std::map<std::string, unsigned> c{
            {"Escape", 1},    {"BackSpace", 14}, {"Tab", 15},      {"Return", 28},
            {"ctrl", 29},     {"Control_L", 29}, {"shift", 42},    {"Shift_L", 42},
            {"alt", 56},      {"Alt_L", 56},     {"space", 57},    {"F1", 59},
            {"F4", 62},       {"F5", 63},        {"Up", 103},      {"Left", 105},
            {"Right", 106},   {"Down", 108},     {"KP_4", 75},     {"KP_5", 76},
            {"KP_6", 77},     {"Num_Lock", 69},
        };
        const char* rows[] = {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"};
        const unsigned firsts[] = {2, 16, 30, 44};
        for (int r = 0; r < 4; ++r)
            for (size_t i = 0; rows[r][i]; ++i) c[std::string(1, rows[r][i])] = firsts[r] + unsigned(i);
        return c;
    }();
    return codes;
}

org_kde_kwin_fake_input* fakeInput = nullptr;

void global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        fakeInput = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
}
void globalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registryListener{global, globalRemove};

std::vector<std::string> split(const std::string& s, char by) {
    std::vector<std::string> parts;
    std::stringstream in(s);
    for (std::string part; std::getline(in, part, by);) parts.push_back(part);
    return parts;
}

}  // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "kwin-keys: no Wayland display\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, nullptr);
    wl_display_roundtrip(display);
    if (!fakeInput) {
        // kwin offers the interface only to the program its .desktop file grants it to.
        std::fprintf(stderr, "kwin-keys: kwin grants no org_kde_kwin_fake_input (version 4)\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fakeInput, "Mirelo's test rig", "the tests press keys");
    if (wl_display_roundtrip(display) < 0) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    for (std::string line; std::getline(std::cin, line);) {
        bool known = true;
        for (const std::string& press : split(line, ' ')) {
            if (press.empty()) continue;
            std::vector<unsigned> held;
            for (const std::string& part : split(press, '+')) {
                const auto it = keyCodes().find(part);
                if (it == keyCodes().end()) {
                    std::fprintf(stderr, "kwin-keys: no key named %s\n", part.c_str());
                    known = false;
                    continue;
                }
                org_kde_kwin_fake_input_keyboard_key(fakeInput, it->second, 1);
                held.push_back(it->second);
            }
            for (auto it = held.rbegin(); it != held.rend(); ++it)
                org_kde_kwin_fake_input_keyboard_key(fakeInput, *it, 0);
        }
        if (wl_display_roundtrip(display) < 0) return 1;
        std::printf(known ? "done\n" : "unknown\n");
        std::fflush(stdout);
    }
    wl_display_disconnect(display);
    return 0;
}
