#include "look/noise.h"

#include <cmath>

#include "core/rounding.h"

namespace zibber {

namespace {

// The hash's three multipliers: stepping one lattice coordinate by one adds
// its multiplier to the hash (modulo 2^32), so neighbouring corners come from
// one full hash and a few additions.
constexpr std::uint32_t stepX = latticeHash(1, 0, 0);
constexpr std::uint32_t stepY = latticeHash(0, 1, 0);
constexpr std::uint32_t stepZ = latticeHash(0, 0, 1);

constexpr double lerp(double p, double q, double s) { return p + (q - p) * s; }

// The smoothstep weight of a fraction in [0, 1).
constexpr double smooth(double f) { return f * f * (3.0 - 2.0 * f); }

}  // namespace

double vnoise(double x, double y, double z) {
    const std::uint32_t h = latticeHash(floorInt(x), floorInt(y), floorInt(z));
    const double ux = smooth(x - floorDown(x));
    const double uy = smooth(y - floorDown(y));
    const double uz = smooth(z - floorDown(z));

    const double v000 = hashToUnit(h);
    const double v100 = hashToUnit(h + stepX);
    const double v010 = hashToUnit(h + stepY);
    const double v110 = hashToUnit(h + stepX + stepY);
    const double v001 = hashToUnit(h + stepZ);
    const double v101 = hashToUnit(h + stepX + stepZ);
    const double v011 = hashToUnit(h + stepY + stepZ);
    const double v111 = hashToUnit(h + stepX + stepY + stepZ);

    const double g00 = lerp(v000, v100, ux);
    const double g10 = lerp(v010, v110, ux);
    const double g01 = lerp(v001, v101, ux);
    const double g11 = lerp(v011, v111, ux);
    const double h0 = lerp(g00, g10, uy);
    const double h1 = lerp(g01, g11, uy);
    return lerp(h0, h1, uz);
}

double fbm(double x, double y, double z) {
    return 0.5 * vnoise(x, y, z) + 0.3 * vnoise(2.0 * x + 7.3, 2.0 * y + 1.9, 2.0 * z + 4.1) +
           0.2 * vnoise(4.0 * x + 3.7, 4.0 * y + 8.2, 4.0 * z + 5.5);
}

cellularResult cellular(double x, double y, double z) {
    const std::int64_t bx = floorInt(x - 0.5);
    const std::int64_t by = floorInt(y - 0.5);
    const std::int64_t bz = floorInt(z - 0.5);
    cellularResult r{9.0, 9.0, 0.0};
    for (std::int64_t cz = bz; cz <= bz + 1; ++cz) {
        for (std::int64_t cy = by; cy <= by + 1; ++cy) {
            for (std::int64_t cx = bx; cx <= bx + 1; ++cx) {
                // The feature point lies within 0.35 of the cell's centre.
                const double fx = static_cast<double>(cx) + 0.5 + 0.7 * (latticeUnit(cx + 101, cy, cz) - 0.5);
                const double fy = static_cast<double>(cy) + 0.5 + 0.7 * (latticeUnit(cx, cy + 211, cz) - 0.5);
                const double fz = static_cast<double>(cz) + 0.5 + 0.7 * (latticeUnit(cx, cy, cz + 307) - 0.5);
                const double dx = x - fx;
                const double dy = y - fy;
                const double dz = z - fz;
                // Compared after the square root: two squared distances that
                // differ can share a root, and then the cell met first wins.
                const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
                if (d < r.f1) {
                    r.f2 = r.f1;
                    r.f1 = d;
                    r.id = latticeUnit(cx, cy, cz);
                } else if (d < r.f2) {
                    r.f2 = d;
                }
            }
        }
    }
    return r;
}

colour ramp(std::span<const colour> stops, double t) {
    if (stops.empty()) return {};
    // Written so that a NaN lands on the first stop instead of reaching the index.
    t = t > 0.0 ? (t < 1.0 ? t : 1.0) : 0.0;
    const std::size_t last = stops.size() - 1;
    const double a = static_cast<double>(last) * t;
    const double b = truncTowardZero(a);
    if (b >= static_cast<double>(last)) return stops[last];
    double f = a - b;
    f = f < 0.0 ? 0.0 : (f > 1.0 ? 1.0 : f);
    const colour& p = stops[static_cast<std::size_t>(b)];
    const colour& q = stops[static_cast<std::size_t>(b) + 1];
    return {p[0] + (q[0] - p[0]) * f, p[1] + (q[1] - p[1]) * f, p[2] + (q[2] - p[2]) * f};
}

}  // namespace zibber
