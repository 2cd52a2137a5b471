// The desktop connection over the program's life: start-up connects, the end
// of the session or of the loop puts every icon back.
#include <doctest/doctest.h>

#include "app/ball_input.h"
#include "app/startup.h"
#include "fakewin/fake_desktop.h"
#include "fakewin/fakewin.h"
#include "icons/icon_physics.h"
#include "world/world.h"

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
    // The system's WM_ENDSESSION comes in to a ball window while the toy waits
    // on the list view's answer to `during`, the first time it is sent.
    // `sessionEndPending` says whether that moment is still to come.
    void endSessionDuring(std::uint32_t during) {
        auto& proc = fw.find(shell.listView)->proc;
        const auto listView = proc;
        const handle ballWindow = w.balls.front()->hwnd;
        sessionEndPending = true;
        proc = [this, listView, ballWindow, during](std::uint32_t m, wparam wp, lparam lp) {
            if (sessionEndPending && m == during) {
                sessionEndPending = false;
                fw.send(ballWindow, WM_ENDSESSION, 1, 0);
            }
            return listView(m, wp, lp);
        };
    }
    bool sessionEndPending = false;
    // Disconnected, every icon home, the styles as they were and nothing held
    // in the shell.
    void checkShellAsItWas() {
        CHECK_FALSE(w.desk.ok);
        CHECK(allHome());
        CHECK(shell.style() == 0x56000D4Du);
        CHECK(shell.exStyle == LVS_EX_SNAPTOGRID);
        CHECK(fw.processHandles.empty());
        CHECK(shell.shell().memory.empty());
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

TEST_CASE("the session's end arriving while the icons are being sent home") {
    // A thread that waits on a message sent to another process takes the
    // messages sent to its own windows meanwhile: the system's WM_ENDSESSION
    // can come in while the loop's end, or the toggle off, is putting the
    // icons back. The inner restore must finish the work and the outer one
    // must not touch what it cleared.
    struct row {
        const char* what;
        std::uint32_t during;  // the list view message whose wait lets it in
        bool fileAdded;        // the desktop changed meanwhile: icons go home by label
        std::size_t pauses;    // one restore's pause, or the inner's too when it came after
    };
    for (row c : {row{"the item count", LVM_GETITEMCOUNT, false, 1},
                  row{"a label", LVM_GETITEMTEXTW, false, 1},
                  row{"a label, the desktop changed", LVM_GETITEMTEXTW, true, 1},
                  row{"the style sent last", LVM_SETEXTENDEDLISTVIEWSTYLE, false, 2}}) {
        CAPTURE(c.what);
        runningToy t;
        REQUIRE(t.w.desk.ok);
        t.scatter();
        if (c.fileAdded) t.shell.insertItem(3, {600, 600}, u"New.txt");

        t.endSessionDuring(c.during);
        t.fw.sleeps.clear();
        t.w.desk.restore();
        t.fw.runPending();

        CHECK_FALSE(t.sessionEndPending);
        CHECK(t.fw.sleeps.size() == c.pauses);
        t.checkShellAsItWas();
    }
}

TEST_CASE("the session's end arriving while the toy connects to the desktop") {
    // Connecting waits on the shell too, and the end of the session can come
    // in at any of those waits: before the styles change, between the two, or
    // after both. Either way the shell must be left as it was.
    struct row {
        const char* what;
        std::uint32_t during;  // the list view message whose wait lets it in
    };
    for (row c : {row{"the item count", LVM_GETITEMCOUNT}, row{"a label", LVM_GETITEMTEXTW},
                  row{"a position", LVM_GETITEMPOSITION},
                  row{"the extended style, after auto-arrange went off", LVM_GETEXTENDEDLISTVIEWSTYLE},
                  row{"the style sent last", LVM_SETEXTENDEDLISTVIEWSTYLE}}) {
        CAPTURE(c.what);
        runningToy t;
        REQUIRE(t.w.desk.ok);
        t.w.desk.restore();  // "Desktop icons" off; the user turns it on again below
        t.fw.runPending();
        REQUIRE_FALSE(t.w.desk.ok);

        t.endSessionDuring(c.during);
        t.w.desk.init();
        t.fw.runPending();

        CHECK_FALSE(t.sessionEndPending);
        t.checkShellAsItWas();
        // Nothing connects once the session is over.
        t.w.desk.init();
        CHECK_FALSE(t.w.desk.ok);
        CHECK(t.fw.processHandles.empty());
    }
}
