// zibber-lab gallery: every pattern style on one sheet, in order, each ball
// turned a little so that its pattern shows as a sphere, labelled with its
// number, on a neutral grey.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "ball_render.h"
#include "core/rounding.h"
#include "lab.h"
#include "look/pattern.h"
#include "world/world.h"

namespace zibber::lab {
namespace {

constexpr std::uint32_t background = 0xFF8E9196;
constexpr std::uint32_t labelInk = 0xFF2A2C30;
constexpr std::int64_t columns = 8;
constexpr std::array<std::size_t, 8> secondColour = {3, 4, 5, 6, 0, 2, 3, 2};

// Digits 0-9 as 3 by 5 bitmaps, one row of three bits per entry, top first.
constexpr std::array<std::array<std::uint8_t, 5>, 10> digits = {{
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 2, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
}};

struct sheet {
    std::int64_t w, h;
    std::vector<std::uint32_t> px;

    // Premultiplied source over the opaque sheet.
    void over(std::int64_t left, std::int64_t top, const ballPixels& b) {
        for (std::int64_t i = 0; i < b.size; ++i) {
            for (std::int64_t j = 0; j < b.size; ++j) {
                const std::uint32_t s = b.px[static_cast<std::size_t>(i * b.size + j)];
                std::uint32_t& d = px[static_cast<std::size_t>((top + i) * w + left + j)];
                const std::uint32_t keep = 255 - (s >> 24);
                std::uint32_t mixed = 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8) {
                    const std::uint32_t c = (s >> shift & 255) + ((d >> shift & 255) * keep + 127) / 255;
                    mixed |= std::min<std::uint32_t>(c, 255) << shift;
                }
                d = mixed;
            }
        }
    }

    void number(std::int64_t centreX, std::int64_t top, std::int64_t value, std::int64_t dot) {
        const std::string text = std::to_string(value);
        const auto count = static_cast<std::int64_t>(text.size());
        std::int64_t left = centreX - (4 * count - 1) * dot / 2;
        for (char ch : text) {
            const auto& glyph = digits[static_cast<std::size_t>(ch - '0')];
            for (std::int64_t row = 0; row < 5; ++row) {
                for (std::int64_t col = 0; col < 3; ++col) {
                    if (!(glyph[static_cast<std::size_t>(row)] >> (2 - col) & 1)) continue;
                    for (std::int64_t y = 0; y < dot; ++y) {
                        for (std::int64_t x = 0; x < dot; ++x) {
                            px[static_cast<std::size_t>((top + row * dot + y) * w + left + col * dot + x)] =
                                labelInk;
                        }
                    }
                }
            }
            left += 4 * dot;
        }
    }
};

int run(std::span<const std::string> argv) {
    const args a(argv, {"--out", "--dpi-scale", "--dither"});
    const std::string out = a.require("--out");
    const double scale = a.number("--dpi-scale", 1);
    if (!(scale > 0 && scale <= 8)) {
        throw usageError{"--dpi-scale: " + a.get("--dpi-scale").value_or("") + " must be above 0 and at most 8"};
    }
    const bool dither = a.choice("--dither", "on", {"on", "off"}) == "on";

    ballLook look;
    look.radius = 46.5 * scale;
    look.dpiScale = scale;
    look.dither = dither;
    // The top tipped toward the viewer and turned a little to the right: caps,
    // poles and faces all show, and nothing is seen straight on.
    look.rot = showingRot(0.3, 0.32);

    const std::int64_t dot = std::max<std::int64_t>(1, roundHalfAwayInt(2 * scale));
    const std::int64_t ballSide = ballSizeFor(look.radius, scale);
    const std::int64_t pad = roundHalfAwayInt(8 * scale);
    const std::int64_t cellW = ballSide + pad;
    const std::int64_t cellH = ballSide + 5 * dot + 2 * pad;
    const std::int64_t rows = (patternCount + columns - 1) / columns;
    sheet s{columns * cellW + pad, rows * cellH + pad, {}};
    s.px.assign(static_cast<std::size_t>(s.w * s.h), background);

    for (std::int64_t style = 0; style < patternCount; ++style) {
        // Colours vary along the sheet; each pair contrasts and keeps the
        // toy's rule (never the same entry nor a neighbour).
        look.style = style;
        const auto first = static_cast<std::size_t>(style % 8);
        look.col = ballPalette[first];
        look.col2 = ballPalette[secondColour[first]];
        const ballPixels b = renderBall(look);
        const std::int64_t left = pad + (style % columns) * cellW;
        const std::int64_t top = pad + (style / columns) * cellH;
        s.over(left, top, b);
        s.number(left + ballSide / 2, top + ballSide + pad / 2, style, dot);
    }
    writeFile(out, pngBytes(s.px, s.w, s.h));
    return 0;
}

const registration reg{"gallery", "gallery --out FILE.png [--dpi-scale D] [--dither on|off]", run};

}  // namespace
}  // namespace zibber::lab
