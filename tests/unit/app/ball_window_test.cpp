/*
 * Checks how a ball's drawing surface is freed, rebuilt, resized and redrawn, and that the window
 * shows exactly the pixels in the ball's buffer afterwards. ballWorld gives each ball a window and
 * presents it once, so the expected present counts start from 1. Leaks are found by comparing the
 * count of live GDI objects with the count before any ball existed.
 */
#include <doctest/doctest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/ball_window.h"
#include "platform/surfaces.h"
#include "unit/app/ball_fixture.h"

using namespace zibber;
using zibber::testing::ballWorld;

TEST_CASE("freeSurface deletes the context, then the bitmap, and empties the normals") {
    ballWorld bw;
    const std::int64_t start = bw.platform.liveGdiObjects();
    ball& b = bw.add(30, 0, 0);
    // A surface costs two GDI objects, the memory context and its bitmap.
    CHECK(bw.platform.liveGdiObjects() == start + 2);
    const std::size_t count = b.maps.shade.size();
    bw.platform.calls.clear();
    b.freeSurface();
    // The order matters: GDI does not delete a bitmap while it is still selected into a context.
    CHECK(bw.platform.calls == std::vector<std::string>{"DeleteDC", "DeleteObject"});
    CHECK(bw.platform.liveGdiObjects() == start);
    CHECK(b.maps.nrm.empty());
    CHECK(b.px.empty());
    // The other maps keep their length; only the normals and the pixel view are emptied.
    CHECK(b.maps.shade.size() == count);
    CHECK(b.maps.spec.size() == count);
    CHECK(b.maps.alphaA.size() == count);
    // With no surface, drawing has nowhere to go and does nothing.
    b.draw();
    // A freed ball can be given a surface again, and the count shows that it costs the same two
    // objects.
    b.initSurface();
    CHECK(bw.platform.liveGdiObjects() == start + 2);
}

TEST_CASE("setRadius clamps, keeps the centre and shows the new size at the new place in one present") {
    struct row {
        double dpiScale;
        double x, size0Radius, requested;
        double r;
        std::int64_t size;
        double newX;
        std::int32_t shownX;
    };
    // In the first row radius 46.5 has size 106, so the centre is 100 + 53 = 153; radius 10 is
    // raised to 18 with size 48, and the new edge is 153 - 24 = 129. The fractional rows show the
    // window rounding halves away from zero: 128.5 to 129, -0.5 to -1. NaN ends at the lower
    // limit. A scale of 1.5 moves the limits to 27 and 345.
    for (row c : {
             row{1, 100, 46.5, 10, 18, 48, 129, 129},
             row{1, 100, 46.5, 300, 230, 472, -83, -83},
             row{1, 100, 30, 46.5, 46.5, 106, 83, 83},
             row{1, 99.5, 46.5, 10, 18, 48, 128.5, 129},
             row{1, -29.5, 46.5, 10, 18, 48, -0.5, -1},
             row{1, -30.5, 46.5, 10, 18, 48, -1.5, -2},
             row{1, 100, 46.5, std::nan(""), 18, 48, 129, 129},
             row{1.5, 0, 46.5, 10, 27, 72, 20, 20},
             row{1.5, 0, 46.5, 1000, 345, 708, -298, -298},
         }) {
        CAPTURE(c.dpiScale);
        CAPTURE(c.requested);
        CAPTURE(c.x);
        ballWorld bw(c.dpiScale);
        const std::int64_t start = bw.platform.liveGdiObjects();
        ball& b = bw.add(c.size0Radius, c.x, 7.25);
        // Set by hand so that the check below can see setRadius clear it.
        b.placed = true;
        const std::int64_t size0 = b.size;
        const double centreY = b.y + static_cast<double>(size0) / 2;
        fake::window& shown = *bw.platform.find(b.hwnd);
        const std::int64_t presents = shown.presentCount;
        bw.platform.calls.clear();

        b.setRadius(c.requested);

        CHECK(b.r == c.r);
        CHECK(b.size == c.size);
        CHECK(b.x == c.newX);
        CHECK(b.y + static_cast<double>(b.size) / 2 == centreY);
        CHECK_FALSE(b.placed);
        CHECK(shown.presentCount == presents + 1);
        // Size and place travel in the present itself. A separate move would show the old size at
        // the new place, or the reverse, for a moment.
        CHECK(bw.platform.count("SetWindowPos") == 0);
        CHECK(bw.platform.count("DeferWindowPos") == 0);
        CHECK(shown.rc.L == c.shownX);
        CHECK(shown.rc.T == static_cast<std::int32_t>(std::round(b.y)));
        CHECK(shown.rc.R - shown.rc.L == c.size);
        CHECK(shown.rc.B - shown.rc.T == c.size);
        CHECK(shown.presented == std::vector<std::uint32_t>(b.px.begin(), b.px.end()));
        CHECK(b.px.size() == static_cast<std::size_t>(c.size * c.size));
        // Still two objects, so the surface of the old size was freed.
        CHECK(bw.platform.liveGdiObjects() == start + 2);
    }
}

TEST_CASE("toggleDither redraws and presents every ball; twice restores every pixel") {
    ballWorld bw;
    bw.add(46.5, 10, 10, 0);
    bw.add(30, 300, 10, 12);
    bw.add(60, 600, 10, 25);
    auto snapshot = [&bw] {
        std::vector<std::vector<std::uint32_t>> all;
        for (const ballRef& b : bw.w.balls) all.emplace_back(b->px.begin(), b->px.end());
        return all;
    };
    const auto before = snapshot();
    // Copies of the rectangles, to show later that redrawing left the windows where they were.
    std::vector<rect> places;
    for (const ballRef& b : bw.w.balls) places.push_back(bw.platform.find(b->hwnd)->rc);

    toggleDither();
    CHECK_FALSE(bw.w.ditherOn);
    const auto soft = snapshot();
    // Compared ball by ball, so one that was skipped by the toggle cannot hide behind the others.
    for (std::size_t n = 0; n < soft.size(); ++n) CHECK(soft[n] != before[n]);

    toggleDither();
    CHECK(bw.w.ditherOn);
    CHECK(snapshot() == before);
    for (std::size_t n = 0; n < bw.w.balls.size(); ++n) {
        const ball& b = *bw.w.balls[n];
        const fake::window& shown = *bw.platform.find(b.hwnd);
        // One present from add() and one from each toggle.
        CHECK(shown.presentCount == 3);
        CHECK(shown.presented == before[n]);
        CHECK(shown.rc.L == places[n].L);
        CHECK(shown.rc.T == places[n].T);
    }
}

TEST_CASE("recolor picks a new pair by the palette rule, then draws and presents in place") {
    ballWorld bw;
    ball& b = bw.add(40, 50, 60, 2);
    bw.w.random.seed(11);
    const fake::window& shown = *bw.platform.find(b.hwnd);
    for (int n = 0; n < 20; ++n) {
        b.recolor();
        // A colour outside the palette makes find return the end, which gives index 8 and fails
        // the checks below.
        const auto first = std::find(ballPalette.begin(), ballPalette.end(), b.col) - ballPalette.begin();
        const auto second = std::find(ballPalette.begin(), ballPalette.end(), b.col2) - ballPalette.begin();
        REQUIRE(first < 8);
        REQUIRE(second < 8);
        // Steps forward round the palette of eight. Adding 8 keeps the difference from going
        // negative: from 6 to 1 is (1 - 6 + 8) % 8 = 3.
        const auto ahead = (second - first + 8) % 8;
        CHECK(ahead >= 2);
        CHECK(ahead <= 6);
        CHECK(b.style == 2);
        CHECK(shown.presented == std::vector<std::uint32_t>(b.px.begin(), b.px.end()));
        CHECK(shown.rc.L == 50);
        CHECK(shown.rc.T == 60);
    }
    // One present from add() and one for each of the 20 recolourings.
    CHECK(shown.presentCount == 21);
}
