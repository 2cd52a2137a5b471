#include "look/noise.h"

#include <algorithm>
#include <cmath>

#include "core/lanes.h"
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

namespace {

// One octave of a block of points: each point's fractions within its cell and
// which run of points in one cell it belongs to, and per run the corners that
// the blends along x start from, with their rises. An odd last point is taken
// twice, so that the points go in pairs.
struct octaveBlock {
    double fx[fbmBlock], fy[fbmBlock], fz[fbmBlock];
    std::uint8_t run[fbmBlock];
    std::uint32_t hash[fbmBlock];
    struct corners {
        double start[4];  // corners 0, 2, 4, 6
        double rise[4];   // corner 2k + 1 less corner 2k
    } cell[fbmBlock];
};

// vnoise of octave 0, 1 or 2 of fbm at n points (n at most fbmBlock), into
// out[0..n] (one more when n is odd).
template <int octave>
void octaveOfPoints(const double* x, const double* y, const double* z, std::size_t n, octaveBlock& b, double* out) {
    // The cells, without a branch that depends on the points: a point whose
    // cell's hash differs from the one before starts a new run.
    std::size_t runs = 0;
    std::uint32_t last = 0;
    for (std::size_t k = 0; k < n; ++k) {
        double cx = x[k], cy = y[k], cz = z[k];
        if constexpr (octave == 1) {
            cx = 2.0 * cx + 7.3, cy = 2.0 * cy + 1.9, cz = 2.0 * cz + 4.1;
        } else if constexpr (octave == 2) {
            cx = 4.0 * cx + 3.7, cy = 4.0 * cy + 8.2, cz = 4.0 * cz + 5.5;
        }
        const detail::latticeStep sx = detail::latticeOf(cx), sy = detail::latticeOf(cy), sz = detail::latticeOf(cz);
        b.fx[k] = sx.fraction;
        b.fy[k] = sy.fraction;
        b.fz[k] = sz.fraction;
        const std::uint32_t h = latticeHash(sx.cell, sy.cell, sz.cell);
        runs += static_cast<std::size_t>(k == 0 || h != last);
        b.run[k] = static_cast<std::uint8_t>(runs - 1);
        b.hash[runs - 1] = h;
        last = h;
    }
    if (n % 2 != 0) {
        b.fx[n] = b.fx[n - 1], b.fy[n] = b.fy[n - 1], b.fz[n] = b.fz[n - 1];
        b.run[n] = b.run[n - 1];
    }
    // The corners of each run's cell, as vnoise's memo holds them.
    for (std::size_t r = 0; r < runs; ++r) {
        using namespace detail;
        const std::uint32_t h = b.hash[r];
        const std::uint32_t offsets[8] = {0,
                                           hashStepX,
                                           hashStepY,
                                           hashStepX + hashStepY,
                                           hashStepZ,
                                           hashStepX + hashStepZ,
                                           hashStepY + hashStepZ,
                                           hashStepX + hashStepY + hashStepZ};
        double v[8];
        for (int k = 0; k < 8; ++k) v[k] = hashToUnit(h + offsets[k]);
        for (int k = 0; k < 4; ++k) {
            b.cell[r].start[k] = v[2 * k];
            b.cell[r].rise[k] = v[2 * k + 1] - v[2 * k];
        }
    }
    // The blends, as vnoise makes them, two points at a time.
    for (std::size_t k = 0; k < n; k += 2) {
        const octaveBlock::corners& p = b.cell[b.run[k]];
        const octaveBlock::corners& q = b.cell[b.run[k + 1]];
        const lanes ux = detail::smooth(lanes::load(b.fx + k));
        const lanes uy = detail::smooth(lanes::load(b.fy + k));
        const lanes uz = detail::smooth(lanes::load(b.fz + k));
        const lanes g00 = lanes(p.start[0], q.start[0]) + lanes(p.rise[0], q.rise[0]) * ux;
        const lanes g10 = lanes(p.start[1], q.start[1]) + lanes(p.rise[1], q.rise[1]) * ux;
        const lanes g01 = lanes(p.start[2], q.start[2]) + lanes(p.rise[2], q.rise[2]) * ux;
        const lanes g11 = lanes(p.start[3], q.start[3]) + lanes(p.rise[3], q.rise[3]) * ux;
        const lanes h0 = detail::noiseLerp(g00, g10, uy);
        const lanes h1 = detail::noiseLerp(g01, g11, uy);
        detail::noiseLerp(h0, h1, uz).store(out + k);
    }
}

}  // namespace

void fbmOfPoints(const double* x, const double* y, const double* z, std::size_t n, double* out) {
    n = std::min(n, fbmBlock);
    octaveBlock b;
    double v[3][fbmBlock];
    octaveOfPoints<0>(x, y, z, n, b, v[0]);
    octaveOfPoints<1>(x, y, z, n, b, v[1]);
    octaveOfPoints<2>(x, y, z, n, b, v[2]);
    for (std::size_t k = 0; k < n; ++k) out[k] = 0.5 * v[0][k] + 0.3 * v[1][k] + 0.2 * v[2][k];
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
