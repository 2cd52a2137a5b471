/*
 * Sends mouse, capture and close messages to ball windows and checks what they do to the ball, the
 * mouse capture, the menu and the recorded platform calls. A press only stores where the hand
 * grips the ball; the ball follows the cursor in tick(), so drag tests alternate cursor moves with
 * frame(), which advances the fake clock first. Messages go through the platform's send() where
 * the window exists, and straight to wndProc where the handle may name no window. Tests that count
 * calls clear the shared call log just before the message.
 */
#include <doctest/doctest.h>

#include <cmath>
#include <cstdint>

#include "app/ball_input.h"
#include "app/tick.h"
#include "menu/menu_window.h"
#include "started_toy.h"

using namespace zibber;
using testing::startedToy;

namespace {

// Packs the delta into the high word, as WM_MOUSEWHEEL carries it. The step through the unsigned
// 16-bit type keeps a negative delta from spreading its sign into the upper bits: -120 becomes
// 0xFF88 and then 0xFF880000.
wparam wheel(std::int32_t delta) {
    return static_cast<wparam>(static_cast<std::uint16_t>(static_cast<std::int16_t>(delta))) << 16;
}

// The position is the window's left or top edge, so the centre lies half the window's side further
// in.
double centreX(const ball& b) { return b.x + static_cast<double>(b.size) / 2; }
double centreY(const ball& b) { return b.y + static_cast<double>(b.size) / 2; }

// One frame, 10 ms after the previous one.
void frame(fake::fakeWin& fw) {
    fw.clockNs += 10'000'000;
    tick();
}

}  // namespace

TEST_CASE("a left press grabs the ball where the cursor holds it") {
    startedToy toy;
    ball& b = *toy.w.balls[1];
    // The ball must be moving first, or the zero velocities after the press would prove nothing.
    REQUIRE(std::hypot(b.vx, b.vy) > 0);
    toy.fw.cursor = point{1000, 250};

    SUBCASE("the grip is measured from the cursor, not the message") {
        // The message claims client point (5, 5), which would give offsets of 5. The expected
        // offsets come from the cursor at (1000, 250) instead.
        CHECK(toy.fw.send(b.hwnd, WM_LBUTTONDOWN, 0x0001, 0x00050005) == 0);
        CHECK(b.dragging);
        CHECK(b.offX == 1000 - b.x);
        CHECK(b.offY == 250 - b.y);
        CHECK(b.vx == 0);
        CHECK(b.vy == 0);
        CHECK(toy.fw.capture == b.hwnd);
    }
    SUBCASE("a failed cursor read measures from (0, 0)") {
        // With the read failing, the offsets must come from (0, 0) and not from the cursor's real
        // place at (1000, 250).
        toy.fw.failCall("GetCursorPos");
        toy.fw.send(b.hwnd, WM_LBUTTONDOWN);
        CHECK(b.dragging);
        CHECK(b.offX == -b.x);
        CHECK(b.offY == -b.y);
    }
    SUBCASE("a falling ball stops dead under the cursor at its grip point") {
        const double x = b.x, y = b.y;
        toy.fw.send(b.hwnd, WM_LBUTTONDOWN);
        // Twenty frames are 200 ms with the cursor at rest, so any fall that still reached the
        // held ball would add up and show.
        for (int i = 0; i < 20; ++i) frame(toy.fw);
        CHECK(b.x == doctest::Approx(x));
        CHECK(b.y == doctest::Approx(y));
        CHECK(std::abs(b.vx) < 1e-9);
        CHECK(std::abs(b.vy) < 1e-9);
    }
}

TEST_CASE("releasing the button throws the ball with the hand's velocity") {
    startedToy toy;
    ball& b = *toy.w.balls[0];
    // The cast drops the fraction, so the grip lies within a pixel of the centre, not exactly on
    // it.
    toy.fw.cursor = point{static_cast<std::int32_t>(centreX(b)), static_cast<std::int32_t>(centreY(b))};
    toy.fw.send(b.hwnd, WM_LBUTTONDOWN);
    for (int i = 0; i < 10; ++i) {
        toy.fw.cursor.X += 10;  // 1000 px/s to the right
        frame(toy.fw);
    }
    CHECK(toy.fw.send(b.hwnd, WM_LBUTTONUP) == 0);
    CHECK_FALSE(b.dragging);
    CHECK(toy.fw.capture == 0);
    // The hand moves at 1000 px/s; the bound leaves a tenth for the held ball lagging behind it.
    CHECK(b.vx > 900);
    const double x = b.x;
    frame(toy.fw);
    // At 900 px/s a 10 ms frame covers 9 px, so 8 px still tells a flying ball from a stopped one.
    CHECK(b.x > x + 8);  // flies on, no longer held
}

TEST_CASE("a button release without a press does nothing") {
    startedToy toy;
    ball& b = *toy.w.balls[0];
    const double vx = b.vx, vy = b.vy;
    toy.fw.calls.clear();
    CHECK(toy.fw.send(b.hwnd, WM_LBUTTONUP) == 0);
    // A release that ends no drag must not give up a capture the ball never took.
    CHECK(toy.callsSince("ReleaseCapture") == 0);
    CHECK_FALSE(b.dragging);
    CHECK(b.vx == vx);
    CHECK(b.vy == vy);
}

TEST_CASE("losing the capture in the middle of a drag throws the ball") {
    startedToy toy;
    ball& b = *toy.w.balls[0];
    toy.fw.cursor = point{500, 300};
    toy.fw.send(b.hwnd, WM_LBUTTONDOWN);
    REQUIRE(toy.fw.capture == b.hwnd);

    SUBCASE("to another window, which keeps it") {
        // The menu a right click opens takes the capture this way.
        handle other = win->CreateWindowExW(WS_EX_LAYERED, u"ZibberMenu", u"Zibber Menu", WS_POPUP, 0, 0, 10, 10,
                                            0, 0, 0, nullptr);
        REQUIRE(other != 0);
        // Taking the capture makes the platform tell the ball's window that it lost it; the test
        // sends nothing itself. Ending the drag must not release the capture here, or the new
        // owner would lose it at once.
        win->SetCapture(other);
        CHECK_FALSE(b.dragging);
        CHECK(toy.fw.capture == other);
    }
    SUBCASE("to nobody") {
        // The capture still names the ball's window when this message arrives, so the zero below
        // shows that ending the drag also clears it.
        CHECK(toy.fw.send(b.hwnd, WM_CAPTURECHANGED, 0, 0) == 0);
        CHECK_FALSE(b.dragging);
        CHECK(toy.fw.capture == 0);
    }
    // No stuck drag: the hand moves on, the ball does not follow it, and the
    // frame keeps it inside the work area.
    const double x = b.x;
    // Three seconds in which the cursor sweeps from x = -4000 to 4970, far below the work area. A
    // ball still tied to the hand would be dragged along with it.
    for (int i = 0; i < 300; ++i) {
        toy.fw.cursor = point{-4000 + 30 * i, 5000};
        frame(toy.fw);
        // The window is wider than the ball, so its empty margin may hang over the edge while the
        // ball itself is inside. With a radius of 46.5 and a size of 106 that margin is 6.5 px,
        // within the 10 allowed.
        CHECK(b.x >= toy.w.workArea.L - 10);
        CHECK(b.x + static_cast<double>(b.size) <= toy.w.workArea.R + 10);
        CHECK(b.y + static_cast<double>(b.size) <= toy.w.workArea.B + 10);
    }
    CHECK_FALSE(b.dragging);
    // The cursor travels 8970 px, so a drift under 400 px can only be the ball's own motion.
    CHECK(std::abs(b.x - x) < 400);
    CHECK(toy.fw.send(b.hwnd, WM_LBUTTONUP) == 0);
}

TEST_CASE("a double click gives the next style and new colours") {
    struct row {
        std::int64_t from, to;
    };
    // An ordinary step from the first style, one from the middle, and the last style, 37, which
    // wraps round to 0.
    for (row c : {row{0, 1}, row{12, 13}, row{37, 0}}) {
        CAPTURE(c.from);
        startedToy toy;
        ball& b = *toy.w.balls[2];
        b.style = c.from;
        // Read after the style is set by hand, so the single extra present belongs to the double
        // click.
        const std::int64_t presented = toy.fw.find(b.hwnd)->presentCount;
        CHECK(toy.fw.send(b.hwnd, WM_LBUTTONDBLCLK) == 0);
        CHECK(b.style == c.to);
        CHECK_FALSE(b.dragging);  // the second press does not grab
        CHECK(toy.fw.find(b.hwnd)->presentCount == presented + 1);
    }
    // New colours: over a few double clicks the pair changes.
    startedToy toy;
    ball& b = *toy.w.balls[0];
    bool changed = false;
    // The colours are drawn at random and may come out as they were, so one unchanged pair is no
    // failure. The loop stops at the first change in either colour.
    for (int i = 0; i < 8 && !changed; ++i) {
        const colour col = b.col, col2 = b.col2;
        toy.fw.send(b.hwnd, WM_LBUTTONDBLCLK);
        changed = b.col != col || b.col2 != col2;
    }
    CHECK(changed);
}

TEST_CASE("the middle button, or closing the window (Alt+F4), pops the ball; the last one ends the program") {
    for (std::uint32_t pop : {WM_MBUTTONUP, WM_CLOSE}) {
        CAPTURE(pop);
        startedToy toy;
        // A copy of the handle, since the ball it came from is gone once the message has been
        // handled.
        const handle first = toy.w.balls[0]->hwnd;
        CHECK(toy.fw.send(first, pop) == 0);
        CHECK(toy.w.balls.size() == 2);
        CHECK(toy.w.sortedBalls.size() == 2);
        CHECK(toy.w.ballByHwnd.count(first) == 0);
        CHECK(toy.fw.find(first) == nullptr);
        CHECK_FALSE(toy.fw.quitPosted);

        // A ball popped in the middle of its drag: the capture goes with it.
        ball& held = *toy.w.balls[0];
        // The reference is good only until the pop, which takes the ball out of the list. The
        // handle is read before that message is sent, and the reference is not used afterwards.
        toy.fw.send(held.hwnd, WM_LBUTTONDOWN);
        CHECK(toy.fw.send(held.hwnd, pop) == 0);
        CHECK(toy.fw.capture == 0);

        toy.fw.send(toy.w.balls[0]->hwnd, pop);
        CHECK(toy.w.balls.empty());
        CHECK(toy.fw.quitPosted);
        CHECK(toy.fw.quitCode == 0);
    }
}

TEST_CASE("the wheel scales the radius by 1.12 per notch about the centre") {
    struct row {
        std::int32_t delta;
        double factor;
    };
    // The factor is 1.12 to the power of delta / 120, with the fraction kept: 60 gives the square
    // root of 1.12, about 1.058. Whole-number division would make the rows 1, -1 and 60 do
    // nothing.
    for (row c : {row{120, 1.12}, row{240, 1.12 * 1.12}, row{-120, 1 / 1.12}, row{-240, std::pow(1.12, -2.0)},
                  row{1, std::pow(1.12, 1 / 120.0)}, row{-1, std::pow(1.12, -1 / 120.0)},
                  row{60, std::pow(1.12, 0.5)}}) {
        CAPTURE(c.delta);
        startedToy toy;
        ball& b = *toy.w.balls[1];
        const double r = b.r, cx = centreX(b), cy = centreY(b);
        // The low word holds the key flags. Only the high word may count as the delta, so a held
        // Ctrl must not change the result.
        CHECK(toy.fw.send(b.hwnd, WM_MOUSEWHEEL, wheel(c.delta) | 0x0008 /* MK_CONTROL */, 0x01000100) == 0);
        CHECK(b.r == doctest::Approx(r * c.factor).epsilon(1e-12));
        CHECK(b.size == ballSizeFor(b.r, toy.w.dpiScale));
        // The window's side is a whole even number and does not grow exactly with the radius, so
        // the centre is allowed half a pixel.
        CHECK(std::abs(centreX(b) - cx) <= 0.5);
        CHECK(std::abs(centreY(b) - cy) <= 0.5);
    }
}

// The grip scales with the radius, so the hand stays at the same spot of the ball's face. The two
// extreme rows check that the scale used is the one left after clamping, not the one the wheel
// asked for.
TEST_CASE("a wheel turn on a held ball keeps the point under the hand under the hand") {
    struct row {
        const char* what;
        std::uint32_t dpi;
        std::int32_t delta;
        double gripX, gripY;  // where the hand holds the ball, in radii from its centre
    };
    const row rows[] = {
        {"a notch up", 96, 120, 0.5, -0.3},
        {"two notches down", 96, -240, -0.7, 0.6},
        {"a fraction of a notch", 96, 30, 0.8, 0.1},
        {"up to the largest radius", 144, 32767, 0.4, -0.2},
        {"down to the smallest radius", 96, -32768, -0.9, -0.1},
        {"held by the centre", 120, 120, 0, 0},
    };
    for (const row& c : rows) {
        CAPTURE(c.what);
        // The dpi is set through the start-up hook because the radius limits and window sizes
        // depend on the scale: 144 gives 1.5.
        startedToy toy([&](fake::fakeWin& fw) { fw.dpi = c.dpi; });
        toy.w.collideOn = false;  // nothing but the hand moves the ball
        ball& b = *toy.w.balls[0];
        // Puts the ball's centre at (960, 520), from which the cursor's place is worked out below.
        b.x = 960 - static_cast<double>(b.size) / 2;
        b.y = 520 - static_cast<double>(b.size) / 2;
        toy.fw.cursor = point{static_cast<std::int32_t>(960 + c.gripX * b.r),
                              static_cast<std::int32_t>(520 + c.gripY * b.r)};
        toy.fw.send(b.hwnd, WM_LBUTTONDOWN);
        // One frame lets the held ball settle under the hand before the distances are measured.
        frame(toy.fw);
        const double r0 = b.r;
        // Measured again rather than taken from the row, because the cursor sits on whole pixels
        // and so misses the asked grip slightly.
        const double dx = toy.fw.cursor.X - centreX(b), dy = toy.fw.cursor.Y - centreY(b);

        toy.fw.send(b.hwnd, WM_MOUSEWHEEL, wheel(c.delta));
        REQUIRE(b.r != r0);
        const double k = b.r / r0;
        // Offsets count from the window's edge, so the grip is half the new side plus the scaled
        // distance from the centre. If the radius goes from 50 to 56, k is 1.12 and a hand 25 px
        // right of the centre must end up 28 px right of it.
        CHECK(b.offX == doctest::Approx(static_cast<double>(b.size) / 2 + dx * k));
        CHECK(b.offY == doctest::Approx(static_cast<double>(b.size) / 2 + dy * k));
        // Several frames, because tick() places the ball from the stored offsets; a stale offset
        // would pull the ball away from the grip after the wheel message.
        for (int i = 0; i < 3; ++i) {
            frame(toy.fw);
            // The ball's point under the hand lies as far out, in radii, as before.
            CHECK((toy.fw.cursor.X - centreX(b)) / b.r == doctest::Approx(dx / r0));
            CHECK((toy.fw.cursor.Y - centreY(b)) / b.r == doctest::Approx(dy / r0));
        }
    }
}

TEST_CASE("extreme wheel deltas are clamped by the radius limits") {
    struct row {
        wparam wp;
        double r;
    };
    // A delta of -32768 is about -273 notches, which shrinks any radius to almost nothing before
    // the limit catches it. The second row is the same value written out in bits, and the last
    // fills the upper half of the 64-bit parameter, which must be ignored.
    for (row c : {row{wheel(-32768), 18}, row{wparam{0x8000} << 16, 18}, row{wheel(32767), 230},
                  row{(wparam{0xFFFF'FFFFu} << 32) | wheel(-32768), 18}}) {
        CAPTURE(c.wp);
        startedToy toy([](fake::fakeWin& fw) { fw.dpi = 144; });
        ball& b = *toy.w.balls[0];
        CHECK(toy.fw.send(b.hwnd, WM_MOUSEWHEEL, c.wp) == 0);
        // The limits scale with the dpi: at 1.5 the radius stops at 27 and 345.
        CHECK(b.r == doctest::Approx(c.r * 1.5));
        CHECK(std::isfinite(b.x));
        CHECK(b.size == ballSizeFor(b.r, 1.5));
    }
}

TEST_CASE("the listed messages return 0 and do nothing for a window that is no ball") {
    startedToy toy;
    // A window of the ball class that no ball owns, and a handle of no window.
    handle stranger =
        win->CreateWindowExW(WS_EX_LAYERED, u"ZibberMain", u"Zibber", WS_POPUP, 0, 0, 50, 50, 0, 0, 0, nullptr);
    REQUIRE(stranger != 0);
    for (handle h : {stranger, handle{0xDEAD0}, handle{0}}) {
        CAPTURE(h);
        for (std::uint32_t m : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONUP, WM_MBUTTONUP,
                                WM_MOUSEWHEEL, WM_CAPTURECHANGED}) {
            CAPTURE(m);
            toy.fw.calls.clear();
            // Called directly because two of the three handles name no window to send to.
            CHECK(wndProc(h, m, wheel(-240), 0) == 0);
            if (m == WM_RBUTTONUP) {
                // The one exception: the menu opens all the same, for no ball.
                const std::shared_ptr<menuWin> menu = toy.w.activeMenu;
                REQUIRE(menu);
                CHECK(menu->target == nullptr);
                // Closed so that the next handle has to open a menu of its own. The local pointer
                // keeps the menu alive through the call.
                menu->close();
                continue;
            }
            CHECK(toy.callsSince("DefWindowProcW") == 0);
        }
        // Neither the presses nor the menus, now closed, may leave the mouse captured.
        CHECK(toy.fw.capture == 0);
    }
    CHECK(toy.w.balls.size() == 3);
    for (const ballRef& b : toy.w.balls) CHECK_FALSE(b->dragging);
}

TEST_CASE("a right release opens the menu and is not passed on") {
    startedToy toy;
    toy.fw.calls.clear();
    CHECK(toy.fw.send(toy.w.balls[0]->hwnd, WM_RBUTTONUP) == 0);
    // The default procedure answers a right release with WM_CONTEXTMENU, a second request for a
    // menu.
    CHECK(toy.callsSince("DefWindowProcW") == 0);
    REQUIRE(toy.w.activeMenu);
    CHECK(toy.w.activeMenu->target == toy.w.balls[0]);
    CHECK(toy.w.balls.size() == 3);
}

TEST_CASE("every other message goes to the default procedure") {
    startedToy toy;
    const handle h = toy.w.balls[0]->hwnd;
    for (std::uint32_t m : {WM_MOUSEMOVE, WM_RBUTTONDOWN, WM_MBUTTONDOWN, WM_KEYDOWN, WM_CANCELMODE, WM_NULL}) {
        CAPTURE(m);
        toy.fw.calls.clear();
        // The parameters are arbitrary; only the hand-over to the default procedure is counted.
        wndProc(h, m, 1, 2);
        CHECK(toy.callsSince("DefWindowProcW") == 1);
    }
    // Closing a window that is no ball is left to the default as well.
    for (std::uint32_t m : {WM_MOUSEMOVE, WM_CLOSE}) {
        CAPTURE(m);
        toy.fw.calls.clear();
        wndProc(0xDEAD0, m, 0, 0);
        CHECK(toy.callsSince("DefWindowProcW") == 1);
    }
    CHECK(toy.w.balls.size() == 3);
}
