#include "physics/motion.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/always_inline.h"
#include "core/lanes.h"
#include "core/walls.h"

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

// What is the same for every ball of a frame, worked out once for all of
// them (the same operations on the same numbers, so the same results).
struct frameMotion {
    double dt, cursorX, cursorY;
    double d;  // dpiScale
    double areaL, areaT, areaR, areaB;
    stepFactors step;
    double fallX, fallY;  // gravity's change of velocity over the step
    bool windOn;
    double windPush;  // the wind's
    bool magnetOn;
    double magnetMax;
    double bounce;
    gravityPulls pull;
    double rest, limit;

    frameMotion(const world& w, double dt, double cursorX, double cursorY)
        : dt(dt),
          cursorX(cursorX),
          cursorY(cursorY),
          d(w.dpiScale),
          areaL(static_cast<double>(w.workArea.L)),
          areaT(static_cast<double>(w.workArea.T)),
          areaR(static_cast<double>(w.workArea.R)),
          areaB(static_cast<double>(w.workArea.B)),
          step(factorsFor(dt)),
          fallX(w.gravX * (gravity * d) * dt),
          fallY(w.gravY * (gravity * d) * dt),
          windOn(w.windOn),
          windPush(w.windForce * dt),
          magnetOn(w.magnetOn),
          magnetMax(magnetCap * d),
          bounce(w.bouncyOn ? wallBounceBouncy : wallBounce),
          pull(pullsOf(w.gravX, w.gravY)),
          rest(restSpeed * d),
          limit(speedLimit * d) {}
};

// Everything of a step but the turn: whether the ball turns at all. The
// ball's numbers are worked on as locals and stored once at the end, so that
// no store to the ball makes the compiler read the frame's numbers again.
// (Inline: a call per ball costs more than the copy for integrate, and the
// compiler's own judgement would call it.)
ZIBBER_ALWAYS_INLINE bool moveWithoutTurning(ball& b, const frameMotion& f) {
    const double dt = f.dt;
    const double side = static_cast<double>(b.size);
    const double r = b.r;
    double x = b.x, y = b.y, vx = b.vx, vy = b.vy;
    double omega = b.omega, wx = b.wx, wy = b.wy;

    // Window positions at which the disc touches each edge of the work area.
    const double margin = (side - 2 * r) * 0.5;
    const double minX = f.areaL - margin;
    const double maxX = f.areaR - side + margin;
    const double minY = f.areaT - margin;
    const double maxY = f.areaB - side + margin;

    if (b.dragging) {
        // The grip point follows the hand; the smoothed hand velocity is what
        // the ball keeps when it is let go.
        const double tx = std::min(std::max(f.cursorX - b.offX, minX), maxX);
        const double ty = std::min(std::max(f.cursorY - b.offY, minY), maxY);
        vx = (tx - x) * handWeight / dt + vx * handKeep;
        vy = (ty - y) * handWeight / dt + vy * handKeep;
        x = tx;
        y = ty;
        omega *= f.step.dragSpin;
        // Tumble as if rolled under the palm, settling at the ball's own idle
        // tumble while the hand rests.
        wy = (rollCoupling * vx / r + b.idleY) * tumbleWeight + wy * tumbleKeep;
        wx = (-rollCoupling * vy / r + b.idleX) * tumbleWeight + wx * tumbleKeep;
        wx = std::max(-tumbleLimit, std::min(tumbleLimit, wx));
        wy = std::max(-tumbleLimit, std::min(tumbleLimit, wy));
    } else {
        vx = vx + f.fallX;
        vy = vy + f.fallY;
        if (f.windOn) vx = vx + f.windPush;
        if (f.magnetOn) {
            const double dx = f.cursorX - (x + side * 0.5);
            const double dy = f.cursorY - (y + side * 0.5);
            const double dist = std::hypot(dx, dy);
            if (dist > 1) {
                const double a = std::min(magnetGain * dist, f.magnetMax);
                vx = vx + (dx / dist) * a * dt;
                vy = vy + (dy / dist) * a * dt;
            }
            const double m = f.step.magnet;
            vx = vx * m;
            vy = vy * m;
        }
        const double k = f.step.drag;
        vx = vx * k;
        vy = vy * k;
        x = x + vx * dt;
        y = y + vy * dt;

        // On the edge gravity presses against the ball rolls without sliding.
        const wallHits hit = bounceOffWalls(x, y, vx, vy, minX, maxX, minY, maxY, f.bounce);
        const auto roll = [&](floorWall floor) {
            switch (floor) {
                case floorWall::bottom: omega = vx / r; break;
                case floorWall::top: omega = -vx / r; break;
                case floorWall::left: omega = vy / r; break;
                case floorWall::right: omega = -vy / r; break;
            }
        };
        if (!slideOnFloors(hit, f.pull, vx, vy, f.step.friction, f.rest, roll)) omega = omega * f.step.freeSpin;

        const double t = f.step.tumble;
        wx = wx * t;
        wy = wy * t;
    }

    // The length is at most 1.5 times the larger component; well below the
    // limit it need not be measured.
    const double limit = f.limit;
    const double s = std::max(std::fabs(vx), std::fabs(vy)) * 1.5 < limit ? 0.0 : std::hypot(vx, vy);
    if (s > limit) {
        const double scale = limit / s;
        vx *= scale;
        vy *= scale;
    }

    // Snapping tiny spins to zero lets a settled ball keep its orientation
    // exactly, so it is never redrawn.
    // (As selections: which spins snap changes from one ball to the next,
    // too often for a branch to guess.)
    omega = zeroWhereLess(omega, std::abs(omega), spinSnap);
    const lanes tumble = zeroWhereLess(lanes(wx, wy), absOf(lanes(wx, wy)), lanes(spinSnap));
    wx = tumble.first();
    wy = tumble.second();
    b.x = x;
    b.y = y;
    b.vx = vx;
    b.vy = vy;
    b.omega = omega;
    b.wx = wx;
    b.wy = wy;
    return !(omega == 0 && wx == 0 && wy == 0);
}

}  // namespace

void ball::integrate(double dt, double cursorX, double cursorY) {
    if (!moveWithoutTurning(*this, frameMotion(*theWorld, dt, cursorX, cursorY))) return;
    // The spin vector is in screen space, so the turn multiplies from the left.
    rot = rotAxis(wx, wy, omega, dt) * rot;
    rot.orthonormalize();
}

void moveBalls(world& w, double dt, double cursorX, double cursorY) {
    // The turns wait until every ball has moved: nothing else reads an
    // orientation, and four at a time they cost less.
    std::vector<turn>& turns = w.scratch.turns;
    turns.clear();
    const frameMotion f(w, dt, cursorX, cursorY);
    for (const ballRef& b : w.balls) {
        if (w.frozen && !b->dragging) continue;
        if (moveWithoutTurning(*b, f)) turns.push_back({&b->rot, b->wx, b->wy, b->omega});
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
