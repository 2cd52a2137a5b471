#include "icons/icon_physics.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/lanes.h"
#include "core/rounding.h"
#include "core/walls.h"
#include "world/world.h"

namespace zibber {
namespace {

constexpr double kGravity = 2200;         // px/s², times dpiScale
constexpr double kWindShare = 0.6;
constexpr double kDragPerMs = 0.9993;
constexpr double kFloorFriction = 0.02;   // per second of sliding
constexpr double kFloorStop = 90;         // px/s, times dpiScale
constexpr double kDraggedBallMass = 1'000'000;
constexpr double kBallImpulse = -1.6;     // -(1 + restitution 0.6)
constexpr double kMinDistance = 0.001;
constexpr double kGentleSpeed = 80;       // px/s, times dpiScale
constexpr double kBounceSpeed = 60;       // px/s, times dpiScale
constexpr double kGentleBounce = 0.3;
constexpr double kHardBounce = 0.5;
constexpr double kSleepSpeed = 25;        // px/s, times dpiScale
constexpr double kSleepTime = 0.45;       // s
constexpr double kWakeRadius = 2.4;       // times the icon radius
constexpr std::int64_t kPostIntervalNs = 16'000'000;
constexpr double kKickSideways = 900;     // px/s, times dpiScale
constexpr double kKickUp = 900;
constexpr double kKickUpMin = 400;

void wake(deskIcon& icon) {
    icon.awake = true;
    icon.moved = true;
    icon.rest = 0;
}

// How far apart two touching things are (dx, dy from the first to the
// second, dd its square length) and the direction from the first to the
// second. Nearer than kMinDistance they count as 1 apart along y, down for a
// `fallbackY` of 1, up for -1.
struct separation {
    double d, nx, ny;
};
separation separationOf(double dx, double dy, double dd, double fallbackY) {
    double d = std::sqrt(dd);
    if (d < kMinDistance) {
        d = 1;
        dx = 0;
        dy = fallbackY;
    }
    return {d, dx / d, dy / d};
}

// Bit i set for each of the 64 places from k on (in xs and ys) whose square
// distance from (px, py), worked out as a pair's test does, is not at least
// reachSq: below it, or no number.
// Tried: a grid of squares handing a ball only the icons near it; slower than
// testing all of them in lanes (docs/speed-journal.md, icons).
inline std::uint64_t nearOnes(const double* xs, const double* ys, std::size_t k, double px, double py,
                              double reachSq) {
    const lanes x(px), y(py), limit(reachSq);
    auto two = [&](std::size_t i) {
        const lanes dx = lanes::load(xs + i) - x;
        const lanes dy = lanes::load(ys + i) - y;
        return std::uint64_t{notAtLeastMask(dx * dx + dy * dy, limit)};
    };
    std::uint64_t near = 0;
    for (std::size_t q = 0; q < 64; q += 8) {
        const std::size_t i = k + q;
        near |= (two(i) | two(i + 2) << 2 | two(i + 4) << 4 | two(i + 6) << 6) << q;
    }
    return near;
}

}  // namespace

void desktop::wakeNear(const deskIcon& icon) {
    const double reach = kWakeRadius * radius;
    for (deskIcon& o : icons) {
        if (&o == &icon || o.awake) continue;
        const double dx = o.x - icon.x, dy = o.y - icon.y;
        if (std::sqrt(dx * dx + dy * dy) < reach) wake(o);
    }
}

namespace {

// What every step of a frame's icons reads: the frame's time, the display
// scale, and the work area as the list view's item positions can fill it.
struct iconFrame {
    double dt;
    double s;  // dpiScale
    double minX, maxX, minY, maxY;
    double halfW, halfH;  // half a cell: from an icon's corner to its middle
};

// Awake icons fall, drift with the wind, slow down, and bounce off the work
// area's edges; the edge gravity presses them against is a floor.
void fallAndBounce(const world& w, const iconFrame& f, std::vector<deskIcon>& icons) {
    const double dt = f.dt;
    const double e = w.bouncyOn ? 0.85 : 0.45;
    const double g = kGravity * f.s;
    const double drag = std::pow(kDragPerMs, 1000 * dt);
    const double friction = std::pow(kFloorFriction, dt);
    const double floorStop = kFloorStop * f.s;
    const gravityPulls pulls = pullsOf(w.gravX, w.gravY);
    for (deskIcon& ic : icons) {
        if (!ic.awake) continue;
        ic.vx += w.gravX * g * dt;
        ic.vy += w.gravY * g * dt;
        if (w.windOn) ic.vx += w.windForce * kWindShare * dt;
        ic.vx *= drag;
        ic.vy *= drag;
        ic.x += ic.vx * dt;
        ic.y += ic.vy * dt;
        const wallHits hit = bounceOffWalls(ic.x, ic.y, ic.vx, ic.vy, f.minX, f.maxX, f.minY, f.maxY, e);
        slideOnFloors(hit, pulls, ic.vx, ic.vy, friction, floorStop, [](floorWall) {});
    }
}

// Balls against icons, both ways: a ball wakes what it touches and loses
// momentum to it; a dragged ball is a wall.
void ballsAgainstIcons(world& w, const iconFrame& f, iconPlaces& places) {
    desktop& desk = w.desk;
    std::vector<deskIcon>& icons = desk.icons;
    const double s = f.s, halfW = f.halfW, halfH = f.halfH;
    const std::size_t n = icons.size();
    for (const ballRef& bp : w.balls) {
        ball& b = *bp;
        const double mb = b.dragging ? kDraggedBallMass : std::max(1.0, 6 * ((b.r / (62 * s)) * (b.r / (62 * s))));
        const double reach = desk.radius + b.r;
        const double half = static_cast<double>(b.size) / 2;
        const double bx = b.x + half - desk.originX;
        const double by = b.y + half - desk.originY;
        // The ball stays where it is, and an icon moves only when its own
        // pair touches: the tests of 64 icons need nothing of the pairs before.
        for (std::size_t k = 0; k < n; k += 64) {
            std::uint64_t near = nearOnes(places.cx.data(), places.cy.data(), k, bx, by, reach * reach);
            for (near &= places.present(k); near != 0; near &= near - 1) {
                const std::size_t i = k + static_cast<std::size_t>(std::countr_zero(near));
                deskIcon& ic = icons[i];
                const double dx = ic.x + halfW - bx;
                const double dy = ic.y + halfH - by;
                const double dd = dx * dx + dy * dy;
                if (dd >= reach * reach) continue;
                const auto [d, nx, ny] = separationOf(dx, dy, dd, -1);  // a centred icon goes straight up
                ic.x += (reach - d) * nx;
                ic.y += (reach - d) * ny;
                places.update(i, ic, halfW, halfH);
                const double vn = (ic.vx - b.vx) * nx + (ic.vy - b.vy) * ny;
                if (!ic.awake) {
                    wake(ic);
                    desk.wakeNear(ic);
                }
                if (vn >= 0) continue;
                const double j = kBallImpulse * vn / (1 / mb + 1);
                ic.vx += j * nx;
                ic.vy += j * ny;
                if (!b.dragging) {
                    b.vx -= nx * j / mb;
                    b.vy -= ny * j / mb;
                }
                ic.rest = 0;
            }
        }
    }
}

// Icons against icons: each pair with an awake icon once. A slow touch on a
// sleeper moves only the awake icon; a hard hit wakes the sleeper.
void iconsAgainstIcons(desktop& desk, const iconFrame& f, iconPlaces& places) {
    std::vector<deskIcon>& icons = desk.icons;
    const double halfW = f.halfW, halfH = f.halfH;
    const std::size_t n = icons.size();
    const double contact = 2 * desk.radius;
    const double gentle = kGentleSpeed * f.s;
    const double bounce = kBounceSpeed * f.s;
    for (std::size_t a = 0; a < n; ++a) {
        deskIcon& r = icons[a];
        if (!r.awake) continue;
        for (std::size_t k = 0; k < n; k += 64) {
            // Which of these 64 the pass may pair with r: not r, and below r
            // only the sleepers. Icons only wake during the pass, so the
            // sleepers as it began are all that can be, and each pair checks
            // again itself.
            const std::uint64_t beforeR = a < k ? 0 : iconPlaces::lowBits(a - k);
            const std::uint64_t isR = a < k || a - k >= 64 ? 0 : std::uint64_t{1} << (a - k);
            const std::uint64_t allowed = places.present(k) & ~(places.awake[k / 64] & beforeR) & ~isR;
            if (allowed == 0) continue;
            std::uint64_t near = nearOnes(places.x.data(), places.y.data(), k, r.x, r.y, contact * contact) & allowed;
            while (near != 0) {
                const std::size_t c = k + static_cast<std::size_t>(std::countr_zero(near));
                near &= near - 1;
                deskIcon& o = icons[c];
                if (o.awake && c < a) continue;
                const double dx = o.x - r.x;
                const double dy = o.y - r.y;
                const double dd = dx * dx + dy * dy;
                if (dd >= contact * contact) continue;
                const auto [d, nx, ny] = separationOf(dx, dy, dd, 1);  // at one point: r up, o down
                const double p = contact - d;
                const double vn = (o.vx - r.vx) * nx + (o.vy - r.vy) * ny;
                if (!o.awake && vn > -gentle) {
                    r.x -= p * nx;
                    r.y -= p * ny;
                    const double toward = r.vx * nx + r.vy * ny;
                    if (toward > 0) {
                        const double b = toward < bounce ? 0 : kGentleBounce;
                        r.vx -= (1 + b) * toward * nx;
                        r.vy -= (1 + b) * toward * ny;
                    }
                } else {
                    if (!o.awake) {
                        wake(o);
                        desk.wakeNear(o);
                    }
                    r.x -= p * nx / 2;
                    r.y -= p * ny / 2;
                    o.x += p * nx / 2;
                    o.y += p * ny / 2;
                    places.update(c, o, halfW, halfH);
                    if (vn < 0) {
                        const double b = -vn < bounce ? 0 : kHardBounce;
                        const double q = -(1 + b) * vn / 2;
                        r.vx -= q * nx;
                        r.vy -= q * ny;
                        o.vx += q * nx;
                        o.vy += q * ny;
                    }
                }
                // r has moved: the rest of these 64 are tested again from
                // where it is now.
                places.update(a, r, halfW, halfH);
                const std::uint64_t afterC = ~iconPlaces::lowBits(c - k + 1);
                near = nearOnes(places.x.data(), places.y.data(), k, r.x, r.y, contact * contact) & allowed & afterC;
            }
        }
    }
}

// Awake icons are held inside the work area and fall asleep after resting
// long enough; their positions go to the shell at most once per interval, so
// a busy desktop never floods its queue.
void settleAndPost(world& w, const iconFrame& f) {
    desktop& desk = w.desk;
    bool post = false;
    const std::int64_t now = win->monotonicNs();
    if (now - w.lastIconSend >= kPostIntervalNs) {
        w.lastIconSend = now;
        post = true;
    }

    const double dt = f.dt;
    const double sleepSpeed = kSleepSpeed * f.s;
    for (deskIcon& ic : desk.icons) {
        if (ic.awake) {
            ic.x = std::min(std::max(ic.x, f.minX), f.maxX);
            ic.y = std::min(std::max(ic.y, f.minY), f.maxY);
            const double v = std::sqrt(ic.vx * ic.vx + ic.vy * ic.vy);
            if (v < sleepSpeed) {
                ic.rest += dt;
                if (ic.rest > kSleepTime) {
                    ic.awake = false;
                    ic.vx = 0;
                    ic.vy = 0;
                    ic.rest = 0;
                }
            } else {
                ic.rest = 0;
            }
        }
        if (post) {
            const std::int64_t px = roundHalfAwayInt(ic.x);
            const std::int64_t py = roundHalfAwayInt(ic.y);
            if (px != ic.sx || py != ic.sy) {
                desk.setPos(ic.idx, px, py);
                ic.sx = px;
                ic.sy = py;
            }
        }
    }
}

}  // namespace

void stepIcons(world& w, double dt) {
    desktop& desk = w.desk;
    if (!w.iconsOn || !desk.ok) return;

    const iconFrame f{dt,
                      w.dpiScale,
                      w.workArea.L - desk.originX,
                      w.workArea.R - desk.originX - desk.spacingX,
                      w.workArea.T - desk.originY,
                      w.workArea.B - desk.originY - desk.spacingY,
                      desk.spacingX / 2,
                      desk.spacingY / 2};
    fallAndBounce(w, f, desk.icons);
    iconPlaces& places = w.scratch.icons;
    places.take(desk.icons, f.halfW, f.halfH);
    ballsAgainstIcons(w, f, places);
    iconsAgainstIcons(desk, f, places);
    settleAndPost(w, f);
}

void wakeIcons(bool kick) {
    world& w = *theWorld;
    desktop& desk = w.desk;
    if (!desk.ok) return;
    const double s = w.dpiScale;
    for (deskIcon& ic : desk.icons) {
        if (kick) {
            wake(ic);
            const double u = w.random.uniform();
            ic.vx += (2 * u - 1) * kKickSideways * s;
            const double u2 = w.random.uniform();
            ic.vy -= (kKickUp * u2 + kKickUpMin) * s;
        } else if (ic.moved) {
            ic.awake = true;
            ic.rest = 0;
        }
    }
}

}  // namespace zibber
