#pragma once
// The native commands of the four floating panels. Each takes the shell's panel host
// (null when no window shell runs) and its placement flag, and answers null or one sentence.
#include "core/result.h"
#include "panels/floating_panels.h"

namespace quarn {

namespace capture_hud {
Status create(PanelHost& host);
Status place(PanelHost& host);
Status show_capture_hud(PanelHost* host, const CaptureHudPlacement& placement);
Status hide_capture_hud(PanelHost* host);
Status focus_capture_hud(PanelHost* host);
Status resize_capture_hud(PanelHost* host, const CaptureHudPlacement& placement, double height);
Status drag_capture_hud(PanelHost* host, CaptureHudPlacement& placement);
}  // namespace capture_hud

namespace quick_capture {
Status create(PanelHost& host);
Status show_quick_capture(PanelHost* host, QuickCapturePlacement& placement, double width, double height);
Status hide_quick_capture(PanelHost* host);
}  // namespace quick_capture

namespace voice_recorder {
Status create(PanelHost& host);
Status place(PanelHost& host);
Status show_voice_recorder(PanelHost* host, const VoiceRecorderPlacement& placement);
Status hide_voice_recorder(PanelHost* host);
Status focus_voice_recorder(PanelHost* host);
Status resize_voice_recorder(PanelHost* host, const VoiceRecorderPlacement& placement, double width, double height);
Status drag_voice_recorder(PanelHost* host, VoiceRecorderPlacement& placement);
}  // namespace voice_recorder

namespace timer_notch {
Status create(PanelHost& host);
Status show_timer_notch(PanelHost* host);
Status hide_timer_notch(PanelHost* host);
}  // namespace timer_notch

}  // namespace quarn
