// The connection to the desktop's list view in the shell's process.
#include <doctest/doctest.h>

#include <functional>
#include <string>

#include "icons/desktop.h"
#include "unit/icons/desk_scene.h"

using namespace zibber;
using zibber::testing::deskScene;

// Follows a connection from the search for the list view, through reading its spacing, labels and
// positions, to moving the icons and undoing it all. Much is checked by the order of the calls the
// fake records, because a handle, a buffer in another process or a lock that is not given back
// shows nowhere else. Where one step alone is to be counted, the recorded calls are cleared before
// it. Moves are posted rather than sent, so a test lets the shell run its queue before it looks at
// where the items stand.
TEST_CASE("the list view is found under Progman or under the first WorkerW that holds the view") {
    struct row {
        const char* what;
        bool progman;
        int workers;
        fake::viewHost host;
        // Counts from 0 among the WorkerW windows and matters only when the host is a worker.
        int hostWorker;
        bool found;
        // The sums add up as one look into Progman, two calls for each WorkerW visited (the
        // window, then the view inside it) and one last call. That last call gets the list view
        // when the view was found, or finds no further WorkerW. For the second WorkerW this gives
        // 1 + 2 * 2 + 1 = 6.
        std::int64_t findWindowEx;  // calls made by the search
    };
    for (row c : {
             row{"under Progman", true, 3, fake::viewHost::progman, 0, true, 2},
             row{"under the second WorkerW", true, 3, fake::viewHost::worker, 1, true, 1 + 2 * 2 + 1},
             row{"under the first WorkerW, no Progman", false, 1, fake::viewHost::worker, 0, true, 1 + 2 + 1},
             row{"nowhere, three WorkerW", true, 3, fake::viewHost::nowhere, 0, false, 1 + 2 * 3 + 1},
             row{"no shell windows at all", false, 0, fake::viewHost::nowhere, 0, false, 2},
         }) {
        CAPTURE(c.what);
        fake::desktopLayout l = deskScene::withItems({{10, 20}});
        l.progman = c.progman;
        l.workers = c.workers;
        l.host = c.host;
        l.hostWorker = c.hostWorker;
        deskScene s(std::move(l));
        handle lv = findDesktopList();
        CHECK(lv == (c.found ? s.shell->listView : 0));
        CHECK(s.fw.count("FindWindowW") == 1);
        CHECK(s.fw.count("FindWindowExW") == c.findWindowEx);
        // init searches again by itself, so the counts of the direct search are dropped first.
        s.fw.calls.clear();
        s.fw.callCounts.clear();
        s.w.desk.init();
        CHECK(s.w.desk.ok == c.found);
        if (!c.found) {
            // Without a list view there is no process to open and nobody to send to, so init has
            // to stop before either.
            CHECK(s.fw.count("OpenProcess") == 0);
            CHECK(s.fw.count("SendMessageTimeoutW") == 0);
        }
    }
}

// The layout has a nonzero origin, a negative position and an extra extended style bit, so that a
// mixed-up coordinate, a lost sign or an overwritten style would show.
TEST_CASE("connecting reads every icon, switches auto-arrange and snap-to-grid off, and restore puts it all back") {
    fake::desktopLayout l = deskScene::withItems({{10, 20}, {85, 20}, {-30, 400}});
    l.origin = {5, 7};
    l.exStyle = LVS_EX_SNAPTOGRID | 0x1;
    deskScene s(std::move(l));
    desktop& d = s.w.desk;
    d.init();
    REQUIRE(d.ok);
    CHECK(d.lv == s.shell->listView);
    CHECK(s.fw.processHandles.count(d.proc) == 1);
    CHECK(s.fw.processHandles[d.proc].access == 0x438);
    CHECK(s.shell->shell().memory.count(d.remote) == 1);
    CHECK(s.shell->shell().memory[d.remote].size() >= 1024);
    CHECK(d.originX == 5);
    CHECK(d.originY == 7);
    CHECK(d.spacingX == 75);
    // The radius is 0.4 of the smaller spacing: 0.4 * 75 = 30.
    CHECK(d.radius == 30);
    REQUIRE(d.icons.size() == 3);
    for (std::size_t i = 0; i < 3; ++i) {
        const deskIcon& ic = d.icons[i];
        CAPTURE(i);
        CHECK(ic.idx == static_cast<std::int64_t>(i));
        // The origin is (5, 7), yet the position equals the item's own, so icons are kept in the
        // list view's coordinates with the origin held apart. The home (hx, hy) and the last
        // position sent (sx, sy) start out the same, as nothing has moved yet.
        CHECK(ic.x == s.shell->items[i].X);
        CHECK(ic.y == s.shell->items[i].Y);
        CHECK(ic.hx == ic.x);
        CHECK(ic.hy == ic.y);
        CHECK(ic.sx == s.shell->items[i].X);
        CHECK(ic.sy == s.shell->items[i].Y);
        CHECK_FALSE(ic.awake);
        CHECK_FALSE(ic.moved);
    }
    // Differs from the saved style below only in bit 0x100, auto-arrange. With that on, the list
    // view would line the icons up again by itself after each move.
    CHECK(s.shell->style() == 0x56000C4Du);
    CHECK(d.savedStyle == 0x56000D4D);
    CHECK(d.savedExStyle == static_cast<std::intptr_t>(LVS_EX_SNAPTOGRID | 0x1));
    // Only the snap-to-grid bit is gone; the other bit, 0x1, has to survive.
    CHECK(s.shell->exStyle == 0x1);

    // The icons wander off; the shell takes the moves.
    for (std::size_t i = 0; i < 3; ++i) {
        d.setPos(d.icons[i].idx, 700 + static_cast<std::int64_t>(i), 900);
    }
    s.fw.runPending();
    CHECK(s.shell->items[2].X == 702);

    // From here on the recorded calls are those of restore alone, which are compared in full and
    // in order.
    s.fw.calls.clear();
    d.restore();
    // The count and the labels are read again, and the view's origin; then
    // the homes posted, the pause, each home read back (all arrived: none
    // is sent again), a word with the shell before the styles go back, the
    // recovery record deleted; the lock goes last.
    std::vector<std::string> expected{"SendMessageTimeoutW"};
    for (int i = 0; i < 3; ++i) {
        // One round for each label: the record is written, the message sent and the text read
        // back.
        expected.insert(expected.end(), {"WriteProcessMemory", "SendMessageTimeoutW", "ReadProcessMemory"});
    }
    expected.insert(expected.end(), {"SendMessageTimeoutW", "ReadProcessMemory", "PostMessageW", "PostMessageW",
                                     "PostMessageW", "sleepMs"});
    for (int i = 0; i < 3; ++i) expected.insert(expected.end(), {"SendMessageTimeoutW", "ReadProcessMemory"});
    // The styles go back only after the homes have arrived, because auto-arrange or snapping
    // switched on earlier could shift icons still on their way. The buffer is freed while the
    // process handle it needs is still open, and the mutex is released before its own handle is
    // closed.
    expected.insert(expected.end(), {"SendMessageTimeoutW", "SetWindowLongPtrW", "SendMessageTimeoutW",
                                     "RegDeleteKeyW", "VirtualFreeEx", "CloseHandle", "ReleaseMutex",
                                     "CloseHandle"});
    CHECK(s.fw.calls == expected);
    CHECK(s.fw.sleeps == std::vector<std::uint32_t>{80});
    s.fw.runPending();
    CHECK(s.shell->items[0].X == 10);
    CHECK(s.shell->items[0].Y == 20);
    // A negative home comes back intact, which needs the 16-bit halves of the message to be read
    // as signed.
    CHECK(s.shell->items[2].X == -30);
    CHECK(s.shell->items[2].Y == 400);
    CHECK(s.shell->style() == 0x56000D4Du);
    CHECK(s.shell->exStyle == (LVS_EX_SNAPTOGRID | 0x1));
    CHECK_FALSE(d.ok);
    CHECK(d.icons.empty());
    CHECK(d.lv == 0);
    CHECK(d.proc == 0);
    CHECK(d.remote == 0);
    CHECK(s.fw.processHandles.empty());
    CHECK(s.shell->shell().memory.empty());
}

// Restore changes one bit in the current extended style instead of writing the saved value back.
// In the third row 0x20 was saved and 0x4000 came on meanwhile; writing 0x20 back would lose it,
// while the result has to be 0x4020.
TEST_CASE("restore brings back only the snap-to-grid bit, as it was") {
    struct row {
        std::uint32_t before;   // extended style when connecting
        std::uint32_t changed;  // what the shell's owner switched on meanwhile
        std::uint32_t after;
    };
    for (row c : {row{LVS_EX_SNAPTOGRID, 0, LVS_EX_SNAPTOGRID}, row{0, 0, 0}, row{0x20, 0x4000, 0x4020},
                  row{LVS_EX_SNAPTOGRID | 0x20, 0x4000, LVS_EX_SNAPTOGRID | 0x4020}}) {
        CAPTURE(c.before);
        fake::desktopLayout l = deskScene::withItems({{0, 0}});
        l.exStyle = c.before;
        deskScene s(std::move(l));
        s.w.desk.init();
        REQUIRE(s.w.desk.ok);
        CHECK((s.shell->exStyle & LVS_EX_SNAPTOGRID) == 0);
        s.shell->exStyle |= c.changed;
        s.w.desk.restore();
        CHECK(s.shell->exStyle == c.after);
    }
}

// The low half of the answer is X and the high half Y: 0x004B0050 gives 80 and 75. A zero half
// falls back alone, so 0x004B0000 at scale 1.25 gives 75 * 1.25 = 93.75 for X and keeps 75 for Y.
// The halves are unsigned, so 0xFFFF is 65535 and not -1.
TEST_CASE("the spacing is read per axis, each falling back to 75 times the scale") {
    struct row {
        std::uint32_t packed;
        bool delivered;
        double dpiScale;
        double spacingX, spacingY, radius;
    };
    for (row c : {row{0x004B0050, true, 1.0, 80, 75, 30}, row{0x004B0000, true, 1.25, 93.75, 75, 30},
                  row{0x00000050, true, 1.5, 80, 112.5, 32}, row{0, true, 1.5, 112.5, 112.5, 45},
                  row{0x00640064, false, 2.0, 150, 150, 60}, row{0xFFFF0001, true, 1.0, 1, 65535, 0.4}}) {
        CAPTURE(c.packed);
        CAPTURE(c.dpiScale);
        fake::desktopLayout l = deskScene::withItems({{0, 0}});
        l.spacing = c.packed;
        deskScene s(std::move(l), c.dpiScale);
        // One message, the count, is let through first. The packed value would give 100 on both
        // axes, so the expected 150 can only come from the fallback.
        if (!c.delivered) s.fw.failCall("SendMessageTimeoutW", 1);  // the spacing query
        s.w.desk.init();
        REQUIRE(s.w.desk.ok);
        CHECK(s.w.desk.spacingX == c.spacingX);
        CHECK(s.w.desk.spacingY == c.spacingY);
        // The spacings are exact in binary and compared as such; the factor 0.4 is not, so the
        // radius is allowed a rounding error.
        CHECK(s.w.desk.radius == doctest::Approx(c.radius).epsilon(1e-15));
    }
}

// Each coordinate keeps its low 16 bits, X in the low half and Y in the high one. For (-5, 20)
// that is 0xFFFB and 0x0014, together 0x0014FFFB. Values out of range wrap instead of being
// clamped: 70000 is 0x11170 and leaves 0x1170.
TEST_CASE("a position travels as two 16-bit two's-complement halves") {
    struct row {
        std::int64_t x, y;
        std::uint64_t lParam;
    };
    for (row c : {row{-5, 20, 0x0014FFFB}, row{0, 0, 0}, row{1919, 1039, 0x040F077F}, row{-1, -1, 0xFFFFFFFF},
                  row{70000, -32768, 0x80001170}, row{65536 + 3, 65535, 0xFFFF0003}}) {
        CAPTURE(c.x);
        CAPTURE(c.y);
        deskScene s;
        s.connect();
        s.w.desk.setPos(7, c.x, c.y);
        REQUIRE(s.shell->shell().queue.size() == 1);
        const msg& m = s.shell->shell().queue.front();
        CHECK(m.Hwnd == s.shell->listView);
        CHECK(m.Message == 0x100F);
        // The scene has three items, so index 7 shows that setPos passes the index on without
        // looking it up among the connected icons.
        CHECK(m.WParam == 7);
        // Compared in 64 bits, so for (-1, -1) the upper 32 bits must be zero: a sign carried
        // beyond the two halves would fail here.
        CHECK(static_cast<std::uint64_t>(m.LParam) == c.lParam);
        CHECK(s.fw.count("SendMessageTimeoutW") == 0);  // posted, nothing waits
    }
}

// Truncation and rounding down differ below zero: -3.7 has to become -3, not -4, and -0.5 has to
// become 0, not -1.
TEST_CASE("restore posts the homes truncated toward zero") {
    deskScene s(deskScene::withItems({{0, 0}, {0, 0}}));
    s.connect();
    s.w.desk.icons[0].hx = 10.9;
    s.w.desk.icons[0].hy = -3.7;
    s.w.desk.icons[1].hx = -0.5;
    s.w.desk.icons[1].hy = 99.999;
    s.w.desk.restore();
    using post = std::array<std::int64_t, 3>;
    CHECK(s.takePosts() == std::vector<post>{post{0, 10, -3}, post{1, 0, 99}});
}

// Both calls may be repeated freely. A second init that went ahead would overwrite the handle and
// the buffer address, and the first pair could no longer be released.
TEST_CASE("restore while disconnected and init while connected do nothing at all") {
    deskScene s;
    s.w.desk.restore();
    CHECK(s.fw.calls.empty());
    CHECK(s.fw.sleeps.empty());

    s.connect();
    const desktop before = s.w.desk;
    s.w.desk.init();
    // connect has cleared the record, so an empty list means that the second init made no call at
    // all, not even for the lock.
    CHECK(s.fw.calls.empty());
    CHECK(s.w.desk.proc == before.proc);
    CHECK(s.w.desk.remote == before.remote);
    CHECK(s.fw.processHandles.size() == 1);
    CHECK(s.shell->shell().memory.size() == 1);
}

// Each row makes a different step fail and expects the steps before it to be undone in reverse.
// Another attempt must then succeed on the same desktop object, which shows that nothing of the
// failure stays behind.
TEST_CASE("every failed connection releases exactly what it acquired, in order") {
    struct row {
        const char* what;
        std::function<void(deskScene&)> arrange;
        std::vector<std::string> tail;  // the calls from OpenProcess on
    };
    const std::vector<std::string> sent{"OpenProcess", "VirtualAllocEx", "SendMessageTimeoutW"};
    auto then = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<std::string> unlocked{"ReleaseMutex", "CloseHandle"};
    // The buffer goes before the process handle, since freeing it needs that handle. The lock goes
    // last, so that another copy cannot connect while this one is still clearing up.
    const std::vector<std::string> released{"VirtualFreeEx", "CloseHandle", "ReleaseMutex", "CloseHandle"};
    const std::vector<std::string> label{"WriteProcessMemory", "SendMessageTimeoutW", "ReadProcessMemory"};
    // The count, the spacing, the origin, then the three labels.
    std::vector<std::string> countThenSpacing{"OpenProcess", "VirtualAllocEx", "SendMessageTimeoutW",
                                              "SendMessageTimeoutW", "ClientToScreen"};
    // The labels are asked for before the positions, and failing to get them does not end the
    // connection, so the rows that fail on positions still contain these calls.
    for (int i = 0; i < 3; ++i) countThenSpacing = then(countThenSpacing, label);
    for (const row& c : {
             row{"the process cannot be opened", [](deskScene& s) { s.fw.failCall("OpenProcess"); },
                 then({"OpenProcess"}, unlocked)},
             row{"no memory in the shell", [](deskScene& s) { s.fw.failCall("VirtualAllocEx"); },
                 then({"OpenProcess", "VirtualAllocEx", "CloseHandle"}, unlocked)},
             row{"the count is not delivered", [](deskScene& s) { s.fw.failCall("SendMessageTimeoutW"); },
                 then(sent, released)},
             row{"the shell hangs", [](deskScene& s) { s.shell->shell().hang(s.fw.clockNs); },
                 then(sent, released)},
             row{"no items", [](deskScene& s) { s.shell->items.clear(); }, then(sent, released)},
             row{"no position can be asked",
                 [](deskScene& s) { s.shell->unreadable = {0, 1, 2}; },
                 then(countThenSpacing,
                      then({"SendMessageTimeoutW", "SendMessageTimeoutW", "SendMessageTimeoutW"}, released))},
             row{"no position can be read", [](deskScene& s) { s.fw.failAlways("ReadProcessMemory"); },
                 then(countThenSpacing,
                      then({"SendMessageTimeoutW", "ReadProcessMemory", "SendMessageTimeoutW", "ReadProcessMemory",
                            "SendMessageTimeoutW", "ReadProcessMemory"},
                           released))},
             row{"every read is short", [](deskScene& s) { s.shell->shell().shortReads = 6; },
                 then(countThenSpacing,
                      then({"SendMessageTimeoutW", "ReadProcessMemory", "SendMessageTimeoutW", "ReadProcessMemory",
                            "SendMessageTimeoutW", "ReadProcessMemory"},
                           released))},
         }) {
        CAPTURE(c.what);
        deskScene s;
        desktop& d = s.w.desk;
        d.spacingX = 12;  // the record is left as it was until the buffer exists
        c.arrange(s);
        // Taken after the arrangement and before init, to show that a failed connection leaves the
        // view's styles alone.
        const std::uint32_t style = s.shell->style(), exStyle = s.shell->exStyle;
        d.init();
        std::vector<std::string> tail;
        bool from = false;
        for (const std::string& call : s.fw.calls) {
            // Once OpenProcess has been seen the flag stays set, so the lock and the search before
            // it are left out and everything after it is kept.
            from = from || call == "OpenProcess";
            if (from) tail.push_back(call);
        }
        CHECK(tail == c.tail);
        CHECK_FALSE(d.ok);
        CHECK(d.lv == 0);
        CHECK(d.proc == 0);
        CHECK(d.remote == 0);
        CHECK(d.icons.empty());
        CHECK(s.fw.processHandles.empty());
        CHECK(s.fw.mutexHandles.empty());
        CHECK(s.fw.mutexes.begin()->second.ownedHere == 0);
        CHECK(s.shell->shell().memory.empty());
        CHECK(s.shell->style() == style);
        CHECK(s.shell->exStyle == exStyle);
        if (c.tail.size() <= 3) CHECK(d.spacingX == 12);
        // Nothing is left half-done: the next try starts again from the search.
        s.fw.clearFailures();
        s.shell->shell().answer();
        s.shell->shell().shortReads = 0;
        s.shell->unreadable.clear();
        // A desktop without items counts as a failed connection, so the row that cleared them
        // needs one before the next attempt can succeed.
        if (s.shell->items.empty()) s.shell->insertItem(0, {1, 2}, u"a");
        d.init();
        CHECK(d.ok);
    }
}

TEST_CASE("an icon whose position cannot be read is left out, and is never moved nor restored") {
    std::vector<point> items;
    for (std::int32_t i = 0; i < 6; ++i) items.push_back({i * 75, 10});
    deskScene s(deskScene::withItems(items));
    s.shell->unreadable = {1};
    // Item 1 is refused when asked and so uses up no read. After the six label reads, the two that
    // pass are items 0 and 2, and the ninth read, for item 3, fails.
    s.fw.failCall("ReadProcessMemory", 6 + 2);  // after the six labels, item 3
    s.w.desk.init();
    REQUIRE(s.w.desk.ok);
    std::vector<std::int64_t> kept;
    // The place in icons and the item's index part ways here: the second icon kept is item 2.
    // Moves therefore have to go by idx, or they would hit the wrong item.
    for (const deskIcon& ic : s.w.desk.icons) kept.push_back(ic.idx);
    CHECK(kept == std::vector<std::int64_t>{0, 2, 4, 5});
    s.w.desk.restore();
    std::vector<std::int64_t> posted;
    for (const auto& p : s.takePosts()) posted.push_back(p[0]);
    CHECK(posted == kept);
}

TEST_CASE("a desktop of 300 icons connects the first 256 only") {
    std::vector<point> items;
    for (std::int32_t i = 0; i < 300; ++i) items.push_back({(i % 20) * 75, (i / 20) * 75});
    deskScene s(deskScene::withItems(items));
    s.w.desk.init();
    REQUIRE(s.w.desk.icons.size() == 256);
    CHECK(s.w.desk.icons.back().idx == 255);
    std::int64_t asked = 0;
    for (const msg& m : s.shell->handled) {
        if (m.Message == LVM_GETITEMPOSITION) {
            ++asked;
            CHECK(m.WParam < 256);
        }
    }
    CHECK(asked == 256);
    // Even when every connected icon is moved, the others stay put.
    for (deskIcon& ic : s.w.desk.icons) s.w.desk.setPos(ic.idx, 3, 4);
    s.w.desk.restore();
    // This looks at the moves made above as well as at the homes restore posts, so neither may
    // reach an item beyond the limit.
    for (const auto& p : s.takePosts()) CHECK(p[0] < 256);
    CHECK(s.shell->items[299].X == (299 % 20) * 75);
}

// Windows takes a window for hung after 5 seconds without a response, and a send can then give up
// at once. One millisecond short of that, at 4.999 s, it still waits the full 100 ms.
TEST_CASE("a message to a hung shell gives up within 100 ms, at once when the hang is known") {
    struct row {
        std::int64_t hungForNs;
        std::int64_t waitedNs;
    };
    for (row c : {row{0, 100'000'000}, row{4'999'000'000, 100'000'000}, row{5'000'000'000, 0}}) {
        CAPTURE(c.hungForNs);
        deskScene s;
        s.connect();
        // The start of the hang is set back on the fake clock, so no test time is spent waiting
        // for it to age.
        s.shell->shell().hang(s.fw.clockNs - c.hungForNs);
        const std::int64_t before = s.fw.clockNs;
        desktop::sendResult r = s.w.desk.send(LVM_GETITEMCOUNT, 0, 0);
        CHECK_FALSE(r.delivered);
        // An undelivered message gives 0, so a caller has to look at delivered to tell it from a
        // true answer of 0.
        CHECK(r.result == 0);
        CHECK(s.fw.clockNs - before == c.waitedNs);
    }
}

TEST_CASE("after restore a new connection takes the icons where they stand now") {
    deskScene s(deskScene::withItems({{0, 0}, {75, 0}}));
    s.w.desk.init();
    s.w.desk.restore();
    s.fw.runPending();
    // Changed in the shell directly, without a message from the toy, so only a fresh read of the
    // positions can pick it up.
    s.shell->items[1] = {300, 500};  // the user moves an icon between the two
    s.w.desk.init();
    REQUIRE(s.w.desk.ok);
    REQUIRE(s.w.desk.icons.size() == 2);
    CHECK(s.w.desk.icons[1].hx == 300);
    CHECK(s.w.desk.icons[1].hy == 500);
    // One handle and one buffer after two connections mean that the first pair was given back.
    CHECK(s.fw.processHandles.size() == 1);
    CHECK(s.shell->shell().memory.size() == 1);
}
