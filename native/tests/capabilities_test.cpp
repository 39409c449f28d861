/*
 * Checks which window may do what. The first test asks about single calls by window label,
 * operation and, where it matters, a URL or path; the second checks the grant table as a whole;
 * the third tries the URL patterns alone. The expected values are the policy written out a second
 * time, so a new or withdrawn grant may need a change both in the table and here.
 */
#include <gtest/gtest.h>

#include "config/capabilities.h"
#include "test_support.h"

using namespace quarn;

namespace {

struct Case {
    const char* label;
    const char* operation;
    const char* value;  // scope value, or null for unscoped operations
    bool allowed;
};

// Two steps, both needed: the window must hold a grant for the operation, and the value must fall
// within the scope of those grants. A null value ends after the first step.
bool allowed(const Case& c) {
    auto grants = capabilities::check(c.operation, c.label);
    if (grants.empty()) return false;
    return !c.value || capabilities::scope_allows(grants, c.operation, c.value);
}

}  // namespace

// Runs in a temporary home, so the path cases don't depend on the real user's folders.
TEST(Capabilities, GrantsPerWindow) {
    test::TempHome home;
    std::filesystem::create_directories(home.path() / "Documents/Quarn/items");
    // Named strings, because the cases keep only c_str() pointers; a temporary would be gone
    // before the loop reads them.
    const std::string inside = (home.path() / "Documents/Quarn/items").string();
    const std::string outside = home.path().string();
    // Denials matter as much as grants here. The same value can differ by window:
    // "x-apple.systempreferences:privacy" opens from voice-recorder and not from main, and the
    // path inside Documents/Quarn opens from main and not from settings. The label "nobody" stands
    // for a window without grants.
    const Case cases[] = {
        {"quick-capture", "shell:http.fetch", "https://example.com/", false},
        {"capture-hud", "shell:http.fetch", "https://example.com/", false},
        {"timer-notch", "shell:http.fetch_send", "https://example.com/", false},
        {"voice-recorder", "shell:http.fetch", "https://example.com/", false},
        {"main", "shell:http.fetch", "https://example.com:8443/a?b", true},
        {"settings", "shell:http.fetch", "http://127.0.0.1:5173/x", true},
        {"main", "shell:http.fetch", "ftp://example.com/", false},
        {"main", "shell:opener.open_path", inside.c_str(), true},
        {"main", "shell:opener.open_path", outside.c_str(), false},
        {"settings", "shell:opener.open_path", inside.c_str(), false},
        {"settings", "shell:opener.open_url", "x-apple.systempreferences:com.apple.preference", true},
        {"voice-recorder", "shell:opener.open_url", "x-apple.systempreferences:privacy", true},
        {"main", "shell:opener.open_url", "x-apple.systempreferences:privacy", false},
        {"main", "shell:opener.open_url", "https://example.com/", true},
        {"settings", "shell:opener.open_url", "https://example.com/", true},
        {"voice-recorder", "shell:opener.open_url", "mailto:a@example.com", true},
        {"main", "shell:opener.open_url", "file:///etc/passwd", false},
        {"settings", "shell:window.set_size", nullptr, false},
        {"main", "shell:window.set_size", nullptr, true},
        {"settings", "shell:window.set_theme", nullptr, true},
        {"quick-capture", "shell:window.start_dragging", nullptr, true},
        {"quick-capture", "shell:window.set_theme", nullptr, false},
        {"capture-hud", "shell:window.start_dragging", nullptr, false},
        {"quick-capture", "shell:window.set_drag_region", nullptr, true},
        {"main", "shell:window.set_drag_region", nullptr, false},
        {"main", "shell:updater.check", nullptr, true},
        {"settings", "shell:updater.download_and_install", nullptr, true},
        {"quick-capture", "shell:updater.check", nullptr, false},
        {"main", "shell:process.restart", nullptr, true},
        {"timer-notch", "shell:process.restart", nullptr, false},
        {"main", "shell:notification.notify", nullptr, true},
        {"voice-recorder", "shell:notification.notify", nullptr, false},
        {"timer-notch", "shell:event.emit_to", nullptr, true},
        {"capture-hud", "shell:window.inner_size", nullptr, true},
        {"main", "shell:window.hide", nullptr, false},
        {"nobody", "shell:event.listen", nullptr, false},
    };
    for (const auto& c : cases) {
        // Names the failing case in the output, since all cases share one EXPECT line.
        SCOPED_TRACE(std::string(c.label) + " " + c.operation + " " + (c.value ? c.value : ""));
        EXPECT_EQ(allowed(c), c.allowed);
    }
}

TEST(Capabilities, OneGrantPerOperationAndWindowWithKnownLabels) {
    std::set<std::pair<std::string, std::string>> seen;
    const auto& labels = capabilities::window_labels();
    for (const auto& g : capabilities::grant_table()) {
        // insert() reports false for a pair seen before, so a second grant for the same operation
        // and window fails and is named.
        EXPECT_TRUE(seen.insert({g.operation, g.label}).second) << g.operation << " " << g.label;
        // Catches a misspelt label, whose grant would apply to no window.
        EXPECT_NE(std::find(labels.begin(), labels.end(), g.label), labels.end());
        EXPECT_TRUE(g.operation.starts_with("shell:"));
    }
    // The main window's control set and the notification default set.
    int main_window_ops = 0, notifications = 0;
    for (const auto& g : capabilities::grant_table()) {
        if (g.label != "main") continue;
        // Every set_ operation counts by its prefix, while the other four are matched by their
        // full names. An operation outside these, such as a getter, leaves the count alone.
        if (g.operation.starts_with("shell:window.set_") || g.operation == "shell:window.center" ||
            g.operation == "shell:window.show" || g.operation == "shell:window.unminimize" ||
            g.operation == "shell:window.start_dragging")
            ++main_window_ops;
        if (g.operation.starts_with("shell:notification.")) ++notifications;
    }
    // Exact totals, so granting main one more set_ operation fails here until the number is raised
    // on purpose.
    EXPECT_EQ(main_window_ops, 10);
    EXPECT_EQ(notifications, 17);
}

TEST(Capabilities, UrlPatterns) {
    const struct {
        const char* pattern;
        const char* url;
        bool match;
    } cases[] = {
        {"https://*:*", "https://a.example/path", true},
        {"https://*:*", "https://a.example:1/path", true},
        {"https://*:*", "http://a.example/", false},
        {"http://*:*", "http://user@host:80/", true},
        {"mailto:*", "mailto:x@y", true},
        {"tel:*", "telx:1", false},
        {"http://*", "http://example.com/a", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + c.url);
        // Calls the matcher directly, apart from any window or grant.
        EXPECT_EQ(capabilities::url_matches(c.pattern, c.url), c.match);
    }
}
