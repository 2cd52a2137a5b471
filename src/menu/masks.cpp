#include "menu/masks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/lanes.h"
#include "core/rounding.h"

namespace zibber {

masks buildMasks(std::int64_t w, std::int64_t h, double pad, double pw, double ph, double rad, double s) {
    masks mk;
    if (w <= 0 || h <= 0) return mk;
    mk.w = w;
    mk.h = h;
    const auto count = static_cast<std::size_t>(w * h);
    mk.cov.resize(count);
    mk.alpha.resize(count);

    const double hw = pw / 2, hh = ph / 2;
    const double cx = pad + hw, cy = pad + hh;
    const double off = roundHalfAway(6 * s);  // the shadow falls this far right and down
    std::size_t at = 0;
    for (std::int64_t i = 0; i < h; ++i) {
        const double py = static_cast<double>(i) + 0.5;
        for (std::int64_t j = 0; j < w; ++j, ++at) {
            const double px = static_cast<double>(j) + 0.5;
            const double c = std::clamp(0.5 - rrectD(px, py, cx, cy, hw, hh, rad), 0.0, 1.0);
            const double d = std::clamp(0.5 - rrectD(px, py, cx + off, cy + off, hw, hh, rad), 0.0, 1.0);
            mk.cov[at] = static_cast<float>(c);
            const double a = std::clamp(c + (1 - c) * d * 0.62, 0.0, 1.0);
            mk.alpha[at] = static_cast<std::uint8_t>(truncInt(a * 255 + 0.5));
        }
    }
    return mk;
}

double rrectD(double px, double py, double cx, double cy, double hw, double hh, double r) {
    const double qx = std::abs(px - cx) - (hw - r);
    const double qy = std::abs(py - cy) - (hh - r);
    const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
    // Off the corners one of the two is zero, and the length of (v, 0) is
    // exactly |v|: only the corner regions need the square root.
    const double outside = oy == 0 ? ox : ox == 0 ? oy : std::hypot(ox, oy);
    return outside + std::min(std::max(qx, qy), 0.0) - r;
}

namespace {

// x * a / 255 rounded to nearest, for bytes x and a: t / 255 for t = x * a
// + 127 up to 65152 is (t + 1 + (t >> 8)) >> 8 exactly, which needs no
// division and fits 16 bits (checked for every pair of bytes).
std::uint32_t scaled(std::uint32_t x, std::uint32_t a) {
    const std::uint32_t t = x * a + 127;
    return (t + 1 + (t >> 8)) >> 8;
}

}  // namespace

void finalize(std::span<std::uint32_t> pixels, const masks& mk) {
    if (pixels.size() != mk.alpha.size()) return;
    std::size_t i = 0;
#if ZIBBER_LANES_SSE2
    // Four pixels at a time, each channel a 16-bit lane. The old alpha byte
    // is set to 255 first, so that its lane comes out as the mask's alpha.
    const __m128i zero = _mm_setzero_si128();
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i half = _mm_set1_epi16(127);
    const __m128i one = _mm_set1_epi16(1);
    for (; i + 4 <= pixels.size(); i += 4) {
        std::uint32_t four;
        std::memcpy(&four, mk.alpha.data() + i, 4);
        const __m128i a = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(four)), zero);
        const __m128i aa = _mm_unpacklo_epi16(a, a);  // a0 a0 a1 a1 a2 a2 a3 a3
        const __m128i p = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels.data() + i)), opaque);
        auto scaledLanes = [&](__m128i x, __m128i alpha) {
            const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, alpha), half);
            return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, one), _mm_srli_epi16(t, 8)), 8);
        };
        const __m128i low = scaledLanes(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi32(aa, aa));
        const __m128i high = scaledLanes(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi32(aa, aa));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels.data() + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < pixels.size(); ++i) {
        const std::uint32_t a = mk.alpha[i];
        const std::uint32_t p = pixels[i];
        pixels[i] = a << 24 | scaled((p >> 16) & 0xFF, a) << 16 | scaled((p >> 8) & 0xFF, a) << 8 | scaled(p & 0xFF, a);
    }
}

}  // namespace zibber
