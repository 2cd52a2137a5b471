// A 3 by 3 rotation matrix, row-major: element (i, j) at index 3i + j.
#pragma once

#include <array>
#include <span>

namespace zibber {

class randomSource;

struct mat3 {
    std::array<double, 9> m{1, 0, 0, 0, 1, 0, 0, 0, 1};

    double& operator[](int i) { return m[static_cast<std::size_t>(i)]; }
    double operator[](int i) const { return m[static_cast<std::size_t>(i)]; }
    bool operator==(const mat3&) const = default;

    // Gram-Schmidt on the rows, the third rebuilt as the cross product of the
    // first two: removes the drift that repeated products leave and keeps the
    // matrix a proper rotation. The rows must not be degenerate.
    void orthonormalize();
};

// The matrix product a * b.
mat3 operator*(const mat3& a, const mat3& b);

// The rotation about the axis (ax, ay, az) by the angle t * |(ax, ay, az)|;
// with an angular velocity and a time step, the turn of that step. An angle
// below 1e-9 (a zero axis included) gives the identity.
mat3 rotAxis(double ax, double ay, double az, double t);

// One step of turning: `rot` becomes rotAxis(ax, ay, az, t) * `rot`, then
// orthonormalized.
struct turn {
    mat3* rot;
    double ax, ay, az;
};

// Every turn with the same t, each giving exactly what it gives alone; four at
// a time where the processor can, which costs little more than one.
void applyTurns(std::span<const turn> turns, double t);

// A random rotation: an axis uniform on the sphere, an angle uniform in
// [0, 2 pi). Draws three normals and then one uniform from `random`.
mat3 randomRot(randomSource& random);

}  // namespace zibber
