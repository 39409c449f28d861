/*
 * Holds the table of operations each window may use and matches call values against the scopes
 * attached to them. A caller first gets the grants for an operation and window from check, where
 * an empty list means refusal, and for scoped operations passes that list to scope_allows with the
 * URL or path. The value is then tried against the grants' own scopes and the plug-in's global
 * scope, as a resolved path for one operation and as URL text for the others. The table is built
 * once and not changed afterwards.
 */
#include "config/capabilities.h"

#include <cstdlib>
#include <filesystem>
#include <set>

#include "config/asset_scope.h"

namespace quarn::capabilities {

namespace {

namespace fs = std::filesystem;

// The default sets are granted by walking this list, so a label missing here gets none of them.
// The grants in build repeat the labels as plain strings, and check compares them exactly, so a
// renamed window must be changed in both places.
const std::vector<std::string> kLabels = {"main", "settings", "quick-capture", "capture-hud", "timer-notch",
                                          "voice-recorder"};

// The shell's default sets, granted to all six windows: application information and
// listeners, events, images, menus, path helpers, resource release, the tray, web-view
// queries and window queries.
const std::vector<std::string> kDefaultOperations = {
    "shell:app.version", "shell:app.name", "shell:app.identifier", "shell:app.shell_version",
    "shell:event.listen", "shell:event.unlisten", "shell:event.emit", "shell:event.emit_to",
    "shell:image.from_bytes", "shell:image.from_path", "shell:image.size", "shell:image.rgba",
    "shell:menu.new", "shell:menu.append", "shell:menu.popup", "shell:menu.remove",
    "shell:path.resolve_directory", "shell:path.join", "shell:path.dirname", "shell:path.basename",
    "shell:path.extname", "shell:path.normalize", "shell:path.is_absolute",
    "shell:resources.close",
    "shell:tray.get_by_id", "shell:tray.set_tooltip", "shell:tray.set_title",
    "shell:webview.get_all", "shell:webview.label", "shell:webview.position", "shell:webview.size",
    "shell:window.get_all", "shell:window.label", "shell:window.title", "shell:window.inner_size",
    "shell:window.outer_size", "shell:window.inner_position", "shell:window.outer_position",
    "shell:window.scale_factor", "shell:window.theme", "shell:window.is_visible", "shell:window.is_focused",
    "shell:window.is_minimized", "shell:window.is_maximized", "shell:window.is_resizable",
    "shell:window.current_monitor",
};

const std::vector<std::string> kMainWindowControl = {
    "shell:window.set_size", "shell:window.set_min_size", "shell:window.set_max_size", "shell:window.set_resizable",
    "shell:window.center", "shell:window.show", "shell:window.unminimize", "shell:window.set_focus",
    "shell:window.set_theme", "shell:window.start_dragging",
};

const std::vector<std::string> kFetch = {"shell:http.fetch", "shell:http.fetch_send", "shell:http.fetch_read_body",
                                         "shell:http.fetch_cancel", "shell:http.fetch_cancel_body"};

const std::vector<std::string> kNotification = {
    "shell:notification.notify", "shell:notification.show", "shell:notification.cancel",
    "shell:notification.cancel_all", "shell:notification.request_permission",
    "shell:notification.is_permission_granted", "shell:notification.permission_state",
    "shell:notification.create_channel", "shell:notification.delete_channel", "shell:notification.list_channels",
    "shell:notification.get_pending", "shell:notification.get_active", "shell:notification.remove_active",
    "shell:notification.remove_all_active", "shell:notification.register_action_types",
    "shell:notification.register_listener", "shell:notification.remove_listener",
};

const std::vector<std::string> kUpdater = {"shell:updater.check", "shell:updater.download", "shell:updater.install",
                                           "shell:updater.download_and_install"};

// A pattern with a port also covers URLs that leave it out, because url_matches adds one before
// comparing.
const Scope kWebScope = {{"https://*:*", "http://*:*"}, {}};
// These are the same patterns as the configuration's asset scope but a separate list, so a change
// to one doesn't reach the other.
const Scope kLibraryScope = {{"$HOME/Quarn/**", "$DOCUMENT/Quarn/**"}, {}};
// Without "://" the pattern is matched as plain text against the whole URL, not split into scheme
// and address.
const Scope kSystemSettingsScope = {{"x-apple.systempreferences:*"}, {}};
const Scope kOpenerGlobalScope = {{"mailto:*", "tel:*", "http://*", "https://*"}, {}};

std::vector<Grant> build() {
    std::vector<Grant> t;
    // Each operation becomes its own row with its own copy of the scope. A row without a scope
    // still passes check, but adds no allowed value in scope_allows.
    auto grant = [&](const std::string& label, const std::vector<std::string>& ops,
                     std::optional<Scope> scope = std::nullopt) {
        for (const auto& op : ops) t.push_back({op, label, scope});
    };
    for (const auto& label : kLabels) grant(label, kDefaultOperations);

    grant("main", kMainWindowControl);
    grant("main", kFetch, kWebScope);
    grant("main", kNotification);
    grant("main", {"shell:media.base"});
    // With no scope of its own, this grant leaves the opener's global scope to decide: an https or
    // mailto URL is allowed there, an x-apple.systempreferences one is not.
    grant("main", {"shell:opener.open_url"});
    grant("main", {"shell:opener.open_path"}, kLibraryScope);
    grant("main", {"shell:opener.reveal_item_in_dir"});
    grant("main", {"shell:process.restart"});
    grant("main", kUpdater);

    grant("settings", {"shell:window.set_theme", "shell:window.start_dragging"});
    grant("settings", kFetch, kWebScope);
    grant("settings", kNotification);
    // This scope adds to the opener's global scope rather than narrowing it, so web, mail and
    // telephone URLs match here as well.
    grant("settings", {"shell:opener.open_url", "shell:opener.can_open_url"}, kSystemSettingsScope);
    grant("settings", {"shell:opener.reveal_item_in_dir"});
    grant("settings", {"shell:process.restart"});
    grant("settings", kUpdater);

    grant("quick-capture", {"shell:window.start_dragging", "shell:window.set_drag_region"});
    grant("voice-recorder", {"shell:opener.open_url"}, kSystemSettingsScope);
    return t;
}

// The whole text must match, byte for byte and with case. For "a*bc" on "abbc", the star first
// takes nothing, "b" matches and then "c" fails against the second "b"; the star then takes one
// "b" and "bc" matches the rest.
bool glob(std::string_view p, std::string_view s) {
    // Iterative wildcard match with backtracking to the last "*".
    size_t pi = 0, si = 0, star = std::string_view::npos, mark = 0;
    while (si < s.size()) {
        if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = si;
        } else if (pi < p.size() && p[pi] == s[si]) {
            ++pi;
            ++si;
        } else if (star != std::string_view::npos) {
            // Only the latest star needs to be retried: it takes one more character, and matching
            // resumes just after it.
            pi = star + 1;
            si = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    // Pattern text left over other than stars means the value was too short.
    return pi == p.size();
}

bool is_path_operation(std::string_view operation) { return operation == "shell:opener.open_path"; }

bool matches(std::string_view operation, std::string_view pattern, std::string_view value) {
    return is_path_operation(operation) ? path_matches(pattern, value) : url_matches(pattern, value);
}

// All deny patterns are tried before the first allow match returns, so a match can't hide a
// denial. The flag is set but not cleared here, which lets one denial carry across the scopes of a
// whole check.
bool scope_has(const Scope& scope, std::string_view operation, std::string_view value, bool& denied) {
    for (const auto& d : scope.deny)
        if (matches(operation, d, value)) denied = true;
    for (const auto& a : scope.allow)
        if (matches(operation, a, value)) return true;
    return false;
}

}  // namespace

const std::vector<std::string>& window_labels() { return kLabels; }

const std::vector<Grant>& grant_table() {
    // Built on first use from the lists above, so the first call must not come from another file's
    // static initialiser, which could run before those lists are filled. The pointers check
    // returns stay valid because the table doesn't change after this.
    static const std::vector<Grant> table = build();
    return table;
}

const Scope* global_scope(std::string_view plugin) {
    if (plugin == "opener") return &kOpenerGlobalScope;
    return nullptr;
}

std::string plugin_of(std::string_view operation) {
    // "shell:http.fetch" gives "http"; a name without a dot is returned whole, less the prefix.
    std::string_view rest = operation.substr(0, 6) == "shell:" ? operation.substr(6) : operation;
    return std::string(rest.substr(0, rest.find('.')));
}

std::vector<const Grant*> check(std::string_view operation, std::string_view label) {
    std::vector<const Grant*> found;
    for (const auto& g : grant_table())
        if (g.operation == operation && g.label == label) found.push_back(&g);
    return found;
}

bool scope_allows(const std::vector<const Grant*>& grants, std::string_view operation, std::string_view value) {
    bool denied = false, allowed = false;
    // One matching scope is enough to allow, while a denial in any scope, the global one included,
    // overrides it. With no scope at all the result is false.
    for (const Grant* g : grants)
        if (g->scope && scope_has(*g->scope, operation, value, denied)) allowed = true;
    if (const Scope* global = global_scope(plugin_of(operation)))
        if (scope_has(*global, operation, value, denied)) allowed = true;
    return allowed && !denied;
}

std::string refusal(std::string_view operation) {
    return "This window may not use " + std::string(operation) + ".";
}

bool url_matches(std::string_view pattern, std::string_view url) {
    // "<scheme>://<host>:<port>" with no path admits every path of a matching address.
    auto scheme_end = pattern.find("://");
    // A pattern with a slash after its address, or without "://", skips this branch and is matched
    // against the whole URL.
    if (scheme_end != std::string_view::npos && pattern.find('/', scheme_end + 3) == std::string_view::npos) {
        auto u_scheme_end = url.find("://");
        if (u_scheme_end == std::string_view::npos) return false;
        if (!glob(pattern.substr(0, scheme_end), url.substr(0, u_scheme_end))) return false;
        std::string_view u_rest = url.substr(u_scheme_end + 3);
        // The address ends at the first slash, question mark or hash, so a host named in the path
        // or query can't satisfy the pattern.
        std::string_view authority = u_rest.substr(0, u_rest.find_first_of("/?#"));
        if (authority.find('@') != std::string_view::npos) authority = authority.substr(authority.rfind('@') + 1);
        std::string_view p_authority = pattern.substr(scheme_end + 3);
        if (authority.empty()) return false;
        std::string with_port(authority);
        bool pattern_has_port = p_authority.rfind(':') != std::string_view::npos &&
                                p_authority.find(']') == std::string_view::npos;
        // Colons inside brackets belong to an IPv6 address: "[::1]" has no port, "[::1]:8080" has
        // one.
        bool url_has_port = authority.back() != ']' && authority.rfind(':') != std::string_view::npos &&
                            (authority.find(']') == std::string_view::npos || authority.rfind(':') > authority.find(']'));
        if (pattern_has_port && !url_has_port) {
            auto scheme = url.substr(0, u_scheme_end);
            with_port += scheme == "https" ? ":443" : scheme == "http" ? ":80" : ":";
        }
        return glob(p_authority, with_port);
    }
    return glob(pattern, url);
}

bool path_matches(std::string_view pattern, std::string_view path) {
    std::string p(pattern);
    if (p.size() < 3 || p.substr(p.size() - 3) != "/**") return false;
    p.resize(p.size() - 3);
    auto folder = asset_scope::expand_variable(p);
    if (!folder) return false;
    return asset_scope::inside(*folder, fs::path(std::string(path)));
}

}  // namespace quarn::capabilities
