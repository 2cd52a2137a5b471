/*
 * Checks how balls come into the world and leave it. spawn() draws a random look, makes and
 * presents the window, and enters the ball in three holders: the list, the sorted list and the map
 * by window handle. removeBall() undoes all of that and posts the quit message once the last ball
 * is gone. The tests follow the random draws, the order of platform calls and the count of GDI
 * objects.
 */
#include <doctest/doctest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/lifecycle.h"
#include "look/pattern.h"
#include "unit/physics/physics_fixture.h"

using namespace zibber;
using zibber::testing::physicsWorld;

TEST_CASE("spawn: random look in a fixed order, its own top-most window, drawn, shown without activation") {
    struct row {
        double x, y;
        std::int32_t wantLeft, wantTop;
    };
    // The window's place drops the fraction towards zero, so -100.7 becomes -100 and -0.5 becomes
    // 0, while the ball itself keeps the exact position.
    for (row c : {row{100.7, 200.2, 100, 200}, row{-100.7, -0.5, -100, 0}}) {
        CAPTURE(c.x);
        physicsWorld pw;
        pw.registerBallClass();
        pw.w.random.seed(31);
        pw.fw.foreground = 0;
        // A copy taken before the spawn yields the same numbers again. The replay below must draw
        // in the same order as spawn(), or every later value would differ.
        randomSource replay = pw.w.random;

        spawn(c.x, c.y, 120, -80);
        REQUIRE(pw.w.balls.size() == 1);
        const ballRef& b = pw.w.balls[0];

        // The draws, replayed: radius, colours, style, orientation, idle
        // tumble, spin.
        const double r = (0.75 + 0.4 * replay.uniform()) * 62;
        colour col{}, col2{};
        pickColorPair(replay, col, col2);
        const std::int64_t style = replay.below(patternCount);
        const mat3 rot = randomRot(replay);
        const double phase = 2 * std::numbers::pi * replay.uniform();
        // Maps a draw from 0 to 1 onto a spin between -3 and 3.
        const double omega = 3 * (2 * replay.uniform() - 1);
        CHECK(b->r == r);
        CHECK(b->size == ballSizeFor(r, 1.0));
        CHECK(b->col == col);
        CHECK(b->col2 == col2);
        CHECK(b->style == style);
        CHECK(b->rot == rot);
        CHECK(b->drawnRot == rot);
        // The idle tumble has a fixed strength of 1.9; only its direction is random.
        CHECK(b->idleX == 1.9 * std::cos(phase));
        CHECK(b->idleY == 1.9 * std::sin(phase));
        CHECK(b->omega == omega);
        CHECK(b->wx == 0);
        CHECK(b->wy == 0);
        CHECK_FALSE(b->dragging);
        CHECK(b->x == c.x);
        CHECK(b->y == c.y);
        CHECK(b->vx == 120);
        CHECK(b->vy == -80);
        // One more draw from each source agrees only if spawn() used exactly as many numbers as
        // the replay.
        CHECK(replay.uniform() == pw.w.random.uniform());

        // Held by all three, placed where the window was put.
        CHECK(pw.w.sortedBalls == pw.w.balls);
        CHECK(pw.w.ballByHwnd.at(b->hwnd) == b);
        CHECK(b->sx == c.wantLeft);
        CHECK(b->sy == c.wantTop);
        CHECK(b->placed);

        const fake::window* wnd = pw.fw.find(b->hwnd);
        REQUIRE(wnd);
        CHECK(wnd->className == u"ZibberMain");
        CHECK(wnd->title == u"Zibber");
        // WS_EX_LAYERED, WS_EX_TOOLWINDOW and WS_EX_TOPMOST together; the style below is WS_POPUP
        // alone.
        CHECK(wnd->exStyle == 0x80088);
        CHECK(wnd->style == 0x80000000);
        CHECK(wnd->rc.L == c.wantLeft);
        CHECK(wnd->rc.T == c.wantTop);
        CHECK(wnd->rc.R - wnd->rc.L == b->size);
        CHECK(wnd->visible);
        CHECK(wnd->topmost);
        CHECK(pw.fw.foreground == 0);
        CHECK(wnd->presentCount == 1);
        CHECK(wnd->presentedW == b->size);
        CHECK(std::any_of(wnd->presented.begin(), wnd->presented.end(), [](std::uint32_t p) { return p != 0; }));

        // Drawn and presented before it is placed and shown.
        std::vector<std::string> order;
        // Other platform calls happen in between, so only the four whose order matters are kept.
        // Showing the window before its first present would put it up without a picture.
        for (const std::string& call : pw.fw.calls) {
            if (call == "CreateWindowExW" || call == "UpdateLayeredWindow" || call == "SetWindowPos" ||
                call == "ShowWindow") {
                order.push_back(call);
            }
        }
        CHECK(order == std::vector<std::string>{"CreateWindowExW", "UpdateLayeredWindow", "SetWindowPos", "ShowWindow"});
        REQUIRE(pw.fw.moves.size() == 1);
        CHECK(pw.fw.moves[0].insertAfter == HWND_TOPMOST);
        // SWP_NOSIZE with SWP_NOACTIVATE: the size stays as created and the focus stays where it
        // was.
        CHECK(pw.fw.moves[0].flags == 0x11);
        CHECK(pw.fw.moves[0].x == c.wantLeft);
        CHECK(pw.fw.moves[0].y == c.wantTop);
    }
}

TEST_CASE("spawn: radius from 46.5 up to 71.3 times dpiScale, size even") {
    physicsWorld pw;
    pw.registerBallClass();
    pw.w.dpiScale = 1.5;
    pw.w.random.seed(5);
    for (int i = 0; i < 40; ++i) spawn(100, 100, 0, 0);
    REQUIRE(pw.w.balls.size() == 40);
    for (const ballRef& b : pw.w.balls) {
        // The limits are 0.75 * 62 * 1.5 = 69.75 and 1.15 * 62 * 1.5 = 106.95. The upper one is
        // never reached because the random draw stays below 1.
        CHECK(b->r >= 69.75);
        CHECK(b->r < 106.95);
        CHECK(b->size == ballSizeFor(b->r, 1.5));
        CHECK(b->size % 2 == 0);
    }
}

TEST_CASE("spawn: nothing beyond 500 balls, nothing when the window cannot be made") {
    physicsWorld pw;
    pw.registerBallClass();
    // These balls are put into the list directly and have no windows, so the creation count below
    // belongs to spawn() alone.
    for (int i = 0; i < 499; ++i) pw.w.balls.push_back(pw.make(0, 0));
    spawn(10, 10, 0, 0);
    CHECK(pw.w.balls.size() == 500);
    CHECK(pw.fw.count("CreateWindowExW") == 1);
    spawn(10, 10, 0, 0);
    CHECK(pw.w.balls.size() == 500);
    // The count stays at 1, so the full world is noticed before a window is made, not after.
    CHECK(pw.fw.count("CreateWindowExW") == 1);

    physicsWorld failing;
    failing.registerBallClass();
    const std::int64_t gdiBefore = failing.fw.liveGdiObjects();
    failing.fw.failCall("CreateWindowExW");
    spawn(10, 10, 0, 0);
    CHECK(failing.w.balls.empty());
    CHECK(failing.w.sortedBalls.empty());
    CHECK(failing.w.ballByHwnd.empty());
    CHECK(failing.fw.windows.empty());
    // A failed spawn leaves no bitmap or context behind.
    CHECK(failing.fw.liveGdiObjects() == gdiBefore);
}

TEST_CASE("removeBall: out of all three holders in order, window and surface gone, quit after the last") {
    physicsWorld pw;
    pw.registerBallClass();
    const std::int64_t gdiBefore = pw.fw.liveGdiObjects();
    spawn(100, 100, 0, 0);
    spawn(300, 100, 0, 0);
    spawn(500, 100, 0, 0);
    // These copies share ownership, so the balls can still be looked at after they have left the
    // world.
    ballRef first = pw.w.balls[0], middle = pw.w.balls[1], last = pw.w.balls[2];
    // The collision pass may have put them in another order.
    pw.w.sortedBalls = {last, middle, first};
    const handle middleWindow = middle->hwnd;

    // Erasing the entry shifts the next ball into its place, so the argument would then name the
    // last ball. Removal must hold on to the right ball before it changes the list, or it would
    // destroy the wrong window.
    removeBall(pw.w.balls[1]);  // a reference into the very list it leaves
    CHECK(pw.w.balls == std::vector<ballRef>{first, last});
    CHECK(pw.w.sortedBalls == std::vector<ballRef>{last, first});
    CHECK(pw.w.ballByHwnd.count(middleWindow) == 0);
    CHECK(pw.w.ballByHwnd.size() == 2);
    CHECK(pw.fw.find(middleWindow) == nullptr);
    CHECK(middle->maps.nrm.empty());
    CHECK_FALSE(pw.fw.quitPosted);

    // Gone already: nothing is destroyed or freed twice.
    const std::int64_t destroys = pw.fw.count("DestroyWindow");
    // Only the test still holds this ball, so the call has to notice that the world does not, and
    // leave its dead window and surface alone.
    removeBall(middle);
    CHECK(pw.fw.count("DestroyWindow") == destroys);

    removeBall(first);
    CHECK_FALSE(pw.fw.quitPosted);
    removeBall(last);
    CHECK(pw.w.balls.empty());
    CHECK(pw.w.sortedBalls.empty());
    CHECK(pw.w.ballByHwnd.empty());
    CHECK(pw.fw.quitPosted);
    CHECK(pw.fw.quitCode == 0);
    // Neither the earlier removals nor the repeated one posted a quit of their own.
    CHECK(pw.fw.count("PostQuitMessage") == 1);
    CHECK(pw.fw.windows.empty());
    CHECK(pw.fw.liveGdiObjects() == gdiBefore);
}
