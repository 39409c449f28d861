/*
 * Builds the tray menu and carries its choices to the rest of the application. menu_entries is the
 * one table behind both the visible menu and the shortcut lookup, and an entry's id ties the parts
 * together: create finds the sync line by it, and handle_menu_event passes it to route_of and on
 * to the main window. create must succeed before update_tray can change the sync line, because it
 * stores the handle in TrayMenu.
 */
#include <cctype>

#include "core/json.h"
#include "shell/tray.h"

#include "shell/settings_window.h"

namespace quarn::tray {

namespace {

Entry item(std::string id, std::string text, std::string accelerator = {}) {
    return {std::move(id), std::move(text), std::move(accelerator), true, false};
}
Entry line(std::string id, std::string text) { return {std::move(id), std::move(text), {}, false, false}; }
Entry separator() { return {{}, {}, {}, false, true}; }

}  // namespace

std::string version_text(const std::string& version) { return "Quarn v" + version; }

// Key equivalents the Linux way: Ctrl for Command, Alt for Option.
std::vector<Entry> menu_entries(const std::string& version) {
    // The ids are matched as text in route_of and create, so renaming one here means changing it
    // there too. An id that route_of doesn't list is shown and sent.
    return {
        item("new-capture", "New capture", "Ctrl+Shift+C"),
        separator(),
        item("note", "Note"),
        item("link", "Link"),
        item("code", "Code"),
        item("checklist", "Checklist"),
        item("media", "Media"),
        item("quote", "Quote"),
        item("voice-note", "Add voice note", "Alt+Shift+R"),
        separator(),
        item("open", "Open Quarn", "Ctrl+O"),
        item("search", "Search", "Ctrl+Shift+F"),
        separator(),
        line("sync-status", "Up to date"),
        separator(),
        item("settings", "Settings", "Ctrl+,"),
        item("quit", "Quit Quarn", "Ctrl+Q"),
        separator(),
        line("version", version_text(version)),
    };
}

namespace {

struct Shortcut {
    bool ctrl = false, shift = false, alt = false;
    std::string key;
    bool operator==(const Shortcut&) const = default;
};

Shortcut read_shortcut(const std::string& text) {
    Shortcut s;
    std::size_t start = 0;
    // A plus sign at the very end isn't a separator, so it can be the key itself: in "Ctrl++" the
    // first plus, at 4, ends "Ctrl", the second, at 5, stops the loop, and the key is "+".
    for (std::size_t plus; (plus = text.find('+', start)) != std::string::npos && plus + 1 < text.size(); start = plus + 1) {
        const std::string part = text.substr(start, plus - start);
        if (part == "Ctrl") s.ctrl = true;
        else if (part == "Shift") s.shift = true;
        else if (part == "Alt") s.alt = true;
    }
    s.key = text.substr(start);
    // tolower is undefined for negative values, which a plain char may have, hence the cast.
    for (char& c : s.key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::optional<std::string> entry_of_shortcut(const std::string& pressed) {
    const Shortcut wanted = read_shortcut(pressed);
    if (wanted.key.empty()) return std::nullopt;
    // The version can be left empty because it only changes the text of an entry without an
    // accelerator. Comparing parsed shortcuts makes "Shift+Ctrl+c" find "Ctrl+Shift+C".
    for (const auto& e : menu_entries({}))
        if (e.enabled && !e.accelerator.empty() && read_shortcut(e.accelerator) == wanted) return e.id;
    return std::nullopt;
}

Route route_of(const std::string& id) {
    if (id == "quit") return Route::Quit;
    if (id == "settings") return Route::Settings;
    for (const char* capture : {"note", "link", "code", "checklist", "media", "quote", "voice-note"})
        if (id == capture) return Route::Send;
    // Reached by "new-capture", "open" and "search", and by an unknown id.
    return Route::ShowAndSend;
}

Status create(ShellServices& shell, TrayMenu& menu, const std::string& version) {
    TrayHost* host = shell.tray_host();
    if (!host) return error(kNotAvailable);
    const auto entries = menu_entries(version);
    ItemSpec spec;
    spec.id = kItemId;
    spec.tooltip = "Quarn";
    std::shared_ptr<MenuEntry> sync_status;
    // The sync line first, so that its handle is kept; then the others in menu order.
    for (const auto& e : entries)
        if (e.id == "sync-status") {
            auto made = host->make_entry(e);
            if (!made) return Error{made.error()};
            sync_status = *made;
        }
    for (const auto& e : entries) {
        // Reuses the handle made above. A second entry made here would be the one on show, while
        // update_tray went on changing the first.
        if (e.id == "sync-status") {
            spec.menu.push_back(sync_status);
            continue;
        }
        auto made = host->make_entry(e);
        if (!made) return Error{made.error()};
        spec.menu.push_back(*made);
    }
    // The callback keeps a reference to shell, which must outlive the item. The sync handle is
    // stored only after this succeeds, so a failed create leaves menu as it was.
    if (auto s = host->make_item(spec, [&shell](const std::string& id) { handle_menu_event(shell, id); }); !s)
        return s;
    menu.sync_status = std::move(sync_status);
    return {};
}

void handle_menu_event(ShellServices& shell, const std::string& id) {
    switch (route_of(id)) {
    case Route::Quit:
        shell.quit(0);
        return;
    case Route::Settings:
        (void)settings_window::open(&shell, std::nullopt);
        return;
    case Route::Send:
        shell.emit_to("main", kActionEvent, id);
        return;
    case Route::ShowAndSend:
        show_main_window(&shell);
        shell.emit_to("main", kActionEvent, id);
        return;
    }
}

Status update_tray(ShellServices* shell, const TrayMenu& menu, const std::optional<std::string>& title,
                   const std::string& sync_label) {
    TrayHost* host = shell ? shell->tray_host() : nullptr;
    if (!host || !host->has_item(kItemId)) return error(kNotAvailable);
    // The title is set before the sync handle is checked, so it may already have changed when an
    // error is returned.
    if (auto s = host->set_title(kItemId, title); !s) return s;
    if (!menu.sync_status) return error(kNotAvailable);
    return menu.sync_status->set_text(sync_label);
}

void show_main_window(ShellServices* shell) {
    if (shell) shell->show_main_window();
}

}  // namespace quarn::tray
