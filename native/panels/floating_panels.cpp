/*
 * Builds the settings of four panels and computes where they go. A position starts from the host's
 * display layout: pick_screen chooses a display and scales its frame, and the placement formulas
 * work on that frame. Failures come back as sentences.
 */
#include "panels/floating_panels.h"

namespace quarn::floating_panels {

namespace {

PanelSpec spec(const char* label, const char* page, const char* title, double width, double height) {
    PanelSpec s;
    s.label = label;
    s.page = page;
    s.title = title;
    s.width = width;
    s.height = height;
    return s;
}

bool contains(const Display& d, double x, double y) {
    // The right and bottom edges are left out, so a pointer at x = 1440 between two adjoining
    // displays belongs only to the one starting there.
    return x >= d.x && x < d.x + d.width && y >= d.y && y < d.y + d.height;
}

}  // namespace

PanelSpec capture_hud_spec() { return spec(kCaptureHud, "capture-hud.html", "Quarn", 336, 96); }

PanelSpec quick_capture_spec() {
    PanelSpec s = spec(kQuickCapture, "quick-capture.html", "New capture", 480, 520);
    s.all_workspaces = false;  // moves to the workspace in use instead
    return s;
}

PanelSpec voice_recorder_spec() { return spec(kVoiceRecorder, "voice-recorder.html", "Voice note", 240, 44); }

PanelSpec timer_notch_spec() {
    PanelSpec s = spec(kTimerNotch, "timer-notch.html", "Quarn", 384, 92);
    s.level = 25;
    s.can_become_key = false;
    return s;
}

std::string not_available(const std::string& label) {
    if (label == kCaptureHud) return "The Capture HUD window is not available.";
    if (label == kQuickCapture) return "The Quick Capture window is not available.";
    if (label == kVoiceRecorder) return "The voice recorder window is not available.";
    if (label == kTimerNotch) return "The timer notch window is not available.";
    return "The " + label + " window is not available.";
}

Result<ScreenFrame> pick_screen(const DisplayLayout& layout) {
    const Display* found = nullptr;
    for (const auto& d : layout.displays)
        if (contains(d, layout.pointer_x, layout.pointer_y)) {
            found = &d;
            break;
        }
    // The primary display is optional and given as an index, so it is checked against the list
    // before use.
    if (!found && layout.primary && *layout.primary < layout.displays.size())
        found = &layout.displays[*layout.primary];
    if (!found) return error(kNoScreen);
    // A scale of zero or less counts as 1, which avoids dividing by zero. At scale 2, a frame of
    // 2880 by 1800 becomes 1440 by 900.
    const double scale = found->scale > 0 ? found->scale : 1;
    return ScreenFrame{found->x / scale, found->y / scale, found->width / scale, found->height / scale};
}

Result<ScreenFrame> screen_under_pointer(PanelHost& host) {
    auto layout = host.display_layout();
    if (!layout) return Error{layout.error()};
    return pick_screen(*layout);
}

// 336 is the width in capture_hud_spec; change both together. A screen 1440 wide at x = 0 gives x
// = 688.
Point capture_hud_position(const ScreenFrame& s) { return {s.x + s.width - 336 - 416, s.y + 78}; }

// The height plays no part. A panel 480 wide on a 1440 by 900 screen at the origin goes to (480,
// 162).
Point quick_capture_first_position(const ScreenFrame& s, double width, double) {
    return {s.x + (s.width - width) / 2, s.y + s.height * 0.18};
}

Point voice_recorder_position(const ScreenFrame& s, double width) { return {s.x + (s.width - width) / 2, s.y + 78}; }

// 384 repeats the width in timer_notch_spec and must match it for the panel to be centred.
Point timer_notch_position(const ScreenFrame& s) { return {s.x + (s.width - 384) / 2, s.y}; }

// Half the difference goes to each side: x = 100 with width 240 growing to 300 gives x = 70.
Point keep_centre_and_top(const PanelFrame& before, double new_width) {
    return {before.x + (before.width - new_width) / 2, before.y};
}

// A successful result is never null, so callers needn't check the pointer again.
Result<PanelHost*> panel(PanelHost* host, const std::string& label) {
    if (!host || !host->has_panel(label)) return error(not_available(label));
    return host;
}

}  // namespace quarn::floating_panels
