#include "menu/masks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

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

void finalize(std::span<std::uint32_t> pixels, const masks& mk) {
    if (pixels.size() != mk.alpha.size()) return;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint32_t a = mk.alpha[i];
        const std::uint32_t p = pixels[i];
        const std::uint32_t r = (((p >> 16) & 0xFF) * a + 127) / 255;
        const std::uint32_t g = (((p >> 8) & 0xFF) * a + 127) / 255;
        const std::uint32_t b = ((p & 0xFF) * a + 127) / 255;
        pixels[i] = a << 24 | r << 16 | g << 8 | b;
    }
}

}  // namespace zibber
