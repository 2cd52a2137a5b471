#include "look/draw.h"

#include <algorithm>

#include "core/rounding.h"
#include "look/pattern.h"
#include "look/surface.h"
#include "toy/world.h"

namespace zibber {

namespace {

// Also sends a NaN to 0, so that no pixel byte is ever made from one.
inline double clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }

inline std::uint32_t channelByte(double v) { return static_cast<std::uint32_t>(truncInt(255 * v)); }

// Steps between the dither's levels per unit of a channel, at least 1.
constexpr double levels = std::max(1.0, static_cast<double>(ditherLevels - 1));

// One variant per combination of the retro look and the plain style, so that
// the per-pixel loop carries neither test: plain balls never rotate a normal
// nor call the pattern, and without the dither no threshold is looked up.
template <bool dithered, bool plain>
void drawPixels(ball& b, std::int64_t blockSize) {
    const std::int64_t n = b.size;
    const float* alpha = b.alphaA.data();
    const float* normals = b.nrm.data();
    const float* shade = b.shade.data();
    const float* spec = b.spec.data();
    std::uint32_t* out = b.px.data();
    const mat3 m = b.rot;
    const colour col = b.col;
    const colour col2 = b.col2;
    const std::int64_t style = b.style;

    for (std::int64_t i = 0; i < n; ++i) {
        // Each threshold covers a block of blockSize by blockSize pixels; the
        // matrix repeats every 8 blocks, from the surface's top-left pixel.
        const double* thresholds = &bayer[static_cast<std::size_t>(8 * ((i / blockSize) % 8))];
        std::int64_t cell = 0;
        std::int64_t inCell = 0;
        for (std::int64_t j = 0; j < n; ++j) {
            const auto k = static_cast<std::size_t>(i * n + j);
            const double t = thresholds[cell];
            if (++inCell == blockSize) {
                inCell = 0;
                cell = (cell + 1) & 7;
            }

            double a = alpha[k];
            if (a <= 0) {
                out[k] = 0;
                continue;
            }
            if constexpr (dithered) {
                // Hard edges: a rim pixel is either fully there or not at all.
                if (a < 1) {
                    if (a > t) {
                        a = 1;
                    } else {
                        out[k] = 0;
                        continue;
                    }
                }
            }

            colour c;
            if constexpr (plain) {
                c = col;
            } else {
                // Into the ball's own coordinates: the transpose of rot.
                const double nx = normals[3 * k];
                const double ny = normals[3 * k + 1];
                const double nz = normals[3 * k + 2];
                c = patternColor(style, m[0] * nx + m[3] * ny + m[6] * nz, m[1] * nx + m[4] * ny + m[7] * nz,
                                 m[2] * nx + m[5] * ny + m[8] * nz, col, col2);
            }

            const double s = shade[k];
            const double h = spec[k];
            double red = clamp01(c[0] * s + h);
            double green = clamp01(c[1] * s + h);
            double blue = clamp01(c[2] * s + h);
            if constexpr (dithered) {
                // The channels lie in [0, 1] and t above 0: the values are
                // never negative, so truncation is their floor (and cheaper).
                red = static_cast<double>(truncInt(red * levels + t)) / levels;
                green = static_cast<double>(truncInt(green * levels + t)) / levels;
                blue = static_cast<double>(truncInt(blue * levels + t)) / levels;
            }
            out[k] = channelByte(a) << 24 | channelByte(red * a) << 16 | channelByte(green * a) << 8 |
                     channelByte(blue * a);
        }
    }
}

}  // namespace

void ball::draw() {
    if (!theWorld) return;
    const std::int64_t n = size;
    const auto count = static_cast<std::size_t>(n > 0 ? n * n : 0);
    // Without a whole surface (never made, or already freed) there is nothing to draw into.
    if (count == 0 || px.size() != count || alphaA.size() != count || shade.size() != count ||
        spec.size() != count || nrm.size() != 3 * count) {
        return;
    }

    const std::int64_t blockSize = 2 * truncInt(std::max(1.0, roundHalfAway(theWorld->dpiScale)));
    const bool plain = style == 0;
    if (theWorld->ditherOn) {
        plain ? drawPixels<true, true>(*this, blockSize) : drawPixels<true, false>(*this, blockSize);
    } else {
        plain ? drawPixels<false, true>(*this, blockSize)
              : drawPixels<false, false>(*this, blockSize);
    }
    drawnRot = rot;
}

void ball::recolor() {
    if (!theWorld) return;
    pickColorPair(theWorld->random, col, col2);
    draw();
    presentLayered(hwnd, memDC, size, size);
}

void toggleDither() {
    if (!theWorld) return;
    theWorld->ditherOn = !theWorld->ditherOn;
    for (const ballRef& b : theWorld->balls) {
        b->draw();
        presentLayered(b->hwnd, b->memDC, b->size, b->size);
    }
}

}  // namespace zibber
