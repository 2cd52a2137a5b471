#include <doctest/doctest.h>

#include <cmath>

#include "app/lifecycle.h"
#include "app/tick.h"
#include "core/rounding.h"
#include "physics/motion.h"
#include "unit/core/rotation_checks.h"
#include "unit/physics/physics_fixture.h"

using namespace zibber;
using zibber::testing::orthoError;
using zibber::testing::physicsWorld;

namespace {

bool finite(const ball& b) {
    for (double v : {b.x, b.y, b.vx, b.vy, b.r, b.omega, b.wx, b.wy}) {
        if (!std::isfinite(v)) return false;
    }
    for (double v : b.rot.m) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

}  // namespace

// Thousands of frames with dozens of balls, every setting switched on and off,
// balls grabbed, thrown, spawned and popped, the work area changing: after
// every frame each ball is inside the work area, well formed and finite.
TEST_CASE("a long randomized run keeps every ball sound") {
    physicsWorld pw;
    pw.registerBallClass();
    world& w = pw.w;
    w.random.seed(20240611);
    randomSource dice;
    dice.seed(77);
    // Drawing is not what this run is about: most balls are plain, and the
    // redraw budget is usually gone at the first look at the clock.
    auto spawnSome = [&](int n) {
        for (int i = 0; i < n; ++i) {
            const double x = w.workArea.L + dice.uniform() * (w.workArea.R - w.workArea.L);
            const double y = w.workArea.T + dice.uniform() * (w.workArea.B - w.workArea.T);
            velocity v = randomLaunch(1 + 4 * dice.uniform());
            spawn(x, y, v.vx, v.vy);
            if (dice.below(4) != 0 && !w.balls.empty()) w.balls.back()->style = 0;
        }
    };
    spawnSome(36);

    const rect areas[] = {{0, 0, 1920, 1040}, {0, 0, 1280, 720}, {200, 100, 900, 700}, {-1280, 0, 0, 1024},
                          {0, 0, 100, 1040}};
    const double gravities[][2] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}, {0, 0}};
    constexpr int frames = 4000;
    ballRef held;
    std::int64_t bad = 0;
    for (int f = 1; f <= frames && bad < 10; ++f) {
        if (f % 97 == 0) {
            switch (dice.below(8)) {
                case 0: w.magnetOn = !w.magnetOn; break;
                case 1: w.bouncyOn = !w.bouncyOn; break;
                case 2: w.slowMo = !w.slowMo; break;
                case 3: w.frozen = !w.frozen; break;
                case 4: w.windOn = !w.windOn; break;
                case 5: w.collideOn = !w.collideOn; break;
                case 6: {
                    const auto& g = gravities[dice.below(5)];
                    w.gravX = g[0];
                    w.gravY = g[1];
                    break;
                }
                default: pw.fw.workArea = areas[dice.below(5)]; break;
            }
        }
        if (f % 53 == 0 && !w.balls.empty()) {
            // One hand: letting go of the held ball throws it; or grab another.
            if (held) {
                held->dragging = false;
                held.reset();
            } else {
                held = w.balls[static_cast<std::size_t>(dice.below(static_cast<std::int64_t>(w.balls.size())))];
                held->dragging = true;
                held->offX = held->offY = static_cast<double>(held->size) / 2;
                held->vx = held->vy = 0;
            }
        }
        if (f % 211 == 0 && w.balls.size() > 2) {
            ballRef gone = w.balls[static_cast<std::size_t>(dice.below(3))];
            if (gone == held) held.reset();
            removeBall(gone);
        }
        if (f % 307 == 0) spawnSome(3);
        if (f % 3 == 0) {
            // The hand wanders, sometimes far outside the work area.
            pw.fw.cursor.X = static_cast<std::int32_t>(dice.below(4000)) - 1000;
            pw.fw.cursor.Y = static_cast<std::int32_t>(dice.below(3000)) - 1000;
        }
        pw.fw.clockNs += static_cast<std::int64_t>(dice.below(40'000'000));
        pw.fw.clockStepNs = f % 8 == 0 ? 3'000'000 : 6'000'000;

        tick();

        const double limit = 6000 * w.dpiScale;
        for (const ballRef& bp : w.balls) {
            const ball& b = *bp;
            const double side = static_cast<double>(b.size);
            const double margin = (side - 2 * b.r) / 2;
            const double loX = w.workArea.L - margin, hiX = w.workArea.R - side + margin;
            const double loY = w.workArea.T - margin, hiY = w.workArea.B - side + margin;
            bool ok = finite(b) && b.size % 2 == 0 && b.size == ballSizeFor(b.r, w.dpiScale);
            ok = ok && (loX <= hiX ? (b.x >= loX && b.x <= hiX) : b.x == hiX);
            ok = ok && (loY <= hiY ? (b.y >= loY && b.y <= hiY) : b.y == hiY);
            ok = ok && orthoError(b.rot) < 1e-9;
            // Motion keeps speeds within the limit; a collision after it may
            // at most about triple a speed, and the next frame limits it again.
            ok = ok && std::hypot(b.vx, b.vy) <= 3 * limit;
            if (!w.collideOn && !w.frozen) ok = ok && std::hypot(b.vx, b.vy) <= limit * (1 + 1e-12);
            ok = ok && b.placed && b.sx == roundHalfAwayInt(b.x) && b.sy == roundHalfAwayInt(b.y);
            if (!ok) {
                ++bad;
                CAPTURE(f);
                CAPTURE(b.x);
                CAPTURE(b.y);
                CAPTURE(b.vx);
                CAPTURE(b.vy);
                CAPTURE(orthoError(b.rot));
                FAIL_CHECK("a ball left its invariants");
            }
        }
        if (w.balls.size() != w.sortedBalls.size() || w.balls.size() != w.ballByHwnd.size()) {
            ++bad;
            FAIL_CHECK("the holders disagree");
        }
    }
    CHECK(bad == 0);
    CHECK(w.frameNo == frames);
    CHECK(w.balls.size() > 10);
}
