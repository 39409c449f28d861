/*
 * Builds the settings window's description and brings the window up, at a section when one is
 * given. preload makes it hidden; open then shows that one, replaces it to load a section, brings
 * forward one in use, or makes a new one.
 */
#include "core/json.h"
#include "shell/settings_window.h"

namespace quarn::settings_window {

bool counts_as_section(const std::string& section) {
    if (section.empty()) return false;
    for (char c : section)
        if (!((c >= 'a' && c <= 'z') || c == '-')) return false;
    return true;
}

std::string page_for(const std::optional<std::string>& section) {
    // A value that doesn't count as a section is dropped, so what follows "section=" needs no
    // escaping.
    if (section && counts_as_section(*section)) return "settings.html?section=" + *section;
    return "settings.html";
}

WindowSpec window_spec(const std::optional<std::string>& section) {
    WindowSpec spec;
    spec.label = kLabel;
    spec.page = page_for(section);
    spec.title = "Settings";
    spec.size = {860, 620};
    spec.min_size = WindowSize{720, 480};
    spec.resizable = true;
    spec.decorated = true;
    spec.visible = false;  // shown once centred
    return spec;
}

namespace {

// The window exists and has never been shown: it was made ahead.
bool made_ahead(ShellServices& shell) {
    if (!shell.has_window(kLabel)) return false;
    auto state = shell.window_state(kLabel);
    return state && !state->visible;
}

}  // namespace

Status preload(ShellServices* shell) {
    if (!shell) return error("The settings window is not available.");
    if (shell->has_window(kLabel)) return {};
    return shell->create_window(window_spec(std::nullopt));
}

Status open(ShellServices* shell, const std::optional<std::string>& section) {
    if (!shell) return error("The settings window is not available.");
    const bool has_section = section && counts_as_section(*section);
    // The window made ahead, never shown: as it is for no section, else opened at the section.
    if (made_ahead(*shell)) {
        if (!has_section) {
            (void)shell->center_window(kLabel);
            (void)shell->show_window(kLabel);
            return shell->focus_window(kLabel);
        }
        (void)shell->close_window(kLabel);
    }
    // Once close_window above has removed the hidden window, this is false and a new one is made
    // below.
    if (shell->has_window(kLabel)) {
        // The page is already loaded, so the section travels as an event and not in the address.
        if (has_section) shell->emit_to(kLabel, kSectionEvent, *section);
        (void)shell->unminimize_window(kLabel);
        (void)shell->show_window(kLabel);
        return shell->focus_window(kLabel);
    }
    // Only a failed creation is reported; centring comes before showing, so the window does not
    // appear elsewhere and jump.
    if (auto s = shell->create_window(window_spec(has_section ? section : std::nullopt)); !s) return s;
    (void)shell->center_window(kLabel);
    (void)shell->show_window(kLabel);
    (void)shell->focus_window(kLabel);
    return {};
}

}  // namespace quarn::settings_window
