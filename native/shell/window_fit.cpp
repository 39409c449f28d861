/*
 * Works out a window's limits from the room on its screen, then fits a wanted size into them.
 * size_within expects Limits from limits() for the same room: it applies the minimum after the
 * room, which holds only because that minimum was already cut to the room.
 */
#include "shell/window_fit.h"

#include <algorithm>

namespace quarn::window_fit {

Limits limits(const std::optional<WindowSize>& min, const std::optional<WindowSize>& max, WindowSize room,
              bool maximised) {
    Limits out;
    if (min) out.min = WindowSize{std::min(min->width, room.width), std::min(min->height, room.height)};
    if (max && !maximised) {
        WindowSize m = *max;
        // A minimum of 1300 beats a maximum of 1200, giving 1300.
        if (out.min) m = {std::max(m.width, out.min->width), std::max(m.height, out.min->height)};
        out.max = m;
    }
    return out;
}

WindowSize size_within(WindowSize wanted, const Limits& limits, WindowSize room) {
    WindowSize s = wanted;
    if (limits.max) s = {std::min(s.width, limits.max->width), std::min(s.height, limits.max->height)};
    s = {std::min(s.width, room.width), std::min(s.height, room.height)};
    if (limits.min) s = {std::max(s.width, limits.min->width), std::max(s.height, limits.min->height)};
    return {std::max(s.width, 1), std::max(s.height, 1)};
}

}  // namespace quarn::window_fit
