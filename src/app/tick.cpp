#include "app/tick.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/frame_stats.h"
#include "app/hotkeys.h"
#include "core/rounding.h"
#include "icons/icon_physics.h"
#include "physics/collisions.h"
#include "physics/motion.h"
#include "platform/surfaces.h"
#include "world/world.h"

#if defined(__SSE__) || defined(_M_X64) || defined(_M_AMD64)
#include <xmmintrin.h>
#define ZIBBER_PREFETCH 1
#endif

namespace zibber {

namespace {

constexpr std::int64_t nsPerSecond = 1'000'000'000;
constexpr double stalledStep = 0.016;    // s, when the clock has not advanced
constexpr double longestStep = 0.033;    // s, so that a stall is no leap
constexpr double slowMotion = 0.25;
constexpr std::int64_t workAreaEvery = 120;  // frames
constexpr std::int64_t topmostEvery = 240;   // frames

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

// The balls lie apart in memory, out of the hardware's reach to foresee: the
// pass over them asks for the head of the record (the fields every frame
// reads, in its first two cache lines) a few balls ahead.
constexpr std::size_t lookAhead = 4;
inline void prefetchHead([[maybe_unused]] const ball* b) {
#if ZIBBER_PREFETCH
    _mm_prefetch(reinterpret_cast<const char*>(b), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(b) + 64, _MM_HINT_T0);
#endif
}

void redraw(ball& b) {
    {
        const frameStats::timed drawing(frameStats::phase::draw);
        b.draw();
    }
    const frameStats::timed presenting(frameStats::phase::present);
    presentLayered(b.hwnd, b.memDC, b.size, b.size);
}

// Patterned balls whose orientation moved visibly (`stale`: their indices in
// balls, ascending), starting where the last frame's budget ran out and going
// round. Plain balls look the same at any orientation.
void redrawWithinBudget(world& w, const std::vector<std::size_t>& stale) {
    const auto n = static_cast<std::int64_t>(w.balls.size());
    if (n == 0) return;
    if (w.drawCursor >= n) w.drawCursor = 0;
    const std::int64_t start = win->monotonicNs();
    const auto resume = std::lower_bound(stale.begin(), stale.end(), static_cast<std::size_t>(w.drawCursor));
    // False once the budget has run out, with the cursor left at `at`.
    auto draw = [&](std::size_t at) {
        if (win->monotonicNs() - start > redrawBudgetNs) {
            w.drawCursor = static_cast<std::int64_t>(at);
            return false;
        }
        redraw(*w.balls[at]);
        return true;
    };
    for (auto it = resume; it != stale.end(); ++it) {
        if (!draw(*it)) return;
    }
    for (auto it = stale.begin(); it != resume; ++it) {
        if (!draw(*it)) return;
    }
}

// All moves of the frame go to the window manager in one deferred batch; when
// the batch cannot be made, each window is moved on its own, to the place the
// ball has noted (sx, sy).
void moveWindows(world& w, bool reassertTopmost) {
    const std::vector<ball*>& moved = w.movedBalls;
    if (moved.empty()) return;
    const frameStats::timed moving(frameStats::phase::move, static_cast<std::int64_t>(moved.size()));
    const std::uint32_t flags = reassertTopmost ? (SWP_NOSIZE | SWP_NOACTIVATE)
                                                : (SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    bool batched = false;
    handle batch = win->BeginDeferWindowPos(static_cast<std::int32_t>(moved.size()));
    if (batch) {
        batched = true;
        // Taken from the table once: through `win` it would be loaded again
        // for every window, as any call might have changed the binding.
        const auto defer = win->DeferWindowPos;
        for (const ball* b : moved) {
            batch = defer(batch, b->hwnd, HWND_TOPMOST, static_cast<std::int32_t>(b->sx),
                          static_cast<std::int32_t>(b->sy), 0, 0, flags);
            if (!batch) {
                batched = false;
                break;
            }
        }
        if (batched) win->EndDeferWindowPos(batch);
    }
    if (!batched) {
        const auto place = win->SetWindowPos;
        for (const ball* b : moved) {
            place(b->hwnd, HWND_TOPMOST, static_cast<std::int32_t>(b->sx), static_cast<std::int32_t>(b->sy), 0, 0,
                  flags);
        }
    }
}

// The frame's step of time (slowed in slow motion), the clock and the wind
// that go with it, and the frame count.
double advanceClock(world& w) {
    double dt = measureStep(w);
    if (w.slowMo) dt = dt * slowMotion;

    w.simTime = w.simTime + dt;
    w.windForce = (1600 * std::sin(0.9 * w.simTime) + 700 * std::sin(2.3 * w.simTime)) * w.dpiScale;

    w.frameNo = w.frameNo + 1;
    return dt;
}

// Clamps every ball into the work area, so that a shrinking one pushes every
// ball inside, frozen or dragged; the upper bound wins for an oversized ball.
// The same pass notes which balls need drawing again (the world's `stale` and
// `dragged` scratch): nothing between here and the redraws turns a ball, so
// the answers hold until then. It notes each ball's window place too, and
// which windows move (`movedBalls`), before the windows are moved: nothing
// reads the places meanwhile, and they stand whether or not a move fails.
// Tried: the ball record aligned to 64 bytes, its fields in another order, the
// clamp in lanes, a compact list of window moves; no gain
// (docs/speed-journal.md, the frame's passes and the ball record).
void keepInsideAndNote(world& w, bool reassertTopmost) {
    std::vector<std::size_t>& stale = w.scratch.stale;
    std::vector<ball*>& dragged = w.scratch.dragged;
    stale.clear();
    dragged.clear();
    const double left = static_cast<double>(w.workArea.L), top = static_cast<double>(w.workArea.T);
    const double right = static_cast<double>(w.workArea.R), bottom = static_cast<double>(w.workArea.B);
    const std::size_t n = w.balls.size();
    const ballRef* const balls = w.balls.data();
    // Each ball is written at the end of the list of moved ones, which grows
    // past it only if its window moves: whether it does goes either way from
    // one ball to the next, and a branch on it would often be mispredicted.
    w.movedBalls.resize(n);
    ball** const moved = w.movedBalls.data();
    std::size_t movedCount = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (k + lookAhead < n) prefetchHead(balls[k + lookAhead].get());
        ball& b = *balls[k];
        const double side = static_cast<double>(b.size);
        const double margin = (side - 2 * b.r) / 2;
        b.x = std::min(std::max(b.x, left - margin), right - side + margin);
        b.y = std::min(std::max(b.y, top - margin), bottom - side + margin);
        const std::int64_t roundX = roundHalfAwayInt(b.x), roundY = roundHalfAwayInt(b.y);
        moved[movedCount] = &b;
        movedCount += (reassertTopmost | !b.placed | (roundX != b.sx) | (roundY != b.sy)) ? 1 : 0;
        b.sx = roundX;
        b.sy = roundY;
        b.placed = true;
        if (b.style != 0 && b.rotChanged()) {
            // The ball in the hand is redrawn whenever it turned visibly,
            // whatever the budget, and then no longer needs it.
            if (b.dragging) {
                dragged.push_back(&b);
            } else {
                stale.push_back(k);
            }
        }
    }
    w.movedBalls.resize(movedCount);
}

}  // namespace

void tick() {
    const frameStats::wholeFrame measured;
    world& w = *theWorld;

    const double dt = advanceClock(w);
    if (w.frameNo % workAreaEvery == 0) win->SystemParametersInfoW(SPI_GETWORKAREA, 0, &w.workArea, 0);
    // Other top-most windows may have risen above the balls; not while the
    // menu is open, which must stay above them.
    const bool reassertTopmost = w.frameNo % topmostEvery == 0 && !w.activeMenu;

    pollHotkeys();

    // The cursor reaches the motion only through a ball in the hand or the
    // magnet's pull, which a frozen world does not feel. Other frames leave it
    // unasked: under Wine every query is a round trip to the server, most of
    // what a frame at rest would cost.
    bool cursorUsed = w.magnetOn && !w.frozen;
    for (std::size_t k = 0; !cursorUsed && k < w.balls.size(); ++k) cursorUsed = w.balls[k]->dragging;
    point cursor{0, 0};
    if (cursorUsed) win->GetCursorPos(&cursor);
    const auto cursorX = static_cast<double>(cursor.X);
    const auto cursorY = static_cast<double>(cursor.Y);

    // A dragged ball follows the hand even in a frozen world.
    moveBalls(w, dt, cursorX, cursorY);
    if (w.collideOn && !w.frozen) collideAll(w);
    if (!w.frozen) stepIcons(w, dt);
    w.desk.watch(w.lastTick);

    keepInsideAndNote(w, reassertTopmost);
    for (ball* b : w.scratch.dragged) redraw(*b);
    redrawWithinBudget(w, w.scratch.stale);

    moveWindows(w, reassertTopmost);
}

lresult timerProc(handle, std::uint32_t, wparam, lparam) {
    tick();
    return 0;
}

}  // namespace zibber
