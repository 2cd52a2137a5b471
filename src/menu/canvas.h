// The menu's small software rasteriser: rectangles, gradients, bevels, dotted
// frames, anti-aliased discs, soft ellipses, triangles, sparkles and arrows,
// drawn into a pixel list that someone else owns.
//
// Coordinates are pixels, x right and y down; pixel (x, y) covers the square
// (x, y)..(x + 1, y + 1). Every primitive ends in `blend`, the one place that
// writes a pixel, so the clip and the canvas edges are honoured everywhere.
// The canvas always writes opaque, straight (not premultiplied) colour.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/rounding.h"

namespace zibber {

// A drawing colour: red, green, blue on 0..255, unclamped until packed.
using rgb = std::array<double, 3>;

// The drawing palette of the menu. Fixed; nothing writes them.
inline constexpr rgb colFaceTop{212, 212, 226};
inline constexpr rgb colFaceBottom{186, 186, 204};
inline constexpr rgb colHighlight{255, 255, 255};
inline constexpr rgb colLight{228, 228, 242};
inline constexpr rgb colShadow{124, 124, 148};
inline constexpr rgb colDark{30, 26, 60};
inline constexpr rgb colBackdrop{14, 10, 44};
inline constexpr rgb colTitleLeft{10, 8, 122};
inline constexpr rgb colTitleRight{28, 156, 236};
inline constexpr rgb colGloss{255, 255, 255};
inline constexpr rgb colHoverTop{58, 92, 224};
inline constexpr rgb colHoverBottom{10, 12, 138};
inline constexpr rgb colQuitTop{250, 92, 96};
inline constexpr rgb colQuitBottom{154, 6, 36};
inline constexpr rgb colActiveTop{255, 250, 176};
inline constexpr rgb colActiveBottom{255, 214, 84};
inline constexpr rgb colPaleTop{238, 248, 255};
inline constexpr rgb colPaleBottom{168, 204, 250};
inline constexpr rgb colSky{44, 30, 128};
inline constexpr rgb colHorizon{255, 176, 140};
inline constexpr rgb colTileLight{244, 238, 255};
inline constexpr rgb colTileDark{122, 92, 204};
inline constexpr rgb colFog{255, 190, 170};
inline constexpr rgb colSwitchOnTop{96, 240, 140};
inline constexpr rgb colSwitchOnBottom{8, 128, 62};
inline constexpr rgb colSwitchOffTop{58, 56, 84};
inline constexpr rgb colSwitchOffBottom{112, 110, 140};
inline constexpr rgb colStatusTop{8, 10, 40};
inline constexpr rgb colStatusBottom{26, 28, 88};

namespace detail {
// Whole-pixel positions from the four rounding rules, pinned to +-1e15 so that
// a wild coordinate can neither overflow the conversion nor the arithmetic on
// it; every real bitmap lies far inside that range. NaN pins to the low end.
inline constexpr double pixelLimit = 1e15;
inline double pinned(double v) {
    if (!(v >= -pixelLimit)) return -pixelLimit;
    return v > pixelLimit ? pixelLimit : v;
}
inline std::int64_t pixelRound(double v) { return roundHalfAwayInt(pinned(v)); }
inline std::int64_t pixelFloor(double v) { return floorInt(pinned(v)); }
inline std::int64_t pixelCeil(double v) { return ceilInt(pinned(v)); }

// One channel on 0..255 to a byte: clamped on the 0..1 scale, then rounded by
// adding one half and truncating. NaN counts as 0.
inline std::uint32_t channelByte(double v) {
    double u = v / 255;
    if (!(u > 0)) u = 0;
    if (u > 1) u = 1;
    return static_cast<std::uint32_t>(u * 255 + 0.5);
}
}  // namespace detail

// The opaque pixel word 0xFFRRGGBB of a colour.
inline std::uint32_t pack(double r, double g, double b) {
    return 0xFF000000u | detail::channelByte(r) << 16 | detail::channelByte(g) << 8 | detail::channelByte(b);
}
inline std::uint32_t pack(const rgb& c) { return pack(c[0], c[1], c[2]); }

struct canvas {
    std::span<std::uint32_t> px;  // w * h words, row-major, rows top-down; not owned
    std::int64_t w = 0;
    std::int64_t h = 0;
    bool clip = false;
    std::int64_t cx0 = 0, cy0 = 0;  // clip left and top, inclusive
    std::int64_t cx1 = 0, cy1 = 0;  // clip right and bottom, exclusive

    // Mixes pixel (x, y) toward `c` by `alpha`: nothing at alpha 0 or below,
    // an overwrite at 1 or above. Pixels off the canvas or outside the clip
    // are left alone; the old alpha byte is ignored and becomes 0xFF.
    void blend(std::int64_t x, std::int64_t y, double alpha, const rgb& c) {
        if (!(alpha > 0)) return;
        const std::uint64_t i = indexOf(x, y);
        if (i >= px.size()) return;
        if (alpha >= 1) {
            px[i] = pack(c);
            return;
        }
        const std::uint32_t o = px[i];
        const double oR = (o >> 16) & 0xFF, oG = (o >> 8) & 0xFF, oB = o & 0xFF;
        px[i] = pack(oR + (c[0] - oR) * alpha, oG + (c[1] - oG) * alpha, oB + (c[2] - oB) * alpha);
    }

    // Writes an opaque word where `blend` at alpha 1 would write its colour.
    void put(std::int64_t x, std::int64_t y, std::uint32_t word) {
        const std::uint64_t i = indexOf(x, y);
        if (i < px.size()) px[i] = word;
    }

    // Where pixel (x, y) lies in the list, or past its end when the pixel is
    // off the canvas or outside the clip.
    std::uint64_t indexOf(std::int64_t x, std::int64_t y) const {
        if (x < 0 || y < 0 || x >= w || y >= h) return px.size();
        if (clip && (x < cx0 || x >= cx1 || y < cy0 || y >= cy1)) return px.size();
        return static_cast<std::uint64_t>(y * w + x);
    }

    // Clips all later drawing to the rectangle, edges rounded half away from zero.
    void setClip(double x, double y, double w, double h);
    // Drops the clip; the edges stay as they were.
    void clearClip();

    // The rectangle covers columns Round(x)..Round(x + w) - 1 and rows
    // Round(y)..Round(y + h) - 1.
    void rectA(double x, double y, double w, double h, double alpha, const rgb& c);
    void rectV(double x, double y, double w, double h, const rgb& top, const rgb& bottom);
    void rectH(double x, double y, double w, double h, const rgb& left, const rgb& right);

    // Light strips along the top and left, then dark along the bottom and right.
    void frameEdges(double x, double y, double w, double h, double t, const rgb& light, const rgb& dark);
    // Two rings of frameEdges in the fixed bevel colours.
    void bevel(bool raised, double x, double y, double w, double h, double t);
    // A one-pixel frame of dashes `dot` pixels long (at least one).
    void dotRect(double x, double y, double w, double h, double dot, double alpha, const rgb& c);
    // A disc with an edge ramp one pixel wide centred on the radius.
    void fillCircle(double cx, double cy, double r, double alpha, const rgb& c);
    // An ellipse, full out to 0.55 of its radii, fading to nothing at 1.
    void fillEllipse(double cx, double cy, double rx, double ry, double alpha, const rgb& c);
    // A triangle, either winding, anti-aliased with 4 by 4 samples per pixel.
    void fillTri(double x1, double y1, double x2, double y2, double x3, double y3, const rgb& c);
    // A four-pointed sparkle of radius r.
    void star(double cx, double cy, double r, const rgb& c);
    // An arrow pointing along (dx, dy) whose head has its base centred on (x, y).
    void arrow(double x, double y, double dx, double dy, double len, const rgb& c);
    // A vertical gradient face under a raised bevel.
    void bevelButton(double x, double y, double w, double h, double t, const rgb& top, const rgb& bottom);
};

namespace detail {
// The part of the columns (or rows) [begin, end) that can change at all: on
// the canvas and inside the clip. Loops run over this alone, which skips
// exactly the pixels `blend` would skip.
struct pixelRange {
    std::int64_t begin, end;
};
inline pixelRange visibleColumns(const canvas& cv, std::int64_t begin, std::int64_t end) {
    std::int64_t lo = 0, hi = cv.w;
    if (cv.clip) {
        lo = cv.cx0 > lo ? cv.cx0 : lo;
        hi = cv.cx1 < hi ? cv.cx1 : hi;
    }
    return {begin > lo ? begin : lo, end < hi ? end : hi};
}
inline pixelRange visibleRows(const canvas& cv, std::int64_t begin, std::int64_t end) {
    std::int64_t lo = 0, hi = cv.h;
    if (cv.clip) {
        lo = cv.cy0 > lo ? cv.cy0 : lo;
        hi = cv.cy1 < hi ? cv.cy1 : hi;
    }
    return {begin > lo ? begin : lo, end < hi ? end : hi};
}
}  // namespace detail

}  // namespace zibber
