#include <doctest/doctest.h>

#include <vector>

#include "platform/surfaces.h"
#include "unit/app/ball_fixture.h"

using namespace zibber;
using zibber::testing::ballWorld;

TEST_CASE("newDIB makes a top-down section that presents row 0 at the top") {
    ballWorld bw;
    const std::int64_t start = bw.platform.liveGdiObjects();
    const dibSection dib = newDIB(3, 2);
    REQUIRE(dib.px.size() == 6);
    CHECK(bw.platform.object(dib.dc)->bitmap == dib.bmp);
    CHECK(bw.platform.object(dib.bmp)->w == 3);
    CHECK(bw.platform.object(dib.bmp)->h == 2);

    for (std::uint32_t k = 0; k < 6; ++k) dib.px[k] = 0xFF000000u | k;
    const ball& b = bw.add(20, 0, 0);
    presentLayered(b.hwnd, dib.dc, 3, 2);
    const fake::window& shown = *bw.platform.find(b.hwnd);
    CHECK(shown.presentedW == 3);
    CHECK(shown.presentedH == 2);
    CHECK(shown.presented == std::vector<std::uint32_t>{0xFF000000, 0xFF000001, 0xFF000002, 0xFF000003,
                                                         0xFF000004, 0xFF000005});

    win->DeleteDC(dib.dc);
    win->DeleteObject(dib.bmp);
    CHECK(bw.platform.liveGdiObjects() == start + 2);  // the ball's own context and section
}

TEST_CASE("newDIB keeps nothing when the platform refuses") {
    for (const char* failing : {"CreateCompatibleDC", "CreateDIBSection", "SelectObject"}) {
        CAPTURE(failing);
        ballWorld bw;
        const std::int64_t start = bw.platform.liveGdiObjects();
        bw.platform.failCall(failing);
        const dibSection dib = newDIB(8, 8);
        CHECK(dib.dc == 0);
        CHECK(dib.bmp == 0);
        CHECK(dib.px.empty());
        CHECK(bw.platform.liveGdiObjects() == start);
    }
    ballWorld bw;
    for (std::int64_t side : {std::int64_t{0}, std::int64_t{-4}, std::int64_t{1} << 31}) {
        CHECK(newDIB(side, 4).px.empty());
        CHECK(newDIB(4, side).px.empty());
    }
    CHECK(newDIB(40000, 40000).px.empty());  // more bytes than a section can hold
    CHECK(bw.platform.count("CreateCompatibleDC") == 0);
}

TEST_CASE("presentLayered moves the window only when given a destination") {
    ballWorld bw;
    ball& b = bw.add(46.5, 300, 200);
    fake::window& shown = *bw.platform.find(b.hwnd);
    presentLayered(b.hwnd, b.memDC, 40, 30);
    CHECK(shown.rc.L == 300);
    CHECK(shown.rc.T == 200);
    CHECK(shown.rc.R == 340);
    CHECK(shown.rc.B == 230);
    presentLayered(b.hwnd, b.memDC, b.size, b.size, point{-7, 12});
    CHECK(shown.rc.L == -7);
    CHECK(shown.rc.T == 12);
    CHECK(shown.rc.R == -7 + b.size);
    CHECK(shown.presented == std::vector<std::uint32_t>(b.px.begin(), b.px.end()));
}
