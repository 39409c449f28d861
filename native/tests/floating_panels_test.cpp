/*
 * Checks how the floating panels are created, placed, resized, dragged and shown, using the fake
 * shell in place of real windows. A test sets the display layout and pointer, calls a panel
 * function, then compares the recorded frames, visibility and call log. The placement flags in the
 * managed state carry over between calls, so the order of showing, dragging and resizing within a
 * test matters. Later tests reach the same functions by command name through the dispatcher, and
 * through the startup steps that make the panels and the tray.
 */
#include <gtest/gtest.h>

#include "config/app_config.h"
#include "fake_shell.h"
#include "panels/panel_commands.h"
#include "shell/dispatcher.h"
#include "shell/managed_state.h"
#include "shell/startup.h"

using namespace quarn;
namespace fp = floating_panels;

namespace {

// Display A: 1920 × 1080 at the origin, scale 1 (primary). Display B: 1440 × 900 points
// to its right at scale 2, so 2880 × 1800 pixels from x 3840.
DisplayLayout two_displays(double px, double py) {
    // The displays and the pointer are given in pixels, while the panel positions expected below
    // are in points. Display B's left edge is therefore 3840 / 2 = 1920 points, which is where
    // display A ends, although in pixels there is a gap from 1920 to 3839.
    DisplayLayout l;
    l.displays = {{0, 0, 1920, 1080, 1}, {3840, 0, 2880, 1800, 2}};
    l.primary = 0;
    l.pointer_x = px;
    l.pointer_y = py;
    return l;
}

// A shell with all four panels made but none shown, plus fresh placement flags. The constructor's
// order is the order of specs, which the first test reads by index.
struct Panels {
    test::FakeShell shell;
    ManagedState state;
    PanelHost& host() { return shell.panels; }
    Panels() {
        capture_hud::create(host());
        quick_capture::create(host());
        voice_recorder::create(host());
        timer_notch::create(host());
    }
    // Returns a copy, so a frame kept in a variable doesn't follow later moves; call it again
    // after each step.
    PanelFrame at(const char* label) { return shell.panels.frames.at(label); }
};

// Compares with a tolerance of a few rounding steps, since positions such as 194.4 have no exact
// binary form.
void expect_at(const PanelFrame& f, double x, double y) {
    EXPECT_DOUBLE_EQ(f.x, x);
    EXPECT_DOUBLE_EQ(f.y, y);
}

}  // namespace

TEST(FloatingPanels, PanelsAreMadeInOrderWithTheirSizes) {
    Panels p;
    // Fatal on purpose: the loop below indexes specs up to 3, which would run past the end if a
    // panel were missing.
    ASSERT_EQ(p.shell.panels.specs.size(), 4u);
    struct Want {
        const char* label;
        const char* page;
        const char* title;
        double w, h;
        // Whether the panel may take the keyboard; the timer notch is the one that may not.
        bool key;
    } want[] = {{"capture-hud", "capture-hud.html", "Quarn", 336, 96, true},
                {"quick-capture", "quick-capture.html", "New capture", 480, 520, true},
                {"voice-recorder", "voice-recorder.html", "Voice note", 240, 44, true},
                {"timer-notch", "timer-notch.html", "Quarn", 384, 92, false}};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& s = p.shell.panels.specs[i];
        SCOPED_TRACE(s.label);
        EXPECT_EQ(s.label, want[i].label);
        EXPECT_EQ(s.page, want[i].page);
        EXPECT_EQ(s.title, want[i].title);
        EXPECT_EQ(s.width, want[i].w);
        EXPECT_EQ(s.height, want[i].h);
        EXPECT_EQ(s.can_become_key, want[i].key);
    }
    EXPECT_EQ(fp::timer_notch_spec().level, 25);
    EXPECT_FALSE(fp::quick_capture_spec().all_workspaces);
    EXPECT_TRUE(fp::capture_hud_spec().all_workspaces);
}

TEST(FloatingPanels, EachPanelIsPlacedOnTheDisplayUnderThePointer) {
    struct Case {
        const char* where;
        double px, py;
        // Worked for display A, 1920 points wide: the HUD is at 1920 - 336 - 416 = 1168, quick
        // capture at (1920 - 460) / 2 = 730, the recorder at (1920 - 240) / 2 = 840 and the notch
        // at (1920 - 384) / 2 = 768. Quick capture's top is 18% of the height, 1080 × 0.18 =
        // 194.4. Display B adds its left edge of 1920 points: (1440 - 460) / 2 + 1920 = 2410.
        double hud_x, qc_x, qc_y, vr_x, notch_x;
    } cases[] = {
        {"on the primary display", 100, 100, 1168, 730, 194.4, 840, 768},
        {"on the scaled display to the right", 4000, 100, 2608, 2410, 162, 2520, 2448},
        {"bottom-right pixel of the scaled display", 6719, 1799, 2608, 2410, 162, 2520, 2448},
        {"between or off the displays: the primary", -50, 2000, 1168, 730, 194.4, 840, 768},
        {"just right of the primary, in the pixel gap", 1920, 10, 1168, 730, 194.4, 840, 768},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        // Made anew for each case, because the placement flags remember an earlier showing and
        // quick capture would then keep its old centre instead of following the pointer.
        Panels p;
        p.shell.panels.layout = two_displays(c.px, c.py);
        ASSERT_TRUE(capture_hud::show_capture_hud(&p.host(), p.state.capture_hud_placement));
        expect_at(p.at("capture-hud"), c.hud_x, 78);
        // The size passed here, 460 × 300, replaces the 480 × 520 the panel was made with, and the
        // centring uses the new width.
        ASSERT_TRUE(quick_capture::show_quick_capture(&p.host(), p.state.quick_capture_placement, 460, 300));
        expect_at(p.at("quick-capture"), c.qc_x, c.qc_y);
        ASSERT_TRUE(voice_recorder::show_voice_recorder(&p.host(), p.state.voice_recorder_placement));
        expect_at(p.at("voice-recorder"), c.vr_x, 78);
        ASSERT_TRUE(timer_notch::show_timer_notch(&p.host()));
        expect_at(p.at("timer-notch"), c.notch_x, 0);
    }
}

TEST(FloatingPanels, ScreenFramesAndFormulas) {
    DisplayLayout none;
    auto missing = fp::pick_screen(none);
    // The result must be known to be a failure before its error text is read.
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No screen is available.");

    DisplayLayout no_primary = two_displays(-10, -10);
    // The pointer at (-10, -10) is on neither display, so the choice falls to the primary. Without
    // one there is no screen, even though two displays are listed.
    no_primary.primary.reset();
    EXPECT_EQ(fp::pick_screen(no_primary).error(), "No screen is available.");

    // The first pixel of display B counts as inside it. With the case at x 1920 above, this fixes
    // the edges: left included, right excluded.
    auto b = fp::pick_screen(two_displays(3840, 0));
    ASSERT_TRUE(b);
    EXPECT_DOUBLE_EQ(b->x, 1920);
    EXPECT_DOUBLE_EQ(b->width, 1440);
    EXPECT_DOUBLE_EQ(b->height, 900);

    // A display 1512 points wide: the notch's left edge at x + 564.
    EXPECT_EQ(fp::timer_notch_position({100, 0, 1512, 982}), (fp::Point{664, 0}));
    // From the right edge: 1512 - 336 - 416 = 760.
    EXPECT_EQ(fp::capture_hud_position({0, 0, 1512, 982}), (fp::Point{760, 78}));
}

TEST(FloatingPanels, QuickCaptureIsPlacedOnceThenResizedAroundItsCentre) {
    Panels p;
    p.shell.panels.layout = two_displays(10, 10);
    // A reference, so every showing below reads and updates the same flag; it is what tells the
    // first placement from later ones.
    auto& flag = p.state.quick_capture_placement;
    ASSERT_TRUE(quick_capture::show_quick_capture(&p.host(), flag, 460, 300));  // link
    expect_at(p.at("quick-capture"), 730, 194.4);
    EXPECT_TRUE(p.shell.panels.key["quick-capture"]);

    // Code, 600 × 480: 70 points to the left, same top, also on another display now.
    p.shell.panels.layout = two_displays(4000, 10);
    // The centre stays at 730 + 460 / 2 = 960, so the new left edge is 960 - 600 / 2 = 660.
    // Placing it afresh on display B would have put it beyond x 1920.
    ASSERT_TRUE(quick_capture::show_quick_capture(&p.host(), flag, 600, 480));
    auto f = p.at("quick-capture");
    expect_at(f, 660, 194.4);
    EXPECT_EQ(f.width, 600);
    EXPECT_EQ(f.height, 480);

    // Dragged elsewhere by the user: the next showing keeps that top and centre.
    p.shell.panels.frames["quick-capture"].x = 100;
    p.shell.panels.frames["quick-capture"].y = 50;
    // The panel is still 600 wide, so its centre is 100 + 300 = 400, and the new left edge is 400
    // - 420 / 2 = 190.
    ASSERT_TRUE(quick_capture::show_quick_capture(&p.host(), flag, 420, 460));
    expect_at(p.at("quick-capture"), 190, 50);
}

TEST(FloatingPanels, AFirstQuickCaptureShowingThatFailsLeavesThePanelToBeCentredNextTime) {
    Panels p;
    p.shell.panels.layout_error = "No screen is available.";
    auto& flag = p.state.quick_capture_placement;
    auto first = quick_capture::show_quick_capture(&p.host(), flag, 460, 300);
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error(), "No screen is available.");
    EXPECT_FALSE(p.shell.panels.visible["quick-capture"]);
    // Setting the flag before the panel has really been placed would make the next showing resize
    // around the origin where the panel was created.
    EXPECT_FALSE(flag.placed.load());
    // The next showing is the first that succeeds: it centres the panel, as on a fresh start.
    p.shell.panels.layout_error.reset();
    p.shell.panels.layout = two_displays(10, 10);
    ASSERT_TRUE(quick_capture::show_quick_capture(&p.host(), flag, 460, 300));
    EXPECT_TRUE(flag.placed.load());
    // A second, untouched set of panels gives the expected position, so this test doesn't depend
    // on the placement formula.
    Panels fresh;
    fresh.shell.panels.layout = two_displays(10, 10);
    ASSERT_TRUE(quick_capture::show_quick_capture(&fresh.host(), fresh.state.quick_capture_placement, 460, 300));
    EXPECT_EQ(p.at("quick-capture").x, fresh.at("quick-capture").x);
    EXPECT_EQ(p.at("quick-capture").y, fresh.at("quick-capture").y);

    // A missing panel leaves the flag unset too.
    QuickCapturePlacement unset;
    EXPECT_EQ(quick_capture::show_quick_capture(nullptr, unset, 460, 300).error(),
              "The Quick Capture window is not available.");
    EXPECT_FALSE(unset.placed.load());
}

TEST(FloatingPanels, CaptureHudShowsWithoutTheKeyboardAndStaysWhereDragged) {
    Panels p;
    p.shell.panels.layout = two_displays(10, 10);
    auto& flag = p.state.capture_hud_placement;
    ASSERT_TRUE(capture_hud::show_capture_hud(&p.host(), flag));
    EXPECT_TRUE(p.shell.panels.visible["capture-hud"]);
    // Showing must not take the keyboard; only the explicit focus call below does.
    EXPECT_FALSE(p.shell.panels.key["capture-hud"]);
    ASSERT_TRUE(capture_hud::focus_capture_hud(&p.host()));
    EXPECT_TRUE(p.shell.panels.key["capture-hud"]);

    // A height of 0 is raised to 1, while the width keeps the 336 from the spec. Fractional
    // heights such as 180.5 pass through unrounded.
    ASSERT_TRUE(capture_hud::resize_capture_hud(&p.host(), flag, 0));
    EXPECT_EQ(p.at("capture-hud").width, 336);
    EXPECT_EQ(p.at("capture-hud").height, 1);
    ASSERT_TRUE(capture_hud::resize_capture_hud(&p.host(), flag, 180.5));
    EXPECT_EQ(p.at("capture-hud").height, 180.5);
    // Still undragged and with the pointer on the same display, so resizing leaves it at its usual
    // place.
    expect_at(p.at("capture-hud"), 1168, 78);

    ASSERT_TRUE(capture_hud::drag_capture_hud(&p.host(), flag));
    EXPECT_EQ(p.shell.panels.calls.back(), "drag capture-hud");
    p.shell.panels.frames["capture-hud"].x = 300;  // where the user dropped it
    p.shell.panels.frames["capture-hud"].y = 400;
    // With the pointer now on display B, placing the HUD again would give x 2608. Staying at 300,
    // 400 shows that the drag switched placement off for both showing and resizing.
    p.shell.panels.layout = two_displays(4000, 10);
    ASSERT_TRUE(capture_hud::show_capture_hud(&p.host(), flag));
    ASSERT_TRUE(capture_hud::resize_capture_hud(&p.host(), flag, 260));
    expect_at(p.at("capture-hud"), 300, 400);
    ASSERT_TRUE(capture_hud::hide_capture_hud(&p.host()));
    EXPECT_FALSE(p.shell.panels.visible["capture-hud"]);
}

TEST(FloatingPanels, VoiceRecorderFollowsItsSizeAndKeepsItsCentreOnceDragged) {
    Panels p;
    p.shell.panels.layout = two_displays(10, 10);
    auto& flag = p.state.voice_recorder_placement;
    ASSERT_TRUE(voice_recorder::show_voice_recorder(&p.host(), flag));
    EXPECT_TRUE(p.shell.panels.key["voice-recorder"]);
    // Not dragged yet, so the recorder is centred on the display for its new width: (1920 - 300) /
    // 2 = 810. The height of 0 becomes 1.
    ASSERT_TRUE(voice_recorder::resize_voice_recorder(&p.host(), flag, 300, 0));
    auto f = p.at("voice-recorder");
    EXPECT_EQ(f.width, 300);
    EXPECT_EQ(f.height, 1);
    expect_at(f, 810, 78);

    // A drag first marks the panel, also when it is missing.
    VoiceRecorderPlacement other;
    EXPECT_EQ(voice_recorder::drag_voice_recorder(nullptr, other).error(),
              "The voice recorder window is not available.");
    EXPECT_TRUE(other.dragged.load());

    ASSERT_TRUE(voice_recorder::drag_voice_recorder(&p.host(), flag));
    p.shell.panels.frames["voice-recorder"].x = 500;
    p.shell.panels.frames["voice-recorder"].y = 600;
    // Once dragged, the panel's own centre counts: 500 + 300 / 2 = 650, so the left edge becomes
    // 650 - 200 / 2 = 550 and the top stays at 600.
    ASSERT_TRUE(voice_recorder::resize_voice_recorder(&p.host(), flag, 200, 44));
    expect_at(p.at("voice-recorder"), 550, 600);
    ASSERT_TRUE(voice_recorder::show_voice_recorder(&p.host(), flag));
    expect_at(p.at("voice-recorder"), 550, 600);
    ASSERT_TRUE(voice_recorder::focus_voice_recorder(&p.host()));
    EXPECT_EQ(p.shell.panels.calls.back(), "key voice-recorder");
}

TEST(FloatingPanels, TimerNotchShowsWithoutTheKeyboard) {
    Panels p;
    p.shell.panels.layout = two_displays(10, 10);
    ASSERT_TRUE(timer_notch::show_timer_notch(&p.host()));
    // The last log line has no "key" in it, and being last it shows that the panel is moved before
    // it appears.
    EXPECT_EQ(p.shell.panels.calls.back(), "show timer-notch");
    EXPECT_FALSE(p.shell.panels.key["timer-notch"]);
    // A failed move is reported with the window's own text and nothing is shown.
    p.shell.panels.fail_move = "The window couldn't move.";
    // The earlier showing left the panel visible, so it is hidden first; otherwise the check after
    // the failed move would prove nothing.
    ASSERT_TRUE(timer_notch::hide_timer_notch(&p.host()));
    EXPECT_EQ(timer_notch::show_timer_notch(&p.host()).error(), "The window couldn't move.");
    EXPECT_FALSE(p.shell.panels.visible["timer-notch"]);
}

TEST(FloatingPanels, CommandsNameTheMissingPanel) {
    ManagedState state;
    test::FakeShell shell;  // a shell whose panels were never made
    test::FakeShell without;
    without.with_panels = false;
    struct Case {
        const char* command;
        quarn::json args;
        const char* sentence;
    } cases[] = {
        {"show_capture_hud", quarn::json::object(), "The Capture HUD window is not available."},
        {"hide_capture_hud", quarn::json::object(), "The Capture HUD window is not available."},
        {"focus_capture_hud", quarn::json::object(), "The Capture HUD window is not available."},
        {"resize_capture_hud", {{"height", 40}}, "The Capture HUD window is not available."},
        {"drag_capture_hud", quarn::json::object(), "The Capture HUD window is not available."},
        {"show_quick_capture", {{"width", 460}, {"height", 300}}, "The Quick Capture window is not available."},
        {"hide_quick_capture", quarn::json::object(), "The Quick Capture window is not available."},
        {"show_voice_recorder", quarn::json::object(), "The voice recorder window is not available."},
        {"hide_voice_recorder", quarn::json::object(), "The voice recorder window is not available."},
        {"focus_voice_recorder", quarn::json::object(), "The voice recorder window is not available."},
        {"resize_voice_recorder", {{"width", 240}, {"height", 44}}, "The voice recorder window is not available."},
        {"drag_voice_recorder", quarn::json::object(), "The voice recorder window is not available."},
        {"show_timer_notch", quarn::json::object(), "The timer notch window is not available."},
        {"hide_timer_notch", quarn::json::object(), "The timer notch window is not available."},
    };
    // Three ways for a panel to be missing: a host that has no panels, a shell without a panel
    // host, and no shell at all. All must give the same sentence, so the user-facing text doesn't
    // depend on the cause.
    for (ShellServices* s : {static_cast<ShellServices*>(&shell), static_cast<ShellServices*>(&without),
                             static_cast<ShellServices*>(nullptr)}) {
        dispatcher::Dispatcher d(s, &state, 1);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.command);
            dispatcher::Call call;
            call.name = c.command;
            call.arguments = c.args;
            auto a = d.call(call);
            // Fatal, since the rejection text means something only when the answer is a rejection.
            ASSERT_EQ(a.form, dispatcher::Answer::Form::Rejection);
            EXPECT_EQ(a.rejection, c.sentence);
        }
        dispatcher::Call notch;
        notch.name = "show_main_window_from_notch";
        // This command needs no panel, so it answers with a null value instead of a rejection,
        // even when there is no shell.
        EXPECT_EQ(d.call(notch).value, nullptr);
    }
}

TEST(FloatingPanels, CommandsReachThePanelsThroughTheTable) {
    Panels p;
    p.shell.panels.layout = two_displays(10, 10);
    dispatcher::Dispatcher d(&p.shell, &p.state, 1);
    dispatcher::Call call;
    call.name = "show_quick_capture";
    call.arguments = {{"width", 460}, {"height", 300}};
    EXPECT_EQ(d.call(call).value, nullptr);
    expect_at(p.at("quick-capture"), 730, 194.4);
    call.name = "show_main_window_from_notch";
    // The same call object is reused, so the previous command's width and height are cleared here.
    call.arguments = quarn::json::object();
    EXPECT_EQ(d.call(call).value, nullptr);
    EXPECT_EQ(p.shell.calls.back(), "show main window");
    call.name = "show_timer_notch";
    // An empty layout has neither displays nor a primary. The panel exists, so the rejection now
    // carries the placement error instead of the missing-panel sentence.
    p.shell.panels.layout = DisplayLayout{};
    EXPECT_EQ(d.call(call).rejection, "No screen is available.");
}

TEST(FloatingPanels, TheSetupHookStopsAtTheFirstPanelThatCannotBeMade) {
    test::FakeShell shell;
    ManagedState state;
    shell.panels.fail_create = "quick-capture";
    // The callback must not run: if setup went on past the failed panel, it would fail the test.
    auto steps = startup::setup_hook_steps(shell, state, [] { ADD_FAILURE() << "deep links installed"; });
    auto s = startup::run_setup(steps);
    ASSERT_FALSE(s);
    EXPECT_EQ(startup::setup_failure_message(s.error()), "Failed to setup app: The window couldn't be made.");
    // The HUD is made first and stays made. The refused panel isn't logged, and the two after it
    // are not attempted.
    EXPECT_EQ(shell.panels.calls, std::vector<std::string>{"create capture-hud"});
    EXPECT_FALSE(shell.tray.item);
    // The status entry in the managed state is filled when the tray is made, so it stays unset
    // here.
    EXPECT_FALSE(state.tray_menu.sync_status);
}

TEST(FloatingPanels, TheSetupHookMakesThePanelsThenTheTray) {
    test::FakeShell shell;
    ManagedState state;
    auto steps = startup::setup_hook_steps(shell, state, [] {});
    // Drops the steps after the first five, so inserting or reordering a startup step means
    // adjusting this number.
    steps.resize(5);  // the panels and the menu-bar item
    ASSERT_TRUE(startup::run_setup(steps));
    EXPECT_EQ(shell.panels.calls, (std::vector<std::string>{"create capture-hud", "create quick-capture",
                                                            "create voice-recorder", "create timer-notch"}));
    // Both show and hide write to this map, so being empty proves that neither was called during
    // setup.
    EXPECT_TRUE(shell.panels.visible.empty());  // all made hidden
    ASSERT_TRUE(shell.tray.item);
    EXPECT_TRUE(state.tray_menu.sync_status);
    // The last menu entry shows the version. It is read from the configuration, so a version
    // change doesn't break the test.
    EXPECT_EQ(shell.tray.menu.back()->shown.text, "Quarn v" + app_config::configuration().identity.version);
}
