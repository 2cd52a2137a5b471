#include "menu/sphere_glyph.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "look/estimates.h"

namespace zibber {

namespace {

constexpr double pi = std::numbers::pi;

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

}  // namespace

colour envColor(double x, double y, double z) {
    if (y < 0) return towardHorizon(unitScale(colSky), std::pow(std::clamp(-y, 0.0, 1.0), 0.6));
    // The floor: tiles seen through a pinhole, growing toward the viewer and
    // melting into the horizon colour over the first 0.16 of downward tilt.
    const double k = 1 / (0.05 + y);
    const std::int64_t a = detail::pixelFloor(x * k * 0.9);
    const std::int64_t b = detail::pixelFloor((1.3 + z) * k * 0.9);
    const colour tile = unitScale(((a + b) & 1) != 0 ? colTileDark : colTileLight);
    return towardHorizon(tile, std::clamp(y / 0.16, 0.0, 1.0));
}

void ball3D(canvas& cv, bool shadow, double cx, double cy, double r, double refl, const colour& base) {
    if (shadow) cv.fillCircle(cx + 0.22 * r, cy + 0.28 * r, r, 0.45, colBackdrop);
    if (!(r > 0)) return;

    // Grout width as a share of a facet: thin lines of about the same pixel
    // width whatever the size, but not thinner than a small ball can show.
    const double g = std::min(0.14, 1.3 / r);

    // The shading depends on the facet alone; work each one out once. U runs
    // over 0..6 and V over 0..10, both ends included.
    constexpr std::int64_t bands = 7, sectors = 11;
    std::array<colour, bands * sectors> facets;
    std::array<bool, bands * sectors> known{};

    auto facet = [&](std::int64_t fu, std::int64_t fv) {
        if (fu >= 0 && fu < bands && fv >= 0 && fv < sectors) {
            const std::int64_t at = fu * sectors + fv;
            if (!known[at]) {
                facets[at] = facetColour(fu, fv, refl, base);
                known[at] = true;
            }
            return facets[at];
        }
        return facetColour(fu, fv, refl, base);
    };

    // Every answer below is a choice (inside or not, which facet, grout,
    // rim), so the distance and the longitude are first estimated, and worked
    // out exactly only where an estimate lies too near a line to choose.
    const double rim = r - 1.1;
    const auto cols = detail::visibleColumns(cv, detail::pixelFloor(cx - r) - 1, detail::pixelCeil(cx + r) + 1);
    const auto rows = detail::visibleRows(cv, detail::pixelFloor(cy - r) - 1, detail::pixelCeil(cy + r) + 1);
    for (std::int64_t y = rows.begin; y < rows.end; ++y) {
        const double dy = static_cast<double>(y) + 0.5 - cy;
        for (std::int64_t x = cols.begin; x < cols.end; ++x) {
            const double dx = static_cast<double>(x) + 0.5 - cx;
            // Within a few units in the last place of hypot.
            const double dEstimate = std::sqrt(dx * dx + dy * dy);
            const double near = decisionMargin * (1 + dEstimate);
            bool exact = std::fabs(dEstimate - r) <= near || std::fabs(dEstimate - rim) <= near;
            const double d = exact ? std::hypot(dx, dy) : dEstimate;
            if (d > r) continue;  // a hard silhouette: no anti-aliasing

            const double nx = dx / r, ny = dy / r;
            const double nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
            const double u = (std::asin(std::clamp(ny, -1.0, 1.0)) / pi + 0.5) * 6;
            double v = (atan2Estimate(nx, nz) / pi + 0.5) * 10;
            exact = exact || nearMultiple(v, 1.0);
            const std::int64_t fu = floorInt(u);
            const double du = u - static_cast<double>(fu);
            double dv = v - floorDown(v);
            double e = std::min({du, 1 - du, dv, 1 - dv});
            if (!exact && !(d > rim) && std::fabs(e - g) <= decisionMargin) exact = true;
            if (exact) {
                v = (std::atan2(nx, nz) / pi + 0.5) * 10;
                dv = v - floorDown(v);
                e = std::min({du, 1 - du, dv, 1 - dv});
            }
            const std::int64_t fv = floorInt(v);
            const colour c = facet(fu, fv);
            const double f = d > rim ? 0.45 : e < g ? 0.62 : 1.0;
            cv.blend(x, y, 1,
                     {std::clamp(c[0] * f, 0.0, 1.0) * 255, std::clamp(c[1] * f, 0.0, 1.0) * 255,
                      std::clamp(c[2] * f, 0.0, 1.0) * 255});
        }
    }
}

}  // namespace zibber
