// The desktop connection over the program's life: start-up connects, the end
// of the session or of the loop puts every icon back.
#include <doctest/doctest.h>

#include "fakewin/fake_desktop.h"
#include "fakewin/fakewin.h"
#include "icons/icon_physics.h"
#include "toy/ball_input.h"
#include "toy/startup.h"
#include "toy/world.h"

using namespace zibber;

namespace {

struct runningToy {
    fake::fakeWin fw;
    fake::fakeDesktop shell{fw, layout()};
    world w;

    runningToy() {
        initWorld(w);
        theWorld = &w;
        startUp();
    }
    ~runningToy() { theWorld = nullptr; }
    runningToy(const runningToy&) = delete;
    runningToy& operator=(const runningToy&) = delete;

    static fake::desktopLayout layout() {
        fake::desktopLayout l;
        l.items = {{0, 0}, {0, 75}, {300, 900}};
        return l;
    }
    // Knocks every icon away, as the balls would, and lets the shell take it.
    void scatter() {
        for (deskIcon& ic : w.desk.icons) w.desk.setPos(ic.idx, ic.sx + 400, ic.sy + 17);
        fw.runPending();
    }
    bool allHome() const {
        const std::vector<point> homes = layout().items;
        for (std::size_t i = 0; i < homes.size(); ++i) {
            if (shell.items[i].X != homes[i].X || shell.items[i].Y != homes[i].Y) return false;
        }
        return true;
    }
};

}  // namespace

TEST_CASE("start-up connects to the desktop, and the end of the session sends the icons home") {
    struct row {
        wparam ending;  // WM_ENDSESSION's wParam: nonzero when the session really ends
        bool home;
    };
    for (row c : {row{1, true}, row{0, false}}) {
        CAPTURE(c.ending);
        runningToy t;
        REQUIRE(t.w.desk.ok);
        REQUIRE(t.shell.style() == 0x56000C4Du);
        t.scatter();
        REQUIRE_FALSE(t.allHome());
        const handle ballWindow = t.w.balls.front()->hwnd;

        t.fw.sleeps.clear();
        t.fw.send(ballWindow, WM_ENDSESSION, c.ending, 0);
        t.fw.runPending();
        CHECK(t.allHome() == c.home);
        CHECK(t.w.desk.ok == !c.home);
        CHECK(t.fw.sleeps.size() == (c.home ? 1u : 0u));
        if (c.home) {
            CHECK(t.shell.style() == 0x56000D4Du);
            CHECK(t.shell.exStyle == LVS_EX_SNAPTOGRID);
            CHECK(t.fw.processHandles.empty());
            // Every other ball window hears it too, and the loop's own restore
            // follows: neither does anything more.
            t.fw.calls.clear();
            t.fw.callCounts.clear();
            for (const ballRef& b : t.w.balls) t.fw.send(b->hwnd, WM_ENDSESSION, 1, 0);
            t.w.desk.restore();
            CHECK(t.fw.count("PostMessageW") == 0);
            CHECK(t.fw.count("sleepMs") == 0);
        }
    }
}

TEST_CASE("the end of the message loop puts the icons back") {
    fake::fakeWin fw;
    fake::fakeDesktop shell(fw, runningToy::layout());
    fw.messageBudget = 50;  // the loop then ends as on an error
    CHECK(programMain() == 0);
    fw.runPending();
    for (std::size_t i = 0; i < shell.items.size(); ++i) {
        CHECK(shell.items[i].X == runningToy::layout().items[i].X);
        CHECK(shell.items[i].Y == runningToy::layout().items[i].Y);
    }
    CHECK(shell.style() == 0x56000D4Du);
    CHECK(shell.exStyle == LVS_EX_SNAPTOGRID);
    CHECK(fw.processHandles.empty());
    CHECK(shell.shell().memory.empty());
    theWorld = nullptr;
}
