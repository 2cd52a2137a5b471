// The program's random source: seeded once from the wall clock at start-up.
// No particular sequence is promised, only the three kinds of draw.
#pragma once

#include <cstdint>
#include <random>

namespace zibber {

class randomSource {
public:
    void seed(std::uint64_t s) { engine_.seed(s); }

    // Uniform in [0, 1), with all 53 bits of a double filled.
    double uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

    // Uniform in 0..bound-1; 0 for a bound below 1.
    std::int64_t below(std::int64_t bound) {
        if (bound <= 1) return 0;
        return std::uniform_int_distribution<std::int64_t>(0, bound - 1)(engine_);
    }

    // Standard normal (mean 0, deviation 1).
    double normal() { return std::normal_distribution<double>(0.0, 1.0)(engine_); }

private:
    std::mt19937_64 engine_{0x5EEDu};
};

}  // namespace zibber
