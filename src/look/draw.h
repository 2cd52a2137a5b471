// Drawing a ball: its pattern in the ball's own coordinates, the stored
// shading and highlights laid over it, and the retro look (an 8 by 8 ordered
// dither in blocks of two or more screen pixels, with hard edges).
//
// `draw` and `recolor` are members of `ball` (toy/world.h), defined in draw.cpp.
#pragma once

#include <array>
#include <cstdint>

namespace zibber {

// The dither quantises every channel to this many levels (steps of 0.25).
inline constexpr std::int64_t ditherLevels = 5;

// The recursive 8 by 8 ordered-dither matrix, row by row, thresholds
// (v + 0.5) / 64 for v = 0..63 each once.
constexpr std::array<double, 64> buildBayer() {
    std::array<double, 64> m{};
    for (int a = 0; a < 8; ++a) {
        for (int b = 0; b < 8; ++b) {
            int v = 0;
            for (int q = 0; q < 3; ++q) {
                const int bitA = (a >> q) & 1;
                const int bitB = (b >> q) & 1;
                v = 4 * v + 2 * (bitA ^ bitB) + bitA;
            }
            m[static_cast<std::size_t>(8 * a + b)] = (v + 0.5) / 64;
        }
    }
    return m;
}

// Built once, before any ball exists, and never changed.
inline constexpr std::array<double, 64> bayer = buildBayer();

// Switches the retro look of every ball and redraws and presents them all.
void toggleDither();

}  // namespace zibber
