// How far a matrix is from a rotation, for tests that hold orientations to it.
#pragma once

#include <cmath>

#include "core/mat3.h"

namespace zibber::testing {

// Largest deviation of a * transpose(a) from the identity; NaN if any entry
// is not a number, so that a bound on it also catches a matrix gone bad.
inline double orthoError(const mat3& a) {
    double worst = 0;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double dot = a[3 * i] * a[3 * j] + a[3 * i + 1] * a[3 * j + 1] + a[3 * i + 2] * a[3 * j + 2];
            const double off = std::abs(dot - (i == j ? 1.0 : 0.0));
            if (std::isnan(off)) return off;
            if (off > worst) worst = off;
        }
    }
    return worst;
}

}  // namespace zibber::testing
