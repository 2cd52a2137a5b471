/*
 * Judges when a ball needs redrawing, sizes its window, picks its colours and resets the world.
 */
#include "world/world.h"

#include <cmath>

#include "core/rounding.h"

namespace zibber {

bool ball::rotChanged() const {
    for (int i = 0; i < 9; ++i) {
        if (std::abs(rot[i] - drawnRot[i]) > 0.03) return true;
    }
    return false;
}

std::int64_t ballSizeFor(double r, double dpiScale) {
    std::int64_t n = truncInt(2 * r + 12 * dpiScale);
    // An odd side grows by one: r = 20.5 at scale 1 gives 53, then 54.
    return n + n % 2;
}

void pickColorPair(randomSource& random, colour& col, colour& col2) {
    constexpr auto n = static_cast<std::int64_t>(ballPalette.size());
    std::int64_t i = random.below(n);
    col = ballPalette[static_cast<std::size_t>(i)];
    // Offsets 2 + k run from 2 to n - 2, missing i and both neighbours, even across the wrap.
    std::int64_t k = random.below(n - 3);
    col2 = ballPalette[static_cast<std::size_t>((i + 2 + k) % n)];
}

void initWorld(world& w) {
    // Must precede the clock reading, which it would zero.
    w = world{};
    w.lastTick = win ? win->monotonicNs() : 0;
}

}  // namespace zibber
