#include <doctest/doctest.h>

#include <cmath>
#include <string>

#include "app/tick.h"
#include "unit/physics/physics_fixture.h"

using namespace zibber;
using zibber::testing::physicsWorld;

namespace {

constexpr std::int64_t ms = 1'000'000;

// A world where nothing moves by itself: no gravity, no spin.
struct stillWorld : physicsWorld {
    // The class must be registered before the first ball is added, because a window can't be
    // created from an unknown class.
    stillWorld() {
        w.gravY = 0;
        registerBallClass();
    }
    // The clock moves before the tick, so the tick finds stepNs elapsed since the last one. The
    // default of 16 ms stays under the 33 ms limit and is not clamped.
    void frame(std::int64_t stepNs = 16 * ms) {
        fw.clockNs += stepNs;
        tick();
    }
    // Failed presents are not in this count, though they do appear among the logged
    // UpdateLayeredWindow calls. The ball's window must still exist, as the result of find is not
    // checked.
    std::int64_t presents(const ballRef& b) { return fw.find(b->hwnd)->presentCount; }
};

// An open menu, as far as the frame can tell.
std::shared_ptr<menuWin> someMenu() {
    // The address of the token serves only as a non-null pointer and must never be dereferenced.
    // The empty deleter stops the shared pointer from deleting a static that is no menuWin.
    static int token = 0;
    return std::shared_ptr<menuWin>(reinterpret_cast<menuWin*>(&token), [](menuWin*) {});
}

}  // namespace

TEST_CASE("tick: the time step from the clock, clamped, then slow motion") {
    struct row {
        std::string what;
        std::int64_t elapsedNs;
        bool slowMo;
        double want;
    };
    // A step of zero or less counts as 16 ms, and a longer one is cut to 33 ms. Slow motion takes
    // a quarter after the cut: 500 ms becomes 33 and then 8.25 ms, where the other order would
    // give 125 and then 33.
    for (const row& c : {
             row{"clock stood still", 0, false, 0.016},
             row{"clock went back", -5 * ms, false, 0.016},
             row{"20 ms", 20 * ms, false, 0.02},
             row{"20 ms, slow motion", 20 * ms, true, 0.005},
             row{"33 ms", 33 * ms, false, 0.033},
             row{"a nanosecond more", 33 * ms + 1, false, 0.033},
             row{"a stall of 2.5 s", 2500 * ms, false, 0.033},
             row{"0.5 s, slow motion", 500 * ms, true, 0.033 * 0.25},
             row{"one nanosecond", 1, false, 1e-9},
         }) {
        CAPTURE(c.what);
        stillWorld sw;
        sw.w.slowMo = c.slowMo;
        sw.frame(c.elapsedNs);
        CHECK(sw.w.simTime == c.want);
        // The last tick keeps the raw clock reading, even when the step was clamped or the clock
        // went back: -5 ms leaves 995,000,000. The next frame therefore measures from the real
        // time.
        CHECK(sw.w.lastTick == 1'000'000'000 + c.elapsedNs);
        CHECK(sw.w.frameNo == 1);
        // Written as the same expression over the same time, so that exact equality can hold.
        const double wind = 1600 * std::sin(0.9 * c.want) + 700 * std::sin(2.3 * c.want);
        CHECK(sw.w.windForce == wind);
    }

    // Whole seconds and the remainder are converted apart; the wind follows
    // the summed time and the scale.
    stillWorld sw;
    sw.w.dpiScale = 2;
    sw.frame(10 * ms);
    sw.frame(12'345'678);
    CHECK(sw.w.simTime == 0.01 + 0.012345678);
    CHECK(sw.w.windForce == (1600 * std::sin(0.9 * sw.w.simTime) + 700 * std::sin(2.3 * sw.w.simTime)) * 2);
}

TEST_CASE("tick: the work area is read again every 120 frames") {
    stillWorld sw;
    sw.fw.workArea = rect{0, 0, 1280, 720};
    // These 119 frames stop one short of the reading, so the old width of 1920 must still stand.
    for (int i = 1; i < 120; ++i) sw.frame();
    CHECK(sw.w.workArea.R == 1920);
    CHECK(sw.fw.count("SystemParametersInfoW") == 0);
    sw.frame();
    CHECK(sw.w.workArea.R == 1280);
    CHECK(sw.w.workArea.B == 720);
    // A failed query leaves the work area as it was.
    sw.fw.workArea = rect{0, 0, 800, 600};
    // The failure waits for the next query, which comes in frame 240, the last of the loop below.
    sw.fw.failCall("SystemParametersInfoW");
    for (int i = 0; i < 120; ++i) sw.frame();
    CHECK(sw.w.workArea.R == 1280);
}

TEST_CASE("tick: resting windows are moved only to reassert top-most, every 240th frame, not under a menu") {
    for (bool menuOpen : {false, true}) {
        CAPTURE(menuOpen);
        stillWorld sw;
        ballRef a = sw.add(100, 200);
        ballRef b = sw.add(400, 200);
        for (int i = 1; i < 240; ++i) sw.frame();
        CHECK(sw.fw.moves.empty());
        // The menu opens just before frame 240, so it alone accounts for the missing moves.
        // Reasserting top-most could lift the balls above it.
        if (menuOpen) sw.w.activeMenu = someMenu();
        sw.frame();
        if (menuOpen) {
            CHECK(sw.fw.moves.empty());
        } else {
            REQUIRE(sw.fw.moves.size() == 2);
            for (const fake::move& m : sw.fw.moves) {
                // Ordinary moves in these tests carry 0x15. A reassertion lacks the 0x04 bit and
                // names HWND_TOPMOST as its place in the window order.
                CHECK(m.flags == 0x11);
                CHECK(m.insertAfter == HWND_TOPMOST);
                CHECK(m.batched);
            }
            CHECK(sw.fw.moves[0].hwnd == a->hwnd);
            CHECK(sw.fw.moves[1].hwnd == b->hwnd);
        }
        // Dropped before the world is torn down, so that no clean-up code meets the pretend
        // pointer.
        sw.w.activeMenu.reset();
    }
}

TEST_CASE("tick: once the balls have come to rest, a frame draws, presents and moves nothing") {
    // Three patterned balls dropped with a spin under gravity, as the toy
    // starts; after a few seconds they lie still on the floor.
    stillWorld sw;
    sw.w.gravY = 1;
    ballRef balls[] = {sw.add(300, 200, 50, 12), sw.add(800, 100, 40, 29), sw.add(1400, 400, 60, 3)};
    balls[0]->vx = 400;
    balls[1]->omega = 3;
    balls[2]->wx = 2;
    for (int i = 1; i <= 720; ++i) sw.frame();  // 11.5 s, ending on a reassertion
    for (const ballRef& b : balls) {
        // The values must reach exactly zero; a tiny remainder would keep the ball moving or
        // turning and in time cause another redraw or move.
        CHECK(b->vy == 0);
        CHECK(b->omega == 0);
    }
    sw.fw.moves.clear();
    const std::int64_t presents = sw.fw.count("UpdateLayeredWindow");
    // Both ways of moving a window are counted, the batch and the single call, so neither can slip
    // by.
    const std::int64_t defers = sw.fw.count("BeginDeferWindowPos") + sw.fw.count("SetWindowPos");
    const mat3 before = balls[1]->rot;
    // Frame 720 was a reassertion, and these 239 frames end just before the next one at 960.
    for (int i = 1; i < 240; ++i) sw.frame();
    CHECK(sw.fw.count("UpdateLayeredWindow") == presents);
    CHECK(sw.fw.count("BeginDeferWindowPos") + sw.fw.count("SetWindowPos") == defers);
    CHECK(sw.fw.moves.empty());
    // An unchanged orientation shows that the ball itself is at rest, not merely that its redraws
    // were skipped.
    CHECK(balls[1]->rot == before);
}

TEST_CASE("tick: windows go where the rounded position is, halves away from zero") {
    struct row {
        double x;
        std::int32_t want;
    };
    for (row c : {row{10.5, 11}, row{-10.5, -11}, row{10.49, 10}, row{-10.49, -10}, row{100.7, 101}, row{7, 7}}) {
        CAPTURE(c.x);
        stillWorld sw;
        // The area reaches left to -100 so that the clamp doesn't push a ball at -10.5 back
        // inside.
        sw.w.workArea = sw.fw.workArea = rect{-100, 0, 1920, 1040};
        ballRef b = sw.add(0, 300);
        // Set after the ball is added at 0, so the window starts elsewhere and the frame has to
        // bring it over.
        b->x = c.x;
        sw.frame();
        // Rounding by floor(x + 0.5) would put -10.5 at -10; the -11 expected here needs ties to
        // go outward.
        CHECK(b->sx == c.want);
        CHECK(b->sy == 300);
        CHECK(sw.fw.find(b->hwnd)->rc.L == c.want);
        if (c.want == 0) CHECK(sw.fw.moves.empty());
        if (!sw.fw.moves.empty()) {
            CHECK(sw.fw.moves[0].flags == 0x15);
            CHECK(sw.fw.moves[0].x == c.want);
        }
    }
}

TEST_CASE("tick: a failed batch falls back to moving every window on its own") {
    struct row {
        std::string what;
        std::string failing;
        int skip;
    };
    // The skip is the number of calls let through first: with 2, two windows are already in the
    // batch when the third is refused.
    for (const row& c : {row{"third DeferWindowPos", "DeferWindowPos", 2},
                         row{"BeginDeferWindowPos", "BeginDeferWindowPos", 0}}) {
        CAPTURE(c.what);
        stillWorld sw;
        std::vector<ballRef> five;
        for (int i = 0; i < 5; ++i) five.push_back(sw.add(100.0 * i, 100));
        for (int i = 0; i < 5; ++i) {
            five[static_cast<std::size_t>(i)]->x = 100.0 * i + 20.6;
            five[static_cast<std::size_t>(i)]->y = 150.5;
        }
        sw.fw.failCall(c.failing, c.skip);
        sw.frame();
        // Once DeferWindowPos fails, Windows expects the batch to be abandoned without the closing
        // call.
        CHECK(sw.fw.count("EndDeferWindowPos") == 0);
        // Five moves and not seven: the two windows queued before the failure were not moved by
        // the lost batch, so each window is moved exactly once.
        REQUIRE(sw.fw.moves.size() == 5);
        for (int i = 0; i < 5; ++i) {
            const ballRef& b = five[static_cast<std::size_t>(i)];
            const fake::move& m = sw.fw.moves[static_cast<std::size_t>(i)];
            CHECK(m.hwnd == b->hwnd);
            CHECK_FALSE(m.batched);
            CHECK(m.flags == 0x15);
            CHECK(m.x == 100 * i + 21);
            CHECK(m.y == 151);
            CHECK(b->sx == 100 * i + 21);
            CHECK(b->sy == 151);
            CHECK(b->placed);
        }
    }

    // A window whose move is refused is still recorded as placed.
    stillWorld sw;
    ballRef b = sw.add(100, 100);
    // Clearing the flag makes the frame try to move a window that already stands in the right
    // place.
    b->placed = false;
    sw.fw.failAlways("BeginDeferWindowPos");
    sw.fw.failAlways("SetWindowPos");
    sw.frame();
    CHECK(b->placed);
    CHECK(sw.fw.find(b->hwnd)->rc.L == 100);
}

TEST_CASE("tick: round-robin redraw within 5 ms, resuming at the first ball left undrawn") {
    stillWorld sw;
    std::vector<ballRef> balls;
    for (int i = 0; i < 10; ++i) {
        ballRef b = sw.add(150.0 * i, 100, 50, 1 + i);
        b->rot = rotAxis(0, 0, 1, 0.5);  // turned visibly since the last draw
        balls.push_back(b);
    }
    ballRef plain = sw.add(10, 600, 50, 0);
    plain->rot = rotAxis(1, 0, 0, 0.5);
    // Every read of the clock finds 1.1 ms more: four redraws fit in 5 ms,
    // the fifth finds 5.5 ms gone.
    sw.fw.clockStepNs = 1'100'000;
    // Lists the balls whose present count rose since the last call and stores the new counts in
    // `before`, so it has to be called once after each frame under test.
    auto drawnNow = [&](std::vector<std::int64_t>& before) {
        std::vector<int> drawn;
        for (int i = 0; i < 10; ++i) {
            std::int64_t p = sw.presents(balls[static_cast<std::size_t>(i)]);
            if (p != before[static_cast<std::size_t>(i)]) drawn.push_back(i);
            before[static_cast<std::size_t>(i)] = p;
        }
        return drawn;
    };
    std::vector<std::int64_t> before;
    // Taken before the first frame, so that presents made while adding the balls don't count as
    // redraws.
    for (const ballRef& b : balls) before.push_back(sw.presents(b));

    sw.frame();
    CHECK(drawnNow(before) == std::vector<int>{0, 1, 2, 3});
    CHECK(sw.w.drawCursor == 4);
    sw.frame();
    CHECK(drawnNow(before) == std::vector<int>{4, 5, 6, 7});
    CHECK(sw.w.drawCursor == 8);
    sw.frame();
    // 8 and 9, then the plain ball (never redrawn for turning) and the
    // balls already drawn are passed over without a look at the clock.
    CHECK(drawnNow(before) == std::vector<int>{8, 9});
    // This pass leaves no ball undrawn, so the cursor stays where the frame began instead of
    // moving on.
    CHECK(sw.w.drawCursor == 8);
    CHECK(sw.presents(plain) == 0);
    for (const ballRef& b : balls) CHECK(b->drawnRot == b->rot);

    // A cursor beyond the list (balls were removed) starts over at 0.
    sw.w.drawCursor = 50;
    // Only this ball has turned since its last draw, so it is the only one due, although the
    // budget would allow more.
    balls[0]->rot = rotAxis(0, 1, 0, 0.5);
    sw.frame();
    CHECK(drawnNow(before) == std::vector<int>{0});
    CHECK(sw.w.drawCursor == 0);
}

TEST_CASE("tick: a dragged ball is redrawn whenever it turns, whatever the budget") {
    stillWorld sw;
    ballRef held = sw.add(500, 300, 50, 7);
    ballRef heldPlain = sw.add(800, 300, 50, 0);
    ballRef other = sw.add(100, 300, 50, 7);
    held->dragging = heldPlain->dragging = true;
    // A held ball sits at the cursor minus its offset: 550 - 50 = 500, so the first cursor
    // position matches where the held ball already is.
    held->offX = heldPlain->offX = 50;
    held->offY = heldPlain->offY = 50;
    other->rot = rotAxis(0, 0, 1, 0.5);
    sw.fw.clockStepNs = 6 * ms;  // the budget is gone at the first look
    sw.fw.cursor = point{550, 350};
    std::int64_t heldPresents = sw.presents(held);
    for (int i = 1; i <= 20; ++i) {
        sw.fw.cursor.X += 15;  // the hand moves right, the ball tumbles
        sw.frame();
        CHECK(held->x == sw.fw.cursor.X - 50);
        // After each frame no visible turn is left undrawn, though the budget is already spent.
        CHECK_FALSE(held->rotChanged());
    }
    // The count needn't rise by 20, since a frame in which the turn is too small to see needs no
    // redraw.
    CHECK(sw.presents(held) > heldPresents + 5);
    CHECK(sw.presents(heldPlain) == 0);
    // The loose ball had turned before the first frame, yet with no budget it waits through all
    // 20.
    CHECK(sw.presents(other) == 0);
    CHECK(other->rotChanged());
}

TEST_CASE("tick: a ball whose surface could not be made is not presented again every frame") {
    stillWorld sw;
    // Must come before the first add: the single failure hits the first surface made, and the
    // second ball gets a proper one.
    sw.fw.failCall("CreateDIBSection");
    ballRef bare = sw.add(500, 300, 50, 7);
    REQUIRE(bare->px.empty());
    ballRef drawn = sw.add(100, 300, 50, 7);
    // Both spin slowly: a visible turn about every third frame. The bare
    // ball's presents fail, so its tries are the calls beyond the other's.
    bare->omega = drawn->omega = 0.6;
    const std::int64_t callsBefore = sw.fw.count("UpdateLayeredWindow");
    for (int i = 1; i <= 30; ++i) sw.frame();
    const std::int64_t drawnPresents = sw.presents(drawn);
    CHECK(drawnPresents >= 5);
    // If the drawn ball was presented 10 times, the calls must have risen by 20. A bare ball tried
    // in each of the 30 frames would bring them to 40.
    CHECK(sw.fw.count("UpdateLayeredWindow") - callsBefore - drawnPresents == drawnPresents);
    // The orientation counts as drawn even though the present failed, which is what stops the
    // retries.
    CHECK_FALSE(bare->rotChanged());
}

TEST_CASE("tick: frozen, only the held ball moves; the clamp still pushes balls inside") {
    stillWorld sw;
    sw.w.gravY = 1;
    sw.w.frozen = true;
    ballRef a = sw.add(100, 100);
    ballRef b = sw.add(180, 100);  // overlapping a
    ballRef held = sw.add(500, 100);
    a->vx = 300;
    a->omega = 4;
    held->dragging = true;
    sw.fw.cursor = point{700, 400};
    sw.frame();
    CHECK(a->x == 100);
    CHECK(a->y == 100);
    // Velocity and spin are kept through the freeze, so the motion can pick up again afterwards.
    CHECK(a->vx == 300);
    CHECK(a->omega == 4);
    CHECK(b->x == 180);  // no collisions either
    CHECK(held->x == 700);
    CHECK(held->y == 400);

    // A shrinking work area pushes frozen and held balls alike, lower bound
    // first, then the upper one.
    sw.w.workArea = rect{200, 0, 600, 300};
    sw.frame();
    // Here x is the left edge of a window 112 wide with a margin of 6 around the ball. Its limits
    // in this area are 200 - 6 = 194 and 600 - 112 + 6 = 494.
    CHECK(a->x == 200 - 6);
    CHECK(b->x == 200 - 6);
    CHECK(a->vx == 300);
    CHECK(held->x == 600 - 112 + 6);
    CHECK(held->y == 300 - 112 + 6);
    CHECK(sw.fw.find(held->hwnd)->rc.L == 494);

    // Narrower than a ball: the upper bound wins.
    sw.w.workArea = rect{200, 0, 250, 300};
    sw.frame();
    // The lower bound would put the ball at 194; the upper one, applied after it, gives 250 - 112
    // + 6 = 144, and that stands.
    CHECK(a->x == 250 - 112 + 6);

    // Unfrozen, gravity and collisions come back.
    sw.w.workArea = rect{0, 0, 1920, 1040};
    sw.w.frozen = false;
    held->dragging = false;
    held->x = 1000;
    // At 80 apart the two balls overlap again, since their centres need a distance of 100.
    a->x = 100;
    b->x = 180;
    sw.frame();
    CHECK(a->vy > 0);
    CHECK(b->x + 56 - (a->x + 56) >= 100 - 1e-9);
}

TEST_CASE("tick: a ball spawned at 100.7 while frozen is moved to 101 by the next frame") {
    stillWorld sw;
    sw.w.frozen = true;
    sw.w.random.seed(1);
    ballRef b = sw.add(100.7, 300);
    // Creation cuts 100.7 down to 100 while a frame rounds it to 101, so the first frame has a
    // pixel to make up even when frozen.
    CHECK(sw.fw.find(b->hwnd)->rc.L == 100);
    CHECK(b->sx == 100);
    sw.frame();
    CHECK(b->sx == 101);
    CHECK(sw.fw.find(b->hwnd)->rc.L == 101);
}

TEST_CASE("tick: the cursor is asked for only in a frame where a held ball or the magnet uses it") {
    struct row {
        std::string what;
        bool magnet, frozen, held;
        bool asks;
    };
    for (const row& c : {
             row{"at rest", false, false, false, false},
             row{"frozen", false, true, false, false},
             row{"magnet on", true, false, false, true},
             row{"magnet on, frozen: nothing feels it", true, true, false, false},
             row{"a ball in the hand", false, false, true, true},
             row{"a ball in the hand, frozen", false, true, true, true},
             row{"a ball in the hand and the magnet", true, false, true, true},
         }) {
        CAPTURE(c.what);
        stillWorld sw;
        sw.add(100, 300);
        ballRef b = sw.add(700, 400);
        sw.add(1300, 300);
        sw.w.magnetOn = c.magnet;
        sw.w.frozen = c.frozen;
        b->dragging = c.held;
        b->offX = 20;
        b->offY = 30;
        for (int i = 0; i < 5; ++i) {
            // The cursor jumps between frames, right and below the ball, then
            // left and above it: each frame must see its own.
            const bool below = i % 2 == 0;
            sw.fw.cursor = below ? point{1500, 900} : point{100, 50};
            const double vx = b->vx, vy = b->vy;
            sw.frame();
            // One query serves the whole frame: a held ball together with the magnet still adds 1
            // per frame, not 2.
            CHECK(sw.fw.count("GetCursorPos") == (c.asks ? i + 1 : 0));
            if (c.held) {
                CHECK(b->x == sw.fw.cursor.X - 20);
                CHECK(b->y == sw.fw.cursor.Y - 30);
            } else if (c.magnet && !c.frozen) {
                // The magnet pulls towards the cursor, so both speeds rise when it is right and
                // below, and fall when it is left and above.
                CHECK((b->vx > vx) == below);
                CHECK((b->vy > vy) == below);
            }
        }
        // Let go, the magnet off: the next frame no longer asks.
        b->dragging = false;
        sw.w.magnetOn = false;
        const std::int64_t asked = sw.fw.count("GetCursorPos");
        sw.frame();
        CHECK(sw.fw.count("GetCursorPos") == asked);
    }
}

TEST_CASE("timerProc runs one frame and answers 0") {
    stillWorld sw;
    // timerProc only ticks, so the clock is moved by hand here, as frame() does elsewhere.
    sw.fw.clockNs += 16 * ms;
    CHECK(timerProc(0, WM_TIMER, 1, 0) == 0);
    CHECK(sw.w.frameNo == 1);
}
