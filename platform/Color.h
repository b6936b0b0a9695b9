#pragma once
#include <cstdint>

// An RGB colour; value() packs it as 0xRRGGBB, the way stored colours are read and written.
struct Color {
  std::uint8_t r = 0, g = 0, b = 0;
  constexpr Color() = default;
  constexpr Color(int red, int green, int blue)
      : r(static_cast<std::uint8_t>(red)),
        g(static_cast<std::uint8_t>(green)),
        b(static_cast<std::uint8_t>(blue)) {}
  constexpr std::uint32_t value() const {
    return (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b;
  }
  constexpr bool operator==(const Color&) const = default;
};

constexpr Color RGB(int r, int g, int b) { return Color(r, g, b); }
