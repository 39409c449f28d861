#pragma once
// The menu-bar item (a tray indicator on Linux): its menu, where a choice goes, its title
// and sync line, and bringing the main window forward.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "shell/shell_services.h"
#include "shell/tray_host.h"

namespace quarn {

// The handle of the "sync-status" entry, registered when the item is made.
struct TrayMenu {
    std::shared_ptr<tray::MenuEntry> sync_status;
};

namespace tray {

inline constexpr const char* kItemId = "quarn";
inline constexpr const char* kActionEvent = "tray://action";
inline constexpr const char* kNotAvailable = "The menu bar icon is not available.";

// "Quarn v" and the package version.
std::string version_text(const std::string& version);

// The 19 entries, top to bottom.
std::vector<Entry> menu_entries(const std::string& version);

// The entry whose key equivalent is `pressed` ("Ctrl+Shift+C": modifiers in any order, the
// key last, letters in either case); nothing when no entry shows it.
std::optional<std::string> entry_of_shortcut(const std::string& pressed);

enum class Route {
    Quit,          // exit with status 0
    Settings,      // open the settings window, no section
    Send,          // send the id to the main window without showing it
    ShowAndSend,   // bring the main window forward, then send the id
};
Route route_of(const std::string& id);

// Makes the entries, the menu and the item, and registers the sync entry in `menu`.
Status create(ShellServices& shell, TrayMenu& menu, const std::string& version);

// Where a chosen entry goes.
void handle_menu_event(ShellServices& shell, const std::string& id);

Status update_tray(ShellServices* shell, const TrayMenu& menu, const std::optional<std::string>& title,
                   const std::string& sync_label);

// Show, unminimise, focus the main window; nothing when it does not exist; errors ignored.
void show_main_window(ShellServices* shell);

}  // namespace tray
}  // namespace quarn
