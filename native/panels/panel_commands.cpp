/*
 * Creates, shows, hides, moves and resizes the floating panels by turning each command into calls
 * on PanelHost. A command given a host pointer first passes it through fp::panel with its label
 * and uses the host only if that succeeds, while create and place take a host reference directly.
 * Positions are worked out from the display under the pointer, then sent through move_to. The
 * placement flags, held by the caller, decide whether a panel is put in its computed place again
 * or left where the user has it. The first failing step ends a command and its error is returned,
 * so steps already done stay done.
 */
#include "panels/panel_commands.h"

#include <algorithm>

namespace quarn {

namespace fp = floating_panels;

namespace {

Status move_to(PanelHost& host, const std::string& label, fp::Point p) { return host.move(label, p.x, p.y); }

}  // namespace

// Capture heads-up display

namespace capture_hud {

Status create(PanelHost& host) { return host.create_panel(fp::capture_hud_spec()); }

// Works from wherever the pointer is now, so calling it again can move the panel to another
// display.
Status place(PanelHost& host) {
    auto screen = fp::screen_under_pointer(host);
    if (!screen) return Error{screen.error()};
    return move_to(host, fp::kCaptureHud, fp::capture_hud_position(*screen));
}

Status show_capture_hud(PanelHost* host, const CaptureHudPlacement& placement) {
    auto h = fp::panel(host, fp::kCaptureHud);
    if (!h) return Error{h.error()};
    // Placing comes before showing, so the panel does not appear at its old position first, and a
    // failed placement leaves it unshown. Relaxed order is enough because the flag stands alone
    // and publishes no other data.
    if (!placement.dragged.load(std::memory_order_relaxed))
        if (auto s = place(**h); !s) return s;
    // Shown without the keyboard; focus_capture_hud takes it in a separate call.
    return (*h)->show(fp::kCaptureHud, false);
}

Status hide_capture_hud(PanelHost* host) {
    auto h = fp::panel(host, fp::kCaptureHud);
    if (!h) return Error{h.error()};
    return (*h)->hide(fp::kCaptureHud);
}

Status focus_capture_hud(PanelHost* host) {
    auto h = fp::panel(host, fp::kCaptureHud);
    if (!h) return Error{h.error()};
    return (*h)->make_key(fp::kCaptureHud);
}

Status resize_capture_hud(PanelHost* host, const CaptureHudPlacement& placement, double height) {
    auto h = fp::panel(host, fp::kCaptureHud);
    if (!h) return Error{h.error()};
    // The width is fixed and only the height varies. A height of 0 or -5 becomes 1, so the host
    // gets a positive size.
    if (auto s = (*h)->set_size(fp::kCaptureHud, 336, std::max(height, 1.0)); !s) return s;
    if (placement.dragged.load(std::memory_order_relaxed)) return {};
    return place(**h);
}

Status drag_capture_hud(PanelHost* host, CaptureHudPlacement& placement) {
    // Set before anything can fail, so from here on show and resize leave the position alone, even
    // if the drag itself does not start. No command here clears it.
    placement.dragged.store(true, std::memory_order_relaxed);
    auto h = fp::panel(host, fp::kCaptureHud);
    if (!h) return Error{h.error()};
    return (*h)->start_drag(fp::kCaptureHud);
}

}  // namespace capture_hud

// Quick capture

namespace quick_capture {

Status create(PanelHost& host) { return host.create_panel(fp::quick_capture_spec()); }

// The first showing sizes the panel and positions it on the display under the pointer. Later
// showings start from the panel's current frame, so a place the user moved it to carries over.
Status show_quick_capture(PanelHost* host, QuickCapturePlacement& placement, double width, double height) {
    // The flag is set only once a first showing has succeeded, so a failed first showing
    // still centres the panel the next time.
    const bool placed_before = placement.placed.load(std::memory_order_relaxed);
    auto h = fp::panel(host, fp::kQuickCapture);
    if (!h) return Error{h.error()};
    PanelHost& p = **h;
    if (!placed_before) {
        auto screen = fp::screen_under_pointer(p);
        if (!screen) return Error{screen.error()};
        if (auto s = p.set_size(fp::kQuickCapture, width, height); !s) return s;
        if (auto s = move_to(p, fp::kQuickCapture, fp::quick_capture_first_position(*screen, width, height)); !s)
            return s;
    } else {
        // The frame must be read before set_size, because the GTK host's set_size overwrites the
        // stored width and the old centre could no longer be worked out from it.
        auto before = p.frame(fp::kQuickCapture);
        if (!before) return Error{before.error()};
        if (auto s = p.set_size(fp::kQuickCapture, width, height); !s) return s;
        if (auto s = move_to(p, fp::kQuickCapture, fp::keep_centre_and_top(*before, width)); !s) return s;
    }
    if (auto s = p.show(fp::kQuickCapture, true); !s) return s;
    bool expected = false;
    // Reached only after show has succeeded. If the flag is already true the exchange changes
    // nothing, so its result can be ignored.
    placement.placed.compare_exchange_strong(expected, true, std::memory_order_relaxed);
    return {};
}

Status hide_quick_capture(PanelHost* host) {
    auto h = fp::panel(host, fp::kQuickCapture);
    if (!h) return Error{h.error()};
    return (*h)->hide(fp::kQuickCapture);
}

}  // namespace quick_capture

// Voice recorder

namespace voice_recorder {

Status create(PanelHost& host) { return host.create_panel(fp::voice_recorder_spec()); }

// The position depends on the panel's current width, read back from the host, so a new size must
// be set before this runs.
Status place(PanelHost& host) {
    auto screen = fp::screen_under_pointer(host);
    if (!screen) return Error{screen.error()};
    auto frame = host.frame(fp::kVoiceRecorder);
    if (!frame) return Error{frame.error()};
    return move_to(host, fp::kVoiceRecorder, fp::voice_recorder_position(*screen, frame->width));
}

Status show_voice_recorder(PanelHost* host, const VoiceRecorderPlacement& placement) {
    auto h = fp::panel(host, fp::kVoiceRecorder);
    if (!h) return Error{h.error()};
    if (!placement.dragged.load(std::memory_order_relaxed))
        if (auto s = place(**h); !s) return s;
    // Unlike the capture display, this panel takes the keyboard as it is shown.
    return (*h)->show(fp::kVoiceRecorder, true);
}

Status hide_voice_recorder(PanelHost* host) {
    auto h = fp::panel(host, fp::kVoiceRecorder);
    if (!h) return Error{h.error()};
    return (*h)->hide(fp::kVoiceRecorder);
}

Status focus_voice_recorder(PanelHost* host) {
    auto h = fp::panel(host, fp::kVoiceRecorder);
    if (!h) return Error{h.error()};
    return (*h)->make_key(fp::kVoiceRecorder);
}

// Resizes, then repositions in one of two ways: an undragged panel is placed afresh on the display
// under the pointer, a dragged one is moved relative to its earlier frame.
Status resize_voice_recorder(PanelHost* host, const VoiceRecorderPlacement& placement, double width, double height) {
    auto h = fp::panel(host, fp::kVoiceRecorder);
    if (!h) return Error{h.error()};
    PanelHost& p = **h;
    // Taken before set_size for the dragged case below, which needs the old width. With an old
    // width of 200 and a new one of 300, a later read would already give 300.
    auto before = p.frame(fp::kVoiceRecorder);
    if (!before) return Error{before.error()};
    const double w = std::max(width, 1.0), ht = std::max(height, 1.0);
    if (auto s = p.set_size(fp::kVoiceRecorder, w, ht); !s) return s;
    // The pill's backdrop (corner radius ht / 2) is painted by the page itself.
    if (!placement.dragged.load(std::memory_order_relaxed)) return place(p);
    return move_to(p, fp::kVoiceRecorder, fp::keep_centre_and_top(*before, w));
}

Status drag_voice_recorder(PanelHost* host, VoiceRecorderPlacement& placement) {
    // Makes later resizes work from the panel's own frame instead of calling place. It is set
    // before the lookup, so it holds even when an error is returned.
    placement.dragged.store(true, std::memory_order_relaxed);
    auto h = fp::panel(host, fp::kVoiceRecorder);
    if (!h) return Error{h.error()};
    return (*h)->start_drag(fp::kVoiceRecorder);
}

}  // namespace voice_recorder

// Timer notch

namespace timer_notch {

Status create(PanelHost& host) { return host.create_panel(fp::timer_notch_spec()); }

// There is no dragged flag here: each showing recomputes the position, so the panel follows the
// pointer's display from one showing to the next.
Status show_timer_notch(PanelHost* host) {
    auto h = fp::panel(host, fp::kTimerNotch);
    if (!h) return Error{h.error()};
    auto screen = fp::screen_under_pointer(**h);
    if (!screen) return Error{screen.error()};
    if (auto s = move_to(**h, fp::kTimerNotch, fp::timer_notch_position(*screen)); !s) return s;
    return (*h)->show(fp::kTimerNotch, false);
}

Status hide_timer_notch(PanelHost* host) {
    auto h = fp::panel(host, fp::kTimerNotch);
    if (!h) return Error{h.error()};
    return (*h)->hide(fp::kTimerNotch);
}

}  // namespace timer_notch

}  // namespace quarn
