// The icons as physical bodies: waking, falling, bouncing, settling, posting.
#include <doctest/doctest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/random_source.h"
#include "core/rounding.h"
#include "icons/icon_physics.h"
#include "unit/icons/desk_scene.h"

using namespace zibber;
using zibber::testing::deskScene;
using post = std::array<std::int64_t, 3>;

namespace {

// A scene of connected icons at the given positions, gravity off unless a
// test turns it on. Work area 0,0 to 1920,1040, origin 0,0, cells 75 px,
// icon radius 30.
struct iconScene : deskScene {
    // The REQUIRE ends a test at once if the fake desktop yields another number of icons than was
    // laid out, so that icon(i) below can index without a check. Gravity is zeroed after
    // connecting; a test that wants it sets it on the finished scene.
    explicit iconScene(std::vector<point> items, double dpiScale = 1.0) : deskScene(withItems(items), dpiScale) {
        connect();
        REQUIRE(w.desk.icons.size() == items.size());
        w.gravY = 0;
    }
    deskIcon& icon(std::size_t i) { return w.desk.icons[i]; }
    // Takes the centre, while a ball stores the top left corner of its square, so half the size
    // comes off here and the physics must add it back. The reference stays good when more balls
    // are added, because the list holds shared pointers and not the balls themselves.
    ball& addBall(double centreX, double centreY, double r) {
        auto b = std::make_shared<ball>();
        b->r = r;
        b->size = ballSizeFor(r, w.dpiScale);
        b->x = centreX - static_cast<double>(b->size) / 2;
        b->y = centreY - static_cast<double>(b->size) / 2;
        w.balls.push_back(b);
        return *b;
    }
};

}  // namespace

TEST_CASE("without a connection or with the icons off, a step changes nothing") {
    for (bool connected : {false, true}) {
        CAPTURE(connected);
        // The ball added below covers this icon: its centre is at 300 + 112 / 2 = 356 and the
        // icon's at 337.5, about 26 px apart on the diagonal, well under 30 + 50. A step that ran
        // in the connected case would therefore push the icon and wake it.
        deskScene s(deskScene::withItems({{300, 300}}));
        if (connected) s.connect();
        s.w.iconsOn = !connected;  // connected but off, or on but not connected
        auto b = std::make_shared<ball>();
        b->r = 50;
        b->size = 112;
        b->x = 300;
        b->y = 300;
        b->vx = 400;
        s.w.balls.push_back(b);
        const std::vector<deskIcon> before = s.w.desk.icons;
        stepIcons(*theWorld, 0.016);
        CHECK(s.w.lastIconSend == 0);
        CHECK(b->vx == 400);
        CHECK(s.shell->shell().queue.empty());
        if (connected) CHECK(s.w.desk.icons[0].awake == before[0].awake);
    }
}

// Sleeping icons feel no gravity, and at 75 px apart they do not touch, since contact is under 60.
// The send time is still stamped, though there is nothing to send.
TEST_CASE("the first step after connecting posts nothing for icons at rest") {
    iconScene s({{0, 0}, {75, 0}, {150, 0}});
    s.w.gravY = 1;
    stepIcons(*theWorld, 0.016);
    CHECK(s.w.lastIconSend == s.fw.clockNs);
    CHECK(s.takePosts().empty());
}

TEST_CASE("a ball on an icon's centre pushes it straight up by the contact distance less one") {
    // A centre distance under 0.001 gives no usable direction, so the step takes straight up and a
    // distance of 1. The push is then 30 + 20 - 1 = 49, and x stays exactly 300 whatever the tiny
    // offset was.
    for (double off : {0.0, 0.0009, -0.0007}) {
        CAPTURE(off);
        iconScene s({{300, 300}, {300, 900}});
        ball& b = s.addBall(337.5 + off, 337.5, 20);  // D = 30 + 20
        stepIcons(*theWorld, 0.016);
        CHECK(s.icon(0).x == 300);
        CHECK(s.icon(0).y == 300 - 49);
        CHECK(s.icon(0).awake);
        CHECK(s.icon(0).moved);
        // Neither body moves, so the closing speed is zero and no impulse passes. The overlap is
        // undone by moving the icon alone.
        CHECK(b.vx == 0);
        CHECK(b.vy == 0);
        CHECK_FALSE(s.icon(1).awake);  // too far to be woken
        CHECK(s.takePosts() == std::vector<post>{post{0, 300, 251}});
    }
}

TEST_CASE("a ball striking an icon hands it momentum; a dragged ball keeps its own") {
    struct row {
        const char* what;
        bool dragging;
        double r, ballVx;
        double iconVx, ballVxAfter;
    };
    // The impulse is 1.6 × 500 / (1 / m + 1), with an icon's mass taken as 1. A mass of 6 gives
    // 4800 / 7 to the icon and takes 800 / 7 from the ball; a mass of 1 gives 400 and takes 400. A
    // dragged ball counts as 1,000,000 and loses nothing. A ball moving away still pushes the
    // overlap out but passes no speed.
    for (row c : {row{"dragged", true, 20, 500, 800 / 1.000001, 500},
                  row{"heavy, mass 6", false, 62, 500, 4800.0 / 7, 500 - 800.0 / 7},
                  row{"light, mass 1", false, 20, 500, 400, 100},
                  row{"moving away", false, 20, -500, 0, -500}}) {
        CAPTURE(c.what);
        iconScene s({{300, 300}});
        ball& b = s.addBall(337.5 - 40, 337.5, c.r);  // the icon lies straight right of the ball
        b.dragging = c.dragging;
        b.vx = c.ballVx;
        s.icon(0).rest = 0.2;
        stepIcons(*theWorld, 0.016);
        CHECK(s.icon(0).awake);
        // The overlap is the sum of the radii less the 40 px between the centres: 10 for the small
        // ball, 52 for the big one. The icon's new speed adds nothing yet, because icons are moved
        // before the balls are tested.
        CHECK(s.icon(0).x == 300 + (30 + c.r - 40));
        CHECK(s.icon(0).y == 300);
        CHECK(s.icon(0).vx == doctest::Approx(c.iconVx).epsilon(1e-12));
        CHECK(s.icon(0).vy == 0);
        CHECK(b.vx == doctest::Approx(c.ballVxAfter).epsilon(1e-12));
        CHECK(b.vy == 0);
    }
}

TEST_CASE("two awake icons at one point part vertically, the lower index up") {
    iconScene s({{500, 500}, {500, 500}});
    s.icon(0).awake = s.icon(1).awake = true;
    // A step of zero length moves nothing and slows nothing, so contact alone explains the result.
    // At one point the distance is taken as 1, the overlap is 60 - 1 = 59, and each icon takes
    // half of it.
    stepIcons(*theWorld, 0);
    CHECK(s.icon(0).x == 500);
    CHECK(s.icon(1).x == 500);
    CHECK(s.icon(0).y == 500 - 29.5);
    CHECK(s.icon(1).y == 500 + 29.5);
}

TEST_CASE("an awake icon meeting a sleeping one: stop, bounce back, or wake it") {
    struct row {
        double speed;  // px/s before the scale
        double rx, rvx;
        double ox, ovx;
        bool woken;
    };
    for (double scale : {1.0, 1.5}) {
        // Against a sleeper the mover takes back the whole 10 px overlap, to 490: under 60 it
        // stops, from 60 up it returns with 0.3 of its speed, so 70 gives -21. At 80 the sleeper
        // wakes, each moves 5 px and half the speed is restored: 1.5 × 80 / 2 = 60 goes over,
        // leaving 20. All the limits grow with the scale; the distances do not.
        for (row c : {row{50, 490, 0, 550, 0, false}, row{59.9, 490, 0, 550, 0, false},
                      row{60, 490, -18, 550, 0, false}, row{70, 490, -21, 550, 0, false},
                      row{79.9, 490, -0.3 * 79.9, 550, 0, false}, row{80, 495, 20, 555, 60, true},
                      row{100, 495, 25, 555, 75, true}}) {
            CAPTURE(scale);
            CAPTURE(c.speed);
            // r moves right into o, 50 px apart (10 px overlap); n is o's neighbour.
            iconScene s({{500, 500}, {550, 500}, {550, 565}}, scale);
            deskIcon& r = s.icon(0);
            r.awake = true;
            r.vx = c.speed * scale;
            stepIcons(*theWorld, 0);
            const deskIcon& o = s.icon(1);
            CHECK(r.x == doctest::Approx(c.rx));
            CHECK(r.vx == doctest::Approx(c.rvx * scale));
            CHECK(o.x == doctest::Approx(c.ox));
            CHECK(o.vx == doctest::Approx(c.ovx * scale));
            CHECK(o.awake == c.woken);
            CHECK(o.moved == c.woken);
            // The neighbour lies 65 px from o: beyond the contact distance of 60, so nothing hits
            // it, but inside the waking reach of 72. It wakes only when o does.
            CHECK(s.icon(2).awake == c.woken);
            CHECK(r.y == 500);
            CHECK(o.y == 500);
        }
    }
}

TEST_CASE("with gravity down an icon stops bouncing once its rebound is slow, slides, then sleeps") {
    struct row {
        double vy;  // landing from just above the bottom
        bool bounces;
    };
    // The limit for a rebound is 90. One step of gravity adds 2200 / 64, about 34, so 150 lands at
    // about 182 and would rebound at 82, which becomes 0. From 300 it lands at about 331 and
    // rebounds at 149.
    for (row c : {row{150, false}, row{300, true}}) {
        CAPTURE(c.vy);
        iconScene s({{400, 964}});
        s.w.gravY = 1;
        deskIcon& ic = s.icon(0);
        ic.awake = true;
        ic.vx = 100;
        ic.vy = c.vy;
        const double dt = 1.0 / 64;  // exact steps, so the resting time is exact
        // k is the drag of the air, 0.9993 per millisecond; f is the friction along the edge that
        // gravity presses the icon against, leaving 0.02 of the speed after a second. The tests
        // below compare with ==, so the factors must be multiplied in the step's own order.
        const double k = std::pow(0.9993, 1000 * dt), f = std::pow(0.02, dt);
        const double maxY = 1040 - 75;
        stepIcons(*theWorld, dt);
        CHECK(ic.y == maxY);
        if (c.bounces) {
            CHECK(ic.vy < -90);
            continue;
        }
        CHECK(ic.vy == 0);
        CHECK(ic.vx == 100 * k * f);
        // It lies on the edge, slowed every step, until it has rested long enough.
        int below = 0, steps = 0;
        // The cap of 1000 steps makes an icon that never sleeps fail the check after the loop
        // instead of hanging the test.
        while (ic.awake && steps < 1000) {
            // Kept from before the step, because falling asleep sets the speed to 0 and the count
            // below needs the speed the step compared with 25.
            const double vx = ic.vx;
            stepIcons(*theWorld, dt);
            ++steps;
            CHECK(ic.y == maxY);
            if (ic.awake) {
                // Each step gravity gives it about 34 downwards, and the edge turns that into a
                // rebound of about 15, far under 90, so it is cut to 0 again.
                CHECK(ic.vy == 0);
                CHECK(ic.vx == vx * k * f);
            }
            below = vx * k * f < 25 ? below + 1 : 0;
        }
        CHECK_FALSE(ic.awake);
        CHECK(below == 29);  // 29 × 1/64 s is the first sum above 0.45 s
        CHECK(ic.vx == 0);
        CHECK(ic.vy == 0);
        CHECK(ic.rest == 0);
    }
}

TEST_CASE("with gravity zero an edge bounces the icon with the wall's restitution and no friction") {
    for (bool bouncy : {false, true}) {
        CAPTURE(bouncy);
        iconScene s({{1844, 300}});
        s.w.bouncyOn = bouncy;
        deskIcon& ic = s.icon(0);
        ic.awake = true;
        ic.vx = 400;
        ic.vy = 30;
        const double dt = 1.0 / 64, k = std::pow(0.9993, 1000 * dt);
        stepIcons(*theWorld, dt);
        CHECK(ic.x == 1920 - 75);
        // Drag is applied before the icon reaches the wall, so the speed reversed is 400 × k, not
        // 400. The vertical speed below has drag only: friction needs gravity pressing towards the
        // edge that was hit.
        CHECK(ic.vx == -(400 * k) * (bouncy ? 0.85 : 0.45));
        CHECK(ic.vy == 30 * k);
    }
}

TEST_CASE("a gravity change wakes only the icons already disturbed") {
    iconScene s({{100, 500}, {300, 500}});
    // The moved mark outlives sleep, and it is what wakeIcons(false) goes by. An icon without it
    // stays where it is even when the direction of gravity changes.
    s.icon(0).moved = true;
    s.icon(0).vx = 5;  // as the sleep left it: untouched
    wakeIcons(false);
    CHECK(s.icon(0).awake);
    CHECK(s.icon(0).vx == 5);
    CHECK_FALSE(s.icon(1).awake);
    CHECK_FALSE(s.icon(1).moved);
    s.w.gravY = -1;
    // The two are 200 px apart, so the first one's rise can neither touch nor wake the second;
    // only a wrong wake-up could move it.
    stepIcons(*theWorld, 1.0 / 64);
    CHECK(s.icon(0).y < 500);
    CHECK(s.icon(1).y == 500);
}

TEST_CASE("a shake throws every icon up and sideways, drawing two numbers per icon in order") {
    for (double scale : {1.0, 1.5}) {
        CAPTURE(scale);
        iconScene s({{100, 500}, {300, 500}, {500, 500}}, scale);
        s.icon(1).vx = 10;
        // A copy of the generator taken before the shake gives the same numbers again, so the test
        // can predict each draw. An extra draw, or a different order, would shift every icon after
        // it.
        randomSource copy = s.w.random;
        wakeIcons(true);
        for (std::size_t i = 0; i < 3; ++i) {
            CAPTURE(i);
            const double u = copy.uniform(), u2 = copy.uniform();
            const deskIcon& ic = s.icon(i);
            CHECK(ic.awake);
            CHECK(ic.moved);
            // The sideways throw is added to the speed the icon already had, which icon 1 shows
            // with its 10. It lies between -900 and 900, while the upward one runs from 400 up to
            // just under 1300, both times the scale.
            CHECK(ic.vx == (i == 1 ? 10 : 0) + (2 * u - 1) * 900 * scale);
            CHECK(ic.vy == -(900 * u2 + 400) * scale);
            CHECK(ic.vy <= -400 * scale);
            CHECK(ic.vy > -1300 * scale);
        }
    }
}

TEST_CASE("without a connection a shake does nothing and draws nothing") {
    deskScene s;
    randomSource copy = s.w.random;
    wakeIcons(true);
    // Equal next numbers prove that the generator was not advanced, so a shake without a desktop
    // does not change what later draws give.
    CHECK(s.w.random.uniform() == copy.uniform());
}

TEST_CASE("positions are posted at most once per 16 ms, however far the icons move") {
    struct row {
        std::int64_t afterNs;
        bool posts;
    };
    for (row c : {row{15'999'999, false}, row{16'000'000, true}, row{40'000'000, true}}) {
        CAPTURE(c.afterNs);
        iconScene s({{100, 500}});
        deskIcon& ic = s.icon(0);
        ic.awake = true;
        // Fast enough to change the rounded place in both steps. The first moves it 5000 × 0.9993
        // × 0.001, about 4.997 px, and posts 105.
        ic.vx = 5000;
        stepIcons(*theWorld, 0.001);
        CHECK(s.takePosts().size() == 1);
        const std::int64_t sent = s.w.lastIconSend;
        s.fw.clockNs += c.afterNs;
        stepIcons(*theWorld, 0.01);
        const auto posts = s.takePosts();
        CHECK(posts.size() == (c.posts ? 1u : 0u));
        CHECK(s.w.lastIconSend == (c.posts ? s.fw.clockNs : sent));
        if (c.posts) CHECK(posts[0] == post{0, ic.sx, ic.sy});
        // sx holds the last posted place. When a post is withheld, x has gone on to about 154.6
        // but sx stays at 105, so the difference is still there to be found at the next sending.
        CHECK(ic.sx == (c.posts ? roundHalfAwayInt(ic.x) : 105));
    }
}

TEST_CASE("posted positions round halves away from zero and only changes are posted") {
    iconScene s({{100, 100}, {200, 100}, {300, 100}});
    s.icon(0).awake = s.icon(1).awake = s.icon(2).awake = true;
    s.icon(0).x = 100.5;
    s.icon(1).x = 200.4999;
    s.icon(2).y = 100.5;
    // A zero step leaves the fractions alone. 200.4999 rounds to the 200 the shell already has, so
    // icon 1 is awake and yet not posted.
    stepIcons(*theWorld, 0);
    CHECK(s.takePosts() == std::vector<post>{post{0, 101, 100}, post{2, 300, 101}});
}

TEST_CASE("in a work area narrower than a cell the clamp leaves the icon at the right wall") {
    iconScene s({{10, 500}, {-100, 500}});
    s.w.workArea = rect{0, 0, 50, 1040};
    s.icon(0).awake = s.icon(1).awake = true;
    // The left limit is 0 and the right one 50 - 75 = -25, so the limits are crossed and the one
    // applied last wins. Both icons then share one point and part vertically, which leaves x
    // alone.
    stepIcons(*theWorld, 0.01);
    CHECK(s.icon(0).x == -25);
    CHECK(s.icon(1).x == -25);
}

TEST_CASE("a disturbed icon wakes the sleepers strictly within 2.4 radii, and no further") {
    // radius 30: reach 72
    iconScene s({{0, 0}, {72, 0}, {0, 71}, {0, 140}, {50, 50}, {-40, 0}});
    s.icon(4).awake = true;
    s.icon(4).rest = 0.3;
    // Waking is not passed on: icon 3 is 69 px from icon 2, within reach of it, but 140 from icon
    // 0. Were it passed on, one touch could wake a whole row.
    s.w.desk.wakeNear(s.icon(0));
    CHECK_FALSE(s.icon(0).awake);  // not itself
    CHECK_FALSE(s.icon(1).awake);  // exactly at the reach
    CHECK(s.icon(2).awake);
    CHECK(s.icon(2).moved);
    CHECK_FALSE(s.icon(3).awake);  // near the woken one only
    CHECK(s.icon(4).rest == 0.3);  // already awake: untouched
    CHECK(s.icon(5).awake);
}

namespace {

// One step written plainly, every pair tested in turn, on copies of the
// icons and the balls (posting left out): what the passes must give to the
// bit however they find the pairs that touch.
void stepPlainly(std::vector<deskIcon>& icons, std::vector<ball>& balls, const world& w, double dt) {
    const desktop& desk = w.desk;
    const double s = w.dpiScale;
    const double minX = w.workArea.L - desk.originX;
    // An icon's position is the top left corner of its cell, in the view's coordinates, so a whole
    // cell must fit before the edge: 1920 - 0 - 75 = 1845.
    const double maxX = w.workArea.R - desk.originX - desk.spacingX;
    const double minY = w.workArea.T - desk.originY;
    const double maxY = w.workArea.B - desk.originY - desk.spacingY;
    const double e = w.bouncyOn ? 0.85 : 0.45;
    const double g = 2200 * s;
    auto wake = [&](deskIcon& ic) {
        ic.awake = ic.moved = true;
        ic.rest = 0;
        for (deskIcon& o : icons) {
            // Those already awake are passed over, so their resting time is not reset by a
            // neighbour's waking.
            if (&o == &ic || o.awake) continue;
            const double dx = o.x - ic.x, dy = o.y - ic.y;
            if (std::sqrt(dx * dx + dy * dy) < 2.4 * desk.radius) o.awake = o.moved = true, o.rest = 0;
        }
    };

    for (deskIcon& ic : icons) {
        if (!ic.awake) continue;
        ic.vx += w.gravX * g * dt;
        ic.vy += w.gravY * g * dt;
        if (w.windOn) ic.vx += w.windForce * 0.6 * dt;
        const double k = std::pow(0.9993, 1000 * dt);
        ic.vx *= k;
        ic.vy *= k;
        ic.x += ic.vx * dt;
        ic.y += ic.vy * dt;
        // The right edge is tested on the value after the left clamp, so a narrow area can hit
        // both. Speed is reversed only when it points into the edge; otherwise an icon already
        // leaving would be turned back.
        const double x1 = ic.x, y1 = ic.y;
        const bool hitL = x1 <= minX;
        if (hitL) ic.x = minX, ic.vx = ic.vx < 0 ? -ic.vx * e : ic.vx;
        const bool hitR = ic.x >= maxX;
        if (hitR) ic.x = maxX, ic.vx = ic.vx > 0 ? -ic.vx * e : ic.vx;
        const bool hitT = y1 <= minY;
        if (hitT) ic.y = minY, ic.vy = ic.vy < 0 ? -ic.vy * e : ic.vy;
        const bool hitB = ic.y >= maxY;
        if (hitB) ic.y = maxY, ic.vy = ic.vy > 0 ? -ic.vy * e : ic.vy;
        const double f = std::pow(0.02, dt), lim = 90 * s;
        if (hitB && w.gravY > 0) ic.vx *= f, ic.vy = std::abs(ic.vy) < lim ? 0 : ic.vy;
        if (hitT && w.gravY < 0) ic.vx *= f, ic.vy = std::abs(ic.vy) < lim ? 0 : ic.vy;
        if (hitL && w.gravX < 0) ic.vy *= f, ic.vx = std::abs(ic.vx) < lim ? 0 : ic.vx;
        if (hitR && w.gravX > 0) ic.vy *= f, ic.vx = std::abs(ic.vx) < lim ? 0 : ic.vx;
    }

    for (ball& b : balls) {
        // The mass goes with the square of the radius: 62 px at 1x gives 6, 31 gives 1.5, and
        // below about 25 the floor of 1 holds. Dividing by the scale gives the same ball the same
        // mass on every display.
        const double mb = b.dragging ? 1'000'000 : std::max(1.0, 6 * ((b.r / (62 * s)) * (b.r / (62 * s))));
        const double reach = desk.radius + b.r;
        const double bx = b.x + static_cast<double>(b.size) / 2 - desk.originX;
        const double by = b.y + static_cast<double>(b.size) / 2 - desk.originY;
        for (deskIcon& ic : icons) {
            double dx = ic.x + desk.spacingX / 2 - bx;
            double dy = ic.y + desk.spacingY / 2 - by;
            if (dx * dx + dy * dy >= reach * reach) continue;
            double d = std::sqrt(dx * dx + dy * dy);
            if (d < 0.001) d = 1, dx = 0, dy = -1;
            const double nx = dx / d, ny = dy / d;
            ic.x += (reach - d) * nx;
            ic.y += (reach - d) * ny;
            const double vn = (ic.vx - b.vx) * nx + (ic.vy - b.vy) * ny;
            // Waking comes after the push, so the neighbours are measured from the new place, and
            // before the test of vn, so a ball that only overlaps still wakes the icon.
            if (!ic.awake) wake(ic);
            if (vn >= 0) continue;
            const double j = -1.6 * vn / (1 / mb + 1);
            ic.vx += j * nx;
            ic.vy += j * ny;
            if (!b.dragging) {
                b.vx -= nx * j / mb;
                b.vy -= ny * j / mb;
            }
            ic.rest = 0;
        }
    }

    const double contact = 2 * desk.radius;
    for (std::size_t a = 0; a < icons.size(); ++a) {
        deskIcon& r = icons[a];
        if (!r.awake) continue;
        for (std::size_t c = 0; c < icons.size(); ++c) {
            deskIcon& o = icons[c];
            // Two awake icons are met once, from the lower index; a sleeper can be met from any
            // awake one. A sleeper woken by a higher index has had its turn, so it starts no pairs
            // of its own in this step.
            if (c == a || (o.awake && c < a)) continue;
            double dx = o.x - r.x;
            double dy = o.y - r.y;
            if (dx * dx + dy * dy >= contact * contact) continue;
            double d = std::sqrt(dx * dx + dy * dy);
            if (d < 0.001) d = 1, dx = 0, dy = 1;
            const double nx = dx / d, ny = dy / d;
            const double p = contact - d;
            const double vn = (o.vx - r.vx) * nx + (o.vy - r.vy) * ny;
            if (!o.awake) {
                // A sleeper not struck hard enough acts as a wall: r takes back the whole overlap
                // and o is left untouched. The continue below keeps this pair out of the equal
                // sharing that follows.
                if (vn > -80 * s) {
                    r.x -= p * nx;
                    r.y -= p * ny;
                    const double toward = r.vx * nx + r.vy * ny;
                    if (toward > 0) {
                        const double b = toward < 60 * s ? 0 : 0.3;
                        r.vx -= (1 + b) * toward * nx;
                        r.vy -= (1 + b) * toward * ny;
                    }
                    continue;
                }
                wake(o);
            }
            r.x -= p * nx / 2;
            r.y -= p * ny / 2;
            o.x += p * nx / 2;
            o.y += p * ny / 2;
            if (vn < 0) {
                // With equal masses each takes half the change. Closing at 50, under the limit, q
                // is 25 and both go on at one speed; closing at 100, q is 75 and they part.
                const double q = -(1 + (-vn < 60 * s ? 0 : 0.5)) * vn / 2;
                r.vx -= q * nx;
                r.vy -= q * ny;
                o.vx += q * nx;
                o.vy += q * ny;
            }
        }
    }

    for (deskIcon& ic : icons) {
        if (!ic.awake) continue;
        // Contacts may have pushed an icon over an edge since the first clamp. The minimum comes
        // last, so the right and bottom limits win when the limits cross; std::clamp may not be
        // called with crossed limits.
        ic.x = std::min(std::max(ic.x, minX), maxX);
        ic.y = std::min(std::max(ic.y, minY), maxY);
        if (std::sqrt(ic.vx * ic.vx + ic.vy * ic.vy) < 25 * s) {
            ic.rest += dt;
            // Sleep leaves the moved mark set, so a later change of gravity can still wake this
            // icon.
            if (ic.rest > 0.45) ic.awake = false, ic.vx = 0, ic.vy = 0, ic.rest = 0;
        } else {
            ic.rest = 0;
        }
    }
}

}  // namespace

TEST_CASE("a crowded desktop gives exactly what testing every pair in turn gives") {
    // Icons heaped on a few cells (some exactly on one another) under a
    // crowd of balls, a few of them dragged; every icon thrown up, or only a
    // few awake among sleepers; more icons than one 64 and not a whole number
    // of them.
    struct row {
        const char* what;
        std::uint64_t seed;
        std::size_t icons;
        double gravX, gravY;
        bool bouncy, wind, kick;
        double dpiScale;
        double ballSpan;  // the balls' centres lie this far right of the left edge at most
    };
    for (row c : {row{"thrown, gravity down", 1, 150, 0, 1, false, false, true, 1, 480},
                  row{"a few awake among sleepers", 2, 256, 0, 1, false, false, false, 1, 120},
                  row{"bouncy, wind, gravity left", 3, 200, -1, 0, true, true, true, 1, 480},
                  row{"no gravity, 2x", 4, 70, 0, 0, false, false, false, 2, 120}}) {
        const std::string what = c.what;
        CAPTURE(what);
        randomSource dice;
        dice.seed(c.seed);
        std::vector<point> items;
        for (std::size_t i = 0; i < c.icons; ++i) {
            // The places lie on a grid of 40 by 35 px, closer than the contact distance of 60, so
            // neighbours overlap from the start. Items 5, 22, 39 and so on repeat the one before,
            // to reach the case with no direction.
            items.push_back(i % 17 == 5 && i > 0 ? items[i - 1]
                                                 : point{static_cast<std::int32_t>(40 * dice.below(12)),
                                                         static_cast<std::int32_t>(300 + 35 * dice.below(14))});
        }
        iconScene s(items, c.dpiScale);
        s.w.gravX = c.gravX;
        s.w.gravY = c.gravY;
        s.w.bouncyOn = c.bouncy;
        s.w.windOn = c.wind;
        s.w.windForce = 700;
        for (int i = 0; i < 60; ++i) {
            ball& b = s.addBall(30 + c.ballSpan * dice.uniform(), 300 + 520 * dice.uniform(),
                                (18 + 30 * dice.uniform()) * c.dpiScale);
            b.vx = 1600 * dice.uniform() - 800;
            b.vy = 1600 * dice.uniform() - 800;
            b.dragging = i % 23 == 7;
        }
        if (c.kick) {
            wakeIcons(true);
        } else {
            // Every ninth icon is awake with up to 150 px/s to either side, so that blows on both
            // sides of the waking limit can occur.
            for (std::size_t i = 0; i < c.icons; i += 9) {
                s.icon(i).awake = true;
                s.icon(i).vx = 300 * dice.uniform() - 150;
            }
        }

        // The step's length reaches both at run time, as the frame's does: a
        // compiler may work out the library's powers of a constant itself,
        // and on some platforms differ from the library in the last place.
        volatile double stepLength = 0.016;
        const double dt = stepLength;
        // Copied only after the shake or the speeds have been set, so both runs start from one
        // state. The balls are copied by value, since the list holds shared pointers and both runs
        // would otherwise push the same balls.
        std::vector<deskIcon> icons = s.w.desk.icons;
        std::vector<ball> balls;
        for (const ballRef& b : s.w.balls) balls.push_back(*b);
        for (int step = 0; step < 40; ++step) {
            CAPTURE(step);
            stepIcons(*theWorld, dt);
            stepPlainly(icons, balls, s.w, dt);
            // One flag for the whole step keeps the checks few, and the REQUIRE stops at the first
            // step that differs: after it the two runs drift apart and later differences say
            // nothing.
            bool same = true;
            for (std::size_t i = 0; i < icons.size(); ++i) {
                const deskIcon& got = s.w.desk.icons[i];
                const deskIcon& want = icons[i];
                same = same && got.x == want.x && got.y == want.y && got.vx == want.vx && got.vy == want.vy &&
                       got.awake == want.awake && got.moved == want.moved && got.rest == want.rest;
            }
            for (std::size_t i = 0; i < balls.size(); ++i) {
                same = same && s.w.balls[i]->vx == balls[i].vx && s.w.balls[i]->vy == balls[i].vy;
            }
            REQUIRE(same);
            // The balls go on moving, in both worlds alike.
            for (std::size_t i = 0; i < balls.size(); ++i) {
                ball& b = *s.w.balls[i];
                b.x += b.vx * dt;
                b.y += b.vy * dt;
                // The places are copied over rather than worked out a second time, so the balls
                // cannot be a source of difference in the next step.
                balls[i].x = b.x;
                balls[i].y = b.y;
            }
        }
    }
}
