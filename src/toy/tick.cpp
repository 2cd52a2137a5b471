#include "toy/tick.h"

#include <algorithm>
#include <cmath>

#include "core/rounding.h"
#include "icons/icon_physics.h"
#include "look/surface.h"
#include "toy/collisions.h"
#include "toy/hotkeys.h"
#include "toy/world.h"

namespace zibber {

namespace {

constexpr std::int64_t nsPerSecond = 1'000'000'000;
constexpr double stalledStep = 0.016;    // s, when the clock has not advanced
constexpr double longestStep = 0.033;    // s, so that a stall is no leap
constexpr double slowMotion = 0.25;
constexpr std::int64_t workAreaEvery = 120;  // frames
constexpr std::int64_t topmostEvery = 240;   // frames
constexpr std::int64_t redrawBudgetNs = 5'000'000;

double measureStep(world& w) {
    const std::int64_t now = win->monotonicNs();
    const std::int64_t elapsed = now - w.lastTick;
    w.lastTick = now;
    double dt = static_cast<double>(elapsed / nsPerSecond) +
                static_cast<double>(elapsed % nsPerSecond) / static_cast<double>(nsPerSecond);
    if (dt <= 0) {
        dt = stalledStep;
    } else if (dt > longestStep) {
        dt = longestStep;
    }
    return dt;
}

void redraw(ball& b) {
    b.draw();
    presentLayered(b.hwnd, b.memDC, b.size, b.size);
}

// Patterned balls whose orientation moved visibly, starting where the last
// frame's budget ran out. Plain balls look the same at any orientation.
void redrawWithinBudget(world& w) {
    const auto n = static_cast<std::int64_t>(w.balls.size());
    if (n == 0) return;
    if (w.drawCursor >= n) w.drawCursor = 0;
    const std::int64_t start = win->monotonicNs();
    for (std::int64_t i = 0; i < n; ++i) {
        ball& b = *w.balls[static_cast<std::size_t>((w.drawCursor + i) % n)];
        if (b.style == 0 || !b.rotChanged()) continue;
        if (win->monotonicNs() - start > redrawBudgetNs) {
            w.drawCursor = (w.drawCursor + i) % n;
            return;
        }
        redraw(b);
    }
}

// All moves of the frame go to the window manager in one deferred batch; when
// the batch cannot be made, each window is moved on its own.
void moveWindows(world& w, bool reassertTopmost) {
    if (w.movedBalls.empty()) return;
    const std::uint32_t flags = reassertTopmost ? (SWP_NOSIZE | SWP_NOACTIVATE)
                                                : (SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    bool batched = false;
    handle batch = win->BeginDeferWindowPos(static_cast<std::int32_t>(w.movedBalls.size()));
    if (batch) {
        batched = true;
        for (const ballRef& b : w.movedBalls) {
            batch = win->DeferWindowPos(batch, b->hwnd, HWND_TOPMOST, static_cast<std::int32_t>(roundHalfAwayInt(b->x)),
                                        static_cast<std::int32_t>(roundHalfAwayInt(b->y)), 0, 0, flags);
            if (!batch) {
                batched = false;
                break;
            }
        }
        if (batched) win->EndDeferWindowPos(batch);
    }
    if (!batched) {
        for (const ballRef& b : w.movedBalls) {
            win->SetWindowPos(b->hwnd, HWND_TOPMOST, static_cast<std::int32_t>(roundHalfAwayInt(b->x)),
                              static_cast<std::int32_t>(roundHalfAwayInt(b->y)), 0, 0, flags);
        }
    }
}

}  // namespace

void tick() {
    world& w = *theWorld;

    double dt = measureStep(w);
    if (w.slowMo) dt = dt * slowMotion;

    w.simTime = w.simTime + dt;
    w.windForce = (1600 * std::sin(0.9 * w.simTime) + 700 * std::sin(2.3 * w.simTime)) * w.dpiScale;

    w.frameNo = w.frameNo + 1;
    if (w.frameNo % workAreaEvery == 0) win->SystemParametersInfoW(SPI_GETWORKAREA, 0, &w.workArea, 0);
    // Other top-most windows may have risen above the balls; not while the
    // menu is open, which must stay above them.
    const bool reassertTopmost = w.frameNo % topmostEvery == 0 && !w.activeMenu;

    pollHotkeys();

    point cursor{0, 0};
    win->GetCursorPos(&cursor);
    const auto cursorX = static_cast<double>(cursor.X);
    const auto cursorY = static_cast<double>(cursor.Y);

    // A dragged ball follows the hand even in a frozen world.
    for (const ballRef& b : w.balls) {
        if (!w.frozen || b->dragging) b->integrate(dt, cursorX, cursorY);
    }
    if (w.collideOn && !w.frozen) collideAll();
    if (!w.frozen) stepIcons(dt);

    // Clamp into the work area, so that a shrinking one pushes every ball
    // inside, frozen or dragged; the upper bound wins for an oversized ball.
    w.movedBalls.clear();
    for (const ballRef& bp : w.balls) {
        ball& b = *bp;
        const double side = static_cast<double>(b.size);
        const double margin = (side - 2 * b.r) / 2;
        b.x = std::min(std::max(b.x, static_cast<double>(w.workArea.L) - margin),
                       static_cast<double>(w.workArea.R) - side + margin);
        b.y = std::min(std::max(b.y, static_cast<double>(w.workArea.T) - margin),
                       static_cast<double>(w.workArea.B) - side + margin);
        if (reassertTopmost || !b.placed || roundHalfAwayInt(b.x) != b.sx || roundHalfAwayInt(b.y) != b.sy) {
            w.movedBalls.push_back(bp);
        }
    }

    // The ball in the hand is redrawn whenever it turned visibly, whatever
    // the budget.
    for (const ballRef& b : w.balls) {
        if (b->dragging && b->style != 0 && b->rotChanged()) redraw(*b);
    }
    redrawWithinBudget(w);

    moveWindows(w, reassertTopmost);
    for (const ballRef& b : w.movedBalls) {
        b->sx = roundHalfAwayInt(b->x);
        b->sy = roundHalfAwayInt(b->y);
        b->placed = true;
    }
}

lresult timerProc(handle, std::uint32_t, wparam, lparam) {
    tick();
    return 0;
}

}  // namespace zibber
