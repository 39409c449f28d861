#pragma once
// What the four floating panels share: their settings, the screen under the pointer, the
// placement formulas and the "not available" sentences.
#include <atomic>
#include <string>

#include "core/result.h"
#include "panels/panel_host.h"

namespace quarn {

// Placement flags, each set once and never reset.
struct QuickCapturePlacement {
    std::atomic<bool> placed{false};  // the quick-capture panel has been placed once
};
struct CaptureHudPlacement {
    std::atomic<bool> dragged{false};
};
struct VoiceRecorderPlacement {
    std::atomic<bool> dragged{false};
};

namespace floating_panels {

inline constexpr const char* kCaptureHud = "capture-hud";
inline constexpr const char* kQuickCapture = "quick-capture";
inline constexpr const char* kVoiceRecorder = "voice-recorder";
inline constexpr const char* kTimerNotch = "timer-notch";
inline constexpr const char* kNoScreen = "No screen is available.";

// The frame of one display in logical points, origin at the top-left of the primary
// display, y growing downwards; the full frame, menu bars and docks included.
struct ScreenFrame {
    double x = 0, y = 0, width = 0, height = 0;
};

struct Point {
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

// The panels' settings, in the order they are made at start-up.
PanelSpec capture_hud_spec();
PanelSpec quick_capture_spec();
PanelSpec voice_recorder_spec();
PanelSpec timer_notch_spec();

// "The Capture HUD window is not available." and the others, by label.
std::string not_available(const std::string& label);

// The display that contains the pointer, else the primary one; its frame divided by its
// own scale factor.
Result<ScreenFrame> pick_screen(const DisplayLayout& layout);
Result<ScreenFrame> screen_under_pointer(PanelHost& host);

Point capture_hud_position(const ScreenFrame& screen);
Point quick_capture_first_position(const ScreenFrame& screen, double width, double height);
Point voice_recorder_position(const ScreenFrame& screen, double width);
Point timer_notch_position(const ScreenFrame& screen);
// Keeps the horizontal centre and the top edge of a panel that changes width.
Point keep_centre_and_top(const PanelFrame& before, double new_width);

// The panel's host, or the panel's sentence when the shell or the panel is missing.
Result<PanelHost*> panel(PanelHost* host, const std::string& label);

}  // namespace floating_panels
}  // namespace quarn
