#pragma once
// The application's built-in configuration: identity, the main window, the web security
// settings and the plug-in settings. One immutable value, never read from disk.
#include <string>
#include <utility>
#include <vector>

namespace quarn::app_config {

struct Identity {
    std::string product_name;     // also the main window's title
    std::string version;          // what the pages read as the application version
    std::string identifier;       // reverse-domain application identifier
    std::string package_name;
};

struct Size {
    int width = 0;
    int height = 0;
};

struct MainWindow {
    std::string label;
    std::string page;
    std::string title;
    Size initial;
    Size minimum;
    Size maximum;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool decorated = true;
    bool visible = true;
    bool focus = true;
    // On Linux the window is an ordinary framed, opaque window: the macOS title-bar
    // overlay, its button offset and the vibrancy material have no stand-in.
    bool transparent = false;
    bool shell_takes_file_drops = false;
};

// One directive of the content-security policy with its sources in order.
using Directive = std::pair<std::string, std::vector<std::string>>;

struct WebSecurity {
    std::vector<Directive> policy;       // the eleven directives
    std::vector<std::string> asset_scope;  // glob patterns: "$HOME/Quarn/**", ...
};

struct Updater {
    std::vector<std::string> endpoints;
    std::string public_key;              // minisign public key file, as one line of Base64
    bool require_signed_version = true;  // the signature must name the announced version
    std::string windows_install_mode;    // read only on Windows
};

struct Configuration {
    Identity identity;
    MainWindow main_window;
    WebSecurity security;
    std::vector<std::string> deep_link_schemes;
    Updater updater;
};

// Schemes and origins of the window shell.
inline constexpr const char* kAppScheme = "quarn-app";
inline constexpr const char* kAppOrigin = "quarn-app://localhost";
inline constexpr const char* kIpcScheme = "ipc";
inline constexpr const char* kIpcOrigin = "ipc://localhost";
inline constexpr const char* kAssetScheme = "asset";
inline constexpr const char* kAssetOrigin = "asset://localhost";
// The only address a frame may load: the video site's privacy-enhanced embed origin.
inline constexpr const char* kVideoEmbedOrigin = "https://www.youtube-nocookie.com";

// The one configuration value of this process, built on first use.
const Configuration& configuration();

// The policy as a header value: directives joined by "; ", sources by " ", with the
// script hashes appended to "script-src".
std::string content_security_policy(const std::vector<std::string>& script_hashes = {});

}  // namespace quarn::app_config
