/*
 * Checks the tray menu against a fake shell that records what the tray code asks of it. Each case
 * builds the tray, then triggers a menu choice, an update_tray command or a shortcut lookup, and
 * reads the outcome from the shell's recorded calls, sent events, created windows and tray state.
 * The shell and managed state are shared between tray creation and the dispatcher, so a command
 * changes the same menu that creation filled.
 */
#include <gtest/gtest.h>

#include "fake_shell.h"
#include "shell/dispatcher.h"
#include "shell/managed_state.h"
#include "shell/tray.h"

using namespace quarn;

namespace {

// The shell and state are declared before the constructor body runs, so both exist when the tray
// is created. Each instance starts with its own empty records.
struct Tray {
    test::FakeShell shell;
    ManagedState state;
    // ASSERT macros cannot be used in a constructor, so a failed creation is recorded and the test
    // body still runs.
    Tray() { EXPECT_TRUE(tray::create(shell, state.tray_menu, "1.0.8")); }
    // Keeps only what was sent to the window labelled "main", in sending order.
    std::vector<std::string> events_to_main() {
        std::vector<std::string> out;
        for (const auto& [label, what] : shell.sent)
            if (label == "main") out.push_back(what);
        return out;
    }
};

}  // namespace

TEST(Tray, TheMenuHoldsItsNineteenEntriesInOrder) {
    Tray t;
    // Stops here if no item exists, because the next lines dereference it.
    ASSERT_TRUE(t.shell.tray.item);
    EXPECT_EQ(t.shell.tray.item->id, "quarn");
    EXPECT_EQ(t.shell.tray.item->tooltip, "Quarn");
    EXPECT_FALSE(t.shell.tray.title);
    // A null id marks a separator; its other fields are not compared.
    struct Want {
        const char* id;
        const char* text;
        const char* keys;
        bool enabled;
    } want[] = {
        {"new-capture", "New capture", "Ctrl+Shift+C", true},
        {nullptr, nullptr, nullptr, false},
        {"note", "Note", "", true},
        {"link", "Link", "", true},
        {"code", "Code", "", true},
        {"checklist", "Checklist", "", true},
        {"media", "Media", "", true},
        {"quote", "Quote", "", true},
        {"voice-note", "Add voice note", "Alt+Shift+R", true},
        {nullptr, nullptr, nullptr, false},
        {"open", "Open Quarn", "Ctrl+O", true},
        {"search", "Search", "Ctrl+Shift+F", true},
        {nullptr, nullptr, nullptr, false},
        {"sync-status", "Up to date", "", false},
        {nullptr, nullptr, nullptr, false},
        {"settings", "Settings", "Ctrl+,", true},
        {"quit", "Quit Quarn", "Ctrl+Q", true},
        {nullptr, nullptr, nullptr, false},
        {"version", "Quarn v1.0.8", "", false},
    };
    const auto& menu = t.shell.tray.menu;
    // Must stop on a mismatch, since the loop indexes all 19 positions: 14 entries and 5
    // separators.
    ASSERT_EQ(menu.size(), 19u);
    for (std::size_t i = 0; i < 19; ++i) {
        // Failures report positions from 1, so the sync line at index 13 is traced as 14.
        SCOPED_TRACE(i + 1);
        const auto& e = menu[i]->shown;
        if (!want[i].id) {
            EXPECT_TRUE(e.separator);
            // Skips the text comparisons, which must not receive the null pointers of a separator
            // row.
            continue;
        }
        EXPECT_FALSE(e.separator);
        EXPECT_EQ(e.id, want[i].id);
        EXPECT_EQ(e.text, want[i].text);
        EXPECT_EQ(e.accelerator, want[i].keys);
        EXPECT_EQ(e.enabled, want[i].enabled);
    }
    EXPECT_EQ(tray::version_text("2.3.4-beta.1"), "Quarn v2.3.4-beta.1");
}

TEST(Tray, ChoicesGoWhereTheirEntrySays) {
    struct Case {
        const char* id;
        bool shows_main;
        bool sends;
    } cases[] = {
        {"note", false, true},      {"link", false, true},  {"code", false, true},
        {"checklist", false, true}, {"media", false, true}, {"quote", false, true},
        {"voice-note", false, true}, {"new-capture", true, true}, {"open", true, true},
        {"search", true, true},     {"Note", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Tray t;
        t.shell.tray.on_choice(c.id);  // the menu's own handler
        const bool shown = std::count(t.shell.calls.begin(), t.shell.calls.end(), "show main window") == 1;
        EXPECT_EQ(shown, c.shows_main);
        EXPECT_EQ(t.events_to_main(), std::vector<std::string>{std::string("tray://action \"") + c.id + "\""});
        if (c.shows_main) {
            // The window must be shown before anything else is recorded.
            EXPECT_EQ(t.shell.calls.front(), "show main window");  // before the event
        }
        EXPECT_TRUE(t.shell.created.empty());
    }
}

TEST(Tray, SettingsAndQuitSendNothingToTheMainWindow) {
    Tray t;
    t.shell.tray.on_choice("settings");
    EXPECT_TRUE(t.events_to_main().empty());
    ASSERT_EQ(t.shell.created.size(), 1u);
    EXPECT_EQ(t.shell.created[0].page, "settings.html");
    EXPECT_EQ(std::count(t.shell.calls.begin(), t.shell.calls.end(), "show main window"), 0);

    Tray q;
    q.shell.tray.on_choice("quit");
    // Comparing the whole list also proves that creating the tray records no calls.
    EXPECT_EQ(q.shell.calls, std::vector<std::string>{"quit 0"});
    EXPECT_TRUE(q.shell.sent.empty());
}

TEST(Tray, UpdateTraySetsTheTitleAndTheSyncLine) {
    Tray t;
    dispatcher::Dispatcher d(&t.shell, &t.state, 1);
    dispatcher::Call call;
    call.name = "update_tray";
    call.arguments = {{"title", "Pasta is ready"}, {"syncLabel", "Syncing…"}};
    EXPECT_EQ(d.call(call).value, nullptr);
    EXPECT_EQ(t.shell.tray.title, "Pasta is ready");
    EXPECT_EQ(t.shell.tray.menu[13]->shown.text, "Syncing…");

    // A null title clears the one set above, while the sync line is still replaced.
    call.arguments = {{"title", nullptr}, {"syncLabel", "Offline, saving on this computer"}};
    EXPECT_EQ(d.call(call).value, nullptr);
    EXPECT_FALSE(t.shell.tray.title);
    EXPECT_EQ(t.shell.tray.menu[13]->shown.text, "Offline, saving on this computer");

    // The item was removed: nothing changes.
    t.shell.tray.removed = true;
    // Both values differ from the current ones, so a partly applied update would show up below.
    call.arguments = {{"title", "3"}, {"syncLabel", "Up to date"}};
    EXPECT_EQ(d.call(call).rejection, "The menu bar icon is not available.");
    EXPECT_FALSE(t.shell.tray.title);
    EXPECT_EQ(t.shell.tray.menu[13]->shown.text, "Offline, saving on this computer");

    // No shell at all (the test host).
    ManagedState bare;
    // A null shell is rejected with the same message as a removed item.
    dispatcher::Dispatcher host(nullptr, &bare, 1);
    EXPECT_EQ(host.call(call).rejection, "The menu bar icon is not available.");
}

// Modifier order and letter case do not matter, but the set of modifiers must match exactly:
// "Shift+Ctrl+c" finds new-capture and "Ctrl+C" finds nothing. An empty string finds nothing
// either, although entries such as note have an empty accelerator.
TEST(Tray, EachKeyEquivalentShownFindsItsEntry) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"Ctrl+Shift+C", "new-capture"}, {"Shift+Ctrl+c", "new-capture"}, {"Alt+Shift+R", "voice-note"},
        {"Shift+Alt+r", "voice-note"},   {"Ctrl+O", "open"},              {"Ctrl+Shift+F", "search"},
        {"Ctrl+,", "settings"},          {"Ctrl+Q", "quit"},              {"Ctrl+C", std::nullopt},
        {"Ctrl+Shift+O", std::nullopt},  {"Alt+R", std::nullopt},         {"", std::nullopt},
    };
    for (const auto& [pressed, entry] : cases) {
        SCOPED_TRACE(pressed);
        EXPECT_EQ(tray::entry_of_shortcut(pressed), entry);
    }
}
