#include "core/mat3.h"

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

void turnTwo(const turn& p, const turn& q, double t) {
    const lanes ax(p.ax, q.ax), ay(p.ay, q.ay), az(p.az, q.az);
    const lanes len = axisLength(ax, ay, az);
    const lanes angle = lanes(t) * len;
    // A turn too small to make is the identity; rare, so the two go one at a
    // time then.
    if (angle.first() < smallestAngle || angle.second() < smallestAngle) {
        turnOne(p, t);
        turnOne(q, t);
        return;
    }
    const lanes c(std::cos(angle.first()), std::cos(angle.second()));
    const lanes s(std::sin(angle.first()), std::sin(angle.second()));
    const rows<lanes> r = rodrigues(ax / len, ay / len, az / len, c, s);
    rows<lanes> m;
    for (std::size_t i = 0; i < 9; ++i) m[i] = lanes(p.rot->m[i], q.rot->m[i]);
    m = product(r, m);
    orthonormalizeRows(m);
    for (std::size_t i = 0; i < 9; ++i) {
        p.rot->m[i] = m[i].first();
        q.rot->m[i] = m[i].second();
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

void applyTurns(std::span<const turn> turns, double t) {
    std::size_t k = 0;
    for (; k + 1 < turns.size(); k += 2) turnTwo(turns[k], turns[k + 1], t);
    if (k < turns.size()) turnOne(turns[k], t);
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
