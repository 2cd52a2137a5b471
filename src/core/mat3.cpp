#include "core/mat3.h"

#include <cmath>
#include <numbers>

#include "core/random_source.h"

namespace zibber {

mat3 operator*(const mat3& a, const mat3& b) {
    mat3 p;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            p[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
        }
    }
    return p;
}

void mat3::orthonormalize() {
    mat3& a = *this;
    double n0 = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    a[0] /= n0;
    a[1] /= n0;
    a[2] /= n0;
    double d = a[0] * a[3] + a[1] * a[4] + a[2] * a[5];
    a[3] -= d * a[0];
    a[4] -= d * a[1];
    a[5] -= d * a[2];
    double n1 = std::sqrt(a[3] * a[3] + a[4] * a[4] + a[5] * a[5]);
    a[3] /= n1;
    a[4] /= n1;
    a[5] /= n1;
    a[6] = a[1] * a[5] - a[2] * a[4];
    a[7] = a[2] * a[3] - a[0] * a[5];
    a[8] = a[0] * a[4] - a[1] * a[3];
}

mat3 rotAxis(double ax, double ay, double az, double t) {
    double len = std::sqrt(ax * ax + ay * ay + az * az);
    double angle = t * len;
    if (angle < 1e-9) return mat3{};
    double x = ax / len, y = ay / len, z = az / len;
    double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
    mat3 r;
    r[0] = k * x * x + c;
    r[1] = k * x * y - z * s;
    r[2] = k * x * z + y * s;
    r[3] = k * x * y + z * s;
    r[4] = k * y * y + c;
    r[5] = k * y * z - x * s;
    r[6] = k * x * z - y * s;
    r[7] = k * y * z + x * s;
    r[8] = k * z * z + c;
    return r;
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
