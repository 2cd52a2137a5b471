/*
 * Keeps a ball's window, its surface and its entries in the world's containers in step. A ball
 * enters `balls`, `sortedBalls` and `ballByHwnd` only once its window exists, and leaves all three
 * before that window is destroyed. Both functions work on `theWorld`, which must be set
 * beforehand.
 */
#include "app/lifecycle.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/rounding.h"
#include "look/pattern.h"
#include "platform/surfaces.h"

namespace zibber {

namespace {

constexpr double baseRadius = 62;  // px per unit of dpiScale
constexpr std::int64_t styleCount = patternCount;
constexpr double idleTumble = 1.9;  // rad/s
constexpr double maxInitialSpin = 3;  // rad/s
constexpr std::uint32_t ballExStyle = WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST;

// Takes the first entry referring to `b` out, keeping the order of the rest.
bool eraseFirst(std::vector<ballRef>& list, const ball* b) {
    auto it = std::find_if(list.begin(), list.end(), [b](const ballRef& e) { return e.get() == b; });
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

}  // namespace

void spawn(double x, double y, double vx, double vy) {
    world& w = *theWorld;
    if (w.balls.size() >= ballLimit) return;

    // The draws happen in a fixed order: radius, colours, style, orientation,
    // idle tumble, spin.
    auto b = std::make_shared<ball>();
    const double u = w.random.uniform();
    // At a scale of 1, u = 0.5 gives 0.95 * 62 = 58.9 px.
    b->r = (0.75 + 0.4 * u) * (baseRadius * w.dpiScale);
    b->size = ballSizeFor(b->r, w.dpiScale);
    b->x = x;
    b->y = y;
    b->vx = vx;
    b->vy = vy;
    pickColorPair(w.random, b->col, b->col2);
    b->style = w.random.below(styleCount);
    b->rot = randomRot(w.random);
    b->drawnRot = b->rot;
    // The angle picks only the direction of the idle tumble; its speed is the same for every ball.
    const double phase = 2 * std::numbers::pi * w.random.uniform();
    b->idleX = idleTumble * std::cos(phase);
    b->idleY = idleTumble * std::sin(phase);
    b->omega = maxInitialSpin * (2 * w.random.uniform() - 1);

    // Window rectangles at creation are truncated; the frame tick rounds.
    const auto left = static_cast<std::int32_t>(truncInt(x));
    const auto top = static_cast<std::int32_t>(truncInt(y));
    const auto side = static_cast<std::int32_t>(b->size);
    b->hwnd = win->CreateWindowExW(ballExStyle, w.ballClass.c_str(), u"Zibber", WS_POPUP, left, top, side, side, 0,
                                   0, w.hInstance, nullptr);
    if (!b->hwnd) return;

    w.balls.push_back(b);
    w.sortedBalls.push_back(b);
    w.ballByHwnd[b->hwnd] = b;
    // The noted place is the truncated one: at x = 10.7 the window opens at 10, and the next
    // frame, rounding to 11, sees a difference and moves it.
    b->sx = left;
    b->sy = top;
    b->placed = true;

    b->initSurface();
    b->draw();
    presentLayered(b->hwnd, b->memDC, b->size, b->size);
    win->SetWindowPos(b->hwnd, HWND_TOPMOST, left, top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    win->ShowWindow(b->hwnd, SW_SHOWNOACTIVATE);
}

void removeBall(ballRef b) {
    world& w = *theWorld;
    // Being listed in `balls` is the test for being live, so a second call frees nothing twice.
    if (!b || !eraseFirst(w.balls, b.get())) return;
    eraseFirst(w.sortedBalls, b.get());
    // Destroying a window sends it messages at once; with the entry gone, `wndProc` finds no ball
    // for them.
    w.ballByHwnd.erase(b->hwnd);
    win->DestroyWindow(b->hwnd);
    b->freeSurface();
    if (w.balls.empty()) win->PostQuitMessage(0);
}

}  // namespace zibber
