/*
 * Builds one JSON manifest that names the running executable and puts it below the folder of each
 * listed browser that is present, so that the browser can launch the host. The start-up path runs
 * on a detached thread: it resolves the executable and the config folder, then hands both to the
 * two-argument overload, which loops over the browser table. A file that already holds the same
 * text is left alone, so the manifest must come out byte for byte the same for the same path. The
 * host name and the extension id are checked while compiling.
 */
#include "browser_bridge/native_messaging_registration.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "core/app_identity.h"
#include "core/descriptor_io.h"
#include "core/home_folder.h"
#include "core/text.h"
#include "library/library_files.h"

#ifndef QUARN_EXTENSION_ID
#error "QUARN_EXTENSION_ID must name the browser extension's id"
#endif

namespace quarn::native_messaging_registration {

namespace {

// Browsers accept only lower-case letters, digits, "_" and "." in a host name, with no
// dot at either end and no two dots in a row.
constexpr bool is_host_name(std::string_view name) {
    if (name.empty() || name.front() == '.' || name.back() == '.') return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
        // Looking one character ahead catches a double dot at its first dot: "app..x" fails at
        // index 3.
        if (!allowed || (c == '.' && i + 1 < name.size() && name[i + 1] == '.')) return false;
    }
    return true;
}
static_assert(is_host_name(kApplicationIdentifier), "the application identifier is no valid native-messaging host name");

constexpr bool is_extension_id(std::string_view id) {
    if (id.size() != 32) return false;
    for (char c : id)
        if (c < 'a' || c > 'p') return false;
    return true;
}
static_assert(is_extension_id(QUARN_EXTENSION_ID), "QUARN_EXTENSION_ID must be 32 letters a to p");

std::optional<std::string> executable_path() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        // readlink cuts a long path short without an error and adds no terminating zero, so a
        // result that fills the buffer counts as cut and is tried again at twice the size.
        ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return std::nullopt;
        if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

std::optional<std::string> read_text(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    // The descriptor is closed before the result is looked at, so a failed read doesn't leak it.
    bool read = read_all(fd, text);
    ::close(fd);
    if (!read) return std::nullopt;
    return text;
}

// Replaces the file's contents in place.
bool write_text(const std::filesystem::path& path, const std::string& text) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = write_all(fd, text.data(), text.size());
    // close can report a write error that write itself didn't, so its failure counts too.
    if (::close(fd) != 0) ok = false;
    return ok;
}

}  // namespace

std::string_view extension_id() { return QUARN_EXTENSION_ID; }

const std::vector<BrowserFolder>& browser_folders() {
    static const std::vector<BrowserFolder> folders = {
        {"Google Chrome", "google-chrome"},
        {"Google Chrome Beta", "google-chrome-beta"},
        {"Chromium", "chromium"},
        {"Brave", "BraveSoftware/Brave-Browser"},
        {"Microsoft Edge", "microsoft-edge"},
        {"Arc", std::nullopt},  // no Linux build
        {"Vivaldi", "vivaldi"},
    };
    return folders;
}

std::optional<std::filesystem::path> user_config_folder() {
    // A relative value such as "conf" is passed over, and the home folder decides.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') return std::filesystem::path(config);
    auto home = home_folder();
    if (!home) return std::nullopt;
    return std::filesystem::path(*home) / ".config";
}

Result<std::string> manifest_text(const std::string& executable_path) {
    try {
        // ordered_json writes the keys in the order they are set here; reordering them changes the
        // text, so manifests already on disk would no longer match and would be rewritten.
        nlohmann::ordered_json manifest;
        manifest["allowed_origins"] = nlohmann::ordered_json::array({"chrome-extension://" + std::string(extension_id()) + "/"});
        manifest["description"] = "Quarn";
        manifest["name"] = kApplicationIdentifier;
        // A Linux path may hold bytes that aren't UTF-8, and dump() throws on such text; the catch
        // below turns that into an error.
        manifest["path"] = utf8_lossy(executable_path);
        manifest["type"] = "stdio";
        return manifest.dump(2);
    } catch (const nlohmann::json::exception&) {
        return error("Couldn't prepare the browser extension's connection to Quarn.");
    }
}

Status write_browser_manifests(const std::filesystem::path& browser_folder, const std::string& manifest) {
    std::filesystem::path hosts = browser_folder / "NativeMessagingHosts";
    std::filesystem::path target = hosts / (std::string(kApplicationIdentifier) + ".json");
    // A missing or unreadable file counts as different and goes on to the write.
    if (auto existing = read_text(target); existing && *existing == manifest) return {};
    if (!library_files::create_folders(hosts)) return error("Couldn't create the browser's folder for Quarn.");
    if (!write_text(target, manifest)) return error("Couldn't connect Quarn to your browser.");
    return {};
}

Status register_native_messaging_host(const std::string& executable_path, const std::filesystem::path& config_folder) {
    auto manifest = manifest_text(executable_path);
    if (!manifest) return error(manifest.error());
    std::optional<std::string> first_failure;
    for (const BrowserFolder& browser : browser_folders()) {
        if (!browser.folder) continue;
        std::filesystem::path folder = config_folder / *browser.folder;
        if (!is_folder(folder)) continue;  // not installed
        Status written = write_browser_manifests(folder, *manifest);
        // A failure doesn't stop the loop: if the second and fourth browsers fail, the rest are
        // still tried and the second's error is returned.
        if (!written && !first_failure) first_failure = written.error();
    }
    if (first_failure) return error(*first_failure);
    return {};
}

Status register_native_messaging_host() {
    auto executable = executable_path();
    if (!executable) return error("Couldn't find Quarn's own app file.");
    auto manifest = manifest_text(*executable);
    if (!manifest) return error(manifest.error());
    auto config = user_config_folder();
    if (!config) return error("Couldn't find your Application Support folder.");
    return register_native_messaging_host(*executable, *config);
}

void write_browser_manifests_detached() {
    // A thread that cannot be started throws: that ends start-up, as for any thread.
    std::thread([] {
        // The lambda captures nothing, so the thread holds no reference into the caller's frame.
        Status registered = register_native_messaging_host();
        if (!registered) {
            std::fputs((registered.error() + "\n").c_str(), stderr);
            std::fflush(stderr);
        }
    }).detach();
}

}  // namespace quarn::native_messaging_registration
