#include "toy/motion.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace zibber {

namespace {

// Tuning of the feel; lengths and speeds are per unit of dpiScale.
constexpr double gravity = 2200;            // px/s^2
constexpr double magnetGain = 8;            // 1/s^2, times the distance
constexpr double magnetCap = 3500;          // px/s^2
constexpr double magnetDamping = 1.6;       // exp(-1.6 dt)
constexpr double airDragPerMs = 0.9992;
constexpr double wallBounce = 0.78;
constexpr double wallBounceBouncy = 0.96;
constexpr double contactFriction = 0.35;    // per second, along the resting edge
constexpr double restSpeed = 90;            // px/s
constexpr double freeSpinDecay = 0.6;       // per second
constexpr double tumbleDecay = 1.4;         // exp(-1.4 dt)
constexpr double dragSpinDecay = 0.2;       // per second
constexpr double handWeight = 0.4;          // this frame's hand speed ...
constexpr double handKeep = 0.6;            // ... against the previous estimate
constexpr double tumbleWeight = 0.2;        // the rolling tumble, per frame ...
constexpr double tumbleKeep = 0.8;          // ... against the previous tumble
constexpr double rollCoupling = 0.9;
constexpr double tumbleLimit = 25;          // rad/s
constexpr double speedLimit = 6000;         // px/s
constexpr double spinSnap = 0.02;           // rad/s

// The decay factors of one time step. Every ball of a frame moves by the same
// step, so they are worked out once per step rather than once per ball: the
// same calls on the same arguments, so the same numbers.
struct stepFactors {
    double dt = -1;
    double drag = 0;         // pow(airDragPerMs, 1000 dt)
    double friction = 0;     // pow(contactFriction, dt)
    double freeSpin = 0;     // pow(freeSpinDecay, dt)
    double tumble = 0;       // exp(-tumbleDecay dt)
    double dragSpin = 0;     // pow(dragSpinDecay, dt)
    double magnet = 0;       // exp(-magnetDamping dt)
};

const stepFactors& factorsFor(double dt) {
    static stepFactors f;
    if (f.dt != dt) {
        f.dt = dt;
        f.drag = std::pow(airDragPerMs, 1000 * dt);
        f.friction = std::pow(contactFriction, dt);
        f.freeSpin = std::pow(freeSpinDecay, dt);
        f.tumble = std::exp(-tumbleDecay * dt);
        f.dragSpin = std::pow(dragSpinDecay, dt);
        f.magnet = std::exp(-magnetDamping * dt);
    }
    return f;
}

// Everything of a step but the turn: whether the ball turns at all.
bool moveWithoutTurning(ball& b, double dt, double cursorX, double cursorY) {
    const world& w = *theWorld;
    const double d = w.dpiScale;
    const double side = static_cast<double>(b.size);

    // Window positions at which the disc touches each edge of the work area.
    const double margin = (side - 2 * b.r) * 0.5;
    const double minX = static_cast<double>(w.workArea.L) - margin;
    const double maxX = static_cast<double>(w.workArea.R) - side + margin;
    const double minY = static_cast<double>(w.workArea.T) - margin;
    const double maxY = static_cast<double>(w.workArea.B) - side + margin;
    const stepFactors& step = factorsFor(dt);

    if (b.dragging) {
        // The grip point follows the hand; the smoothed hand velocity is what
        // the ball keeps when it is let go.
        const double tx = std::min(std::max(cursorX - b.offX, minX), maxX);
        const double ty = std::min(std::max(cursorY - b.offY, minY), maxY);
        b.vx = (tx - b.x) * handWeight / dt + b.vx * handKeep;
        b.vy = (ty - b.y) * handWeight / dt + b.vy * handKeep;
        b.x = tx;
        b.y = ty;
        b.omega *= step.dragSpin;
        // Tumble as if rolled under the palm, settling at the ball's own idle
        // tumble while the hand rests.
        b.wy = (rollCoupling * b.vx / b.r + b.idleY) * tumbleWeight + b.wy * tumbleKeep;
        b.wx = (-rollCoupling * b.vy / b.r + b.idleX) * tumbleWeight + b.wx * tumbleKeep;
        b.wx = std::max(-tumbleLimit, std::min(tumbleLimit, b.wx));
        b.wy = std::max(-tumbleLimit, std::min(tumbleLimit, b.wy));
    } else {
        b.vx = b.vx + w.gravX * (gravity * d) * dt;
        b.vy = b.vy + w.gravY * (gravity * d) * dt;
        if (w.windOn) b.vx = b.vx + w.windForce * dt;
        if (w.magnetOn) {
            const double dx = cursorX - (b.x + side * 0.5);
            const double dy = cursorY - (b.y + side * 0.5);
            const double dist = std::hypot(dx, dy);
            if (dist > 1) {
                const double a = std::min(magnetGain * dist, magnetCap * d);
                b.vx = b.vx + (dx / dist) * a * dt;
                b.vy = b.vy + (dy / dist) * a * dt;
            }
            const double f = step.magnet;
            b.vx = b.vx * f;
            b.vy = b.vy * f;
        }
        const double k = step.drag;
        b.vx = b.vx * k;
        b.vy = b.vy * k;
        b.x = b.x + b.vx * dt;
        b.y = b.y + b.vy * dt;

        // Walls in a fixed order, each seeing the position the previous one
        // left; a ball already leaving a wall is only clamped.
        const double e = w.bouncyOn ? wallBounceBouncy : wallBounce;
        const bool hitLeft = b.x <= minX;
        if (hitLeft) {
            b.x = minX;
            if (b.vx < 0) b.vx = -b.vx * e;
        }
        const bool hitRight = b.x >= maxX;
        if (hitRight) {
            b.x = maxX;
            if (b.vx > 0) b.vx = -b.vx * e;
        }
        const bool hitTop = b.y <= minY;
        if (hitTop) {
            b.y = minY;
            if (b.vy < 0) b.vy = -b.vy * e;
        }
        const bool hitBottom = b.y >= maxY;
        if (hitBottom) {
            b.y = maxY;
            if (b.vy > 0) b.vy = -b.vy * e;
        }

        // On the edge gravity presses against the ball rolls without sliding,
        // and a rebound too weak to matter ends the bouncing.
        const double fr = step.friction;
        const double rest = restSpeed * d;
        bool rolled = false;
        if (hitBottom && w.gravY > 0) {
            b.vx = b.vx * fr;
            if (std::abs(b.vy) < rest) b.vy = 0;
            b.omega = b.vx / b.r;
            rolled = true;
        }
        if (hitTop && w.gravY < 0) {
            b.vx = b.vx * fr;
            if (std::abs(b.vy) < rest) b.vy = 0;
            b.omega = -b.vx / b.r;
            rolled = true;
        }
        if (hitLeft && w.gravX < 0) {
            b.vy = b.vy * fr;
            if (std::abs(b.vx) < rest) b.vx = 0;
            b.omega = b.vy / b.r;
            rolled = true;
        }
        if (hitRight && w.gravX > 0) {
            b.vy = b.vy * fr;
            if (std::abs(b.vx) < rest) b.vx = 0;
            b.omega = -b.vy / b.r;
            rolled = true;
        }
        if (!rolled) b.omega = b.omega * step.freeSpin;

        const double f = step.tumble;
        b.wx = b.wx * f;
        b.wy = b.wy * f;
    }

    // The length is at most 1.5 times the larger component; well below the
    // limit it need not be measured.
    const double limit = speedLimit * d;
    const double s = std::max(std::fabs(b.vx), std::fabs(b.vy)) * 1.5 < limit ? 0.0 : std::hypot(b.vx, b.vy);
    if (s > limit) {
        const double scale = limit / s;
        b.vx *= scale;
        b.vy *= scale;
    }

    // Snapping tiny spins to zero lets a settled ball keep its orientation
    // exactly, so it is never redrawn.
    if (std::abs(b.omega) < spinSnap) b.omega = 0;
    if (std::abs(b.wx) < spinSnap) b.wx = 0;
    if (std::abs(b.wy) < spinSnap) b.wy = 0;
    return !(b.omega == 0 && b.wx == 0 && b.wy == 0);
}

}  // namespace

void ball::integrate(double dt, double cursorX, double cursorY) {
    if (!moveWithoutTurning(*this, dt, cursorX, cursorY)) return;
    // The spin vector is in screen space, so the turn multiplies from the left.
    rot = rotAxis(wx, wy, omega, dt) * rot;
    rot.orthonormalize();
}

void moveBalls(double dt, double cursorX, double cursorY) {
    const world& w = *theWorld;
    // The turns wait until every ball has moved: nothing else reads an
    // orientation, and two at a time they cost less.
    static std::vector<turn> turns;
    turns.clear();
    for (const ballRef& b : w.balls) {
        if (w.frozen && !b->dragging) continue;
        if (moveWithoutTurning(*b, dt, cursorX, cursorY)) turns.push_back({&b->rot, b->wx, b->wy, b->omega});
    }
    applyTurns(turns, dt);
}

velocity randomLaunch(double scale) {
    world& w = *theWorld;
    const double u1 = w.random.uniform();
    const double u2 = w.random.uniform();
    const double angle = 2 * std::numbers::pi * u1;
    const double speed = (500 + 900 * u2) * w.dpiScale * scale;
    return {speed * std::cos(angle), speed * std::sin(angle)};
}

}  // namespace zibber
