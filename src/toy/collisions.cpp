#include "toy/collisions.h"

#include <cmath>
#include <utility>
#include <vector>

namespace zibber {

namespace {

constexpr double bounce = 0.88;
constexpr double bounceBouncy = 0.99;
constexpr double gentleSpeed = 60;   // px/s per unit of dpiScale: slower contacts do not bounce
constexpr double spinTransfer = 0.15;
constexpr double coincident = 0.001;  // px

}  // namespace

void collideAll() {
    std::vector<ballRef>& sorted = theWorld->sortedBalls;
    const std::size_t n = sorted.size();

    // The place of each disc, in sorted order, side by side in memory: most
    // pairs the sweep meets do not touch, and telling so reads only these.
    // A pair that touches is resolved on the balls themselves, and the two
    // places are read back.
    struct place {
        double x, y;  // the window's corner, as in the ball
        double half;  // half the window's side
        double r;
    };
    static std::vector<place> places;
    static std::vector<std::size_t> order;

    // Insertion sort: the order carries over from the last frame, so this is
    // close to one pass. Equal keys keep their order. The keys are taken
    // before sorting; nothing moves meanwhile.
    places.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const ball& b = *sorted[i];
        places[i] = {b.x, b.y, static_cast<double>(b.size) * 0.5, b.r};
    }
    order.resize(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    auto leftOf = [](const place& p) { return p.x + p.half - p.r; };
    bool moved = false;
    for (std::size_t i = 1; i < n; ++i) {
        const std::size_t moving = order[i];
        const double key = leftOf(places[moving]);
        std::size_t j = i;
        while (j > 0 && leftOf(places[order[j - 1]]) > key) {
            order[j] = order[j - 1];
            --j;
        }
        order[j] = moving;
        moved = moved || j != i;
    }
    if (moved) {
        std::vector<ballRef> resorted(n);
        std::vector<place> replaced(n);
        for (std::size_t i = 0; i < n; ++i) {
            resorted[i] = std::move(sorted[order[i]]);
            replaced[i] = places[order[i]];
        }
        sorted.swap(resorted);
        places.swap(replaced);
    }

    // Sweep: once a ball's left edge reaches a's right edge, no later ball can
    // overlap a. Positions moved by one pair are seen by the next tests.
    for (std::size_t i = 0; i < n; ++i) {
        const place& pa = places[i];
        const double aRight = pa.x + pa.half + pa.r;
        for (std::size_t j = i + 1; j < n; ++j) {
            const place& pb = places[j];
            if (!(leftOf(pb) < aRight)) break;
            // The test collide starts with, on the copies.
            const double dx = (pb.x + pb.half) - (places[i].x + places[i].half);
            const double dy = (pb.y + pb.half) - (places[i].y + places[i].half);
            const double sumR = places[i].r + pb.r;
            if (dx * dx + dy * dy >= sumR * sumR) continue;
            ball& a = *sorted[i];
            ball& b = *sorted[j];
            collide(a, b);
            places[i].x = a.x;
            places[i].y = a.y;
            places[j].x = b.x;
            places[j].y = b.y;
        }
    }
}

void collide(ball& a, ball& b) {
    const double dx = (b.x + static_cast<double>(b.size) * 0.5) - (a.x + static_cast<double>(a.size) * 0.5);
    const double dy = (b.y + static_cast<double>(b.size) * 0.5) - (a.y + static_cast<double>(a.size) * 0.5);
    const double sumR = a.r + b.r;
    const double distSq = dx * dx + dy * dy;
    if (distSq >= sumR * sumR) return;

    double dist = std::sqrt(distSq);
    double nx = 1, ny = 0;  // any direction serves for coincident centres
    if (dist < coincident) {
        dist = 1;
    } else {
        nx = dx / dist;
        ny = dy / dist;
    }

    // Mass goes with the disc's area; the hand holds a dragged ball still.
    const double ia = a.dragging ? 0 : 1 / (a.r * a.r);
    const double ib = b.dragging ? 0 : 1 / (b.r * b.r);
    const double w = ia + ib;
    if (w == 0) return;

    const double overlap = sumR - dist;
    a.x -= ia * overlap * nx / w;
    a.y -= ia * overlap * ny / w;
    b.x += ib * overlap * nx / w;
    b.y += ib * overlap * ny / w;

    const double vn = (b.vx - a.vx) * nx + (b.vy - a.vy) * ny;
    if (vn >= 0) return;

    double e = theWorld->bouncyOn ? bounceBouncy : bounce;
    if (-vn < gentleSpeed * theWorld->dpiScale) e = 0;
    const double j = -(1 + e) * vn / w;
    a.vx -= ia * j * nx;
    a.vy -= ia * j * ny;
    b.vx += ib * j * nx;
    b.vy += ib * j * ny;

    const double vt = (b.vx - a.vx) * (-ny) + (b.vy - a.vy) * nx;
    if (!a.dragging) a.omega += vt / a.r * spinTransfer;
    if (!b.dragging) b.omega -= vt / b.r * spinTransfer;
}

}  // namespace zibber
