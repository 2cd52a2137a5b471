#include "menu/scene.h"

#include <algorithm>

#include "core/colour.h"
#include "core/rounding.h"
#include "menu/sphere_glyph.h"

namespace zibber {

namespace {

// Picture-relative placements: fractions of the width across and of the
// height down, sizes in layout units.
struct sparkle {
    double across, down, size;
};
constexpr sparkle sparkles[] = {
    {0.12, 0.1, 4}, {0.3, 0.22, 2.5}, {0.72, 0.08, 3}, {0.9, 0.2, 4.5}, {0.52, 0.12, 2},
};

struct mountain {
    double left, right, peak, height;
    rgb lit, shaded;
};
constexpr mountain mountains[] = {
    {-0.05, 0.45, 0.2, 0.3, {150, 70, 150}, {84, 36, 108}},
    {0.3, 0.85, 0.66, 0.2, {190, 96, 140}, {112, 48, 112}},
    {0.62, 1.1, 0.9, 0.28, {150, 70, 150}, {84, 36, 108}},
};

// Back to front, so the nearer balls overlap the farther ones.
struct standingBall {
    double across, down, size;
    int paletteEntry;
    double refl;
};
constexpr standingBall balls[] = {
    {0.3, 0.9, 25, 3, 0.2}, {0.7, 0.92, 27, 4, 0.55}, {0.1, 0.98, 20, 1, 0.15},
    {0.91, 0.98, 21, 5, 0.2}, {0.5, 0.99, 34, 0, 0.65},
};

constexpr colour sunColour{1.0, 0.72, 0.22};

rgb mix(const rgb& a, const rgb& b, double t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

// Whatever happens inside, the rest of the menu is painted unclipped.
struct clipScope {
    canvas& cv;
    clipScope(canvas& c, double x, double y, double w, double h) : cv(c) { cv.setClip(x, y, w, h); }
    ~clipScope() { cv.clearClip(); }
    clipScope(const clipScope&) = delete;
    clipScope& operator=(const clipScope&) = delete;
};

// A checkerboard in perspective: the bands narrow toward the horizon, and
// the tiles fade into haze over the first 0.22 of the way down.
void paintFloor(canvas& cv, double X, double Y, double W, double H, double yH) {
    const double bottom = Y + H;
    const std::int64_t rowEnd = ceilInt(bottom);
    const std::int64_t colBegin = truncInt(X);
    const std::int64_t colEnd = truncInt(X + W);
    const double centre = X + W / 2;
    for (std::int64_t i = floorInt(yH); i < rowEnd; ++i) {
        const double t = std::clamp((static_cast<double>(i) + 0.5 - yH) / (bottom - yH), 0.0, 1.0);
        const double d = 0.08 + t;
        const std::int64_t rb = floorInt((1 / d) * 1.5);
        const double f = std::clamp(t / 0.22, 0.0, 1.0);
        const rgb dark = mix(colFog, colTileDark, f);
        const rgb light = mix(colFog, colTileLight, f);
        for (std::int64_t j = colBegin; j < colEnd; ++j) {
            const double u = ((static_cast<double>(j) + 0.5 - centre) / W) / d * 3.2;
            const std::int64_t cb = floorInt(u);
            cv.blend(j, i, 1, ((cb + rb) & 1) != 0 ? dark : light);
        }
    }
}

}  // namespace

void paintScene(canvas& cv, const cell& c, double s, double T) {
    cv.bevel(false, c.x, c.y, c.w, c.h, T);

    const double X = c.x + 2 * T;
    const double Y = c.y + 2 * T;
    const double W = c.w - 4 * T;
    const double H = c.h - 4 * T;
    const double yH = Y + 0.4 * H;
    const clipScope clipped(cv, X, Y, W, H);

    cv.rectV(X, Y, W, yH - Y, colSky, colHorizon);
    ball3D(cv, false, X + 0.78 * W, Y + 0.17 * H, 8 * s, 0.1, sunColour);
    for (const sparkle& k : sparkles) cv.star(X + k.across * W, Y + k.down * H, k.size * s, colHighlight);
    // Each mountain is two triangles meeting under the peak: lit on the left,
    // shaded on the right. Later ones cover earlier ones, and the sun.
    for (const mountain& m : mountains) {
        const double xL = X + m.left * W;
        const double xR = X + m.right * W;
        const double xP = X + m.peak * W;
        const double yP = yH - m.height * H;
        cv.fillTri(xL, yH, xP, yP, xP, yH, m.lit);
        cv.fillTri(xP, yH, xP, yP, xR, yH, m.shaded);
    }
    paintFloor(cv, X, Y, W, H, yH);
    // Each ball stands with its centre 0.88 r above its contact point, on a
    // soft shadow cast slightly to the right.
    for (const standingBall& b : balls) {
        const double r = b.size * s;
        const double bx = X + b.across * W;
        const double by = Y + b.down * H;
        cv.fillEllipse(bx + 0.18 * r, by, 1.05 * r, 0.26 * r, 0.55, colBackdrop);
        ball3D(cv, false, bx, by - 0.88 * r, r, b.refl, ballPalette[static_cast<std::size_t>(b.paletteEntry)]);
    }
}

}  // namespace zibber
