#include "physics/collisions.h"

#include <cmath>
#include <utility>
#include <vector>

#include "core/lanes.h"

namespace zibber {

namespace {

constexpr double bounce = 0.88;
constexpr double bounceBouncy = 0.99;
constexpr double gentleSpeed = 60;   // px/s per unit of dpiScale: slower contacts do not bounce
constexpr double spinTransfer = 0.15;
constexpr double coincident = 0.001;  // px

// The sweep's records of a ball (with the frame's scratch in the world).
using disc = collisionDisc;
using body = collisionBody;

// The disc's left edge from the window's corner, half side and radius. The
// sort's keys and the sweep's tests must agree on it to the last bit, so it
// is worked out in this one way.
inline double leftEdge(double x, double half, double r) { return x + half - r; }

void gather(const ball& b, disc& d, body& m) {
    const double half = static_cast<double>(b.size) * 0.5;
    d.cx = b.x + half;
    d.cy = b.y + half;
    d.r = b.r;
    d.left = leftEdge(b.x, half, b.r);
    m = {b.x, b.y, half, b.vx, b.vy, b.omega, b.dragging ? 0 : 1 / (b.r * b.r), b.dragging};
}

// Puts the window's corner at `corner` and the disc with it.
void moveTo(disc& d, body& m, lanes corner) {
    corner.store(&m.x);
    const lanes centre = corner + m.half;
    centre.store(&d.cx);
    d.left = centre.first() - d.r;  // as leftEdge works it out
}

void writeBack(const body& m, ball& b) {
    b.x = m.x;
    b.y = m.y;
    b.vx = m.vx;
    b.vy = m.vy;
    b.omega = m.omega;
}

// Separates a pair that overlaps (d from a's centre to b's, distSq its square
// length, below sumR squared), bounces it and turns part of its sliding into
// spin. What is the same for x and y goes as a pair of lanes.
inline void resolve(disc& da, body& a, disc& db, body& b, lanes d, double sumR, double distSq,
                    double restitution, double gentle) {
    double dist = std::sqrt(distSq);
    lanes normal(1, 0);  // any direction serves for coincident centres
    if (dist < coincident) {
        dist = 1;
    } else {
        normal = d / lanes(dist);
    }
    const double ia = a.inverseMass;
    const double ib = b.inverseMass;
    const double w = ia + ib;
    if (w == 0) return;

    const double overlap = sumR - dist;
    const lanes share(w);
    moveTo(da, a, lanes::load(&a.x) - lanes(ia * overlap) * normal / share);
    moveTo(db, b, lanes::load(&b.x) + lanes(ib * overlap) * normal / share);

    // Whether the pair approaches, and how fast, goes either way from one
    // pair to the next, so the bounce is worked out in any case and kept only
    // if it approaches.
    const lanes av = lanes::load(&a.vx);
    const lanes bv = lanes::load(&b.vx);
    const lanes closingByAxis = (bv - av) * normal;
    const double vn = closingByAxis.first() + closingByAxis.second();
    const bool approaching = !(vn >= 0);

    const double e = zeroWhereLess(restitution, -vn, gentle);
    const double j = -(1 + e) * vn / w;
    const lanes newA = av - lanes(ia * j) * normal;
    const lanes newB = bv + lanes(ib * j) * normal;

    // The sliding along the tangent (-ny, nx); both spins from one pair of
    // divisions, b's turned the other way.
    const lanes slidingByAxis = (newB - newA) * lanes(normal.second(), normal.first());
    const double vt = slidingByAxis.second() - slidingByAxis.first();
    const lanes turn = lanes(vt) / lanes(da.r, db.r) * lanes(spinTransfer, -spinTransfer);
    const lanes omegas(a.omega, b.omega);
    const lanes newOmegas = pick(approaching, omegas + turn, omegas);
    pick(approaching, newA, av).store(&a.vx);
    pick(approaching, newB, bv).store(&b.vx);
    // The hand holds a dragged ball's spin too; a drag is rare and lasts many
    // frames, so this turn is foreseen.
    if (!(a.dragging || b.dragging)) {
        a.omega = newOmegas.first();
        b.omega = newOmegas.second();
    } else {
        if (!a.dragging) a.omega = newOmegas.first();
        if (!b.dragging) b.omega = newOmegas.second();
    }
}

// Restitution between balls, and the closing speed below which they do not
// bounce.
double bounceNow(const world& w) { return w.bouncyOn ? bounceBouncy : bounce; }
double gentleNow(const world& w) { return gentleSpeed * w.dpiScale; }

}  // namespace

// Tried: a second, cheap chain of approximate moves, tests in lanes by pairs
// or blocks, the bounces after the sweep, hints from the last frame, a window
// with a margin for the moves; none faster (docs/speed-journal.md, the
// collision sweep).
void collideAll(world& w) {
    std::vector<ballRef>& sorted = w.sortedBalls;
    const std::size_t n = sorted.size();
    std::vector<disc>& discs = w.scratch.discs;
    std::vector<body>& bodies = w.scratch.bodies;
    std::vector<ballRef>& resorted = w.scratch.resorted;
    std::vector<std::size_t>& order = w.scratch.order;
    std::vector<double>& keys = w.scratch.keys;

    // Insertion sort on the left edges: the order carries over from the last
    // frame, so this is close to one pass. Equal keys keep their order.
    // Tried: a sort without branches over a short window, and marking the
    // balls out of place first from a running maximum; no gain
    // (docs/speed-journal.md, the collision sweep).
    // Nothing moves meanwhile, so the keys are taken once.
    order.resize(n);
    keys.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const ball& b = *sorted[i];
        order[i] = i;
        keys[i] = leftEdge(b.x, static_cast<double>(b.size) * 0.5, b.r);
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
        for (std::size_t i = 0; i < n; ++i) resorted[i] = std::move(sorted[order[i]]);
        sorted.swap(resorted);
    }

    // Gathered in sorted order, so the sweep walks both arrays front to back.
    discs.resize(n);
    bodies.resize(n);
    for (std::size_t i = 0; i < n; ++i) gather(*sorted[i], discs[i], bodies[i]);

    const double e = bounceNow(w);
    const double gentle = gentleNow(w);

    // Sweep: once a ball's left edge reaches a's right edge, no later ball can
    // overlap a. Positions moved by one pair are seen by the next tests.
    disc* const first = discs.data();
    disc* const end = first + n;
    for (disc* a = first; a != end; ++a) {
        lanes aCentre = lanes::load(&a->cx);
        const double aR = a->r;
        const double aRight = a->cx + aR;
        for (disc* b = a + 1; b != end && b->left < aRight; ++b) {
            const lanes d = lanes::load(&b->cx) - aCentre;
            const lanes squares = d * d;
            const double distSq = squares.first() + squares.second();
            const double sumR = aR + b->r;
            if (distSq >= sumR * sumR) continue;
            resolve(*a, bodies[a - first], *b, bodies[b - first], d, sumR, distSq, e, gentle);
            aCentre = lanes::load(&a->cx);
        }
    }

    for (std::size_t i = 0; i < n; ++i) writeBack(bodies[i], *sorted[i]);
}

void collide(ball& a, ball& b) {
    disc da, db;
    body ma, mb;
    gather(a, da, ma);
    gather(b, db, mb);
    const lanes d = lanes::load(&db.cx) - lanes::load(&da.cx);
    const lanes squares = d * d;
    const double distSq = squares.first() + squares.second();
    const double sumR = da.r + db.r;
    if (distSq >= sumR * sumR) return;
    resolve(da, ma, db, mb, d, sumR, distSq, bounceNow(*theWorld), gentleNow(*theWorld));
    writeBack(ma, a);
    writeBack(mb, b);
}

}  // namespace zibber
