#include "config/window_icon.h"

#include <algorithm>
#include <cmath>

namespace quarn::window_icon {

namespace {

// The mark: a rounded square in deep ink with a light ring and its tail (a "Q").
struct Coverage {
    bool tile, mark;
};

Coverage sample(double x, double y) {
    const double r = 7.0, lo = 1.0, hi = 31.0;
    double cx = std::clamp(x, lo + r, hi - r), cy = std::clamp(y, lo + r, hi - r);
    bool tile = x >= lo && x <= hi && y >= lo && y <= hi && std::hypot(x - cx, y - cy) <= r;
    double d = std::hypot(x - 15.5, y - 15.0);
    bool ring = d >= 6.0 && d <= 9.0;
    // The tail: a short stroke from the ring's lower right outwards.
    double t = ((x - 18.5) + (y - 18.0)) / 2.0;
    double px = 18.5 + t, py = 18.0 + t;
    bool tail = t >= 0.0 && t <= 5.5 && std::hypot(x - px, y - py) <= 1.6;
    return {tile, tile && (ring || tail)};
}

std::array<std::uint8_t, kSize * kSize * 4> draw() {
    std::array<std::uint8_t, kSize * kSize * 4> out{};
    constexpr int kSub = 4;  // 4 x 4 samples per pixel
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            int tile = 0, mark = 0;
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx) {
                    auto c = sample(x + (sx + 0.5) / kSub, y + (sy + 0.5) / kSub);
                    tile += c.tile;
                    mark += c.mark;
                }
            const double a = tile / double(kSub * kSub);
            const double m = tile ? mark / double(tile) : 0.0;
            // Ink (#1f2a44 to #2c3e66 from top to bottom) under ivory (#f6f1e7).
            const double g = y / double(kSize - 1);
            const double ink[3] = {31 + 13 * g, 42 + 20 * g, 68 + 34 * g};
            const double ivory[3] = {246, 241, 231};
            std::uint8_t* p = &out[(y * kSize + x) * 4];
            for (int i = 0; i < 3; ++i) p[i] = static_cast<std::uint8_t>(std::lround(ink[i] * (1 - m) + ivory[i] * m));
            p[3] = static_cast<std::uint8_t>(std::lround(255 * a));
        }
    }
    return out;
}

}  // namespace

const std::array<std::uint8_t, kSize * kSize * 4>& pixels() {
    static const auto icon = draw();
    return icon;
}

}  // namespace quarn::window_icon
