#pragma once
// Opening addresses and files with the desktop's default applications, the desktop's
// settings panels for the System Settings addresses the pages know, and showing files in
// the file manager. Callers check the scopes first; nothing here takes an application or a
// command line from the caller, and nothing runs through a shell.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"

namespace quarn::desktop_opener {

// The settings panel that stands in for a System Settings address ("x-apple.systempreferences:..."):
// the panel arguments of the desktop's settings program, or nothing when it has none.
std::optional<std::vector<std::string>> settings_panel(const std::string& address);

// The desktop's settings program ("gnome-control-center") on PATH, or nothing.
std::optional<std::filesystem::path> settings_program();

// An http, https, mailto or tel address with its default application; a System Settings
// address with the settings panel that stands in for it.
Status open_url(const std::string& url);

// Whether `open_url` has something to open the address with: for a System Settings address,
// a panel and the settings program; other addresses by their scheme.
bool can_open_url(const std::string& url);

// A file or folder with its default application.
Status open_path(const std::filesystem::path& path);

// Shows the entries selected in the file manager (FileManager1 over D-Bus), else opens
// the folders that hold them.
Status reveal(const std::vector<std::filesystem::path>& paths);

}  // namespace quarn::desktop_opener
