// Every menu command's effect on the world, against the stand-in. Where a
// command draws random numbers, a copy of the world's random source replays
// the draws to tell that they happen in the documented order.
#include <doctest/doctest.h>

#include <cmath>
#include <numbers>

#include "app/lifecycle.h"
#include "fakewin/fake_desktop.h"
#include "icons/icon_physics.h"
#include "menu/menu_commands.h"
#include "menu_fixture.h"
#include "unit/app/started_toy.h"

using namespace zibber;
using zibber::testing::menuFixture;

namespace {

// A ball's launch velocity in pixels per second, with positive y pointing down.
struct launch {
    double vx, vy;
};

// The launch velocity the next two draws of `r` give.
launch replayLaunch(randomSource& r, double dpiScale, double scale) {
    // The angle is drawn first and the speed second. They are separate statements because C++ does
    // not fix the order in which operands are evaluated. The source is taken by reference, so
    // several replays in a row follow the world's own sequence of draws.
    const double u1 = r.uniform();
    const double u2 = r.uniform();
    const double angle = 2 * std::numbers::pi * u1;
    // From 500 up to 1400 before scaling; a scale of 0.6 gives 300 to 840.
    const double speed = (500 + 900 * u2) * dpiScale * scale;
    return {speed * std::cos(angle), speed * std::sin(angle)};
}

// Compared with a small relative tolerance, since the same product grouped differently may differ
// in its last bits.
void checkVelocity(const ball& b, launch want) {
    CHECK(b.vx == doctest::Approx(want.vx).epsilon(1e-12));
    CHECK(b.vy == doctest::Approx(want.vy).epsilon(1e-12));
}

// The first window position handed to the window manager for hwnd.
point firstPlacement(const fake::fakeWin& fw, handle hwnd) {
    // Moves are recorded in order, so the first match is where the window started, whatever moved
    // it later.
    for (const fake::move& m : fw.moves) {
        if (m.hwnd == hwnd) return {m.x, m.y};
    }
    // FAIL ends the test case by throwing, so the return below it only satisfies the compiler.
    FAIL("never placed");
    return {};
}

// Fills the world up to `n` balls with records that have no window: enough
// for the ball limit to bite.
void padBalls(world& w, std::size_t n) {
    while (w.balls.size() < n) w.balls.push_back(std::make_shared<ball>());
}

// A connected desktop of icons that the tests place by hand; no list view
// answers, and none needs to for waking.
void connectIcons(world& w, std::vector<deskIcon> icons) {
    // Marks the desktop as connected by hand, without going through desk.init().
    w.desk.ok = true;
    w.desk.radius = 30;
    w.desk.spacingX = w.desk.spacingY = 75;
    w.desk.icons = std::move(icons);
}

}  // namespace

TEST_CASE("New ball: at the target's window corner, else mid-way across and a third of the way down") {
    struct row {
        rect workArea;
        bool withTarget;
        double x, y;
    };
    // The default place comes from sums of edges: x = (left + right) / 2 and y = (top + bottom) /
    // 3. For the second area that is (30 + 1070) / 3, about 366.7. With the top at 0 this equals a
    // third of the height.
    const row rows[] = {
        {{0, 0, 1920, 1040}, false, 960, 1040.0 / 3},
        {{-1920, 30, 0, 1070}, false, -960, 1100.0 / 3},
        {{0, 0, 1920, 1040}, true, 333.25, 211.75},
    };
    for (const row& c : rows) {
        // The display scale changes the launch speed but not the position.
        for (double d : {1.0, 1.5}) {
            CAPTURE(c.withTarget);
            CAPTURE(d);
            menuFixture f(d);
            f.w.workArea = c.workArea;
            ballRef t = f.addBall(333.25, 211.75);
            // Copied after addBall, so that draws made while setting up are already behind it, and
            // before the command, whose draws it has to repeat.
            randomSource replay = f.w.random;
            // The first ball exists in every row; only the argument decides whether the new one
            // starts from it.
            execCommand(1, c.withTarget ? t : nullptr);
            REQUIRE(f.w.balls.size() == 2);
            const ball& nb = *f.w.balls.back();
            CHECK(nb.x == c.x);
            CHECK(nb.y == c.y);
            checkVelocity(nb, replayLaunch(replay, d, 1));
        }
    }
    // 960, 346.67 as the window manager gets it.
    menuFixture f;
    execCommand(1, nullptr);
    REQUIRE(f.w.balls.size() == 1);
    const point at = firstPlacement(f.fw, f.w.balls[0]->hwnd);
    CHECK(at.X == 960);
    // The position 346.67 loses its fraction; rounding would give 347.
    CHECK(at.Y == 346);
}

TEST_CASE("Add 5 and Add 20 rain balls across the work area, over its upper third or quarter") {
    struct row {
        std::int64_t id;
        std::size_t n;
        double depth;  // of the work area's height
        double launchScale;
    };
    // Add 20 also launches more gently, at 0.6 of the usual speed.
    for (row c : {row{2, 5, 1.0 / 3, 1}, row{18, 20, 0.25, 0.6}}) {
        CAPTURE(c.id);
        menuFixture f;
        // Several rounds give the range checks below more random places to test; 6 times 20 balls
        // still stays well under the limit of 500.
        for (int round = 0; round < 6; ++round) {
            // Taken anew each round, because the replay follows only the first ball of a round and
            // then falls behind the world's source.
            randomSource replay = f.w.random;
            const std::size_t before = f.w.balls.size();
            execCommand(c.id, nullptr);
            REQUIRE(f.w.balls.size() == before + c.n);
            // The first new ball, exactly: two draws for its place, then its launch.
            const double u = replay.uniform();
            const double u2 = replay.uniform();
            const ball& first = *f.w.balls[before];
            // The places span the width less 200: 1920 - 200 = 1720. The horizontal draw comes
            // before the vertical one.
            CHECK(first.x == u * 1720);
            // Multiplied in this order on purpose: u2 * 1040 / 3 and u2 * (1040.0 / 3) can differ
            // in the last bit, and the check is exact.
            CHECK(first.y == (c.id == 2 ? u2 * 1040 / 3 : u2 * 1040 * 0.25));
            checkVelocity(first, replayLaunch(replay, 1, c.launchScale));
            for (std::size_t i = before; i < f.w.balls.size(); ++i) {
                const ball& b = *f.w.balls[i];
                CHECK(b.x >= 0);
                CHECK(b.x < 1720);
                CHECK(b.y >= 0);
                // The allowance covers rounding in the product of height and depth.
                CHECK(b.y < 1040 * c.depth + 1e-9);
            }
        }
    }

    // Near the limit the rain adds what fits and no more.
    menuFixture f;
    padBalls(f.w, 498);
    execCommand(2, nullptr);
    CHECK(f.w.balls.size() == 500);
    // The padding has no windows, so the count is exactly the two balls that still fitted.
    CHECK(f.fw.count("CreateWindowExW") == 2);
}

TEST_CASE("Add 5 takes the work area's width and height as 32-bit differences") {
    menuFixture f;
    // 1000 wide and 600 high with its corner off the origin: x spans 800 from -300, and y the
    // upper 200 from 100.
    f.w.workArea = rect{-300, 100, 700, 700};
    randomSource replay = f.w.random;
    execCommand(2, nullptr);
    REQUIRE(f.w.balls.size() == 5);
    const double u = replay.uniform();
    const double u2 = replay.uniform();
    CHECK(f.w.balls[0]->x == u * 800 + -300);
    CHECK(f.w.balls[0]->y == u2 * 600 / 3 + 100);
}

TEST_CASE("Clone: a copy of the target's look and size just below and right of it") {
    for (double d : {1.0, 1.5}) {
        CAPTURE(d);
        menuFixture f(d);
        ballRef t = f.addBall(100, 100);
        // Set by hand, so that a copy with looks drawn at random would be very unlikely to match.
        t->style = 7;
        t->col = ballPalette[1];
        t->col2 = ballPalette[5];
        t->setRadius(55 * d);
        // Read after setRadius, so the expected place holds even if resizing shifted the corner.
        const double tx = t->x, ty = t->y;
        randomSource replay = f.w.random;
        execCommand(17, t);
        REQUIRE(f.w.balls.size() == 2);
        const ball& copy = *f.w.balls.back();
        // The place where the window was made, rather than the ball's current position, which
        // later steps may alter.
        const point at = firstPlacement(f.fw, copy.hwnd);
        // The offset grows with the display scale: 12 pixels at 1.0 and 18 at 1.5. The fraction is
        // cut off.
        CHECK(at.X == static_cast<std::int32_t>(std::trunc(tx + 12 * d)));
        CHECK(at.Y == static_cast<std::int32_t>(std::trunc(ty + 12 * d)));
        CHECK(copy.r == t->r);
        CHECK(copy.size == t->size);
        CHECK(copy.col == t->col);
        CHECK(copy.col2 == t->col2);
        CHECK(copy.style == 7);
        checkVelocity(copy, replayLaunch(replay, d, 0.6));
        // Redrawn at its new size and shown there.
        const fake::window& wnd = *f.fw.find(copy.hwnd);
        // The window last showed an image as wide as the copy's own side, so it was drawn after
        // the size had been taken over.
        CHECK(wnd.presentedW == copy.size);
    }

    SUBCASE("without a target: one plain ball at the default position") {
        menuFixture f;
        execCommand(17, nullptr);
        REQUIRE(f.w.balls.size() == 1);
        CHECK(f.w.balls[0]->x == 960);
        CHECK(f.w.balls[0]->y == 1040.0 / 3);
    }
    SUBCASE("at 500 balls nothing happens") {
        menuFixture f;
        ballRef t = f.addBall();
        // The target counts towards the 500, so the world is exactly full.
        padBalls(f.w, 500);
        const double r = t->r;
        execCommand(17, t);
        CHECK(f.w.balls.size() == 500);
        // The one window is the target's own.
        CHECK(f.fw.count("CreateWindowExW") == 1);
        CHECK(t->r == r);
    }
}

TEST_CASE("Smaller and Bigger scale the target by 1.25 within the radius clamp") {
    struct row {
        double d;
        double r;
        std::int64_t id;
        double want;
    };
    // The clamp is 18 to 230 times the display scale. At 1.0, 20 / 1.25 = 16 stops at 18 and 200 *
    // 1.25 = 250 stops at 230. At 1.5 the limits are 27 and 345, so 30 / 1.25 = 24 becomes 27 and
    // 300 * 1.25 = 375 becomes 345.
    const row rows[] = {
        {1, 100, 3, 80},   {1, 100, 4, 125},   {1, 20, 3, 18},     {1, 200, 4, 230},
        {1.5, 30, 3, 27},  {1.5, 300, 4, 345}, {1.5, 100, 4, 125}, {1, 18, 3, 18},
    };
    for (const row& c : rows) {
        CAPTURE(c.d);
        CAPTURE(c.r);
        CAPTURE(c.id);
        menuFixture f(c.d);
        ballRef t = f.addBall();
        t->setRadius(c.r);
        // Makes sure that the starting radius itself was not clamped, since otherwise the row
        // would test another step.
        REQUIRE(t->r == c.r);
        const std::int64_t presents = f.fw.find(t->hwnd)->presentCount;
        execCommand(c.id, t);
        CHECK(t->r == doctest::Approx(c.want).epsilon(1e-15));
        // Exactly one redraw, even in the last row, where the radius is already at its limit and
        // does not change.
        CHECK(f.fw.find(t->hwnd)->presentCount == presents + 1);
    }
}

TEST_CASE("Style steps the target's pattern round the 38; Recolor draws a new pair") {
    menuFixture f;
    ballRef t = f.addBall();
    // 37 is the last pattern, so the step from it wraps to 0.
    for (const auto& p : {std::pair<std::int64_t, std::int64_t>{37, 0}, {0, 1}, {12, 13}}) {
        const std::int64_t from = p.first, to = p.second;  // CAPTURE cannot take a binding with clang 14
        CAPTURE(from);
        t->style = from;
        const std::int64_t presents = f.fw.find(t->hwnd)->presentCount;
        execCommand(5, t);
        CHECK(t->style == to);
        // The rotation last drawn equals the current one, so the new pattern was drawn at once.
        CHECK(t->drawnRot == t->rot);
        CHECK(f.fw.find(t->hwnd)->presentCount == presents + 1);
    }

    randomSource replay = f.w.random;
    colour a{}, b{};
    // Takes the same draws from the copy as the command should take from the world's source.
    pickColorPair(replay, a, b);
    const std::int64_t style = t->style;
    execCommand(6, t);
    CHECK(t->col == a);
    CHECK(t->col2 == b);
    CHECK(t->style == style);
}

TEST_CASE("the commands about one ball do nothing without it") {
    // Resizing, restyling, recolouring and popping all need a target.
    for (std::int64_t id : {3, 4, 5, 6, 15}) {
        CAPTURE(id);
        menuFixture f;
        ballRef b = f.addBall();
        const double r = b->r;
        const std::int64_t style = b->style;
        const colour col = b->col;
        // Drops the calls made by the setup, so that a single call to the window system would show
        // below.
        f.fw.calls.clear();
        execCommand(id, nullptr);
        CHECK(f.fw.calls.empty());
        CHECK(b->r == r);
        CHECK(b->style == style);
        CHECK(b->col == col);
        CHECK(f.w.balls.size() == 1);
    }
}

TEST_CASE("the gravity buttons set the direction and wake only the icons that have moved") {
    struct row {
        std::int64_t id;
        double gx, gy;
    };
    for (row c : {row{7, 0, 1}, row{8, 0, -1}, row{9, -1, 0}, row{10, 1, 0}, row{11, 0, 0}}) {
        CAPTURE(c.id);
        menuFixture f;
        deskIcon fallen;
        fallen.idx = 0;
        fallen.moved = true;
        // A value other than 0, to show that waking starts this over.
        fallen.rest = 0.3;
        fallen.vx = 0;
        deskIcon untouched;
        untouched.idx = 1;
        // Standing exactly at its home and never moved, so a change of gravity must leave it
        // asleep.
        untouched.x = untouched.hx = 300;
        connectIcons(f.w, {fallen, untouched});
        // No button sets 0.5, so both parts must really have been written.
        f.w.gravX = 0.5;  // anything else
        f.w.gravY = 0.5;
        execCommand(c.id, nullptr);
        CHECK(f.w.gravX == c.gx);
        CHECK(f.w.gravY == c.gy);
        CHECK(f.w.desk.icons[0].awake);
        CHECK(f.w.desk.icons[0].rest == 0);
        // Waking gives no push of its own; the icon starts from rest.
        CHECK(f.w.desk.icons[0].vx == 0);
        CHECK_FALSE(f.w.desk.icons[1].awake);
        CHECK_FALSE(f.w.desk.icons[1].moved);
    }
}

TEST_CASE("zero gravity relaunches the balls slower than 100 px/s, in list order") {
    for (double d : {1.0, 1.5}) {
        CAPTURE(d);
        menuFixture f(d);
        ballRef slow = f.addBall(100, 100);
        ballRef fast = f.addBall(500, 100);
        ballRef still = f.addBall(900, 100);
        slow->vx = 0;
        // Just under the limit, and upward, so the speed must be judged by its size and not by its
        // sign.
        slow->vy = -99 * d;
        // 60 and 80 make exactly 100, which is not slower than the limit, so this ball keeps its
        // velocity.
        fast->vx = 60 * d;  // exactly 100 * d across
        fast->vy = 80 * d;
        still->vx = still->vy = 0;
        randomSource replay = f.w.random;
        execCommand(11, nullptr);
        checkVelocity(*slow, replayLaunch(replay, d, 0.5));
        CHECK(fast->vx == 60 * d);
        CHECK(fast->vy == 80 * d);
        // The second replay follows directly on the first, which shows that the fast ball between
        // them used up no draws.
        checkVelocity(*still, replayLaunch(replay, d, 0.5));
        const double speed = std::hypot(slow->vx, slow->vy);
        // Half of the usual launch speed: 250 to 700 times the display scale.
        CHECK(speed >= 250 * d - 1e-9);
        CHECK(speed < 700 * d);
    }
}

TEST_CASE("the switches flip their setting and flip it back") {
    struct row {
        std::int64_t id;
        // A pointer to the member, so that one loop can read whichever setting the row names.
        bool world::*setting;
    };
    for (row c : {row{12, &world::magnetOn}, row{13, &world::collideOn}, row{19, &world::bouncyOn},
                  row{20, &world::slowMo}, row{21, &world::frozen}, row{22, &world::windOn}}) {
        CAPTURE(c.id);
        menuFixture f;
        // The starting value is read, not assumed, because some settings start on and others off.
        const bool was = f.w.*c.setting;
        execCommand(c.id, nullptr);
        CHECK(f.w.*c.setting == !was);
        execCommand(c.id, nullptr);
        CHECK(f.w.*c.setting == was);
    }
}

TEST_CASE("Dither balls switches the dither and redraws every ball") {
    menuFixture f;
    ballRef a = f.addBall();
    ballRef b = f.addBall(800, 200);
    // Counted before the command, as adding a ball may already have shown it.
    const std::int64_t pa = f.fw.find(a->hwnd)->presentCount, pb = f.fw.find(b->hwnd)->presentCount;
    execCommand(25, nullptr);
    CHECK_FALSE(f.w.ditherOn);
    CHECK(f.fw.find(a->hwnd)->presentCount == pa + 1);
    CHECK(f.fw.find(b->hwnd)->presentCount == pb + 1);
}

TEST_CASE("Shake all kicks every icon, then every ball upward, drawing in that order") {
    for (double d : {1.0, 1.5}) {
        CAPTURE(d);
        menuFixture f(d);
        deskIcon i0, i1;
        i0.idx = 0;
        i1.idx = 1;
        i1.x = 400;
        connectIcons(f.w, {i0, i1});
        ballRef a = f.addBall();
        ballRef b = f.addBall(800, 200);
        a->vx = 10;
        a->vy = 20;
        b->vx = b->vy = 0;
        randomSource replay = f.w.random;
        execCommand(14, nullptr);
        for (const deskIcon& icon : f.w.desk.icons) {
            CHECK(icon.awake);
            // Marked as moved, which also lets a later change of gravity wake it.
            CHECK(icon.moved);
            const double u = replay.uniform();
            // Sideways the kick lies between -900 and 900 times the display scale, drawn before
            // the vertical one.
            CHECK(icon.vx == (2 * u - 1) * 900 * d);
            const double u2 = replay.uniform();
            // Negative is up: between 400 and 1300 times the scale.
            CHECK(icon.vy == -((900 * u2 + 400) * d));
        }
        // The replay goes on from the icons without a new copy, so the balls must be kicked after
        // the last icon and in list order.
        for (const ballRef& bb : {a, b}) {
            const double vx0 = bb == a ? 10 : 0, vy0 = bb == a ? 20 : 0;
            const double u = replay.uniform();
            // The kick is added to the velocity the ball already has, which is why one ball starts
            // with 10 and 20.
            CHECK(bb->vx == vx0 + (2 * u - 1) * 2200 * d);
            const double u2 = replay.uniform();
            CHECK(bb->vy == vy0 - (1800 * u2 + 900) * d);
            CHECK(bb->vy <= vy0 - 900 * d);
        }
    }
}

TEST_CASE("Pop ball removes the target; Pop others removes all but the target") {
    SUBCASE("pop ball") {
        menuFixture f;
        ballRef a = f.addBall();
        ballRef b = f.addBall(800, 200);
        execCommand(15, a);
        CHECK(f.w.balls == std::vector<ballRef>{b});
        // The window is gone too, not just the record.
        CHECK(f.fw.find(a->hwnd) == nullptr);
        CHECK_FALSE(f.fw.quitPosted);
    }
    SUBCASE("pop others keeps the target where it was") {
        menuFixture f;
        ballRef a = f.addBall();
        ballRef b = f.addBall(800, 200);
        ballRef c = f.addBall(1200, 200);
        execCommand(16, b);
        // The list, the sorted list, the lookup by window and the windows themselves must all
        // agree on the one that is left.
        CHECK(f.w.balls == std::vector<ballRef>{b});
        CHECK(f.w.sortedBalls == std::vector<ballRef>{b});
        CHECK(f.w.ballByHwnd.size() == 1);
        CHECK(f.fw.windowsOfClass(u"ZibberMain") == std::vector<handle>{b->hwnd});
        CHECK_FALSE(f.fw.quitPosted);
    }
    SUBCASE("pop others without a target ends the program") {
        menuFixture f;
        f.addBall();
        f.addBall(800, 200);
        execCommand(16, nullptr);
        CHECK(f.w.balls.empty());
        CHECK(f.fw.windowsOfClass(u"ZibberMain").empty());
        // Without a target no ball is spared, and losing the last one ends the message loop with
        // code 0.
        CHECK(f.fw.quitPosted);
        CHECK(f.fw.quitCode == 0);
    }
}

TEST_CASE("Desktop icons sends the icons home and disconnects, then connects afresh from where they stand") {
    menuFixture f;
    fake::fakeDesktop shell(f.fw, [] {
        fake::desktopLayout l;
        l.items = {{0, 0}, {0, 75}, {0, 150}};
        return l;
    }());
    f.w.desk.init();  // as start-up does
    REQUIRE(f.w.desk.ok);

    // A ball knocks icon 1 away, and the list view takes the post.
    f.w.desk.icons[1].x = 400;
    f.w.desk.icons[1].moved = true;
    // Only posts the new position; the list view takes it when the pending messages run, so
    // runPending must come before the check.
    f.w.desk.setPos(1, 400, 90);
    f.fw.runPending();
    REQUIRE(shell.items[1].X == 400);

    execCommand(23, nullptr);  // off: every icon home, the styles back
    f.fw.runPending();
    CHECK_FALSE(f.w.iconsOn);
    CHECK_FALSE(f.w.desk.ok);
    // The records are dropped as well, so nothing of the old homes survives into the next
    // connection.
    CHECK(f.w.desk.icons.empty());
    for (std::size_t i = 0; i < 3; ++i) {
        CHECK(shell.items[i].X == 0);
        CHECK(shell.items[i].Y == 75 * static_cast<std::int32_t>(i));
    }
    CHECK(shell.style() == 0x56000D4Du);

    // Someone moves an icon meanwhile; switching on takes that as its home.
    shell.items[2] = {300, 200};
    execCommand(23, nullptr);
    CHECK(f.w.iconsOn);
    REQUIRE(f.w.desk.ok);
    REQUIRE(f.w.desk.icons.size() == 3);
    // Home is read from the list view again. Icon 1 was sent back to (0, 75) first, so the place
    // it was knocked to does not become its home.
    CHECK(f.w.desk.icons[1].hx == 0);
    CHECK(f.w.desk.icons[1].hy == 75);
    CHECK_FALSE(f.w.desk.icons[1].moved);
    CHECK(f.w.desk.icons[2].hx == 300);
    CHECK(f.w.desk.icons[2].hy == 200);
}

TEST_CASE("Desktop icons without a desktop: on all the same, and the next click has nothing to restore") {
    menuFixture f;
    execCommand(23, nullptr);  // was on, never connected
    CHECK_FALSE(f.w.iconsOn);
    // Nothing was connected, so there is no restoring to wait for.
    CHECK(f.fw.sleeps.empty());
    execCommand(23, nullptr);  // looks for the icon list, finds none
    CHECK(f.w.iconsOn);
    // One search in all: the first click made none, because it switched off.
    CHECK(f.fw.count("FindWindowW") == 1);
    CHECK_FALSE(f.w.desk.ok);
    execCommand(23, nullptr);
    CHECK_FALSE(f.w.iconsOn);
    CHECK(f.fw.sleeps.empty());
}

TEST_CASE("Quit asks the message loop to end and touches nothing else") {
    menuFixture f;
    ballRef b = f.addBall();
    f.fw.calls.clear();
    execCommand(24, b);
    CHECK(f.fw.quitPosted);
    CHECK(f.fw.quitCode == 0);
    // The whole list of calls is compared, so closing a window or restoring icons here would fail
    // the test.
    CHECK(f.fw.calls == std::vector<std::string>{"PostQuitMessage"});
    CHECK(f.w.balls.size() == 1);
}

TEST_CASE("ids outside 1..25 do nothing at all") {
    // 0 and 26 lie directly next to the valid range.
    for (std::int64_t id : {0, 26, -1, 1000}) {
        CAPTURE(id);
        menuFixture f;
        ballRef b = f.addBall();
        const ball before = *b;
        randomSource replay = f.w.random;
        f.fw.calls.clear();
        execCommand(id, b);
        CHECK(f.fw.calls.empty());
        CHECK(f.w.balls.size() == 1);
        CHECK(b->r == before.r);
        CHECK(b->vx == before.vx);
        CHECK(b->style == before.style);
        CHECK(f.w.gravY == 1);
        CHECK(f.w.ditherOn);
        CHECK(f.w.iconsOn);
        // Both sources give the same next number, so the command drew nothing at random.
        CHECK(f.w.random.uniform() == replay.uniform());
        CHECK_FALSE(staysOpenAfter(id));
    }
}

TEST_CASE("a command for a ball removed since leaves it alone and makes nothing") {
    zibber::testing::startedToy toy;
    // A shared reference keeps the record alive after removal, as an open menu may still hold its
    // target.
    zibber::ballRef gone = toy.w.balls.front();
    zibber::removeBall(gone);
    // Counted after the removal, so that a command which built a new surface for the removed ball
    // would raise the number.
    const std::int64_t gdi = toy.fw.liveGdiObjects();
    for (std::int64_t id : {3, 4, 5, 6, 15}) zibber::execCommand(id, gone);
    CHECK(toy.fw.liveGdiObjects() == gdi);
    // Popping it a second time must not take another ball with it.
    CHECK(toy.w.balls.size() == 2);
}
