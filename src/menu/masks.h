// The shape of the menu window: how much of each pixel the panel covers, and
// the final alpha of each pixel (panel plus its soft drop shadow), made once
// per opening; and `finalize`, which puts a painted bitmap under that alpha.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zibber {

struct masks {
    std::int64_t w = 0;
    std::int64_t h = 0;
    std::vector<float> cov;           // panel coverage 0..1, index row * w + column
    std::vector<std::uint8_t> alpha;  // window alpha, same indexing
};

// The masks of a w by h bitmap holding a pw by ph panel with corner radius
// `rad` at margin `pad`, for the layout scale `s` (which sets the shadow's
// offset).
masks buildMasks(std::int64_t w, std::int64_t h, double pad, double pw, double ph, double rad, double s);

// Signed distance from (px, py) to the rounded rectangle centred at (cx, cy)
// with half sizes hw, hh and corner radius r; negative inside.
double rrectD(double px, double py, double cx, double cy, double hw, double hh, double r);

// Gives every pixel the mask's alpha and premultiplies its colour by it.
// Does nothing when the pixel list and the mask differ in size.
void finalize(std::span<std::uint32_t> pixels, const masks& mk);

}  // namespace zibber
