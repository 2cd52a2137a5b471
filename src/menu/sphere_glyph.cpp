#include "menu/sphere_glyph.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "look/estimates.h"

namespace zibber {

namespace {

constexpr double pi = std::numbers::pi;

using detail::pixelCeil;
using detail::pixelFloor;
using detail::visibleColumns;
using detail::visibleRows;

// Key light from the upper left and in front, and the half-vector of its
// highlight seen from the front: the same two vectors shade the desktop balls.
constexpr std::array<double, 3> keyLight{-0.45112923640537694, -0.5513801778287941, 0.7017565899639197};
constexpr std::array<double, 3> halfVector{-0.24453287562147788, -0.298873514648473, 0.9224306450795962};

colour unitScale(const rgb& c) { return {c[0] / 255, c[1] / 255, c[2] / 255}; }

colour towardHorizon(const colour& target, double t) {
    const colour hz = unitScale(colHorizon);
    return {hz[0] + (target[0] - hz[0]) * t, hz[1] + (target[1] - hz[1]) * t, hz[2] + (target[2] - hz[2]) * t};
}

// The shaded colour of facet (fu, fv) before the grout and rim darkening; on
// 0..1, unclamped. Constant over the facet.
colour facetColour(std::int64_t fu, std::int64_t fv, double refl, const colour& base) {
    const double lat = ((static_cast<double>(fu) + 0.5) / 6 - 0.5) * pi;
    const double lon = ((static_cast<double>(fv) + 0.5) / 10 - 0.5) * pi;
    const double nx = std::sin(lon) * std::cos(lat), ny = std::sin(lat), nz = std::cos(lon) * std::cos(lat);

    const double diffuse = std::max(0.0, keyLight[0] * nx + keyLight[1] * ny + keyLight[2] * nz);
    const double rimF = 1 - 0.4 * ((1 - nz) * (1 - nz));
    const double shade = (diffuse * 0.82 + 0.24) * rimF;
    const double fill = std::max(0.0, 0.8 * ny + 0.5 * nx);
    colour c;
    for (int k = 0; k < 3; ++k) c[k] = fill * 0.25 * (base[k] * 0.65 + 0.35) + shade * base[k];

    if (refl > 0) {
        const colour env = envColor(2 * nz * nx, 2 * nz * ny, 2 * nz * nz - 1);
        // Facets toward the edge mirror more; the mirror image takes on the
        // ball's tint.
        const double m = ((1 - nz) * 0.45 + 0.55) * refl;
        for (int k = 0; k < 3; ++k) c[k] = (1 - m) * c[k] + (base[k] * 0.45 + 0.55) * env[k] * m;
    }

    const double towardHalf = halfVector[0] * nx + halfVector[1] * ny + halfVector[2] * nz;
    const double highlight = std::pow(std::max(0.0, towardHalf), 24) * 0.8;
    for (int k = 0; k < 3; ++k) c[k] += highlight;
    return c;
}

// The pixel word of a facet's colour darkened by f.
std::uint32_t shadedWord(const colour& c, double f) {
    return pack(std::clamp(c[0] * f, 0.0, 1.0) * 255, std::clamp(c[1] * f, 0.0, 1.0) * 255,
                std::clamp(c[2] * f, 0.0, 1.0) * 255);
}

// A facet's shade: plain, on a grout line, or on the rim.
constexpr std::size_t plain = 0, grout = 1, rimmed = 2;
constexpr std::array<double, 3> shadeOf{1.0, 0.62, 0.45};

// What the facets of a glyph of one tint and reflection look like: U runs over
// 0..6 and V over 0..10, both ends included. The shading depends on the facet
// alone, and a pixel's word on its facet and shade; a facet's words are worked
// out when it is first met (words of 0 are not yet known: every word is opaque).
constexpr std::int64_t bands = 7, sectors = 11;
struct glyphLook {
    double refl;
    colour base;
    std::array<std::array<std::uint32_t, 3>, bands * sectors> words{};
};

// The look of a tint and reflection, kept from one glyph to the next: the
// menu draws the same few dozen at every repaint. Valid until the next call.
glyphLook& lookOf(double refl, const colour& base) {
    constexpr std::size_t kept = 64;
    thread_local std::vector<glyphLook> looks;
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    for (glyphLook& look : looks) {
        if (bits(look.refl) == bits(refl) && bits(look.base[0]) == bits(base[0]) &&
            bits(look.base[1]) == bits(base[1]) && bits(look.base[2]) == bits(base[2])) {
            return look;
        }
    }
    if (looks.size() == kept) looks.clear();
    looks.push_back({refl, base, {}});
    return looks.back();
}

}  // namespace

colour envColor(double x, double y, double z) {
    if (y < 0) return towardHorizon(unitScale(colSky), std::pow(std::clamp(-y, 0.0, 1.0), 0.6));
    // The floor: tiles seen through a pinhole, growing toward the viewer and
    // melting into the horizon colour over the first 0.16 of downward tilt.
    const double k = 1 / (0.05 + y);
    const std::int64_t a = pixelFloor(x * k * 0.9);
    const std::int64_t b = pixelFloor((1.3 + z) * k * 0.9);
    const colour tile = unitScale(((a + b) & 1) != 0 ? colTileDark : colTileLight);
    return towardHorizon(tile, std::clamp(y / 0.16, 0.0, 1.0));
}

namespace detail {

void glyphDisc(canvas& cv, double cx, double cy, double r, double refl, const colour& base, bool byLines) {
    if (!(r > 0)) return;

    // Grout width as a share of a facet: thin lines of about the same pixel
    // width whatever the size, but not thinner than a small ball can show.
    const double g = std::min(0.14, 1.3 / r);

    glyphLook& look = lookOf(refl, base);
    auto wordOf = [&](std::int64_t fu, std::int64_t fv, std::size_t shade) {
        if (fu >= 0 && fu < bands && fv >= 0 && fv < sectors) {
            std::array<std::uint32_t, 3>& words = look.words[static_cast<std::size_t>(fu * sectors + fv)];
            if (words[plain] == 0) {
                const colour c = facetColour(fu, fv, refl, base);
                for (std::size_t k = 0; k < words.size(); ++k) words[k] = shadedWord(c, shadeOf[k]);
            }
            return words[shade];
        }
        return shadedWord(facetColour(fu, fv, refl, base), shadeOf[shade]);
    };

    // One pixel alone. Every answer is a choice (inside or not, which facet,
    // grout, rim), so the distance and the longitude are first estimated, and
    // worked out exactly only where an estimate lies too near a line to
    // choose. The row's latitude, band and distance to the band's edges come
    // with it.
    const double rim = r - 1.1;
    auto alone = [&](std::int64_t x, std::int64_t y, double dx, double dy, double ny, std::int64_t fu, double eu) {
        // Within a few units in the last place of hypot.
        const double dEstimate = std::sqrt(dx * dx + dy * dy);
        const double near = decisionMargin * (1 + dEstimate);
        bool exact = std::fabs(dEstimate - r) <= near || std::fabs(dEstimate - rim) <= near;
        const double d = exact ? std::hypot(dx, dy) : dEstimate;
        if (d > r) return;  // a hard silhouette: no anti-aliasing

        const double nx = dx / r;
        const double nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
        double v = (atan2Estimate(nx, nz) / pi + 0.5) * 10;
        exact = exact || nearMultiple(v, 1.0);
        double dv = v - floorDown(v);
        double e = std::min(std::min(eu, dv), 1 - dv);
        if (!exact && !(d > rim) && std::fabs(e - g) <= decisionMargin) exact = true;
        if (exact) {
            v = (std::atan2(nx, nz) / pi + 0.5) * 10;
            dv = v - floorDown(v);
            e = std::min(std::min(eu, dv), 1 - dv);
        }
        const std::int64_t fv = floorInt(v);
        cv.put(x, y, wordOf(fu, fv, d > rim ? rimmed : e < g ? grout : plain));
    };

    // Along a row the longitude v grows with x, and a pixel's facet and grout
    // change only where v crosses a line k, k - g or k + g. Those lines lie at
    // fixed places on the row: v = c where dx = r sin((c / 10 - 0.5) pi)
    // sqrt(1 - ny^2). So a pixel inside the rim that lies farther than
    // `lineRoom` from every place takes the facet and grout of its stretch
    // between two lines, worked out once. The room is hundreds of times what
    // the roundings of the places and of the pixel's own longitude can reach
    // at `linesUpTo`, and more for smaller glyphs (inside the rim the
    // longitude moves by at least 10 / (pi r) per pixel, and nothing there
    // divides by a small number). Pixels near a place, on the rim or outside
    // go alone.
    constexpr double lineRoom = 1e-5;  // px
    constexpr double linesUpTo = 1e4;  // radius, px
    constexpr std::size_t most = 31;
    std::array<double, most> along;           // r sin of each line's angle, in order
    std::array<std::int64_t, most + 1> fvOf;  // the stretch before each line
    std::array<bool, most + 1> groutOf;
    std::size_t lines = 0;
    if (byLines && r <= linesUpTo && rim > 0) {
        // The sines of the lines' angles from those of the whole lines and
        // of the grout's half width (the places need not be exact, only
        // within their room).
        static const auto whole = [] {
            std::array<std::array<double, 2>, 11> sc;
            for (std::size_t k = 0; k < sc.size(); ++k) {
                const double angle = (static_cast<double>(k) / 10 - 0.5) * pi;
                sc[k] = {std::sin(angle), std::cos(angle)};
            }
            return sc;
        }();
        const double side = g / 10 * pi;
        const double sinSide = std::sin(side), cosSide = std::cos(side);
        std::array<double, most> at;
        for (std::size_t k = 0; k < whole.size(); ++k) {
            const double line = static_cast<double>(k);
            const auto [sinK, cosK] = whole[k];
            if (k > 0) {
                at[lines] = line - g;
                along[lines++] = r * (sinK * cosSide - cosK * sinSide);
            }
            at[lines] = line;
            along[lines++] = r * sinK;
            if (k + 1 < whole.size()) {
                at[lines] = line + g;
                along[lines++] = r * (sinK * cosSide + cosK * sinSide);
            }
        }
        for (std::size_t i = 1; i < lines; ++i) {
            const double middle = (at[i - 1] + at[i]) / 2;
            fvOf[i] = floorInt(middle);
            const double dv = middle - static_cast<double>(fvOf[i]);
            groutOf[i] = std::min(dv, 1 - dv) < g;
        }
    }
    std::array<double, most + 1> after, before;  // a row's places plus and minus the room

    const auto cols = visibleColumns(cv, pixelFloor(cx - r) - 1, pixelCeil(cx + r) + 1);
    const auto rows = visibleRows(cv, pixelFloor(cy - r) - 1, pixelCeil(cy + r) + 1);
    for (std::int64_t y = rows.begin; y < rows.end; ++y) {
        const double dy = static_cast<double>(y) + 0.5 - cy;
        // The latitude, its band and the distance to the band's edges hold
        // along the row.
        const double ny = dy / r;
        const double u = (std::asin(std::clamp(ny, -1.0, 1.0)) / pi + 0.5) * 6;
        const std::int64_t fu = floorInt(u);
        const double du = u - static_cast<double>(fu);
        const double eu = std::min(du, 1 - du);

        // The row's part well inside the rim (|dx| < inner), and its places.
        double inner = 0;
        const double across = rim * rim - dy * dy;
        if (lines > 0 && across > 0) {
            inner = std::sqrt(across) - lineRoom * (1 + rim);
            const double q = std::sqrt(1 - ny * ny);
            for (std::size_t i = 0; i < lines; ++i) {
                const double place = along[i] * q;
                after[i] = place + lineRoom;
                before[i] = place - lineRoom;
            }
            before[lines] = std::numeric_limits<double>::infinity();
        }
        const bool rowGrout = eu < g;

        // Every pixel well inside lies past the first line (v = 0) and short
        // of the last (v = 10), more than a pixel from either; a stretch
        // beyond them is left to the pixel alone all the same.
        std::size_t p = 1;
        for (std::int64_t x = cols.begin; x < cols.end; ++x) {
            const double dx = static_cast<double>(x) + 0.5 - cx;
            if (std::fabs(dx) < inner) {
                while (!(dx < before[p])) ++p;
                if (p < lines && after[p - 1] < dx) {
                    cv.put(x, y, wordOf(fu, fvOf[p], rowGrout || groutOf[p] ? grout : plain));
                    continue;
                }
            }
            alone(x, y, dx, dy, ny, fu, eu);
        }
    }
}

}  // namespace detail

void ball3D(canvas& cv, bool shadow, double cx, double cy, double r, double refl, const colour& base) {
    if (shadow) cv.fillCircle(cx + 0.22 * r, cy + 0.28 * r, r, 0.45, colBackdrop);
    detail::glyphDisc(cv, cx, cy, r, refl, base, true);
}

}  // namespace zibber
