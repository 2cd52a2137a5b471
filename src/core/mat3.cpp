#include "core/mat3.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/lanes.h"
#include "core/random_source.h"

namespace zibber {

namespace {

// The formulas are written once, for one matrix (num = double) and for two
// at a time (num = lanes), so that the two cannot drift apart.
template <class num>
using rows = std::array<num, 9>;

template <class num>
rows<num> product(const rows<num>& a, const rows<num>& b) {
    rows<num> p;
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) {
            p[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
        }
    }
    return p;
}

template <class num>
void orthonormalizeRows(rows<num>& a) {
    using std::sqrt;
    const num n0 = sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    a[0] = a[0] / n0;
    a[1] = a[1] / n0;
    a[2] = a[2] / n0;
    const num d = a[0] * a[3] + a[1] * a[4] + a[2] * a[5];
    a[3] = a[3] - d * a[0];
    a[4] = a[4] - d * a[1];
    a[5] = a[5] - d * a[2];
    const num n1 = sqrt(a[3] * a[3] + a[4] * a[4] + a[5] * a[5]);
    a[3] = a[3] / n1;
    a[4] = a[4] / n1;
    a[5] = a[5] / n1;
    a[6] = a[1] * a[5] - a[2] * a[4];
    a[7] = a[2] * a[3] - a[0] * a[5];
    a[8] = a[0] * a[4] - a[1] * a[3];
}

// The Rodrigues matrix about the unit axis (x, y, z) for an angle with
// cosine c and sine s.
template <class num>
rows<num> rodrigues(num x, num y, num z, num c, num s) {
    const num k = num(1) - c;
    return {k * x * x + c, k * x * y - z * s, k * x * z + y * s,
            k * x * y + z * s, k * y * y + c, k * y * z - x * s,
            k * x * z - y * s, k * y * z + x * s, k * z * z + c};
}

template <class num>
num axisLength(num ax, num ay, num az) {
    using std::sqrt;
    return sqrt(ax * ax + ay * ay + az * az);
}

constexpr double smallestAngle = 1e-9;

void turnOne(const turn& one, double t) {
    mat3& rot = *one.rot;
    rot = rotAxis(one.ax, one.ay, one.az, t) * rot;
    rot.orthonormalize();
}

// Four turns at once in two independent sets of lanes. One pair's turn is a
// long chain of square roots and divisions each waiting on the last; with two
// chains side by side, one set's go through while the other's wait.
struct quad {
    lanes lo, hi;

    quad() = default;
    explicit quad(double all) : lo(all), hi(all) {}
    quad(lanes l, lanes h) : lo(l), hi(h) {}
};

quad operator+(quad a, quad b) { return {a.lo + b.lo, a.hi + b.hi}; }
quad operator-(quad a, quad b) { return {a.lo - b.lo, a.hi - b.hi}; }
quad operator*(quad a, quad b) { return {a.lo * b.lo, a.hi * b.hi}; }
quad operator/(quad a, quad b) { return {a.lo / b.lo, a.hi / b.hi}; }
quad sqrt(quad a) { return {sqrt(a.lo), sqrt(a.hi)}; }

// Four turns (the last of them repeated where there are fewer: a repeat
// works out and stores the same numbers again), each the same as turnOne
// gives it alone.
void turnFour(const std::array<const turn*, 4>& g, double t) {
    const quad ax({g[0]->ax, g[1]->ax}, {g[2]->ax, g[3]->ax});
    const quad ay({g[0]->ay, g[1]->ay}, {g[2]->ay, g[3]->ay});
    const quad az({g[0]->az, g[1]->az}, {g[2]->az, g[3]->az});
    const quad len = axisLength(ax, ay, az);
    const quad angle = quad(t) * len;
    const double a[4] = {angle.lo.first(), angle.lo.second(), angle.hi.first(), angle.hi.second()};
    // A turn too small to make is the identity; rare, so the four go one at
    // a time then.
    if (a[0] < smallestAngle || a[1] < smallestAngle || a[2] < smallestAngle || a[3] < smallestAngle) {
        for (std::size_t j = 0; j < 4; ++j) {
            if (j == 0 || g[j] != g[j - 1]) turnOne(*g[j], t);
        }
        return;
    }
    const quad c({std::cos(a[0]), std::cos(a[1])}, {std::cos(a[2]), std::cos(a[3])});
    const quad s({std::sin(a[0]), std::sin(a[1])}, {std::sin(a[2]), std::sin(a[3])});
    const rows<quad> r = rodrigues(ax / len, ay / len, az / len, c, s);
    rows<quad> m;
    for (std::size_t i = 0; i < 9; ++i) {
        m[i] = {lanes(g[0]->rot->m[i], g[1]->rot->m[i]), lanes(g[2]->rot->m[i], g[3]->rot->m[i])};
    }
    m = product(r, m);
    orthonormalizeRows(m);
    for (std::size_t i = 0; i < 9; ++i) {
        g[0]->rot->m[i] = m[i].lo.first();
        g[1]->rot->m[i] = m[i].lo.second();
        g[2]->rot->m[i] = m[i].hi.first();
        g[3]->rot->m[i] = m[i].hi.second();
    }
}

}  // namespace

mat3 operator*(const mat3& a, const mat3& b) { return mat3{product(a.m, b.m)}; }

void mat3::orthonormalize() { orthonormalizeRows(m); }

mat3 rotAxis(double ax, double ay, double az, double t) {
    const double len = axisLength(ax, ay, az);
    const double angle = t * len;
    if (angle < smallestAngle) return mat3{};
    return mat3{rodrigues(ax / len, ay / len, az / len, std::cos(angle), std::sin(angle))};
}

// Tried: eight turns at a time, the sines and cosines in a pass of their own,
// prefetching, and the turns worked in among the sweep's balls; no faster
// (docs/speed-journal.md, turns and moves).
void applyTurns(std::span<const turn> turns, double t) {
    for (std::size_t k = 0; k < turns.size(); k += 4) {
        const std::size_t last = turns.size() - 1;
        turnFour({&turns[k], &turns[std::min(k + 1, last)], &turns[std::min(k + 2, last)],
                  &turns[std::min(k + 3, last)]},
                 t);
    }
}

mat3 randomRot(randomSource& random) {
    double x = random.normal();
    double y = random.normal();
    double z = random.normal();
    double n = std::sqrt(x * x + y * y + z * z);
    double u = random.uniform();
    return rotAxis(x, y, z, 2 * std::numbers::pi * u / (1e-9 + n));
}

}  // namespace zibber
