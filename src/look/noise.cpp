// What this file holds, in order:
//   1. vnoise and fbm at one point, without a memo.
//   2. fbm at many points: each octave's cells and corners found for a
//      block of points, two points at a time where the coordinates allow,
//      then the blends two points at a time.
//   3. The feature point of the cell holding each of many points.
//   4. Cellular noise at many points: the blocks of eight cells a row's
//      points search, their feature points (kept in a cache between rows),
//      and the distances two points or eight cells at a time.
//   5. Cellular noise at one point, straight from the definition, and the
//      bound below which a square's root lies below a limit.
// A cell's feature point is placed in one place, placeFeature and
// featureAlong in noise.h; every form here places it through them.

#include "look/noise.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "core/lanes.h"
#include "core/rounding.h"

namespace zibber {

// ==== 1. One point, without a memo ====

double vnoise(double x, double y, double z) {
    vnoiseMemo memo;
    return vnoise(memo, x, y, z);
}

double fbm(double x, double y, double z) {
    vnoiseMemo memo[3];
    return fbm(memo, x, y, z);
}

namespace {

// ==== 2. fbm at many points ====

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

// The coordinate of octave 0, 1 or 2 of fbm, for one point or two.
template <int octave, class T>
void octaveCoordinates(T& x, T& y, T& z) {
    if constexpr (octave == 1) {
        x = T(2.0) * x + T(7.3), y = T(2.0) * y + T(1.9), z = T(2.0) * z + T(4.1);
    } else if constexpr (octave == 2) {
        x = T(4.0) * x + T(3.7), y = T(4.0) * y + T(8.2), z = T(4.0) * z + T(5.5);
    }
}

// The runs of points in one cell, without a branch that depends on the
// points: a point whose cell's hash differs from the one before starts a new
// run. Before the first point the last hash is none that a cell can have.
struct runCounter {
    // The index of the current run: it wraps to 0 at the first point.
    std::size_t run = std::numeric_limits<std::size_t>::max();
    std::uint64_t last = std::uint64_t{1} << 32;

    void add(octaveBlock& b, std::size_t k, std::uint32_t h) {
        run += static_cast<std::size_t>(h != last);
        b.run[k] = static_cast<std::uint8_t>(run);
        b.hash[run] = h;
        last = h;
    }
    std::size_t runs() const { return run + 1; }
};

// Each point's fractions within its cell of the octave, and the runs of
// points in one cell; returns the number of runs.
template <int octave>
std::size_t cellsOfPoints(const double* x, const double* y, const double* z, std::size_t n, octaveBlock& b) {
    runCounter counter;
    for (std::size_t k = 0; k < n; ++k) {
        double cx = x[k], cy = y[k], cz = z[k];
        octaveCoordinates<octave>(cx, cy, cz);
        const detail::latticeStep sx = detail::latticeOf(cx), sy = detail::latticeOf(cy), sz = detail::latticeOf(cz);
        b.fx[k] = sx.fraction;
        b.fy[k] = sy.fraction;
        b.fz[k] = sz.fraction;
        counter.add(b, k, latticeHash(sx.cell, sy.cell, sz.cell));
    }
    return counter.runs();
}

// The same two points at a time, for coordinates below 2^31 in magnitude,
// where the conversion to 32-bit integers truncates as the one to 64 bits
// does, and the lanes' selections take the place of latticeOf's (which the
// compiler makes branches).

// latticeHash of the cells in lanes 0 and 2 (as floorsOf gives them): the
// products' low halves wrap as unsigned products do, and a step of one cell
// along an axis is that axis's multiplier.
inline wholeQuad hashOfPair(wholeQuad cx, wholeQuad cy, wholeQuad cz) {
    using namespace detail;
    return evenTimes(cx, hashStepX) + evenTimes(cy, hashStepY) + evenTimes(cz, hashStepZ);
}

template <int octave>
std::size_t cellsOfPairs(const double* x, const double* y, const double* z, std::size_t n, octaveBlock& b) {
    runCounter counter;
    const auto pair = [&](std::size_t k, lanes cx, lanes cy, lanes cz) {
        octaveCoordinates<octave>(cx, cy, cz);
        lanes ox, oy, oz;
        const wholeQuad h = hashOfPair(floorsOf(cx, ox), floorsOf(cy, oy), floorsOf(cz, oz));
        (cx - ox).store(b.fx + k);
        (cy - oy).store(b.fy + k);
        (cz - oz).store(b.fz + k);
        counter.add(b, k, h.at<0>());
        return h.at<2>();
    };
    std::size_t k = 0;
    for (; k + 1 < n; k += 2) {
        counter.add(b, k + 1, pair(k, lanes::load(x + k), lanes::load(y + k), lanes::load(z + k)));
    }
    // An odd last point fills both lanes.
    if (k < n) pair(k, lanes(x[k]), lanes(y[k]), lanes(z[k]));
    return counter.runs();
}

// The corners of the cell with the given hash.
inline void cornersOf(std::uint32_t h, octaveBlock::corners& c) {
    // Four corners at a time, and the rises of two pairs of them.
    const wholeQuad own(h);
    for (int half = 0; half < 2; ++half) {
        lanes first, second;
        detail::unitsOfHashes(own + wholeQuad::load(detail::cornerHashOffsets + 4 * half), first, second);
        const lanes starts = unpackLow(first, second), ends = unpackHigh(first, second);
        starts.store(c.start + 2 * half);
        (ends - starts).store(c.rise + 2 * half);
    }
}

// Whether every coordinate lies below 2^28 in magnitude. A sum lies below it
// only if every term does (a NaN never does).
bool allBelow2To28(const double* x, const double* y, const double* z, std::size_t n) {
    bool small = true;
    std::size_t k = 0;
    const auto abs = [](const double* p) { return absOf(lanes::load(p)); };
    const lanes limit(0x1p28);
    laneMask beyond = noLane();
    for (; k + 1 < n; k += 2) beyond = beyond | notLessThan(abs(x + k) + abs(y + k) + abs(z + k), limit);
    small = bitsOf(beyond) == 0;
    for (; k < n; ++k) small &= std::fabs(x[k]) + std::fabs(y[k]) + std::fabs(z[k]) < 0x1p28;
    return small;
}

// The cells and corners of octave 0, 1 or 2 of fbm at n points (n at most
// fbmBlock). `small`: every coordinate lies below 2^28 in magnitude, so that
// the octave's lie below 2^31.
template <int octave>
void prepareOctave(const double* x, const double* y, const double* z, std::size_t n, bool small, octaveBlock& b) {
    const std::size_t runs = small ? cellsOfPairs<octave>(x, y, z, n, b) : cellsOfPoints<octave>(x, y, z, n, b);
    if (n % 2 != 0) {
        b.fx[n] = b.fx[n - 1], b.fy[n] = b.fy[n - 1], b.fz[n] = b.fz[n - 1];
        b.run[n] = b.run[n - 1];
    }
    // The corners of each run's cell, as vnoise's memo holds them.
    for (std::size_t r = 0; r < runs; ++r) cornersOf(b.hash[r], b.cell[r]);
}

// vnoise of one octave at the points k and k + 1, as it blends.
inline lanes blendPair(const octaveBlock& b, std::size_t k) {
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
    return detail::noiseLerp(h0, h1, uz);
}

}  // namespace

// Once a branch per point on whether it left the cell of the point before:
// guessed wrong every few pixels, it was the cost (docs/speed-journal.md, value noise).
void fbmOfPoints(const double* x, const double* y, const double* z, std::size_t n, double* out) {
    n = std::min(n, fbmBlock);
    if (n == 0) return;
    const bool small = allBelow2To28(x, y, z, n);
    octaveBlock b[3];
    prepareOctave<0>(x, y, z, n, small, b[0]);
    prepareOctave<1>(x, y, z, n, small, b[1]);
    prepareOctave<2>(x, y, z, n, small, b[2]);
    const lanes w0(0.5), w1(0.3), w2(0.2);
    for (std::size_t k = 0; k + 1 < n; k += 2) {
        (w0 * blendPair(b[0], k) + w1 * blendPair(b[1], k) + w2 * blendPair(b[2], k)).store(out + k);
    }
    if (n % 2 != 0) {
        const std::size_t k = n - 1;
        out[k] = (w0 * blendPair(b[0], k) + w1 * blendPair(b[1], k) + w2 * blendPair(b[2], k)).first();
    }
}

// ==== 3. The feature point of each point's own cell ====

void ownFeatureSquares(const double* x, const double* y, const double* z, std::size_t n, double* square,
                       double* id) {
    std::size_t k = 0;
    if (allBelow2To28(x, y, z, n)) {
        // Two points, one in each lane.
        const auto pair = [](lanes px, lanes py, lanes pz, double* squares, double* ids) {
            lanes cx, cy, cz;
            const wholeQuad h = hashOfPair(floorsOf(px, cx), floorsOf(py, cy), floorsOf(pz, cz));
            // Each point's four hashes differ from its cell's by constants.
            const wholeQuad steps = detail::featureHashSteps();
            lanes xy0, zid0, xy1, zid1;
            detail::unitsOfHashes(h.spread<0>() + steps, xy0, zid0);
            detail::unitsOfHashes(h.spread<2>() + steps, xy1, zid1);
            // As placeFeature places them, for both points.
            const lanes fx = detail::featureAlong(cx, unpackLow(xy0, xy1));
            const lanes fy = detail::featureAlong(cy, unpackHigh(xy0, xy1));
            const lanes fz = detail::featureAlong(cz, unpackLow(zid0, zid1));
            const lanes dx = px - fx, dy = py - fy, dz = pz - fz;
            const lanes q = dx * dx + dy * dy + dz * dz;
            q.store(squares);
            unpackHigh(zid0, zid1).store(ids);
        };
        for (; k + 1 < n; k += 2) {
            pair(lanes::load(x + k), lanes::load(y + k), lanes::load(z + k), square + k, id + k);
        }
        // An odd last point fills both lanes.
        if (k < n) {
            double squares[2], ids[2];
            pair(lanes(x[k]), lanes(y[k]), lanes(z[k]), squares, ids);
            square[k] = squares[0];
            id[k] = ids[0];
            ++k;
        }
    }
    for (; k < n; ++k) {
        featurePoint e;
        placeFeature(e, detail::latticeCell(x[k]), detail::latticeCell(y[k]), detail::latticeCell(z[k]));
        const double dx = x[k] - e.fx, dy = y[k] - e.fy, dz = z[k] - e.fz;
        square[k] = dx * dx + dy * dy + dz * dz;
        id[k] = e.id;
    }
}

namespace {

// ==== 4. Cellular noise at many points ====

// The blocks of eight cells that the points of a block search: which run of
// points in one block each point belongs to, and each run's feature points.
// An odd last point is taken twice, so that the points go in pairs.
struct cellularRuns {
    std::uint8_t run[cellularBlock + 1];
    blockFeatures cell[cellularBlock];
};

// The feature points and ids of the eight cells of the block from (bx, by,
// bz), as placeFeature places them, without a cache (whose every look-up
// would be a branch, and a miss a wrong guess): each of the 32 hashes is the
// block's own plus a corner's offset plus the step that places a feature
// point along one axis (or none, for the id), and they go four at a time.
void featuresOfBlock(double bx, double by, double bz, blockFeatures& f) {
    const std::uint32_t own = latticeHash(static_cast<std::int64_t>(bx), static_cast<std::int64_t>(by),
                                          static_cast<std::int64_t>(bz));
    double* const units[4] = {f.fx, f.fy, f.fz, f.id};
    for (int kind = 0; kind < 4; ++kind) {
        const wholeQuad h(own + detail::featureHashStep[kind]);
        for (int half = 0; half < 2; ++half) {
            lanes first, second;
            detail::unitsOfHashes(h + wholeQuad::load(detail::cornerHashOffsets + 4 * half), first, second);
            first.store(units[kind] + 4 * half);
            second.store(units[kind] + 4 * half + 2);
        }
    }
    // The cells 2m and 2m + 1 lie along x from the block's corner, m along y
    // and z as the corners' offsets go.
    const auto place = [](lanes cell, double* unit) { detail::featureAlong(cell, lanes::load(unit)).store(unit); };
    for (int m = 0; m < 4; ++m) {
        place(lanes(bx, bx + 1.0), f.fx + 2 * m);
        place(lanes(by + static_cast<double>(m & 1)), f.fy + 2 * m);
        place(lanes(bz + static_cast<double>(m >> 1)), f.fz + 2 * m);
    }
}

// Finds every point's block and the runs, and each run's feature points;
// false (and nothing done) unless every coordinate lies below 2^28 in
// magnitude, where the blocks are found two points at a time.
bool prepareCellular(cellularBlockCache* cache, const double* x, const double* y, const double* z, std::size_t n,
                     cellularRuns& b) {
    if (!allBelow2To28(x, y, z, n)) return false;
    // Each point's block's lowest cell, as latticeCell(x - 0.5) and so on. A
    // point whose block differs from the block of the point before starts a
    // new run; before the first point the last block is none. (An odd last
    // point, taken twice, starts nothing the second time, which gives it run
    // n as well.)
    double bx[cellularBlock + 1], by[cellularBlock + 1], bz[cellularBlock + 1];
    std::uint8_t last[cellularBlock + 1];  // of each run, its last point
    std::size_t run = std::numeric_limits<std::size_t>::max();
    const lanes half(0.5);
    lanes lastX(std::numeric_limits<double>::quiet_NaN()), lastY(0.0), lastZ(0.0);
    const auto pair = [&](std::size_t k, lanes px, lanes py, lanes pz) {
        lanes cx, cy, cz;
        floorsOf(px - half, cx);
        floorsOf(py - half, cy);
        floorsOf(pz - half, cz);
        cx.store(bx + k), cy.store(by + k), cz.store(bz + k);
        // Lane 0 against the last point before the pair, lane 1 against lane 0.
        const auto differs = [](lanes c, lanes last) { return notEqualTo(c, pairBefore(last, c)); };
        const unsigned starts = bitsOf(differs(cx, lastX) | differs(cy, lastY) | differs(cz, lastZ));
        lastX = cx, lastY = cy, lastZ = cz;
        run += static_cast<std::size_t>(starts & 1);
        b.run[k] = static_cast<std::uint8_t>(run);
        last[run] = static_cast<std::uint8_t>(k);
        run += static_cast<std::size_t>(starts >> 1);
        b.run[k + 1] = static_cast<std::uint8_t>(run);
        last[run] = static_cast<std::uint8_t>(k + 1);
    };
    std::size_t k = 0;
    for (; k + 1 < n; k += 2) pair(k, lanes::load(x + k), lanes::load(y + k), lanes::load(z + k));
    if (k < n) pair(k, lanes(x[k]), lanes(y[k]), lanes(z[k]));
    for (std::size_t r = 0; r <= run; ++r) {
        const double runX = bx[last[r]], runY = by[last[r]], runZ = bz[last[r]];
        if (cache == nullptr) {
            featuresOfBlock(runX, runY, runZ, b.cell[r]);
            continue;
        }
        // Copied, since another run of the points may need the entry for another block.
        const std::uint32_t h = latticeHash(static_cast<std::int64_t>(runX), static_cast<std::int64_t>(runY),
                                            static_cast<std::int64_t>(runZ));
        cellularBlockCache::entry& e = cache->entries[h >> (32 - cellularBlockCache::bits)];
        if (!(e.bx == runX && e.by == runY && e.bz == runZ)) {
            featuresOfBlock(runX, runY, runZ, e.f);
            e.bx = runX, e.by = runY, e.bz = runZ;
        }
        b.cell[r] = e.f;
    }
    return true;
}

// The squared distances from the points k and k + 1 (in the lanes of px, py
// and pz) to the eight feature points round each, in search order. Each
// difference is taken the other way round, f - p, which is exactly -(p - f)
// (rounding to nearest is the same both ways, and both are +0 where f = p)
// and so has the same square; it spares a copy of the point before every
// subtraction, which overwrites its first operand.
inline void squaresOfPair(const cellularRuns& b, std::size_t k, lanes px, lanes py, lanes pz, lanes (&sq)[8]) {
    const blockFeatures& p = b.cell[b.run[k]];
    const blockFeatures& q = b.cell[b.run[k + 1]];
    for (int c = 0; c < 8; ++c) {
        const lanes dx = lanes(p.fx[c], q.fx[c]) - px;
        const lanes dy = lanes(p.fy[c], q.fy[c]) - py;
        const lanes dz = lanes(p.fz[c], q.fz[c]) - pz;
        sq[c] = dx * dx + dy * dy + dz * dz;
    }
}

// work(b, k, sq, both) for the points k and k + 1 of the block, or the last
// point in both lanes (both false), with their squared distances to the
// eight feature points round each; false (and nothing done) where the points
// must go one at a time.
template <class work>
bool squaresOfPairs(cellularBlockCache* cache, const double* x, const double* y, const double* z, std::size_t n,
                    work&& w) {
    cellularRuns b;
    if (!prepareCellular(cache, x, y, z, n, b)) return false;
    const auto pair = [&](std::size_t k, lanes px, lanes py, lanes pz, bool both) {
        lanes sq[8];
        squaresOfPair(b, k, px, py, pz, sq);
        w(b, k, sq, both);
    };
    std::size_t k = 0;
    for (; k + 1 < n; k += 2) pair(k, lanes::load(x + k), lanes::load(y + k), lanes::load(z + k), true);
    if (k < n) pair(k, lanes(x[k]), lanes(y[k]), lanes(z[k]), false);
    return true;
}

// Stores both lanes, or only the first.
inline void storePair(lanes v, double* p, bool both) {
    if (both) {
        v.store(p);
    } else {
        p[0] = v.first();
    }
}

// The squared distances from one point (in both lanes of px, py and pz) to
// the eight feature points round it, cells 2m and 2m + 1 in the lanes of
// sq[m]: the feature points of a block lie side by side, so that two cells
// take one load along each axis, and the differences f - p leave the point
// as it is. For the nearest square alone this takes fewer steps than two
// points at a time; for the two nearest and the nearest's cell, which then
// need every lane's answers brought together, more.
inline void squaresOfPoint(const blockFeatures& f, lanes px, lanes py, lanes pz, lanes (&sq)[4]) {
    for (int m = 0; m < 4; ++m) {
        const lanes dx = lanes::load(f.fx + 2 * m) - px;
        const lanes dy = lanes::load(f.fy + 2 * m) - py;
        const lanes dz = lanes::load(f.fz + 2 * m) - pz;
        sq[m] = dx * dx + dy * dy + dz * dz;
    }
}

}  // namespace

void cellularOfPoints(cellularBlockCache* cache, const double* x, const double* y, const double* z, std::size_t n,
                      double* f1, double* f2, double* id) {
    n = std::min(n, cellularBlock);
    if (n == 0) return;
    const auto pair = [&](const cellularRuns& b, std::size_t k, const lanes (&sq)[8], bool both) {
        // As cellularOfSquares, in each lane.
        lanes s1(81.0), s2(81.0);
        for (const lanes q : sq) {
            s2 = min(s2, max(s1, q));
            s1 = min(s1, q);
        }
        const lanes r1 = sqrt(s1), r2 = sqrt(s2);
        const blockFeatures& p = b.cell[b.run[k]];
        const blockFeatures& q = b.cell[b.run[k + 1]];
        // The first cell with the smallest square (the last if none has it).
        int first, second;
        firstEqualOfEight(sq, s1, first, second);
        const lanes nearest(p.id[first], q.id[second]);
        const laneMask counts = lessThan(s1, lanes(81.0)) & lessThan(r1, lanes(9.0));
        storePair(r1, f1 + k, both);
        storePair(r2, f2 + k, both);
        storePair(keepWhere(counts, nearest), id + k, both);
        // Two squares so near that their roots may be equal: the cell met
        // first is found as cellularOfSquares finds it.
        if (bitsOf(atMost(s2, s1 * lanes(1 + 1e-14))) != 0) [[unlikely]] {
            for (std::size_t lane = 0; lane < (both ? 2u : 1u); ++lane) {
                double squares[8];
                for (int c = 0; c < 8; ++c) squares[c] = lane == 0 ? sq[c].first() : sq[c].second();
                id[k + lane] = detail::cellularOfSquares(squares, lane == 0 ? p.id : q.id).id;
            }
        }
    };
    if (squaresOfPairs(cache, x, y, z, n, pair)) return;
    cellularMemo memo;
    for (std::size_t k = 0; k < n; ++k) {
        const cellularResult r = cellular(memo, x[k], y[k], z[k]);
        f1[k] = r.f1;
        f2[k] = r.f2;
        id[k] = r.id;
    }
}

void cellularNearestSquares(cellularBlockCache* cache, const double* x, const double* y, const double* z, std::size_t n,
                            double* square) {
    n = std::min(n, cellularBlock);
    if (n == 0) return;
    cellularRuns b;
    if (prepareCellular(cache, x, y, z, n, b)) {
        for (std::size_t k = 0; k < n; ++k) {
            lanes sq[4];
            squaresOfPoint(b.cell[b.run[k]], lanes(x[k]), lanes(y[k]), lanes(z[k]), sq);
            const lanes m = min(min(sq[0], sq[1]), min(sq[2], sq[3]));
            // The smallest of the eight and 81, in whatever order.
            square[k] = min(min(m, unpackHigh(m, m)), lanes(81.0)).first();
        }
        return;
    }
    cellularMemo memo;
    for (std::size_t k = 0; k < n; ++k) square[k] = cellularNearestSquare(memo, x[k], y[k], z[k]);
}

// ==== 5. Cellular noise at one point, and a bound ====

// Straight from the definition: every distance's root, compared as it comes.
cellularResult cellular(double x, double y, double z) {
    const std::int64_t bx = floorInt(x - 0.5);
    const std::int64_t by = floorInt(y - 0.5);
    const std::int64_t bz = floorInt(z - 0.5);
    cellularResult r{9.0, 9.0, 0.0};
    for (std::int64_t cz = bz; cz <= bz + 1; ++cz) {
        for (std::int64_t cy = by; cy <= by + 1; ++cy) {
            for (std::int64_t cx = bx; cx <= bx + 1; ++cx) {
                using namespace detail;
                const double fx = featureAlong(static_cast<double>(cx), latticeUnit(cx + featureStepX, cy, cz));
                const double fy = featureAlong(static_cast<double>(cy), latticeUnit(cx, cy + featureStepY, cz));
                const double fz = featureAlong(static_cast<double>(cz), latticeUnit(cx, cy, cz + featureStepZ));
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
