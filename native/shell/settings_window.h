#pragma once
// The settings window: made ahead hidden, or on demand, at its size and centred; brought
// forward and pointed at a section.
#include <optional>
#include <string>

#include "core/result.h"
#include "shell/shell_services.h"

namespace quarn::settings_window {

inline constexpr const char* kLabel = "settings";
inline constexpr const char* kSectionEvent = "settings://section";

// A section counts only when it is lower-case letters "a" to "z" and "-", not empty.
bool counts_as_section(const std::string& section);

// The page address: "settings.html", or with "?section=" and the section.
std::string page_for(const std::optional<std::string>& section);

WindowSpec window_spec(const std::optional<std::string>& section);

// Makes the window hidden with its page loaded, unless it exists.
Status preload(ShellServices* shell);

Status open(ShellServices* shell, const std::optional<std::string>& section);

}  // namespace quarn::settings_window
