// Building blocks of the procedural patterns: a repeatable integer lattice
// hash, smooth value noise and its three-octave sum, cellular noise, colour
// ramps, and the icosahedron directions. Everything here is a pure function of
// its arguments: no heap, no state, the same answer on every run.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

#include "core/colour.h"
#include "core/lanes.h"
#include "core/rounding.h"

namespace zibber {

// Three integers to a 32-bit hash. The integers enter with their low 32 bits
// and every product and sum wraps modulo 2^32: unsigned arithmetic does
// exactly that.
constexpr std::uint32_t latticeHash(std::int64_t ix, std::int64_t iy, std::int64_t iz) {
    return static_cast<std::uint32_t>(ix) * 374761393u + static_cast<std::uint32_t>(iy) * 668265263u +
           static_cast<std::uint32_t>(iz) * 2147483647u;
}

// v / 65535 for a whole v from 0 to 65535, without dividing: 1/65535 is
// 2^-16 (1 + 2^-16) (1 + 2^-32) (1 + 2^-64) ..., and with the product taken
// in these two steps every one of the 65536 quotients comes out as the
// division rounds it (a unit test goes through them all). For one whole
// number held in a double, or two (lanes).
template <class T>
constexpr T over65535Of(T v) {
    const T t = v * T(0x1p-16 + 0x1p-32);
    return t + t * T(0x1p-32 + 0x1p-64);
}
constexpr double over65535(std::uint32_t v) { return over65535Of(static_cast<double>(v)); }

// The odd multiplier that scrambles a hash, between two folds of its high
// bits into its low ones.
inline constexpr std::uint32_t hashScramble = 1274126177u;

// Scrambles a hash and keeps its low 16 bits as a number in [0, 1], a multiple
// of 1/65535 (0 maps to 0).
constexpr double hashToUnit(std::uint32_t h) {
    h ^= h >> 13;
    h *= hashScramble;
    h ^= h >> 16;
    return over65535(h & 65535u);
}

// hashToUnit(latticeHash(a, b, c)): a repeatable number in [0, 1] per lattice point.
constexpr double latticeUnit(std::int64_t a, std::int64_t b, std::int64_t c) {
    return hashToUnit(latticeHash(a, b, c));
}

// Value noise in [0, 1], one lattice cell per unit length, smoothstep between
// the corner hashes; equals the corner hash exactly at integer points.
double vnoise(double x, double y, double z);

// Three octaves of vnoise weighted 0.5, 0.3, 0.2: also in [0, 1].
double fbm(double x, double y, double z);

// Distances to the nearest (f1) and second nearest (f2) jittered feature point
// among the eight cells round the point, and a number in [0, 1] naming the
// nearest point's cell (id).
struct cellularResult {
    double f1;
    double f2;
    double id;
};
cellularResult cellular(double x, double y, double z);

// The same three, for callers that ask about many nearby points in a row (a
// ball's pixels): neighbouring points mostly fall in the same lattice cell,
// so the cell's hashes and feature points are kept in a small memo between
// calls. The numbers are exactly those of the plain forms, whatever the memo
// holds; a fresh memo is empty.

// The eight corner values of the lattice cell last asked about. Each corner's
// hash is the cell's own hash plus a sum of the three multipliers, so the
// cell's hash alone decides them all.
struct vnoiseMemo {
    bool filled = false;
    std::uint32_t hash = 0;
    // The cell's lowest corner; none at first, which no point lies in.
    double cellX = std::numeric_limits<double>::quiet_NaN(), cellY = 0, cellZ = 0;
    double corner[8] = {};
    // Along x, the rise from each corner with x = 0 to its neighbour:
    // corner[2k + 1] - corner[2k], as every lerp along x subtracts them.
    double rise[4] = {};
};

// For each of n points: the square of its distance to the feature point of
// the cell that holds it, and that cell's id, as placeFeature places them
// (below). For many points at once, without a branch that depends on them.
void ownFeatureSquares(const double* x, const double* y, const double* z, std::size_t n, double* square,
                       double* id);

// The jittered feature point of one cell and the cell's id.
struct featurePoint {
    double fx, fy, fz, id;
};

// The eight feature points and ids of the block of cells last asked about.
struct cellularMemo {
    bool filled = false;
    std::int64_t bx = 0, by = 0, bz = 0;
    double fx[8] = {}, fy[8] = {}, fz[8] = {}, id[8] = {};
};

// The feature points and ids of the eight cells of a block, in search order.
struct blockFeatures {
    double fx[8], fy[8], fz[8], id[8];
};

// Those of blocks met before, in a table by the high bits of the lattice hash
// of the block's lowest cell, for the runs of a row's points in one block
// (below): the rows before met most of a row's blocks. (By the cell's low
// bits, the blocks of one row, which stretch along an axis, would often take
// each other's places.)
struct cellularBlockCache {
    struct entry {
        // The block's lowest cell; none at first.
        double bx = std::numeric_limits<double>::quiet_NaN(), by = 0, bz = 0;
        blockFeatures f;
    };
    static constexpr int bits = 6;
    entry entries[1 << bits];
};

namespace detail {

inline constexpr std::uint32_t hashStepX = latticeHash(1, 0, 0);
inline constexpr std::uint32_t hashStepY = latticeHash(0, 1, 0);
inline constexpr std::uint32_t hashStepZ = latticeHash(0, 0, 1);
// Each corner's hash is the cell's own hash plus these, in the order x, then
// y, then z varies.
inline constexpr std::uint32_t cornerHashOffsets[8] = {0,
                                                       hashStepX,
                                                       hashStepY,
                                                       hashStepX + hashStepY,
                                                       hashStepZ,
                                                       hashStepX + hashStepZ,
                                                       hashStepY + hashStepZ,
                                                       hashStepX + hashStepY + hashStepZ};

// For one point (double) or two (lanes), the same operations in the same order.
template <class T>
T noiseLerp(T p, T q, T s) {
    return p + (q - p) * s;
}
// The smoothstep weight of a fraction in [0, 1).
template <class T>
T smooth(T f) {
    return f * f * (T(3.0) - T(2.0) * f);
}

// The lattice cell of one coordinate and the fraction within it. The sign of
// a zero fraction may differ from x - floor(x) (for x = -0), which the
// smoothstep weight cannot tell apart; beyond 2^52 every coordinate is whole.
struct latticeStep {
    std::int64_t cell;
    double fraction;
};
// The lattice cell alone.
inline std::int64_t latticeCell(double x) {
    const auto t = static_cast<std::int64_t>(x);
    return static_cast<double>(t) > x ? t - 1 : t;
}
inline latticeStep latticeOf(double x) {
    const auto t = static_cast<std::int64_t>(x);
    const double below = static_cast<double>(t) > x ? 1.0 : 0.0;
    return {t - static_cast<std::int64_t>(below), x - (static_cast<double>(t) - below)};
}

}  // namespace detail

inline double vnoise(vnoiseMemo& memo, double x, double y, double z) {
    // A point in the cell last asked about needs no floors: its fractions
    // are its offsets from the cell's corner, exactly as x - floor(x) gives.
    double fx = x - memo.cellX, fy = y - memo.cellY, fz = z - memo.cellZ;
    if (!(fx >= 0 && fx < 1 && fy >= 0 && fy < 1 && fz >= 0 && fz < 1)) {
        const detail::latticeStep sx = detail::latticeOf(x), sy = detail::latticeOf(y), sz = detail::latticeOf(z);
        const std::uint32_t h = latticeHash(sx.cell, sy.cell, sz.cell);
        if (!memo.filled || memo.hash != h) {
            using namespace detail;
            double* v = memo.corner;
            for (int k = 0; k < 8; ++k) v[k] = hashToUnit(h + cornerHashOffsets[k]);
            for (int k = 0; k < 4; ++k) memo.rise[k] = v[2 * k + 1] - v[2 * k];
            memo.hash = h;
            memo.filled = true;
        }
        memo.cellX = static_cast<double>(sx.cell);
        memo.cellY = static_cast<double>(sy.cell);
        memo.cellZ = static_cast<double>(sz.cell);
        fx = sx.fraction;
        fy = sy.fraction;
        fz = sz.fraction;
    }
    const double ux = detail::smooth(fx);
    const double uy = detail::smooth(fy);
    const double uz = detail::smooth(fz);
    const double* v = memo.corner;
    const double* rise = memo.rise;
    // Along x first, then y, then z.
    const double g00 = v[0] + rise[0] * ux;
    const double g10 = v[2] + rise[1] * ux;
    const double g01 = v[4] + rise[2] * ux;
    const double g11 = v[6] + rise[3] * ux;
    const double h0 = detail::noiseLerp(g00, g10, uy);
    const double h1 = detail::noiseLerp(g01, g11, uy);
    return detail::noiseLerp(h0, h1, uz);
}

// One memo per octave.
inline double fbm(vnoiseMemo (&memo)[3], double x, double y, double z) {
    return 0.5 * vnoise(memo[0], x, y, z) + 0.3 * vnoise(memo[1], 2.0 * x + 7.3, 2.0 * y + 1.9, 2.0 * z + 4.1) +
           0.2 * vnoise(memo[2], 4.0 * x + 3.7, 4.0 * y + 8.2, 4.0 * z + 5.5);
}

// fbm at many points at once, up to fbmBlock of them: out[k] is fbm(x[k],
// y[k], z[k]) bit for bit. For the pixels of a row: instead of asking at
// every point whether it left the cell of the point before (an answer that
// changes every few points, too often for the processor to guess it, which
// cost more than the noise itself), it finds every point's cell, works out the
// corners once per run of points in one cell, and blends two points at a time.
inline constexpr std::size_t fbmBlock = 128;
void fbmOfPoints(const double* x, const double* y, const double* z, std::size_t n, double* out);

namespace detail {
// hashToUnit of four hashes at once, the first two in one pair of lanes and
// the last two in the other: the scrambling in 32-bit integer lanes, then
// over65535 on doubles, as in scalar code.
inline void unitsOfHashes(wholeQuad h, lanes& low, lanes& high) {
    h = h ^ shiftedRight<13>(h);
    h = times(h, hashScramble);
    h = h ^ shiftedRight<16>(h);
    h = h & wholeQuad(65535u);
    // Below 2^16: the signed conversion is exact.
    low = over65535Of(wholesToLanes<0>(h));
    high = over65535Of(wholesToLanes<2>(h));
}

// A cell's feature point lies along each axis at a lattice unit of the cell
// moved by these steps; the cell's own unit is its id.
inline constexpr std::int64_t featureStepX = 101, featureStepY = 211, featureStepZ = 307;

// What a cell's hash is added to for the hashes that place its feature point
// along x, y and z (the fourth leaves the cell's own, its id).
inline constexpr std::uint32_t featureHashStep[4] = {latticeHash(featureStepX, 0, 0), latticeHash(0, featureStepY, 0),
                                                      latticeHash(0, 0, featureStepZ), 0};
inline wholeQuad featureHashSteps() { return wholeQuad::load(featureHashStep); }

// Where a feature point lies along one axis, from the cell's lowest corner
// and the unit its hash gives: within 0.35 of the cell's centre. For one
// point (double) or two (lanes), the same operations in the same order.
template <class T>
T featureAlong(T corner, T unit) {
    return corner + T(0.5) + T(0.7) * (unit - T(0.5));
}
}  // namespace detail

// The feature point of the cell (cx, cy, cz), within 0.35 of its centre, and
// the cell's id.
inline void placeFeature(featurePoint& e, std::int64_t cx, std::int64_t cy, std::int64_t cz) {
    // The four hashes differ from the cell's own by constants.
    const wholeQuad hashes = wholeQuad(latticeHash(cx, cy, cz)) + detail::featureHashSteps();
    lanes xy, zid;
    detail::unitsOfHashes(hashes, xy, zid);
    const lanes f = detail::featureAlong(lanes(static_cast<double>(cx), static_cast<double>(cy)), xy);
    e.fx = f.first();
    e.fy = f.second();
    e.fz = detail::featureAlong(static_cast<double>(cz), zid.first());
    e.id = zid.second();
}

// The jittered feature point of one cell and the cell's id, as cellular
// places them, for the cell last asked about.
struct featureMemo {
    bool filled = false;
    std::int64_t cx = 0, cy = 0, cz = 0;
    double fx = 0, fy = 0, fz = 0, id = 0;
    double cellX = 0, cellY = 0, cellZ = 0;  // the cell's lowest corner
};

inline const featureMemo& featureOf(featureMemo& memo, std::int64_t cx, std::int64_t cy, std::int64_t cz) {
    if (!memo.filled || memo.cx != cx || memo.cy != cy || memo.cz != cz) {
        memo.cellX = static_cast<double>(cx);
        memo.cellY = static_cast<double>(cy);
        memo.cellZ = static_cast<double>(cz);
        featurePoint e;
        placeFeature(e, cx, cy, cz);
        memo.fx = e.fx;
        memo.fy = e.fy;
        memo.fz = e.fz;
        memo.id = e.id;
        memo.cx = cx;
        memo.cy = cy;
        memo.cz = cz;
        memo.filled = true;
    }
    return memo;
}

// The same for the cell that holds the point (x, y, z). A point in the cell
// last asked about needs no floors: its offsets from the cell's corner lie in
// [0, 1) exactly when the floors are the cell's.
inline const featureMemo& featureOf(featureMemo& memo, double x, double y, double z) {
    const double ox = x - memo.cellX, oy = y - memo.cellY, oz = z - memo.cellZ;
    if (memo.filled && ox >= 0 && ox < 1 && oy >= 0 && oy < 1 && oz >= 0 && oz < 1) return memo;
    return featureOf(memo, floorInt(x), floorInt(y), floorInt(z));
}

// The feature points of the eight cells from (bx, by, bz), in search order.
inline void fillCellularMemo(cellularMemo& memo, std::int64_t bx, std::int64_t by, std::int64_t bz) {
    int k = 0;
    for (std::int64_t cz = bz; cz <= bz + 1; ++cz) {
        for (std::int64_t cy = by; cy <= by + 1; ++cy) {
            for (std::int64_t cx = bx; cx <= bx + 1; ++cx, ++k) {
                featurePoint f;
                placeFeature(f, cx, cy, cz);
                memo.fx[k] = f.fx;
                memo.fy[k] = f.fy;
                memo.fz[k] = f.fz;
                memo.id[k] = f.id;
            }
        }
    }
    memo.bx = bx;
    memo.by = by;
    memo.bz = bz;
    memo.filled = true;
}

namespace detail {
// The squared distances from (x, y, z) to the eight feature points round it,
// in search order.
inline void cellularSquares(cellularMemo& memo, double x, double y, double z, double (&sq)[8]) {
    // Inside the block last asked about, no floors are needed (as in vnoise).
    const double ox = x - 0.5 - static_cast<double>(memo.bx), oy = y - 0.5 - static_cast<double>(memo.by),
                 oz = z - 0.5 - static_cast<double>(memo.bz);
    if (!(memo.filled && ox >= 0 && ox < 1 && oy >= 0 && oy < 1 && oz >= 0 && oz < 1)) {
        fillCellularMemo(memo, latticeCell(x - 0.5), latticeCell(y - 0.5), latticeCell(z - 0.5));
    }
    for (int k = 0; k < 8; ++k) {
        const double dx = x - memo.fx[k];
        const double dy = y - memo.fy[k];
        const double dz = z - memo.fz[k];
        sq[k] = dx * dx + dy * dy + dz * dz;
    }
}

// The nearest two are found among squared distances and only their roots are
// taken: the square root never reverses an order, so the two smallest roots
// are the roots of the two smallest squares. It can make two different
// squares equal, though, and then the cell met first names the nearest point:
// a cell before the nearest square whose square lies within a few units in
// the last place is checked by its root (there is none when even the second
// smallest square lies farther).
inline cellularResult cellularOfSquares(const double (&sq)[8], const double* id) {
    // 81 is the square of the starting distance 9. Without branches, which
    // would go either way from one point to the next: the smallest square
    // and the second smallest (equal to it when two are).
    double s1 = 81.0, s2 = 81.0;
    for (double q : sq) {
        s2 = std::min(s2, std::max(s1, q));
        s1 = std::min(s1, q);
    }
    cellularResult r{std::sqrt(s1), std::sqrt(s2), 0.0};
    // A root of 9 does not count as nearer than the start.
    if (!(s1 < 81.0 && r.f1 < 9.0)) return r;
    // The first cell with the smallest square.
    int nearest = 7;
    for (int k = 6; k >= 0; --k) nearest = sq[k] == s1 ? k : nearest;
    if (s2 <= s1 * (1 + 1e-14)) {
        for (int k = 0; k < nearest; ++k) {
            if (sq[k] <= s1 * (1 + 1e-14) && std::sqrt(sq[k]) == r.f1) {
                nearest = k;
                break;
            }
        }
    }
    r.id = id[nearest];
    return r;
}
}  // namespace detail

inline cellularResult cellular(cellularMemo& memo, double x, double y, double z) {
    double sq[8];
    detail::cellularSquares(memo, x, y, z, sq);
    return detail::cellularOfSquares(sq, memo.id);
}

// The square of cellular's f1: for the styles that only compare f1 with a
// constant, which `rootBelow` does without the root.
inline double cellularNearestSquare(cellularMemo& memo, double x, double y, double z) {
    double sq[8];
    detail::cellularSquares(memo, x, y, z, sq);
    double s1 = 81.0;
    for (double q : sq) s1 = std::min(s1, q);
    return s1;
}

// cellular and cellularNearestSquare at many points at once, up to
// cellularBlock of them, bit for bit. As fbmOfPoints does for value noise:
// every point's block of eight cells is found without a branch, the feature
// points are placed (or taken from `cache`, if there is one) once per run of
// points in one block, and the distances go two points at a time.
inline constexpr std::size_t cellularBlock = 128;
void cellularOfPoints(cellularBlockCache* cache, const double* x, const double* y, const double* z, std::size_t n,
                      double* f1, double* f2, double* id);
void cellularNearestSquares(cellularBlockCache* cache, const double* x, const double* y, const double* z,
                            std::size_t n, double* square);

// The least square whose root is c or more (c positive), found once per c:
// since the square root rounds correctly and never decreases,
// sqrt(q) < c exactly when q lies below it.
double leastSquareReaching(double c);

// sqrt(q) < c, for a square q and the bound least = leastSquareReaching(c).
inline bool rootBelow(double q, double least) { return q < least; }

// Piecewise-linear colour ramp over evenly spaced stops, t clamped to [0, 1].
// An empty list of stops gives black. (Inline: a style ramps every pixel, with
// its stops known where it asks.)
inline colour ramp(std::span<const colour> stops, double t) {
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

using vec3 = std::array<double, 3>;

// The golden ratio and the length sqrt(1 + phi^2) of the icosahedron's vertex
// vectors. The length is written out because sqrt cannot run at compile time;
// a unit test checks it is exactly the double sqrt gives.
inline constexpr double icoPhi = 1.618033988749895;
inline constexpr double icoLength = 1.902113032590307;

// The 12 unit vertex directions of a regular icosahedron: for s1 = -1, +1 and
// within it s2 = -phi, +phi, the vectors (0, s1, s2), (s1, s2, 0), (s2, 0, s1),
// each divided by its length.
constexpr std::array<vec3, 12> buildIcoDirs() {
    std::array<vec3, 12> dirs{};
    std::size_t n = 0;
    for (double s1 : {-1.0, 1.0}) {
        for (double s2 : {-icoPhi, icoPhi}) {
            dirs[n++] = {0.0 / icoLength, s1 / icoLength, s2 / icoLength};
            dirs[n++] = {s1 / icoLength, s2 / icoLength, 0.0 / icoLength};
            dirs[n++] = {s2 / icoLength, 0.0 / icoLength, s1 / icoLength};
        }
    }
    return dirs;
}

// Built once, at compile time: read-only from before the first ball exists.
inline constexpr std::array<vec3, 12> icoDirs = buildIcoDirs();

}  // namespace zibber
