/*
 * Checks rotation matrices: turns built from an axis and a time, the repair of drifted rows,
 * random orientations and turns made in batches. `rotAxis` is first held to matrices known in
 * closed form, and then serves as the reference for the random and batched cases, which must match
 * it exactly. Determinants are checked beside orthonormality because a reflection has orthonormal
 * rows too. Fixed seeds make every run see the same values.
 */
#include <doctest/doctest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "core/mat3.h"
#include "core/random_source.h"
#include "unit/core/rotation_checks.h"

using namespace zibber;
using zibber::testing::orthoError;

namespace {

// Expands along the first row of the row-major matrix. +1 means a proper rotation, -1 a
// reflection.
double det(const mat3& a) {
    return a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
           a[2] * (a[3] * a[7] - a[4] * a[6]);
}

// Compares entry by entry. A NaN fails as well, since its comparison with the tolerance is false.
void checkNear(const mat3& got, const mat3& want, double tolerance) {
    for (int i = 0; i < 9; ++i) {
        CAPTURE(i);
        CHECK(std::abs(got[i] - want[i]) <= tolerance);
    }
}

}  // namespace

TEST_CASE("rotAxis: the turn about an axis by angle t times the axis length") {
    const mat3 identity;
    struct row {
        std::string what;
        double ax, ay, az, t;
        mat3 want;
    };
    // A quarter turn. The row about y has an axis of length 3 and time q / 3, so the angle is
    // again q.
    const double q = std::numbers::pi / 2;
    for (const row& c : {
             row{"zero axis", 0, 0, 0, 5, identity},
             row{"zero time", 1, 2, 3, 0, identity},
             row{"negative angle", 0, 0, 1, -0.5, identity},
             row{"angle just below 1e-9", 0, 0, 1, 0.999e-9, identity},
             row{"quarter turn about z", 0, 0, 1, q, mat3{{0, -1, 0, 1, 0, 0, 0, 0, 1}}},
             row{"quarter turn about x", 1, 0, 0, q, mat3{{1, 0, 0, 0, 0, -1, 0, 1, 0}}},
             row{"quarter turn about y", 0, 3, 0, q / 3, mat3{{0, 0, 1, 0, 1, 0, -1, 0, 0}}},
             row{"half turn about z", 0, 0, 1, std::numbers::pi, mat3{{-1, 0, 0, 0, -1, 0, 0, 0, 1}}},
         }) {
        CAPTURE(c.what);
        // The tolerance is needed because pi is rounded: the cosine of `q` comes out near 6e-17,
        // not zero.
        checkNear(rotAxis(c.ax, c.ay, c.az, c.t), c.want, 1e-15);
    }
    // Exactly 1e-9 is already a turn, if a tiny one.
    CHECK(rotAxis(0, 0, 1, 1e-9) != identity);
    // Only the product of axis length and time makes the angle.
    CHECK(rotAxis(0, 0, 2, 0.25) == rotAxis(0, 0, 1, 0.5));
    // A positive turn about +z takes +x toward +y.
    mat3 r = rotAxis(0, 0, 1, 0.3);
    // Entry 3 is row 1, column 0, the y part of where +x goes: sin 0.3, about 0.296.
    CHECK(r[3] > 0);
    CHECK(std::abs(det(rotAxis(0.3, -1.2, 2.5, 0.7)) - 1) < 1e-15);
}

TEST_CASE("orthonormalize: Gram-Schmidt on the rows, the third from the cross product") {
    mat3 m{{2, 0, 0, 1, 1, 0, 5, 5, 5}};
    m.orthonormalize();
    // Row 0 shrinks to (1, 0, 0), row 1 loses its x part and becomes (0, 1, 0), and their cross
    // product replaces (5, 5, 5). The result is exactly the identity, which a default `mat3`
    // holds.
    CHECK(m == mat3{});

    mat3 exact = rotAxis(0.4, 1.1, -0.7, 0.9);
    mat3 again = exact;
    again.orthonormalize();
    checkNear(again, exact, 1e-15);

    // Drift is taken out, and the result stays close to the input.
    mat3 drifted = exact;
    // The factor runs through -2, 0, 2, -1, 1, so no entry moves by more than 2e-7. The check
    // after it makes sure there is drift to remove.
    for (int i = 0; i < 9; ++i) drifted[i] += 1e-7 * ((i * 7) % 5 - 2);
    CHECK(orthoError(drifted) > 1e-8);
    drifted.orthonormalize();
    CHECK(orthoError(drifted) < 1e-15);
    CHECK(std::abs(det(drifted) - 1) < 1e-15);
    checkNear(drifted, exact, 1e-6);

    // A reflected third row comes back as a proper rotation.
    mat3 flipped{{1, 0, 0, 0, 1, 0, 0, 0, -1}};
    flipped.orthonormalize();
    CHECK(flipped == mat3{});
}

TEST_CASE("randomRot: orthonormal rows, determinant +1, three normals then one uniform") {
    randomSource random;
    random.seed(2024);
    for (int i = 0; i < 1000; ++i) {
        // The copy is taken before the draw, so it replays the very numbers `randomRot` uses.
        randomSource copy = random;
        mat3 r = randomRot(random);
        CHECK(orthoError(r) < 1e-14);
        CHECK(std::abs(det(r) - 1) < 1e-14);

        double x = copy.normal(), y = copy.normal(), z = copy.normal();
        double u = copy.uniform();
        double n = std::sqrt(x * x + y * y + z * z);
        // The axis length n cancels the division, leaving an angle of about 2 pi u: u = 0.25 gives
        // a quarter turn. The 1e-9 avoids dividing by zero.
        CHECK(r == rotAxis(x, y, z, 2 * std::numbers::pi * u / (1e-9 + n)));
        // Equal next draws show that both generators stand at the same place, so `randomRot` took
        // no extra numbers.
        CHECK(copy.uniform() == random.uniform());
    }
}

TEST_CASE("applyTurns: every turn exactly as one rotAxis product and orthonormalize") {
    // Odd and even counts, turns too small to make, a zero axis and large
    // spins, side by side: four at a time (the last four filled up with
    // repeats) must give each exactly what it gets alone.
    randomSource random;
    random.seed(99);
    for (int count : {0, 1, 2, 3, 5, 6, 7, 64}) {
        CAPTURE(count);
        std::vector<mat3> together;
        std::vector<std::array<double, 3>> axes;
        for (int i = 0; i < count; ++i) {
            together.push_back(randomRot(random));
            std::array<double, 3> a{random.normal() * 3, random.normal() * 3, random.normal() * 3};
            if (i % 5 == 1) a = {0, 0, 0};
            // At t = 0.016 this makes an angle of 1.6e-10, below the 1e-9 limit. The axis on the
            // next line gives about 0.52 radians.
            if (i % 7 == 3) a = {1e-8, 0, 0};
            if (i % 11 == 4) a = {0, -30, 12};
            axes.push_back(a);
        }
        std::vector<mat3> alone = together;
        std::vector<turn> turns;
        for (int i = 0; i < count; ++i) {
            const auto k = static_cast<std::size_t>(i);
            // Points into `together`, which must not grow from here on, as a reallocation would
            // leave the pointers dangling.
            turns.push_back({&together[k], axes[k][0], axes[k][1], axes[k][2]});
        }
        const double t = 0.016;
        applyTurns(turns, t);
        for (std::size_t k = 0; k < alone.size(); ++k) {
            CAPTURE(k);
            alone[k] = rotAxis(axes[k][0], axes[k][1], axes[k][2], t) * alone[k];
            alone[k].orthonormalize();
            for (int i = 0; i < 9; ++i) {
                // Comparing bits also tells 0.0 from -0.0, which `==` would let pass.
                CHECK(std::bit_cast<std::uint64_t>(together[k][i]) == std::bit_cast<std::uint64_t>(alone[k][i]));
            }
        }
    }
}
