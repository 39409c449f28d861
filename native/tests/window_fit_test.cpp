/*
 * Checks how window limits and a wanted size are fitted to the room on a screen. Each row goes
 * through `window_fit::limits` first, and the limits it returns are passed to `size_within` with
 * the same room.
 */
#include <gtest/gtest.h>

#include "shell/window_fit.h"

using namespace quarn;

namespace {

struct Case {
    const char* name;
    WindowSize room;
    bool maximised;
    WindowSize min, max, wanted;
    WindowSize want_min;
    std::optional<WindowSize> want_max;
    WindowSize want_size;
};

// Turns a size into text such as "1300x890", so a failed check prints something readable.
std::string text(WindowSize s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

}  // namespace

TEST(WindowFit, TheLibraryWindowsLimitsHoldWhereTheScreenHasRoomAndShrinkToItWhereNot) {
    // In the second row the room is 1366x740: the minimum 1300x890 keeps its width and drops to
    // 740 high, and the wanted 1500x890 becomes 1366x740. The maximum stays 1500x1100 although it
    // exceeds the room.
    const Case cases[] = {
        {"a large screen keeps every size", {1920, 1050}, false, {1300, 890}, {1500, 1100}, {1500, 890},
         {1300, 890}, WindowSize{1500, 1100}, {1500, 890}},
        {"1366 by 768 cuts the minimum and the size to the room", {1366, 740}, false, {1300, 890}, {1500, 1100},
         {1500, 890}, {1300, 740}, WindowSize{1500, 1100}, {1366, 740}},
        {"a screen narrower than the minimum", {1024, 740}, false, {1300, 890}, {1500, 1100}, {1500, 950},
         {1024, 740}, WindowSize{1500, 1100}, {1024, 740}},
        {"maximised has no maximum", {1920, 1050}, true, {1300, 890}, {1500, 1100}, {1500, 890}, {1300, 890},
         std::nullopt, {1500, 890}},
        {"a small window stays as asked", {1366, 740}, false, {1000, 680}, {1000, 680}, {1000, 680}, {1000, 680},
         WindowSize{1000, 680}, {1000, 680}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto l = window_fit::limits(c.min, c.max, c.room, c.maximised);
        ASSERT_TRUE(l.min);
        EXPECT_EQ(text(*l.min), text(c.want_min));
        // Checks presence first, since the next line skips the comparison when either maximum is
        // empty.
        EXPECT_EQ(l.max.has_value(), c.want_max.has_value());
        if (l.max && c.want_max) EXPECT_EQ(text(*l.max), text(*c.want_max));
        EXPECT_EQ(text(window_fit::size_within(c.wanted, l, c.room)), text(c.want_size));
    }
}
