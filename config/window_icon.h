#pragma once
// The default window icon: a 32 x 32 RGBA picture (4,096 bytes), drawn at start.
#include <array>
#include <cstdint>

namespace quarn::window_icon {

inline constexpr int kSize = 32;

// Rows top to bottom, four bytes per pixel (R, G, B, A), not premultiplied.
const std::array<std::uint8_t, kSize * kSize * 4>& pixels();

}  // namespace quarn::window_icon
