#include "toy/collisions.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace zibber {

namespace {

constexpr double bounce = 0.88;
constexpr double bounceBouncy = 0.99;
constexpr double gentleSpeed = 60;   // px/s per unit of dpiScale: slower contacts do not bounce
constexpr double spinTransfer = 0.15;
constexpr double coincident = 0.001;  // px

// What a collision reads and writes of one ball. The sweep keeps these side
// by side in memory for every ball in sorted order, works on them and writes
// the results back at its end; the inverse mass is worked out once per pass.
// The centre and the left edge are kept beside the corner and worked out
// again whenever it moves: the sweep tests far more pairs than it moves
// balls, and the tests need only these three numbers and the radius, first
// in the record.
struct body {
    double cx, cy;  // the disc's centre: the corner plus the half side
    double r;
    double left;    // the disc's left edge: the centre minus the radius
    double x, y;    // the window's corner, as in the ball
    double half;    // half the window's side
    double vx, vy;
    double omega;
    double inverseMass;  // mass goes with the disc's area; the hand holds a dragged ball still
    bool dragging;

    void moveTo(double toX, double toY) {
        x = toX;
        y = toY;
        cx = x + half;
        cy = y + half;
        left = cx - r;
    }
};

body bodyOf(const ball& b) {
    const double half = static_cast<double>(b.size) * 0.5;
    const double cx = b.x + half;
    return {.cx = cx,
            .cy = b.y + half,
            .r = b.r,
            .left = cx - b.r,
            .x = b.x,
            .y = b.y,
            .half = half,
            .vx = b.vx,
            .vy = b.vy,
            .omega = b.omega,
            .inverseMass = b.dragging ? 0 : 1 / (b.r * b.r),
            .dragging = b.dragging};
}

void writeBack(const body& p, ball& b) {
    b.x = p.x;
    b.y = p.y;
    b.vx = p.vx;
    b.vy = p.vy;
    b.omega = p.omega;
}

// `yes` if `c`, else `no`, by masking the bits rather than by a branch.
inline double pick(bool c, double yes, double no) {
    const std::uint64_t mask = 0 - static_cast<std::uint64_t>(c);
    return std::bit_cast<double>((std::bit_cast<std::uint64_t>(yes) & mask) |
                                 (std::bit_cast<std::uint64_t>(no) & ~mask));
}

// Separates a pair that overlaps (dx, dy from a's centre to b's, distSq their
// square length, below sumR squared), bounces it and turns part of its
// sliding into spin.
inline void resolve(body& a, body& b, double dx, double dy, double sumR, double distSq, double restitution,
                    double gentle) {
    double dist = std::sqrt(distSq);
    double nx = 1, ny = 0;  // any direction serves for coincident centres
    if (dist < coincident) {
        dist = 1;
    } else {
        nx = dx / dist;
        ny = dy / dist;
    }
    const double ia = a.inverseMass;
    const double ib = b.inverseMass;
    const double w = ia + ib;
    if (w == 0) return;

    const double overlap = sumR - dist;
    a.moveTo(a.x - ia * overlap * nx / w, a.y - ia * overlap * ny / w);
    b.moveTo(b.x + ib * overlap * nx / w, b.y + ib * overlap * ny / w);

    // Whether the pair approaches, and how fast, goes either way from one
    // pair to the next, so the bounce is worked out in any case and kept only
    // if it approaches.
    const double vn = (b.vx - a.vx) * nx + (b.vy - a.vy) * ny;
    const bool approaching = !(vn >= 0);

    const double e = pick(-vn < gentle, 0, restitution);
    const double j = -(1 + e) * vn / w;
    const double avx = a.vx - ia * j * nx;
    const double avy = a.vy - ia * j * ny;
    const double bvx = b.vx + ib * j * nx;
    const double bvy = b.vy + ib * j * ny;

    const double vt = (bvx - avx) * (-ny) + (bvy - avy) * nx;
    const double aOmega = a.dragging ? a.omega : a.omega + vt / a.r * spinTransfer;
    const double bOmega = b.dragging ? b.omega : b.omega - vt / b.r * spinTransfer;
    a.vx = pick(approaching, avx, a.vx);
    a.vy = pick(approaching, avy, a.vy);
    b.vx = pick(approaching, bvx, b.vx);
    b.vy = pick(approaching, bvy, b.vy);
    a.omega = pick(approaching, aOmega, a.omega);
    b.omega = pick(approaching, bOmega, b.omega);
}

// Restitution between balls, and the closing speed below which they do not
// bounce.
double bounceNow() { return theWorld->bouncyOn ? bounceBouncy : bounce; }
double gentleNow() { return gentleSpeed * theWorld->dpiScale; }

}  // namespace

void collideAll() {
    std::vector<ballRef>& sorted = theWorld->sortedBalls;
    const std::size_t n = sorted.size();
    static std::vector<body> bodies;
    static std::vector<body> unsorted;
    static std::vector<ballRef> resorted;
    static std::vector<std::size_t> order;
    static std::vector<double> keys;

    unsorted.resize(n);
    for (std::size_t i = 0; i < n; ++i) unsorted[i] = bodyOf(*sorted[i]);

    // Insertion sort: the order carries over from the last frame, so this is
    // close to one pass. Equal keys keep their order. The keys are taken
    // before sorting; nothing moves meanwhile.
    order.resize(n);
    keys.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        order[i] = i;
        keys[i] = unsorted[i].left;
    }
    bool moved = false;
    for (std::size_t i = 1; i < n; ++i) {
        const double key = keys[i];
        if (!(keys[i - 1] > key)) continue;
        std::size_t j = i;
        do {
            keys[j] = keys[j - 1];
            order[j] = order[j - 1];
            --j;
        } while (j > 0 && keys[j - 1] > key);
        keys[j] = key;
        order[j] = i;
        moved = true;
    }
    if (moved) {
        resorted.resize(n);
        bodies.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            resorted[i] = std::move(sorted[order[i]]);
            bodies[i] = unsorted[order[i]];
        }
        sorted.swap(resorted);
    } else {
        bodies.swap(unsorted);
    }

    const double e = bounceNow();
    const double gentle = gentleNow();

    // Sweep: once a ball's left edge reaches a's right edge, no later ball can
    // overlap a. Positions moved by one pair are seen by the next tests.
    for (std::size_t i = 0; i < n; ++i) {
        body& a = bodies[i];
        const double aRight = a.cx + a.r;
        for (std::size_t j = i + 1; j < n; ++j) {
            body& b = bodies[j];
            if (!(b.left < aRight)) break;
            const double dx = b.cx - a.cx;
            const double dy = b.cy - a.cy;
            const double sumR = a.r + b.r;
            const double distSq = dx * dx + dy * dy;
            if (distSq >= sumR * sumR) continue;
            resolve(a, b, dx, dy, sumR, distSq, e, gentle);
        }
    }

    for (std::size_t i = 0; i < n; ++i) writeBack(bodies[i], *sorted[i]);
}

void collide(ball& a, ball& b) {
    body pa = bodyOf(a), pb = bodyOf(b);
    const double dx = pb.cx - pa.cx;
    const double dy = pb.cy - pa.cy;
    const double sumR = pa.r + pb.r;
    const double distSq = dx * dx + dy * dy;
    if (distSq >= sumR * sumR) return;
    resolve(pa, pb, dx, dy, sumR, distSq, bounceNow(), gentleNow());
    writeBack(pa, a);
    writeBack(pb, b);
}

}  // namespace zibber
