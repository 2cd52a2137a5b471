// Drawing a ball: its pattern in the ball's own coordinates, the stored
// shading and highlights laid over it, and the retro look (an 8 by 8 ordered
// dither in blocks of two or more screen pixels, with hard edges).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/colour.h"
#include "core/mat3.h"
#include "look/shading.h"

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

// The retro look as a drawing asks for it: whether it is on, and the side in
// screen pixels of the block that each threshold covers.
struct ditherSetting {
    bool on = true;
    std::int64_t blockSize = 2;
};

// The block side at a display scale: two or more, even.
std::int64_t ditherBlockSize(double dpiScale);

// Everything a ball's pixels are made from, but the pixels themselves.
struct ballAppearance {
    std::int64_t size = 0;  // the square's side
    std::int64_t style = 0;
    mat3 rot;  // the ball's own axes in screen orientation
    colour col{};
    colour col2{};
};

// Draws the look's size by size pixels into `out`, from the maps. Where the
// maps or `out` are not all of that size nothing is drawn.
void drawBall(const ballAppearance& look, const shadingMaps& maps, ditherSetting dither, std::span<std::uint32_t> out);

}  // namespace zibber
