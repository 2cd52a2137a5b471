/*
 * Tests how one ball moves through a time step, and that moveBalls gives a whole list the same
 * motion. Most cases set up a physicsWorld, call integrate with a step and a cursor position, and
 * compare the outcome with the formula written out. The expected values depend on the order within
 * a step: forces, then air drag, then the move, then edges with bounce and friction, and the speed
 * limit after the move. The world's settings must be in place before integrate, which is not
 * handed the world.
 */
#include <doctest/doctest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "physics/motion.h"
#include "unit/physics/physics_fixture.h"

using namespace zibber;
using zibber::testing::checkSameMotion;
using zibber::testing::physicsWorld;

namespace {

// Work area 1920 x 1040 and a ball of radius 50 (size 112, margin 6): the
// disc touches the edges at these window positions.
constexpr double minX = -6, maxX = 1814, minY = -6, maxY = 934;
constexpr double dt = 0.016;

// Air drag keeps 0.9992 of the speed per millisecond, so a 16 ms step keeps 0.9992^16, about
// 0.987.
double drag(double step) { return std::pow(0.9992, 1000 * step); }

// Equal up to rounding: the compiler may fold a power the C library computes
// at run time, and C libraries differ in the last bit.
doctest::Approx near(double v) { return doctest::Approx(v).epsilon(1e-14); }

}  // namespace

TEST_CASE("a ball lying on the floor stays put: 34.75 -> -27.1 -> 0") {
    physicsWorld pw;
    ballRef b = pw.make(500, maxY);
    b->vx = 100;
    b->integrate(dt, 0, 0);

    // What gravity and drag leave before the floor, and the rebound after it.
    const double landing = 2200 * dt * drag(dt);
    CHECK(landing == doctest::Approx(34.75).epsilon(1e-3));
    CHECK(-landing * 0.78 == doctest::Approx(-27.1).epsilon(1e-3));

    CHECK(b->y == maxY);
    // Gravity adds speed again in every step, so without the snap to 0 a resting ball would keep
    // hopping on a rebound of 27 px/s.
    CHECK(b->vy == 0);
    // Floor friction comes after the move: the final speed contains 0.35^dt, while the distance
    // covered below contains air drag alone.
    const double vx = 100 * drag(dt) * std::pow(0.35, dt);
    CHECK(b->vx == near(vx));
    CHECK(b->x == near(500 + 100 * drag(dt) * dt));
    CHECK(b->omega == near(vx / 50));
}

TEST_CASE("a ball rolls along whichever edge gravity presses it against") {
    struct row {
        std::string what;
        double gravX, gravY, x, y, vx, vy;
        // Expected: velocity along the edge (after drag and friction), the
        // normal velocity, and the spin as a multiple of that speed / r.
        bool alongX;
        // Rolling right on the floor gives a positive omega. On the ceiling the ball touches with
        // its other side, so the same motion turns it the other way; the two walls differ
        // likewise.
        double spinSign;
    };
    for (const row& c : {
             row{"floor", 0, 1, 500, maxY, 200, 0, true, 1},
             row{"ceiling", 0, -1, 500, minY, 200, 0, true, -1},
             row{"left wall", -1, 0, minX, 400, 0, 200, false, 1},
             row{"right wall", 1, 0, maxX, 400, 0, 200, false, -1},
         }) {
        CAPTURE(c.what);
        physicsWorld pw;
        pw.w.gravX = c.gravX;
        pw.w.gravY = c.gravY;
        ballRef b = pw.make(c.x, c.y);
        b->vx = c.vx;
        b->vy = c.vy;
        b->integrate(dt, 0, 0);
        const double along = 200 * drag(dt) * std::pow(0.35, dt);
        if (c.alongX) {
            CHECK(b->y == c.y);
            // Gravity pressed the ball into the edge during this step, and the small rebound was
            // dropped just as on the floor.
            CHECK(b->vy == 0);
            CHECK(b->vx == near(along));
        } else {
            CHECK(b->x == c.x);
            CHECK(b->vx == 0);
            CHECK(b->vy == near(along));
        }
        CHECK(b->omega == near(c.spinSign * along / 50));
    }
}

TEST_CASE("walls bounce, clamp and never roll without gravity") {
    struct row {
        std::string what;
        double gravY, x, y, vx, vy, bouncy;
        double wantX, wantY, wantVx, wantVy;
    };
    const double k = drag(dt);
    // The third row starts 10 px outside and moves about 1.6 px back in, so it is still clamped,
    // but a velocity pointing inward must not be reversed. The fourth starts 1 px inside and
    // travels about 4.7 px outward, so it is clamped and sent back with 0.78 of its speed.
    for (const row& c : {
             row{"zero gravity, floor", 0, 500, maxY, 0, 500, 0, 500, maxY, 0, -500 * k * 0.78},
             row{"zero gravity, floor, bouncy", 0, 500, maxY, 0, 500, 1, 500, maxY, 0, -500 * k * 0.96},
             row{"leaving the left wall: clamped only", 0, minX - 10, 400, 100, 0, 0, minX, 400, 100 * k, 0},
             row{"into the left wall", 0, minX + 1, 400, -300, 0, 0, minX, 400, 300 * k * 0.78, 0},
             row{"a hard landing still bounces", 1, 500, maxY, 0, 1000, 0, 500, maxY, 0,
                 -(1000 + 2200 * dt) * k * 0.78},
         }) {
        CAPTURE(c.what);
        physicsWorld pw;
        pw.w.gravY = c.gravY;
        pw.w.bouncyOn = c.bouncy != 0;
        ballRef b = pw.make(c.x, c.y);
        b->vx = c.vx;
        b->vy = c.vy;
        b->omega = 2;
        b->integrate(dt, 0, 0);
        CHECK(b->x == c.wantX);
        CHECK(b->y == c.wantY);
        CHECK(b->vx == doctest::Approx(c.wantVx).epsilon(1e-12));
        CHECK(b->vy == doctest::Approx(c.wantVy).epsilon(1e-12));
        // Without gravity an edge does not tie the spin to the speed; omega just decays by 0.6 per
        // second, from 2 to about 1.984 here.
        if (c.gravY == 0) CHECK(b->omega == near(2 * std::pow(0.6, dt)));
    }

    // A ball wider than the work area ends at the right (upper) bound.
    physicsWorld pw;
    // The bounds cross here: the left one is -6 and the right one 50 - 112 + 6 = -56.
    pw.w.workArea = rect{0, 0, 50, 1040};
    pw.w.gravY = 0;
    ballRef b = pw.make(10, 400);
    b->integrate(dt, 0, 0);
    CHECK(b->x == 50 - 112 + 6);
}

TEST_CASE("speeds are limited to 6000 px/s times dpiScale, direction kept") {
    for (double scale : {1.0, 2.0}) {
        CAPTURE(scale);
        physicsWorld pw;
        pw.w.gravY = 0;
        pw.w.dpiScale = scale;
        // The ball moves about 250 px upward in this step, so the usual area would clamp it and
        // turn vy round before the speeds are checked.
        pw.w.workArea = rect{-100000, -100000, 100000, 100000};
        ballRef b = pw.make(0, 0);
        b->vx = 20000 * 0.6;
        b->vy = -20000 * 0.8;
        b->integrate(dt, 0, 0);
        CHECK(std::hypot(b->vx, b->vy) == doctest::Approx(6000 * scale).epsilon(1e-12));
        CHECK(b->vx / b->vy == doctest::Approx(-0.75).epsilon(1e-12));
        // The move of this step used the speed before the limit.
        CHECK(b->x == near(20000 * 0.6 * drag(dt) * dt));
    }
}

TEST_CASE("wind and magnet") {
    struct row {
        std::string what;
        bool wind, magnet;
        double cursorX, cursorY;
        double wantVx, wantVy;  // before the air drag
    };
    // Ball at (500, 400), size 112: its centre is (556, 456).
    const double f = std::exp(-1.6 * dt);
    for (const row& c : {
             row{"wind", true, false, 0, 0, 100 + 1000 * dt, 50},
             row{"magnet at the centre: damping only", false, true, 556, 456, 100 * f, 50 * f},
             row{"magnet within 1 px: damping only", false, true, 556.5, 455.5, 100 * f, 50 * f},
             row{"magnet 300 px right", false, true, 856, 456, (100 + 2400 * dt) * f, 50 * f},
             row{"magnet far below: capped", false, true, 556, 2456, 100 * f, (50 + 3500 * dt) * f},
         }) {
        CAPTURE(c.what);
        physicsWorld pw;
        pw.w.gravY = 0;
        pw.w.windOn = c.wind;
        pw.w.windForce = 1000;
        pw.w.magnetOn = c.magnet;
        ballRef b = pw.make(500, 400);
        b->vx = 100;
        b->vy = 50;
        b->integrate(dt, c.cursorX, c.cursorY);
        CHECK(b->vx == doctest::Approx(c.wantVx * drag(dt)).epsilon(1e-13));
        CHECK(b->vy == doctest::Approx(c.wantVy * drag(dt)).epsilon(1e-13));
    }
}

TEST_CASE("a dragged ball follows the hand and is thrown with its smoothed speed") {
    physicsWorld pw;
    // The hand travels 200 * 16 = 3200 px, more than the usual 1920 px wide area, where the grip
    // would be stopped at the edge.
    pw.w.workArea = rect{-100000, -100000, 100000, 100000};
    ballRef b = pw.make(500, 400);
    b->dragging = true;
    b->offX = 30;
    b->offY = 40;
    b->omega = 3;
    b->idleX = 1.9;
    double cursor = 530;
    for (int i = 0; i < 200; ++i) {
        cursor += 1000 * dt;  // the hand moves right at 1000 px/s
        b->integrate(dt, cursor, 440);
    }
    // The position follows the cursor minus the grip offset exactly; smoothing applies to the
    // velocity alone.
    CHECK(b->x == cursor - 30);
    CHECK(b->y == 400);
    // 200 frames are enough for the smoothed speed to settle on the hand's 1000 px/s.
    CHECK(b->vx == doctest::Approx(1000).epsilon(1e-9));
    CHECK(b->vy == 0);
    // 0.2^dt per frame: 3 * 0.2^3.2 is below 0.02 by now, so it snapped.
    CHECK(3 * std::pow(0.2, 200 * dt) < 0.02);
    CHECK(b->omega == 0);
    CHECK(b->wy == doctest::Approx(0.9 * 1000 / 50).epsilon(1e-9));
    // With no vertical speed, the spin about x settles on idleX rather than on 0.
    CHECK(b->wx == doctest::Approx(1.9).epsilon(1e-9));

    // Let go: the ball flies on, losing only the first frame's drag.
    const double thrown = b->vx;
    b->dragging = false;
    b->integrate(dt, cursor, 440);
    CHECK(b->vx == near(thrown * drag(dt)));

    // The grip point never leaves the work area, and a wild hand tumbles
    // the ball no faster than 25 rad/s.
    physicsWorld pw2;
    ballRef c = pw2.make(500, 400);
    c->dragging = true;
    c->integrate(dt, 1e6, -1e6);
    CHECK(c->x == maxX);
    CHECK(c->y == minY);
    // Dragging right gives a positive wy and dragging up a positive wx, so both meet the limit
    // with the same sign.
    CHECK(c->wy == 25);
    CHECK(c->wx == 25);
    // The hand's estimate is (1314, -406) px / 0.016 s times 0.4, then limited.
    CHECK(std::hypot(c->vx, c->vy) == doctest::Approx(6000).epsilon(1e-12));
    // Scaling both components by one factor keeps the ratio of the clamped move, 1314 / -406.
    CHECK(c->vx / c->vy == doctest::Approx((maxX - 500) / (minY - 400)).epsilon(1e-12));
}

TEST_CASE("spins below 0.02 snap to 0 and leave the orientation exactly as it was") {
    physicsWorld pw;
    pw.w.gravY = 0;
    const mat3 start = rotAxis(0.3, 0.5, -0.2, 1.7);
    ballRef b = pw.make(500, 400);
    b->rot = start;
    // The orientation last drawn starts equal to rot, so that rotChanged() reports what this step
    // did.
    b->drawnRot = start;
    b->omega = 0.0199;
    b->wx = -0.0199;
    b->wy = 0.0201;  // decays below the snap this step
    b->integrate(dt, 0, 0);
    CHECK(b->omega == 0);
    CHECK(b->wx == 0);
    CHECK(b->wy == 0);
    // The equality is exact, so the step has to leave rot alone when all spins are 0; even
    // orthonormalizing it again could shift the last bits.
    CHECK(b->rot == start);
    CHECK_FALSE(b->rotChanged());

    // A real spin turns the ball in screen space: rot = R * rot.
    b->omega = 2;
    b->integrate(dt, 0, 0);
    // The spin decays first and the turn uses the reduced value: about 1.984 rad/s for 0.016 s, or
    // 0.0317 rad.
    mat3 want = rotAxis(0, 0, 2 * std::pow(0.6, dt), dt) * start;
    want.orthonormalize();
    for (int i = 0; i < 9; ++i) CHECK(b->rot[i] == doctest::Approx(want[i]).epsilon(1e-14));
}

TEST_CASE("randomLaunch: 500 to 1400 px/s times dpiScale and scale, angle then speed") {
    physicsWorld pw;
    pw.w.dpiScale = 1.5;
    pw.w.random.seed(99);
    for (int i = 0; i < 2000; ++i) {
        // The copy has to be taken before the launch, so that it replays the same two draws.
        randomSource copy = pw.w.random;
        velocity v = randomLaunch(2.0);
        const double u1 = copy.uniform(), u2 = copy.uniform();
        const double speed = (500 + 900 * u2) * 1.5 * 2.0;
        // The comparison is exact, so the expected speed must multiply its factors in the same
        // order as randomLaunch. The range checks below allow a little slack because hypot rounds.
        CHECK(v.vx == speed * std::cos(2 * std::numbers::pi * u1));
        CHECK(v.vy == speed * std::sin(2 * std::numbers::pi * u1));
        CHECK(std::hypot(v.vx, v.vy) >= 1500 * 0.999999);
        CHECK(std::hypot(v.vx, v.vy) < 4200 * 1.000001);
    }
}

TEST_CASE("moveBalls: each ball exactly as its own integrate, frozen ones only in the hand") {
    for (bool frozen : {false, true}) {
        CAPTURE(frozen);
        physicsWorld pw;
        pw.w.frozen = frozen;
        pw.w.magnetOn = true;
        randomSource dice;
        dice.seed(5);
        std::vector<ballRef> copies;
        for (int i = 0; i < 9; ++i) {
            ballRef b = pw.make(100 + 150 * i, 200 + 60 * (i % 4), 20 + 5 * i);
            b->vx = 800 * dice.uniform() - 400;
            b->vy = 800 * dice.uniform() - 400;
            // The zeros fall on different balls for each spin, which mixes balls turning about
            // one, two or three axes with ball 6, which does not turn.
            b->omega = i % 3 == 0 ? 0 : 6 * dice.uniform() - 3;
            b->wx = i % 4 == 0 ? 0 : 4 * dice.uniform() - 2;
            b->wy = 4 * dice.uniform() - 2;
            b->rot = randomRot(dice);
            b->dragging = i == 4;
            b->offX = b->offY = 30;
            if (i == 6) b->omega = b->wx = b->wy = 0;  // at rest
            pw.w.balls.push_back(b);
            // Copied last, so that the copy carries the grip, the spins and the orientation as
            // well.
            copies.push_back(std::make_shared<ball>(*b));
        }
        // Each frame starts from the result of the one before, so state that moveBalls failed to
        // write back would show up in the next.
        for (int frame = 0; frame < 3; ++frame) {
            moveBalls(*theWorld, dt, 640, 300);
            for (const ballRef& c : copies) {
                // With the world frozen this leaves just ball 4, the dragged one, to move.
                if (!frozen || c->dragging) c->integrate(dt, 640, 300);
            }
            for (std::size_t k = 0; k < copies.size(); ++k) {
                CAPTURE(k);
                checkSameMotion(*pw.w.balls[k], *copies[k]);
            }
        }
    }
}
