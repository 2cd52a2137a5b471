// Building blocks of the procedural patterns: a repeatable integer lattice
// hash, smooth value noise and its three-octave sum, cellular noise, colour
// ramps, and the icosahedron directions. Everything here is a pure function of
// its arguments: no heap, no state, the same answer on every run.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/colour.h"

namespace zibber {

// Three integers to a 32-bit hash. The integers enter with their low 32 bits
// and every product and sum wraps modulo 2^32: unsigned arithmetic does
// exactly that.
constexpr std::uint32_t latticeHash(std::int64_t ix, std::int64_t iy, std::int64_t iz) {
    return static_cast<std::uint32_t>(ix) * 374761393u + static_cast<std::uint32_t>(iy) * 668265263u +
           static_cast<std::uint32_t>(iz) * 2147483647u;
}

// Scrambles a hash and keeps its low 16 bits as a number in [0, 1], a multiple
// of 1/65535 (0 maps to 0).
constexpr double hashToUnit(std::uint32_t h) {
    h ^= h >> 13;
    h *= 1274126177u;
    h ^= h >> 16;
    return static_cast<double>(h & 65535u) / 65535.0;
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

// Piecewise-linear colour ramp over evenly spaced stops, t clamped to [0, 1].
// An empty list of stops gives black.
colour ramp(std::span<const colour> stops, double t);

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
