// A 3 by 3 rotation matrix, row-major: element (i, j) at index 3i + j.
#pragma once

#include <array>

namespace zibber {

struct mat3 {
    std::array<double, 9> m{1, 0, 0, 0, 1, 0, 0, 0, 1};

    double& operator[](int i) { return m[static_cast<std::size_t>(i)]; }
    double operator[](int i) const { return m[static_cast<std::size_t>(i)]; }
    bool operator==(const mat3&) const = default;
};

}  // namespace zibber
