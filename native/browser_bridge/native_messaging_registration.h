#pragma once
// Writes the browser host manifests so installed browsers can start Quarn's host.
// Each supported browser that is installed (its folder under the user's config folder
// exists) gets "<application identifier>.json" in its "NativeMessagingHosts" folder,
// naming the running executable. Runs once per start, never in host mode.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace quarn::native_messaging_registration {

// The browser extension's id (a build setting): 32 letters a to p.
std::string_view extension_id();

// The browser folders below the user's config folder, in the order they are tried.
// Browsers without a Linux build have no folder.
struct BrowserFolder {
    const char* browser;
    std::optional<const char*> folder;
};
const std::vector<BrowserFolder>& browser_folders();

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
std::optional<std::filesystem::path> user_config_folder();

// The manifest text for an executable: JSON indented by two spaces, no final newline.
Result<std::string> manifest_text(const std::string& executable_path);

// One installed browser: writes the manifest into its "NativeMessagingHosts" folder,
// unless the file there already holds exactly this text.
Status write_browser_manifests(const std::filesystem::path& browser_folder, const std::string& manifest);

// Every installed browser is tried; the first failure (in table order) is the answer.
Status register_native_messaging_host(const std::string& executable_path, const std::filesystem::path& config_folder);

// The running executable, the user's config folder.
Status register_native_messaging_host();

// Starts a detached thread that writes the manifests; failures go to standard error only.
void write_browser_manifests_detached();

}  // namespace quarn::native_messaging_registration
