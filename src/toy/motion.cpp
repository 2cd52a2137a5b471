#include "toy/motion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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

}  // namespace

void ball::integrate(double dt, double cursorX, double cursorY) {
    const world& w = *theWorld;
    const double d = w.dpiScale;
    const double side = static_cast<double>(size);

    // Window positions at which the disc touches each edge of the work area.
    const double margin = (side - 2 * r) * 0.5;
    const double minX = static_cast<double>(w.workArea.L) - margin;
    const double maxX = static_cast<double>(w.workArea.R) - side + margin;
    const double minY = static_cast<double>(w.workArea.T) - margin;
    const double maxY = static_cast<double>(w.workArea.B) - side + margin;
    const stepFactors& step = factorsFor(dt);

    if (dragging) {
        // The grip point follows the hand; the smoothed hand velocity is what
        // the ball keeps when it is let go.
        const double tx = std::min(std::max(cursorX - offX, minX), maxX);
        const double ty = std::min(std::max(cursorY - offY, minY), maxY);
        vx = (tx - x) * handWeight / dt + vx * handKeep;
        vy = (ty - y) * handWeight / dt + vy * handKeep;
        x = tx;
        y = ty;
        omega *= step.dragSpin;
        // Tumble as if rolled under the palm, settling at the ball's own idle
        // tumble while the hand rests.
        wy = (rollCoupling * vx / r + idleY) * tumbleWeight + wy * tumbleKeep;
        wx = (-rollCoupling * vy / r + idleX) * tumbleWeight + wx * tumbleKeep;
        wx = std::max(-tumbleLimit, std::min(tumbleLimit, wx));
        wy = std::max(-tumbleLimit, std::min(tumbleLimit, wy));
    } else {
        vx = vx + w.gravX * (gravity * d) * dt;
        vy = vy + w.gravY * (gravity * d) * dt;
        if (w.windOn) vx = vx + w.windForce * dt;
        if (w.magnetOn) {
            const double dx = cursorX - (x + side * 0.5);
            const double dy = cursorY - (y + side * 0.5);
            const double dist = std::hypot(dx, dy);
            if (dist > 1) {
                const double a = std::min(magnetGain * dist, magnetCap * d);
                vx = vx + (dx / dist) * a * dt;
                vy = vy + (dy / dist) * a * dt;
            }
            const double f = step.magnet;
            vx = vx * f;
            vy = vy * f;
        }
        const double k = step.drag;
        vx = vx * k;
        vy = vy * k;
        x = x + vx * dt;
        y = y + vy * dt;

        // Walls in a fixed order, each seeing the position the previous one
        // left; a ball already leaving a wall is only clamped.
        const double e = w.bouncyOn ? wallBounceBouncy : wallBounce;
        const bool hitLeft = x <= minX;
        if (hitLeft) {
            x = minX;
            if (vx < 0) vx = -vx * e;
        }
        const bool hitRight = x >= maxX;
        if (hitRight) {
            x = maxX;
            if (vx > 0) vx = -vx * e;
        }
        const bool hitTop = y <= minY;
        if (hitTop) {
            y = minY;
            if (vy < 0) vy = -vy * e;
        }
        const bool hitBottom = y >= maxY;
        if (hitBottom) {
            y = maxY;
            if (vy > 0) vy = -vy * e;
        }

        // On the edge gravity presses against the ball rolls without sliding,
        // and a rebound too weak to matter ends the bouncing.
        const double fr = step.friction;
        const double rest = restSpeed * d;
        bool rolled = false;
        if (hitBottom && w.gravY > 0) {
            vx = vx * fr;
            if (std::abs(vy) < rest) vy = 0;
            omega = vx / r;
            rolled = true;
        }
        if (hitTop && w.gravY < 0) {
            vx = vx * fr;
            if (std::abs(vy) < rest) vy = 0;
            omega = -vx / r;
            rolled = true;
        }
        if (hitLeft && w.gravX < 0) {
            vy = vy * fr;
            if (std::abs(vx) < rest) vx = 0;
            omega = vy / r;
            rolled = true;
        }
        if (hitRight && w.gravX > 0) {
            vy = vy * fr;
            if (std::abs(vx) < rest) vx = 0;
            omega = -vy / r;
            rolled = true;
        }
        if (!rolled) omega = omega * step.freeSpin;

        const double f = step.tumble;
        wx = wx * f;
        wy = wy * f;
    }

    // The length is at most 1.5 times the larger component; well below the
    // limit it need not be measured.
    const double limit = speedLimit * d;
    const double s = std::max(std::fabs(vx), std::fabs(vy)) * 1.5 < limit ? 0.0 : std::hypot(vx, vy);
    if (s > limit) {
        const double scale = limit / s;
        vx *= scale;
        vy *= scale;
    }

    // Snapping tiny spins to zero lets a settled ball keep its orientation
    // exactly, so it is never redrawn.
    if (std::abs(omega) < spinSnap) omega = 0;
    if (std::abs(wx) < spinSnap) wx = 0;
    if (std::abs(wy) < spinSnap) wy = 0;
    if (omega == 0 && wx == 0 && wy == 0) return;

    // The spin vector is in screen space, so the turn multiplies from the left.
    rot = rotAxis(wx, wy, omega, dt) * rot;
    rot.orthonormalize();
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
