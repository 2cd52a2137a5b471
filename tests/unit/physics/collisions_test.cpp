/*
 * Tests how overlapping discs are pushed apart, bounced and spun, first one pair at a time through
 * collide and then as a whole list through collideAll. Tables pin the results to hand-worked
 * numbers, while collidePlainly and a plain sort-and-sweep loop act as reference models that must
 * agree with the real code in checkSameMotion. collide receives just the two balls, so bouncyOn
 * and dpiScale have to be set on the physicsWorld beforehand. The reference models run on copies
 * taken once a ball is fully set up and before the real code moves it.
 */
#include <doctest/doctest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "physics/collisions.h"
#include "unit/physics/physics_fixture.h"

using namespace zibber;
using zibber::testing::checkSameMotion;
using zibber::testing::physicsWorld;

namespace {

// Puts the disc's centre at (cx, cy).
void centreAt(ball& b, double cx, double cy) {
    // x and y are the corner of a square with side size, so half of size comes off: a ball of size
    // 112 centred at 1000 has x = 944.
    b.x = cx - static_cast<double>(b.size) * 0.5;
    b.y = cy - static_cast<double>(b.size) * 0.5;
}

double centreX(const ball& b) { return b.x + static_cast<double>(b.size) * 0.5; }

// The pair's resolution written plainly, one operation after another in the
// order the formula gives them, to hold the pass's paired arithmetic to the
// last bit.
void collidePlainly(ball& a, ball& b, double restitution, double gentle) {
    const double dx = (b.x + static_cast<double>(b.size) * 0.5) - (a.x + static_cast<double>(a.size) * 0.5);
    const double dy = (b.y + static_cast<double>(b.size) * 0.5) - (a.y + static_cast<double>(a.size) * 0.5);
    const double sumR = a.r + b.r;
    // Discs that merely touch count as apart: with radii 50 and 50, centres 100 px apart give
    // 10000 >= 10000.
    if (dx * dx + dy * dy >= sumR * sumR) return;
    double dist = std::sqrt(dx * dx + dy * dy);
    double nx = 1, ny = 0;
    // With nearly coincident centres dx / dist is unreliable, or 0 / 0, so the normal stays (1, 0)
    // and the distance counts as 1.
    if (dist < 0.001) {
        dist = 1;
    } else {
        nx = dx / dist;
        ny = dy / dist;
    }
    // The inverse mass is 1 / r². A dragged ball gets 0, so neither the push nor the impulse can
    // change it.
    const double ia = a.dragging ? 0 : 1 / (a.r * a.r);
    const double ib = b.dragging ? 0 : 1 / (b.r * b.r);
    const double w = ia + ib;
    // Both balls are dragged; going on would divide 0 by 0 and turn the positions into NaN.
    if (w == 0) return;
    const double overlap = sumR - dist;
    // Keep the order of the factors: ia / w * overlap * nx can round differently, and the
    // comparison is to the last bit.
    a.x -= ia * overlap * nx / w;
    a.y -= ia * overlap * ny / w;
    b.x += ib * overlap * nx / w;
    b.y += ib * overlap * ny / w;
    const double vn = (b.vx - a.vx) * nx + (b.vy - a.vy) * ny;
    // vn is b's speed relative to a along the normal, negative while they close in. A separating
    // pair has been pushed apart by now but keeps its velocities and spins.
    if (vn >= 0) return;
    const double e = -vn < gentle ? 0 : restitution;
    const double j = -(1 + e) * vn / w;
    a.vx -= ia * j * nx;
    a.vy -= ia * j * ny;
    b.vx += ib * j * nx;
    b.vy += ib * j * ny;
    // The impulse acts along the normal, so apart from rounding it leaves this sliding speed as it
    // was. Spin is added from it without slowing the slide.
    const double vt = (b.vx - a.vx) * (-ny) + (b.vy - a.vy) * nx;
    if (!a.dragging) a.omega += vt / a.r * 0.15;
    if (!b.dragging) b.omega -= vt / b.r * 0.15;
}

}  // namespace

TEST_CASE("collide: separation, bounce and spin of one pair") {
    struct row {
        std::string what;
        double ra, rb;
        double bx, by;  // b's centre; a's is (1000, 500)
        double avx, bvx, bvy;
        bool bouncy;
        double wantAvx, wantBvx;
        double wantPushA, wantPushB;  // along x
        double wantSpinA;
    };
    // In the first row the overlap is 100 - 99 = 1, so each ball moves 0.5 px; closing at 1000
    // px/s changes each velocity by 1.88 * 1000 / 2 = 940, and 500 - 940 = -440. For radius 20
    // against 60 the total change is 188, of which a takes 169.2 and b 18.8. The diagonal pair is
    // apart because 71² + 71² = 10082 exceeds 100².
    for (const row& c : {
             row{"head on at 500 px/s each", 50, 50, 1099, 500, 500, -500, 0, false, -440, 440, -0.5, 0.5, 0},
             row{"head on, bouncy", 50, 50, 1099, 500, 500, -500, 0, true, -495, 495, -0.5, 0.5, 0},
             // Closing at 50 px/s: no bounce, both end with the same speed.
             row{"gentle contact", 50, 50, 1099, 500, 25, -25, 0, false, 0, 0, -0.5, 0.5, 0},
             row{"just below 60 px/s", 50, 50, 1099, 500, 29.99, -29.99, 0, false, 0, 0, -0.5, 0.5, 0},
             row{"exactly 60 px/s bounces", 50, 50, 1099, 500, 30, -30, 0, false, -26.4, 26.4, -0.5, 0.5, 0},
             // The small ball has nine times the inverse mass: it takes nine
             // tenths of the push and of the velocity change.
             row{"radius 20 against 60", 20, 60, 1070, 500, 0, -100, 0, false, -169.2, -81.2, -9, 1, 0},
             row{"sliding past turns both", 50, 50, 1090, 500, 0, -100, 200, false, -94, -6, -5, 5, 0.6},
             row{"separating: pushed apart only", 50, 50, 1099, 500, -10, 10, 0, false, -10, 10, -0.5, 0.5, 0},
             row{"not touching", 50, 50, 1100, 500, 500, -500, 0, false, 500, -500, 0, 0, 0},
             row{"diagonal, not touching", 50, 50, 1071, 571, 0, 0, 0, false, 0, 0, 0, 0, 0},
         }) {
        CAPTURE(c.what);
        physicsWorld pw;
        pw.w.bouncyOn = c.bouncy;
        ballRef a = pw.make(0, 0, c.ra);
        ballRef b = pw.make(0, 0, c.rb);
        centreAt(*a, 1000, 500);
        centreAt(*b, c.bx, c.by);
        a->vx = c.avx;
        b->vx = c.bvx;
        b->vy = c.bvy;
        const double ax0 = a->x, bx0 = b->x;
        collide(*a, *b);
        CHECK(a->vx == doctest::Approx(c.wantAvx).epsilon(1e-12));
        CHECK(b->vx == doctest::Approx(c.wantBvx).epsilon(1e-12));
        CHECK(a->x - ax0 == doctest::Approx(c.wantPushA).epsilon(1e-12));
        CHECK(b->x - bx0 == doctest::Approx(c.wantPushB).epsilon(1e-12));
        CHECK(a->omega == doctest::Approx(c.wantSpinA).epsilon(1e-12));
        // Both spins come from one sliding speed, each divided by its own radius, with opposite
        // signs: 200 / 50 * 0.15 = 0.6 for a and -0.6 for b in the sliding row.
        CHECK(b->omega == doctest::Approx(-c.wantSpinA * c.ra / c.rb).epsilon(1e-12));
        CHECK(a->wx == 0);
        CHECK(b->wy == 0);
    }
}

TEST_CASE("collide: every number is the plain formula's, to the bit") {
    // Random pairs near and apart, some dragged, some with coincident
    // centres, some slow enough not to bounce; bouncy and not, at 1x and 2x.
    for (bool bouncy : {false, true}) {
        for (double dpiScale : {1.0, 2.0}) {
            CAPTURE(bouncy);
            CAPTURE(dpiScale);
            physicsWorld pw;
            pw.w.bouncyOn = bouncy;
            pw.w.dpiScale = dpiScale;
            randomSource dice;
            dice.seed(bouncy ? 21 : 22);
            for (int k = 0; k < 400; ++k) {
                CAPTURE(k);
                // C++ does not fix the order in which the three arguments draw their numbers. The
                // test does not depend on it, since the expected values start from the balls made
                // here.
                ballRef a = pw.make(500 + 100 * dice.uniform(), 300 + 100 * dice.uniform(), 18 + 40 * dice.uniform());
                ballRef b = pw.make(500 + 100 * dice.uniform(), 300 + 100 * dice.uniform(), 18 + 40 * dice.uniform());
                if (k % 10 == 0) {
                    // The centre is x plus half of size, so equal sizes are needed before nearly
                    // equal x values give nearly equal centres.
                    b->size = a->size;
                    b->x = a->x + 0.0004 * dice.uniform();
                    b->y = a->y;
                }
                const double speed = k % 3 == 0 ? 40 : 900;
                for (ball* one : {a.get(), b.get()}) {
                    one->vx = speed * (2 * dice.uniform() - 1);
                    one->vy = speed * (2 * dice.uniform() - 1);
                    one->omega = 4 * dice.uniform() - 2;
                }
                // The k % 23 == 5 term holds both balls at once, which reaches the early return
                // for two immovable balls.
                a->dragging = k % 7 == 1 || k % 23 == 5;
                b->dragging = k % 5 == 2 || k % 23 == 5;
                ball wantA = *a, wantB = *b;
                collidePlainly(wantA, wantB, bouncy ? 0.99 : 0.88, 60 * dpiScale);
                collide(*a, *b);
                for (const auto& [got, want] : {std::pair{a.get(), &wantA}, std::pair{b.get(), &wantB}}) {
                    checkSameMotion(*got, *want);
                }
            }
        }
    }
}

TEST_CASE("collide: coincident centres are pushed apart along x") {
    struct row {
        double offset;
        double wantTotal;  // how far apart the centres are pushed in all
    };
    // Below 0.001 px the distance counts as 1; from 0.001 on it is taken as it is.
    for (row c : {row{0, 99}, row{0.00099, 99}, row{0.00101, 100 - 0.00101}}) {
        CAPTURE(c.offset);
        physicsWorld pw;
        ballRef a = pw.make(0, 0);
        ballRef b = pw.make(0, 0);
        centreAt(*a, 1000, 500);
        centreAt(*b, 1000 + c.offset, 500);
        const double ax0 = a->x, bx0 = b->x;
        collide(*a, *b);
        CHECK(a->x - ax0 == doctest::Approx(-c.wantTotal / 2).epsilon(1e-9));
        CHECK(b->x - bx0 == doctest::Approx(c.wantTotal / 2).epsilon(1e-9));
        CHECK(a->y == b->y);
    }
}

TEST_CASE("collide: a dragged ball is an immovable wall moving with the hand") {
    // Swapping the arguments flips the normal, and the outcome must not depend on it.
    for (bool draggedFirst : {true, false}) {
        CAPTURE(draggedFirst);
        physicsWorld pw;
        ballRef held = pw.make(0, 0);
        ballRef free = pw.make(0, 0);
        held->dragging = true;
        held->vx = 200;
        held->omega = 1.5;
        free->vx = -300;
        free->vy = 40;
        // The free ball overlaps by 2 px from the right.
        centreAt(*held, 1000, 500);
        centreAt(*free, 1098, 500);
        const ball heldBefore = *held;
        if (draggedFirst) {
            collide(*held, *free);
        } else {
            collide(*free, *held);
        }
        CHECK(held->x == heldBefore.x);
        CHECK(held->y == heldBefore.y);
        CHECK(held->vx == heldBefore.vx);
        CHECK(held->vy == heldBefore.vy);
        CHECK(held->omega == heldBefore.omega);
        CHECK(centreX(*free) == doctest::Approx(1100).epsilon(1e-12));
        // Approaching at 500 relative, leaving at 0.88 * 500 relative.
        CHECK(free->vx == doctest::Approx(200 + 440).epsilon(1e-12));
        // The sliding speed of 40 feeds the free ball's spin but is not taken from vy.
        CHECK(free->vy == 40);
    }

    physicsWorld pw;
    ballRef a = pw.make(0, 0);
    ballRef b = pw.make(0, 0);
    // These two overlap by 50 px, yet with both immovable nothing may move.
    a->dragging = b->dragging = true;
    centreAt(*a, 1000, 500);
    centreAt(*b, 1050, 500);
    a->vx = 300;
    const ball a0 = *a, b0 = *b;
    collide(*a, *b);
    CHECK(a->x == a0.x);
    CHECK(b->x == b0.x);
    CHECK(a->vx == a0.vx);
    CHECK(b->vx == b0.vx);
}

TEST_CASE("collideAll: sorts by left edge, keeps ties in order, resolves overlapping pairs") {
    physicsWorld pw;
    ballRef far = pw.make(0, 0);
    ballRef left = pw.make(0, 0);
    ballRef tieA = pw.make(0, 0);
    ballRef tieB = pw.make(0, 0);
    ballRef right = pw.make(0, 0);
    centreAt(*far, 5000, 500);
    centreAt(*left, 100, 500);
    centreAt(*tieA, 400, 200);
    centreAt(*tieB, 400, 800);  // same left edge, far away in y
    centreAt(*right, 190, 500);  // overlaps `left` by 10
    right->vx = -100;
    // tieB is listed before tieA on purpose: a stable sort has to keep that order although tieA
    // was made first.
    pw.w.sortedBalls = {far, tieB, tieA, right, left};
    collideAll(*theWorld);
    CHECK(pw.w.sortedBalls == std::vector<ballRef>{left, right, tieB, tieA, far});
    CHECK(centreX(*left) == doctest::Approx(95).epsilon(1e-12));
    CHECK(centreX(*right) == doctest::Approx(195).epsilon(1e-12));
    CHECK(left->vx == doctest::Approx(-94).epsilon(1e-12));
    // Still at its starting height, as 56 is half of size 112: the ties share their x range but
    // lie 600 px apart in y.
    CHECK(tieA->y == 200 - 56);
    CHECK(tieB->y == 800 - 56);

    // A chain: the first pair's push is seen by the second test of the pass.
    physicsWorld pw2;
    ballRef a = pw2.make(0, 0);
    ballRef b = pw2.make(0, 0);
    ballRef c = pw2.make(0, 0);
    centreAt(*a, 100, 500);
    centreAt(*b, 195, 500);
    centreAt(*c, 295.5, 500);  // 0.5 px apart from b before b is pushed
    pw2.w.sortedBalls = {a, b, c};
    // The first pair overlaps by 5, which takes b to 197.5. It is then 98 from c, so both move 1
    // px. The sweep has to use b's right edge after the push, 247.5; the old one, 245, would stop
    // short of c's left edge at 245.5.
    collideAll(*theWorld);
    CHECK(centreX(*a) == doctest::Approx(97.5).epsilon(1e-12));
    CHECK(centreX(*b) == doctest::Approx(196.5).epsilon(1e-12));
    CHECK(centreX(*c) == doctest::Approx(296.5).epsilon(1e-12));
}

TEST_CASE("collideAll: a crowded pass gives exactly what sorting and colliding pair by pair gives") {
    // The pass works on copies of the balls; here it is done the plain way on
    // the balls themselves and the two must agree to the bit.
    auto leftEdge = [](const ballRef& b) { return b->x + static_cast<double>(b->size) * 0.5 - b->r; };
    for (bool bouncy : {false, true}) {
        CAPTURE(bouncy);
        physicsWorld pw;
        pw.w.bouncyOn = bouncy;
        randomSource dice;
        dice.seed(bouncy ? 11 : 12);
        std::vector<ballRef> plain;
        for (int i = 0; i < 80; ++i) {
            ballRef b = pw.make(400 * dice.uniform(), 300 * dice.uniform(), 18 + 30 * dice.uniform());
            b->vx = 1200 * dice.uniform() - 600;
            b->vy = 1200 * dice.uniform() - 600;
            b->omega = 4 * dice.uniform() - 2;
            b->dragging = i % 29 == 3;
            pw.w.sortedBalls.push_back(b);
            plain.push_back(std::make_shared<ball>(*b));
        }
        for (int pass = 0; pass < 4; ++pass) {
            collideAll(*theWorld);

            for (std::size_t i = 1; i < plain.size(); ++i) {
                // An insertion sort with a strict comparison never swaps equal edges, so ties keep
                // their order.
                for (std::size_t j = i; j > 0 && leftEdge(plain[j - 1]) > leftEdge(plain[j]); --j) {
                    std::swap(plain[j - 1], plain[j]);
                }
            }
            for (std::size_t i = 0; i < plain.size(); ++i) {
                // The right edge is fixed before ball i meets its partners, whereas
                // leftEdge(plain[j]) is read afresh. Recomputing it after each collide could
                // change which pairs are tested.
                const double aRight = plain[i]->x + static_cast<double>(plain[i]->size) * 0.5 + plain[i]->r;
                for (std::size_t j = i + 1; j < plain.size() && leftEdge(plain[j]) < aRight; ++j) {
                    collide(*plain[i], *plain[j]);
                }
            }

            for (std::size_t k = 0; k < plain.size(); ++k) {
                CAPTURE(pass);
                CAPTURE(k);
                // Comparing by index also checks the order, since both lists started alike and are
                // sorted anew in each pass.
                checkSameMotion(*pw.w.sortedBalls[k], *plain[k]);
            }
        }
    }
}
