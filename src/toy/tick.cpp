#include "toy/tick.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/rounding.h"
#include "icons/icon_physics.h"
#include "look/surface.h"
#include "toy/collisions.h"
#include "toy/hotkeys.h"
#include "toy/motion.h"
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

// Patterned balls whose orientation moved visibly (`stale`, by index in
// balls), starting where the last frame's budget ran out. Plain balls look
// the same at any orientation.
void redrawWithinBudget(world& w, const std::vector<std::uint8_t>& stale) {
    const auto n = static_cast<std::int64_t>(w.balls.size());
    if (n == 0) return;
    if (w.drawCursor >= n) w.drawCursor = 0;
    const std::int64_t start = win->monotonicNs();
    // `at` is (drawCursor + i) mod n.
    for (std::int64_t i = 0, at = w.drawCursor; i < n; ++i, at = at + 1 == n ? 0 : at + 1) {
        if (!stale[static_cast<std::size_t>(at)]) continue;
        if (win->monotonicNs() - start > redrawBudgetNs) {
            w.drawCursor = at;
            return;
        }
        redraw(*w.balls[static_cast<std::size_t>(at)]);
    }
}

// All moves of the frame go to the window manager in one deferred batch; when
// the batch cannot be made, each window is moved on its own.
// The rounded position of a moved ball.
struct roundedPlace {
    std::int64_t x, y;
};

// `to` holds each moved ball's rounded position.
void moveWindows(world& w, bool reassertTopmost, const std::vector<roundedPlace>& to) {
    if (w.movedBalls.empty()) return;
    const std::uint32_t flags = reassertTopmost ? (SWP_NOSIZE | SWP_NOACTIVATE)
                                                : (SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    bool batched = false;
    handle batch = win->BeginDeferWindowPos(static_cast<std::int32_t>(w.movedBalls.size()));
    if (batch) {
        batched = true;
        for (std::size_t k = 0; k < w.movedBalls.size(); ++k) {
            batch = win->DeferWindowPos(batch, w.movedBalls[k]->hwnd, HWND_TOPMOST, static_cast<std::int32_t>(to[k].x),
                                        static_cast<std::int32_t>(to[k].y), 0, 0, flags);
            if (!batch) {
                batched = false;
                break;
            }
        }
        if (batched) win->EndDeferWindowPos(batch);
    }
    if (!batched) {
        for (std::size_t k = 0; k < w.movedBalls.size(); ++k) {
            win->SetWindowPos(w.movedBalls[k]->hwnd, HWND_TOPMOST, static_cast<std::int32_t>(to[k].x),
                              static_cast<std::int32_t>(to[k].y), 0, 0, flags);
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
    moveBalls(dt, cursorX, cursorY);
    if (w.collideOn && !w.frozen) collideAll();
    if (!w.frozen) stepIcons(dt);

    // Clamp into the work area, so that a shrinking one pushes every ball
    // inside, frozen or dragged; the upper bound wins for an oversized ball.
    // The same pass notes which balls need drawing again: nothing between
    // here and the redraws turns a ball, so the answers hold until then.
    static std::vector<roundedPlace> to;
    static std::vector<std::uint8_t> stale;
    static std::vector<ball*> dragged;
    w.movedBalls.clear();
    to.clear();
    dragged.clear();
    stale.assign(w.balls.size(), 0);
    for (std::size_t k = 0; k < w.balls.size(); ++k) {
        ball& b = *w.balls[k];
        const double side = static_cast<double>(b.size);
        const double margin = (side - 2 * b.r) / 2;
        b.x = std::min(std::max(b.x, static_cast<double>(w.workArea.L) - margin),
                       static_cast<double>(w.workArea.R) - side + margin);
        b.y = std::min(std::max(b.y, static_cast<double>(w.workArea.T) - margin),
                       static_cast<double>(w.workArea.B) - side + margin);
        const std::int64_t roundX = roundHalfAwayInt(b.x), roundY = roundHalfAwayInt(b.y);
        if (reassertTopmost || !b.placed || roundX != b.sx || roundY != b.sy) {
            w.movedBalls.push_back(&b);
            to.push_back({roundX, roundY});
        }
        const bool turned = b.style != 0 && b.rotChanged();
        // The ball in the hand is redrawn whenever it turned visibly, whatever
        // the budget, and then no longer needs it.
        if (turned && b.dragging) {
            dragged.push_back(&b);
        } else {
            stale[k] = turned;
        }
    }
    for (ball* b : dragged) redraw(*b);
    redrawWithinBudget(w, stale);

    moveWindows(w, reassertTopmost, to);
    for (std::size_t k = 0; k < w.movedBalls.size(); ++k) {
        ball& b = *w.movedBalls[k];
        b.sx = to[k].x;
        b.sy = to[k].y;
        b.placed = true;
    }
}

lresult timerProc(handle, std::uint32_t, wparam, lparam) {
    tick();
    return 0;
}

}  // namespace zibber
