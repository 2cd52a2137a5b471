#include "toy/collisions.h"

#include <cmath>
#include <utility>

namespace zibber {

namespace {

constexpr double bounce = 0.88;
constexpr double bounceBouncy = 0.99;
constexpr double gentleSpeed = 60;   // px/s per unit of dpiScale: slower contacts do not bounce
constexpr double spinTransfer = 0.15;
constexpr double coincident = 0.001;  // px

double leftEdge(const ball& b) { return b.x + static_cast<double>(b.size) * 0.5 - b.r; }
double rightEdge(const ball& b) { return b.x + static_cast<double>(b.size) * 0.5 + b.r; }

}  // namespace

void collideAll() {
    std::vector<ballRef>& sorted = theWorld->sortedBalls;
    const std::size_t n = sorted.size();

    // Insertion sort: the order carries over from the last frame, so this is
    // close to one pass. Equal keys keep their order.
    for (std::size_t i = 1; i < n; ++i) {
        ballRef moving = std::move(sorted[i]);
        const double key = leftEdge(*moving);
        std::size_t j = i;
        while (j > 0 && leftEdge(*sorted[j - 1]) > key) {
            sorted[j] = std::move(sorted[j - 1]);
            --j;
        }
        sorted[j] = std::move(moving);
    }

    // Sweep: once a ball's left edge reaches a's right edge, no later ball can
    // overlap a. Positions moved by one pair are seen by the next tests.
    for (std::size_t i = 0; i < n; ++i) {
        ball& a = *sorted[i];
        const double aRight = rightEdge(a);
        for (std::size_t j = i + 1; j < n; ++j) {
            ball& b = *sorted[j];
            if (!(leftEdge(b) < aRight)) break;
            collide(a, b);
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
