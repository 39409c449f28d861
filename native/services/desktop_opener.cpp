/*
 * Opens web addresses, settings pages and files with the desktop's own programs, and shows files
 * in the file manager. Addresses with the settings scheme are translated to a panel name and
 * passed to gnome-control-center; a short list of other schemes goes to the default handler, and
 * the rest are refused. Paths become file URIs first. Revealing asks the file manager over D-Bus
 * and falls back to opening the parent folders.
 */
#include "services/desktop_opener.h"

#include <set>

#include <gio/gio.h>

namespace quarn::desktop_opener {

namespace fs = std::filesystem;

namespace {

constexpr int kTimeLimitMs = 5000;
const char* kSettingsScheme = "x-apple.systempreferences:";
const char* kCouldNotOpen = "Quarn couldn't open that.";

// Searching backwards from position 0 can match only at the start, so the rest of the string is
// not scanned.
bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// Starts the program with the arguments, without a shell; the child is reaped by GLib.
Status spawn(const fs::path& program, const std::vector<std::string>& args) {
    // argv holds pointers into these strings, so the vector must be complete before the pointers
    // are taken and must outlive the spawn call.
    std::vector<std::string> all = {program.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<gchar*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    GError* err = nullptr;
    // No search-path flag is given, so the program must be a path already found. Success means the
    // child started, not that it did its work.
    gboolean ok = g_spawn_async(nullptr, argv.data(), nullptr,
                                static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                                nullptr, nullptr, nullptr, &err);
    if (err) g_error_free(err);
    if (!ok) return error(kCouldNotOpen);
    return {};
}

Status launch_default(const std::string& uri) {
    GError* err = nullptr;
    gboolean ok = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &err);
    if (err) g_error_free(err);
    if (!ok) return error(kCouldNotOpen);
    return {};
}

// Gives an empty string when GLib cannot convert the path, for instance a relative one; callers
// treat empty as failure.
std::string file_uri(const fs::path& path) {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    std::string out = uri ? uri : "";
    g_free(uri);
    return out;
}

// False covers a missing bus, an error from the file manager and a timeout alike, and tells reveal
// to use its fallback.
bool show_items(const std::vector<std::string>& uris) {
    GDBusConnection* bus = nullptr;
    if (gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        bus = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        g_free(address);
    }
    if (!bus) return false;
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
    for (const auto& u : uris) g_variant_builder_add(&list, "s", u.c_str());
    GVariant* answer = g_dbus_connection_call_sync(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                   "org.freedesktop.FileManager1", "ShowItems",
                                                   g_variant_new("(ass)", &list, ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
                                                   kTimeLimitMs, nullptr, nullptr);
    g_object_unref(bus);
    if (!answer) return false;
    g_variant_unref(answer);
    return true;
}

}  // namespace

// Gives the arguments for the settings program, or nothing for an address it does not know. For
// "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone" the id is
// "com.apple.preference.security" and the anchor "Privacy_Microphone", which gives "microphone".
std::optional<std::vector<std::string>> settings_panel(const std::string& address) {
    if (!starts_with(address, kSettingsScheme)) return std::nullopt;
    const std::string pane = address.substr(std::string(kSettingsScheme).size());
    // Without a '?' find returns npos, so the whole pane becomes the id and the anchor stays
    // empty.
    const std::string id = pane.substr(0, pane.find('?'));
    const std::string anchor = pane.find('?') == std::string::npos ? "" : pane.substr(pane.find('?') + 1);
    // This application's notification settings.
    if (id == "com.apple.Notifications-Settings.extension" || id == "com.apple.preference.notifications")
        return std::vector<std::string>{"notifications"};
    // The microphone's privacy settings.
    if ((id == "com.apple.preference.security" || id == "com.apple.settings.PrivacySecurity.extension") &&
        anchor == "Privacy_Microphone")
        return std::vector<std::string>{"microphone"};
    return std::nullopt;
}

std::optional<fs::path> settings_program() {
    gchar* found = g_find_program_in_path("gnome-control-center");
    if (!found) return std::nullopt;
    fs::path p = found;
    g_free(found);
    return p;
}

Status open_url(const std::string& url) {
    if (starts_with(url, kSettingsScheme)) {
        auto panel = settings_panel(url);
        auto program = settings_program();
        if (!panel || !program) return error("This desktop has no settings for that.");
        return spawn(*program, *panel);
    }
    for (const char* scheme : {"http://", "https://", "mailto:", "tel:"})
        if (starts_with(url, scheme)) return launch_default(url);
    return error(kCouldNotOpen);
}

// Answers without starting anything. Its scheme list must stay the same as the one in open_url, or
// the two will disagree about an address.
bool can_open_url(const std::string& url) {
    if (starts_with(url, kSettingsScheme)) return settings_panel(url).has_value() && settings_program().has_value();
    for (const char* scheme : {"http://", "https://", "mailto:", "tel:"})
        if (starts_with(url, scheme)) return true;
    return false;
}

Status open_path(const fs::path& path) {
    std::string uri = file_uri(path);
    if (uri.empty()) return error(kCouldNotOpen);
    return launch_default(uri);
}

Status reveal(const std::vector<fs::path>& paths) {
    if (paths.empty()) return {};
    std::vector<std::string> uris;
    // All paths are converted before anything opens, so one bad path fails the whole request with
    // nothing shown.
    for (const auto& p : paths) {
        std::string uri = file_uri(p);
        if (uri.empty()) return error(kCouldNotOpen);
        uris.push_back(uri);
    }
    if (show_items(uris)) return {};
    // The set opens each folder once: /a/x, /a/y and /b/z open /a and /b. The first folder that
    // fails ends the loop, and those opened before it stay open.
    std::set<fs::path> folders;
    for (const auto& p : paths) folders.insert(p.parent_path());
    for (const auto& folder : folders)
        if (auto s = open_path(folder); !s) return s;
    return {};
}

}  // namespace quarn::desktop_opener
