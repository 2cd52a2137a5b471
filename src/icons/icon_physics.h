// The desktop icons as small physical bodies: they sleep where they stand
// until a ball or a hard-hit neighbour disturbs them, then fall with the
// balls' gravity, bounce, and settle wherever they land. They go home only
// when the connection is restored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zibber {

// One connected icon. Positions are the list view's item positions (client
// coordinates of the list view, the top-left of the icon's cell).
struct deskIcon {
    std::int64_t idx = 0;  // list-view item index
    double hx = 0, hy = 0;  // home: where it stood when connecting; never changes
    double x = 0, y = 0;
    double vx = 0, vy = 0;  // px/s, y downward
    bool awake = false;     // simulated this frame
    bool moved = false;     // disturbed at least once since connecting
    double rest = 0;        // seconds spent below the sleep speed while awake
    std::int64_t sx = 0, sy = 0;  // position last posted to the list view
};

// Where the icons are, one array per field, kept beside them through the
// passes of pairs. Most pairs lie apart, so their tests go 64 icons at a
// time, two in each pair of lanes, each lane making the plain test's
// operations; the pairs that touch then go the plain way, test and all, in
// the icons' order.
struct iconPlaces {
    std::size_t count = 0;  // icons; the arrays run on to a whole 64, `present` says how far
    std::vector<double> x, y;    // the icon's corner
    std::vector<double> cx, cy;  // the middle of its cell
    std::vector<std::uint64_t> awake;  // the icons awake as the passes of pairs begin

    // The lowest `count` bits of a word of 64.
    static std::uint64_t lowBits(std::size_t count) {
        return count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
    }

    void take(const std::vector<deskIcon>& icons, double halfW, double halfH) {
        count = icons.size();
        const std::size_t padded = (count + 63) / 64 * 64;
        for (std::vector<double>* v : {&x, &y, &cx, &cy}) v->assign(padded, 0.0);
        awake.assign(padded / 64, 0);
        for (std::size_t i = 0; i < count; ++i) {
            update(i, icons[i], halfW, halfH);
            if (icons[i].awake) awake[i / 64] |= std::uint64_t{1} << (i % 64);
        }
    }
    void update(std::size_t i, const deskIcon& icon, double halfW, double halfH) {
        x[i] = icon.x;
        y[i] = icon.y;
        cx[i] = icon.x + halfW;
        cy[i] = icon.y + halfH;
    }
    // Bit i set for each icon k + i there is.
    std::uint64_t present(std::size_t k) const { return lowBits(count - k); }
};

struct world;

// One step of the world's icons (dt after slow motion). Does nothing while
// the icons are off or not connected.
void stepIcons(world& w, double dt);

// Wakes the icons after a gravity change (kick false: only those already
// disturbed) or throws every icon up and sideways (kick true).
void wakeIcons(bool kick);

}  // namespace zibber
