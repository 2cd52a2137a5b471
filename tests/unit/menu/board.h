#pragma once
// A canvas over pixels of its own, for tests that paint and then look.

#include <cstdint>
#include <set>
#include <vector>

#include "menu/canvas.h"

namespace zibber::testing {

// Every pixel starts as `fill`.
struct board {
    std::vector<std::uint32_t> pixels;
    canvas cv;
    board(std::int64_t w, std::int64_t h, std::uint32_t fill = 0)
        : pixels(static_cast<std::size_t>(w * h), fill), cv{pixels, w, h} {}
    board(const board&) = delete;
    board& operator=(const board&) = delete;
    std::uint32_t at(std::int64_t x, std::int64_t y) const { return pixels[static_cast<std::size_t>(y * cv.w + x)]; }
    // The columns of row y that no longer hold `fill`.
    std::set<std::int64_t> changedColumns(std::int64_t y, std::uint32_t fill = 0) const {
        std::set<std::int64_t> out;
        for (std::int64_t x = 0; x < cv.w; ++x)
            if (at(x, y) != fill) out.insert(x);
        return out;
    }
    std::int64_t changedCount(std::uint32_t fill = 0) const {
        std::int64_t n = 0;
        for (std::uint32_t p : pixels) n += p != fill;
        return n;
    }
};

}  // namespace zibber::testing
