#include <doctest/doctest.h>

#include <set>

#include "fakewin/fakewin.h"
#include "world/world.h"

using namespace zibber;

TEST_CASE("a ball's window side follows the sizing rule") {
    struct row {
        double r, dpiScale;
        std::int64_t size;
    };
    for (row c : {row{46.5, 1.0, 106}, row{18, 1.0, 48}, row{230, 1.0, 472}, row{50, 1.0, 112},
                  row{46.5, 1.5, 112}, row{18.2, 1.0, 48}, row{10.0, 1.25, 36}}) {
        CAPTURE(c.r);
        CAPTURE(c.dpiScale);
        CHECK(ballSizeFor(c.r, c.dpiScale) == c.size);
        CHECK(ballSizeFor(c.r, c.dpiScale) % 2 == 0);
    }
}

TEST_CASE("rotChanged compares every element against 0.03, strictly") {
    for (int i = 0; i < 9; ++i) {
        CAPTURE(i);
        ball b;
        b.rot[i] = 0.03;
        b.drawnRot[i] = 0.0;
        CHECK_FALSE(b.rotChanged());
        b.rot[i] = -0.04;
        CHECK(b.rotChanged());
    }
    ball b;
    for (int i = 0; i < 9; ++i) b.rot[i] += 0.029;
    CHECK_FALSE(b.rotChanged());
}

TEST_CASE("the colour pair is never the same entry nor a neighbour") {
    randomSource random;
    random.seed(7);
    std::set<std::size_t> secondAfter7;
    for (int n = 0; n < 4000; ++n) {
        colour a{}, b{};
        pickColorPair(random, a, b);
        std::size_t i = 0, j = 0;
        while (ballPalette[i] != a) ++i;
        while (ballPalette[j] != b) ++j;
        std::size_t ahead = (j + 8 - i) % 8;
        CHECK(ahead >= 2);
        CHECK(ahead <= 6);
        if (i == 7) secondAfter7.insert(j);
    }
    CHECK(secondAfter7 == std::set<std::size_t>{1, 2, 3, 4, 5});
}

TEST_CASE("the random source draws in its ranges") {
    randomSource random;
    random.seed(42);
    double sum = 0, sumSq = 0;
    constexpr int n = 20000;
    for (int i = 0; i < n; ++i) {
        double u = random.uniform();
        CHECK(u >= 0.0);
        CHECK(u < 1.0);
        std::int64_t k = random.below(5);
        CHECK(k >= 0);
        CHECK(k < 5);
        double z = random.normal();
        sum += z;
        sumSq += z * z;
    }
    CHECK(sum / n == doctest::Approx(0.0).epsilon(0.05));
    CHECK(sumSq / n == doctest::Approx(1.0).epsilon(0.05));
    CHECK(random.below(1) == 0);
    CHECK(random.below(0) == 0);
}

TEST_CASE("every run starts from the same settings") {
    fake::fakeWin fw;
    fw.clockNs = 1234;
    world w;
    w.gravY = -1;
    w.frozen = true;
    w.iconsOn = false;
    w.frameNo = 99;
    initWorld(w);
    CHECK(w.gravX == 0);
    CHECK(w.gravY == 1);
    CHECK_FALSE(w.magnetOn);
    CHECK_FALSE(w.bouncyOn);
    CHECK_FALSE(w.slowMo);
    CHECK_FALSE(w.frozen);
    CHECK_FALSE(w.windOn);
    CHECK(w.iconsOn);
    CHECK(w.collideOn);
    CHECK(w.ditherOn);
    CHECK(w.dpiScale == 1.0);
    CHECK(w.frameNo == 0);
    CHECK(w.simTime == 0);
    CHECK(w.drawCursor == 0);
    CHECK(w.lastTick == 1234);
    CHECK(w.balls.empty());
    CHECK(w.ballByHwnd.empty());
    CHECK_FALSE(w.activeMenu);
}

TEST_CASE("a removed ball stays valid for a holder that still has it") {
    world w;
    auto b = std::make_shared<ball>();
    b->hwnd = 77;
    w.balls.push_back(b);
    w.sortedBalls.push_back(b);
    w.ballByHwnd[b->hwnd] = b;
    ballRef menuTarget = b;
    b.reset();
    w.balls.clear();
    w.sortedBalls.clear();
    w.ballByHwnd.clear();
    CHECK(menuTarget->hwnd == 77);
    CHECK(w.ballByHwnd.find(77) == w.ballByHwnd.end());
}
