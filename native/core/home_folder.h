#pragma once
// The user's home folder and a plain folder test, shared by the modules that place
// files below it.
#include <filesystem>
#include <optional>
#include <string>

namespace quarn {

// $HOME when set and not empty, else the home folder of the user's password entry.
std::optional<std::string> home_folder();

// True when the path names a folder (links followed).
bool is_folder(const std::filesystem::path& path);

}  // namespace quarn
