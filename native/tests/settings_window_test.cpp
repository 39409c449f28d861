/*
 * Opens the settings window on a recording shell and compares the windows created, the order of
 * calls and the events sent. The outcome depends on what exists beforehand: with no window one is
 * created, a window already opened is brought forward and told the section by an event, and one
 * made ahead but not yet shown is either shown or replaced. In all three cases the section counts
 * only if its text passes the same check, and otherwise the window opens as if none had been
 * given.
 */
#include <gtest/gtest.h>

#include "fake_shell.h"
#include "shell/dispatcher.h"
#include "shell/managed_state.h"
#include "shell/settings_window.h"

using namespace quarn;

// Lower-case letters and hyphens pass; capitals, digits, blanks and an empty text don't. Refusing
// "ai&x=1" also keeps a section from adding a second parameter to the address.
TEST(SettingsWindow, OpensOnceAtItsSizeWithTheSectionInItsAddress) {
    struct Case {
        std::optional<std::string> section;
        const char* page;
    } cases[] = {
        {"ai", "settings.html?section=ai"},
        {"ai-and-more", "settings.html?section=ai-and-more"},
        {"AI", "settings.html"},
        {"ai2", "settings.html"},
        {"", "settings.html"},
        {"a i", "settings.html"},
        {"ai&x=1", "settings.html"},
        {std::nullopt, "settings.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        test::FakeShell shell;
        ASSERT_TRUE(settings_window::open(&shell, c.section));
        ASSERT_EQ(shell.created.size(), 1u);
        const auto& spec = shell.created[0];
        EXPECT_EQ(spec.label, "settings");
        EXPECT_EQ(spec.page, c.page);
        EXPECT_EQ(spec.title, "Settings");
        EXPECT_EQ(spec.size.width, 860);
        EXPECT_EQ(spec.size.height, 620);
        ASSERT_TRUE(spec.min_size);
        EXPECT_EQ(spec.min_size->width, 720);
        EXPECT_EQ(spec.min_size->height, 480);
        EXPECT_TRUE(spec.resizable);
        EXPECT_TRUE(spec.decorated);
        EXPECT_EQ(shell.calls, (std::vector<std::string>{"create settings", "center settings", "show settings",
                                                         "focus settings"}));
        EXPECT_TRUE(shell.sent.empty());
    }
}

TEST(SettingsWindow, AnOpenWindowIsBroughtForwardAndToldTheSection) {
    test::FakeShell shell;
    ManagedState state;
    dispatcher::Dispatcher d(&shell, &state, 1);
    dispatcher::Call call;
    call.name = "open_settings_window";
    call.arguments = {{"section", nullptr}};
    EXPECT_EQ(d.call(call).value, nullptr);
    // Forgets the calls of the first opening, so that the list below holds only those of the
    // second.
    shell.calls.clear();

    call.arguments = {{"section", "sync"}};
    EXPECT_EQ(d.call(call).value, nullptr);
    EXPECT_EQ(shell.created.size(), 1u);
    // The payload is the section as JSON, which is why it carries its own quotes.
    EXPECT_EQ(shell.sent, (std::vector<std::pair<std::string, std::string>>{{"settings", "settings://section \"sync\""}}));
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"unminimize settings", "show settings", "focus settings"}));

    shell.sent.clear();
    // A refused section is answered with null just like a good one. Only the missing event shows
    // the difference.
    for (const char* ignored : {"AI", "ai2", ""}) {
        call.arguments = {{"section", ignored}};
        EXPECT_EQ(d.call(call).value, nullptr);
    }
    call.arguments = quarn::json::object();  // an absent section reads as none
    EXPECT_EQ(d.call(call).value, nullptr);
    EXPECT_TRUE(shell.sent.empty());
    EXPECT_EQ(shell.created.size(), 1u);
}

// A page made ahead has no section in its address. A valid one is therefore reached by closing
// that window and creating another, not by an event, while "AI" is refused and counts as none.
TEST(SettingsWindow, AWindowMadeAheadIsShownAsItIsOrOpenedAnewAtASection) {
    struct Case {
        std::optional<std::string> section;
        std::vector<std::string> calls;
        const char* page;
    } cases[] = {
        {std::nullopt, {"center settings", "show settings", "focus settings"}, "settings.html"},
        {"AI", {"center settings", "show settings", "focus settings"}, "settings.html"},
        {"ai", {"close settings", "create settings", "center settings", "show settings", "focus settings"},
         "settings.html?section=ai"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        test::FakeShell shell;
        ASSERT_TRUE(settings_window::preload(&shell));
        ASSERT_TRUE(settings_window::preload(&shell));  // made once
        // Creating is the only call, so the window stays unshown until it is opened, and the
        // second preload adds nothing.
        EXPECT_EQ(shell.calls, (std::vector<std::string>{"create settings"}));
        EXPECT_EQ(shell.created.back().page, std::string("settings.html"));
        shell.calls.clear();
        ASSERT_TRUE(settings_window::open(&shell, c.section));
        EXPECT_EQ(shell.calls, c.calls);
        EXPECT_EQ(shell.created.back().page, std::string(c.page));
        EXPECT_TRUE(shell.sent.empty());
    }
}
