#include "look/noise.h"

#include <cmath>

#include "core/rounding.h"

namespace zibber {

double vnoise(double x, double y, double z) {
    vnoiseMemo memo;
    return vnoise(memo, x, y, z);
}

double fbm(double x, double y, double z) {
    vnoiseMemo memo[3];
    return fbm(memo, x, y, z);
}

// Straight from the definition: every distance's root, compared as it comes.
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

double leastSquareReaching(double c) {
    double q = c * c;
    while (q > 0 && std::sqrt(q) >= c) q = std::nextafter(q, 0.0);
    while (std::sqrt(q) < c) q = std::nextafter(q, c * c + 1);
    return q;
}

}  // namespace zibber
