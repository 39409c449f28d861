#pragma once
// A window's size limits on the screen it is on: the sizes asked for hold where the screen's
// work area has room for them, and are cut down to that room where it has not. A maximised
// window has no maximum, so it fills the work area.
#include <optional>

#include "shell/shell_services.h"

namespace quarn::window_fit {

struct Limits {
    std::optional<WindowSize> min, max;
};

// `room` is the inner size that fits in the work area with the window's frame.
Limits limits(const std::optional<WindowSize>& min, const std::optional<WindowSize>& max, WindowSize room,
              bool maximised);

// The size the window takes for `wanted`: within the limits and the room.
WindowSize size_within(WindowSize wanted, const Limits& limits, WindowSize room);

}  // namespace quarn::window_fit
