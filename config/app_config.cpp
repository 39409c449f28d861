#include "config/app_config.h"

#include "core/app_identity.h"

namespace quarn::app_config {

namespace {

// The update signing key: a minisign public key file (comment line and key line) in Base64.
// Its secret half is never kept in the repository.
constexpr const char* kUpdatePublicKey = "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgREI0NkRERTVBQ0ZGOUFDNwpSV1RIbXYrczVkMUcyNDVaWWdhbDlnVGVYczdtMnFPSTUzMWxnYWxsUkdlMlNzaEsxdUxjRWwzcwo=";

Configuration build() {
    Configuration c;
    c.identity = {"Quarn", "1.0.8", kApplicationIdentifier, "quarn-desktop"};

    c.main_window.label = "main";
    c.main_window.page = "index.html";
    c.main_window.title = "Quarn";
    c.main_window.initial = {1500, 950};
    c.main_window.minimum = {1300, 890};
    c.main_window.maximum = {1500, 1100};

    const std::string ipc_scheme = std::string(kIpcScheme) + ":";
    const std::string asset_scheme = std::string(kAssetScheme) + ":";
    const std::vector<std::string> pictures = {"'self'", asset_scheme, kAssetOrigin, "data:", "blob:", "https:"};
    // Library audio and video come from the loopback media server, whose port is chosen per run.
    std::vector<std::string> media = pictures;
    media.push_back("http://127.0.0.1:*");
    c.security.policy = {
        {"base-uri", {"'self'"}},
        {"default-src", {"'self'"}},
        {"connect-src", {"'self'", ipc_scheme, kIpcOrigin, "data:", "blob:", asset_scheme, kAssetOrigin}},
        {"font-src", {"'self'", "data:", "blob:"}},
        {"frame-src", {kVideoEmbedOrigin}},
        {"img-src", pictures},
        {"media-src", media},
        {"object-src", {"'none'"}},
        {"script-src", {"'self'", "'wasm-unsafe-eval'"}},
        {"style-src", {"'self'", "'unsafe-inline'"}},
        {"worker-src", {"'self'", "blob:"}},
    };
    c.security.asset_scope = {"$HOME/Quarn/**", "$DOCUMENT/Quarn/**"};

    c.deep_link_schemes = {"quarn"};

    // The update server is named when the application is built (QUARN_UPDATE_SERVER); a build
    // without one has no endpoint, and its update check says so.
    if (const std::string server = QUARN_UPDATE_SERVER; !server.empty()) c.updater.endpoints = {server + "/latest.json"};
    c.updater.public_key = kUpdatePublicKey;
    c.updater.require_signed_version = true;
    c.updater.windows_install_mode = "passive";
    return c;
}

}  // namespace

const Configuration& configuration() {
    static const Configuration value = build();
    return value;
}

std::string content_security_policy(const std::vector<std::string>& script_hashes) {
    std::string out;
    for (const auto& [name, sources] : configuration().security.policy) {
        if (!out.empty()) out += "; ";
        out += name;
        for (const auto& s : sources) out += " " + s;
        if (name == "script-src")
            for (const auto& h : script_hashes) out += " " + h;
    }
    return out;
}

}  // namespace quarn::app_config
