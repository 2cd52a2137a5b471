// What a real desktop does to the toy's hold on the icons: a shell that hangs
// or is busy, a full queue, a scrolled view, a shell that restarts, a copy of
// the toy that was killed or faulted. Every icon must still go home.
#include <doctest/doctest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/ball_input.h"
#include "app/startup.h"
#include "app/tick.h"
#include "fakewin/fake_desktop.h"
#include "fakewin/fakewin.h"
#include "icons/desktop.h"
#include "icons/identity.h"
#include "icons/recovery.h"
#include "unit/icons/desk_scene.h"
#include "world/world.h"

using namespace zibber;
using zibber::testing::deskScene;

namespace {

// The fake clock counts nanoseconds; the times in these tests are written in milliseconds and
// multiplied by this.
constexpr std::int64_t kMs = 1'000'000;
constexpr std::uint32_t kArranged = 0x56000D4D;  // the fixture's style, auto-arrange on
const std::u16string kRecoveryKey = u"Software\\Zibber";

// Each home has its own x, so a list of x values shows which item stands where. Two items share
// the label Report, so a label alone cannot tell them apart. The process id is a parameter so that
// a restarted shell can come back as another process.
fake::desktopLayout fourItems(std::uint32_t processId = 4242) {
    fake::desktopLayout l;
    l.items = {{0, 10}, {75, 10}, {150, 10}, {225, 10}};
    l.labels = {u"Notes.txt", u"Report", u"Recycle Bin", u"Report"};
    l.processId = processId;
    return l;
}


std::vector<std::int32_t> xs(const fake::fakeDesktop& shell) {
    std::vector<std::int32_t> out;
    for (const point& p : shell.items) out.push_back(p.X);
    return out;
}

// The plain style must match in full, while of the extended style only snap-to-grid is looked at;
// other extended bits may differ.
bool stylesBack(const fake::fakeDesktop& shell) {
    return shell.style() == kArranged && (shell.exStyle & LVS_EX_SNAPTOGRID) != 0;
}

}  // namespace

TEST_CASE("restore waits on a hung shell 10 s in all at most, never without a bound, and leaves the homes queued") {
    struct row {
        const char* what;
        std::int64_t hangNs;  // 0: for ever
        std::uint32_t limitMs;
        bool done;            // homes and styles back within the bound
    };
    // The same hang of 3 s is outlived under the ordinary limit and not under the shorter one for
    // the end of the session. In the rows that fail, the styles stay changed, and that is why the
    // recovery record must stay too.
    for (const row& c : {row{"hung for ever", 0, desktop::restoreLimitMs, false},
                         row{"hung for ever, the session ending", 0, desktop::endSessionLimitMs, false},
                         row{"back after 3 s", 3'000 * kMs, desktop::restoreLimitMs, true},
                         row{"back after 3 s, the session ending: too late", 3'000 * kMs,
                             desktop::endSessionLimitMs, false},
                         row{"hung for 20 s, known as hung", 0, desktop::restoreLimitMs, false}}) {
        CAPTURE(c.what);
        deskScene s(fourItems());
        s.w.desk.init();
        REQUIRE(s.w.desk.ok);
        s.scatter();
        // Only the last row, found by its name, starts its hang 20 s in the past, so the shell has
        // long been silent when restore begins.
        const std::int64_t hungSince = std::string(c.what).find("known") != std::string::npos ? -20'000 * kMs : 0;
        s.shell->shell().hang(s.fw.clockNs + hungSince, c.hangNs > 0 ? c.hangNs - hungSince : 0);
        const std::int64_t start = s.fw.clockNs;
        s.w.desk.restore(c.limitMs);
        const std::int64_t took = s.fw.clockNs - start;
        // Simulated time, so the bound is checked without really waiting; 250 ms over the limit
        // are allowed.
        CHECK(took <= static_cast<std::int64_t>(c.limitMs) * kMs + 250 * kMs);
        CHECK(s.fw.unboundedWaits == 0);
        CHECK(s.fw.blockedNs == 0);
        // Whether or not the shell answered, the toy ends disconnected and holds neither the
        // process handle nor the lock.
        CHECK_FALSE(s.w.desk.ok);
        CHECK(s.fw.processHandles.empty());
        CHECK(s.fw.mutexHandles.empty());
        CHECK(stylesBack(*s.shell) == c.done);
        // The recovery record stays until the styles are back.
        CHECK(s.fw.registry.count(kRecoveryKey) == (c.done ? 0u : 1u));
        // The posted homes still wait in its queue and arrive when it recovers.
        s.shell->shell().answer();
        s.fw.runPending();
        CHECK(xs(*s.shell) == std::vector<std::int32_t>{0, 75, 150, 225});
    }
}

TEST_CASE("connecting to a shell that does not answer changes nothing, and never waits without a bound") {
    deskScene s(fourItems());
    // It answers the count, the spacing, the labels and the positions, then hangs.
    auto& proc = s.fw.find(s.shell->listView)->proc;
    // A copy of the old procedure, taken before the window's own is replaced through the
    // reference. Captured by value, it can be called from the new one; a reference would make the
    // new procedure call itself for ever.
    const auto listView = proc;
    int positions = 0;
    proc = [&, listView](std::uint32_t m, wparam wp, lparam lp) {
        const lresult r = listView(m, wp, lp);
        // The answer is worked out first, so the fourth position, the last of the four items,
        // still gets through. The shell falls silent for whatever connecting sends next.
        if (m == LVM_GETITEMPOSITION && ++positions == 4) s.shell->shell().hang(s.fw.clockNs);
        return r;
    };
    s.w.desk.init();
    CHECK_FALSE(s.w.desk.ok);
    CHECK(s.fw.unboundedWaits == 0);
    CHECK(s.shell->style() == kArranged);
    CHECK(s.fw.processHandles.empty());
    CHECK(s.fw.mutexHandles.empty());
    // No record is left behind either: nothing was changed that a later copy would have to undo.
    CHECK(s.fw.registry.empty());
}

TEST_CASE("the homes are in before auto-arrange returns, however the shell orders its messages") {
    struct row {
        const char* what;
        std::function<void(deskScene&)> trouble;
    };
    // Posting alone would fail in all three rows: the posts are overtaken, refused or lost.
    // Restore has to make sure that the places have arrived before it lets the view arrange itself
    // again.
    for (const row& c : {
             row{"a busy shell takes sent messages before posted ones",
                 [](deskScene& s) { s.shell->shell().busy = true; }},
             row{"a full queue refuses the posts", [](deskScene& s) { s.shell->shell().queueLimit = 0; }},
             row{"the posts fail", [](deskScene& s) { s.fw.failAlways("PostMessageW"); }},
         }) {
        CAPTURE(c.what);
        deskScene s(fourItems());
        s.w.desk.init();
        s.scatter();
        // The trouble starts only after the icons have been knocked about, so connecting and
        // scattering work as usual.
        c.trouble(s);
        s.w.desk.restore();
        CHECK(stylesBack(*s.shell));
        // What was still queued arrives now, into an arranged view that puts
        // its items straight back.
        s.shell->shell().busy = false;
        s.fw.runPending();
        // Had the view begun arranging with the icons still scattered, it would have lined them up
        // by those places, and the x values would no longer be in the order of the items.
        CHECK(xs(*s.shell) == std::vector<std::int32_t>{0, 75, 150, 225});
    }
}

TEST_CASE("a view scrolled while the toy ran gets every icon home in its own place, not offset by the scroll") {
    deskScene s(fourItems());
    s.w.desk.init();
    s.scatter();
    // Scrolling by 30 and 120 takes that much off every client position, so the first home,
    // recorded as 0,10, is now at -30,-110. Sending the recorded numbers unchanged would put each
    // icon 30 px right and 120 px down of its home.
    s.shell->scroll(30, 120);
    s.w.desk.restore();
    s.fw.runPending();
    // Client positions move with the view: home is the scrolled place.
    CHECK(xs(*s.shell) == std::vector<std::int32_t>{-30, 45, 120, 195});
    for (const point& p : s.shell->items) CHECK(p.Y == 10 - 120);
    // Scrolling back gives the numbers from before the toy started, which shows that the icons
    // moved with the view and not against it.
    s.shell->scroll(-30, -120);
    CHECK(xs(*s.shell) == std::vector<std::int32_t>{0, 75, 150, 225});
}

TEST_CASE("during play the records follow the items that came and went, once a second") {
    deskScene s(fourItems());
    desktop& d = s.w.desk;
    d.init();
    s.scatter();
    const std::int64_t t0 = s.fw.clockNs;
    d.watch(t0);  // the first look only sets the clock
    s.shell->removeItem(0);
    // Only half a second after the first look, so the change must go unnoticed; the next call
    // comes 1 ms past the full second.
    d.watch(t0 + 500 * kMs);
    CHECK(d.icons.size() == 4);  // not looked at yet
    d.watch(t0 + 1'001 * kMs);
    // Notes.txt went; the two reports and the bin moved along.
    REQUIRE(d.icons.size() == 3);
    CHECK(d.labels[0] == u"Report");
    CHECK(d.icons[0].idx == 0);
    CHECK(d.icons[2].idx == 2);
    // A file appears: it is not the toy's.
    s.shell->insertItem(1, {600, 600}, u"New.txt");
    d.watch(t0 + 2'002 * kMs);
    REQUIRE(d.icons.size() == 3);
    CHECK(d.icons[0].idx == 0);
    // Item 1 is the new file, so the bin and the second report move to 2 and 3. From here an
    // icon's place in the list differs from its item index, and messages to the shell must use
    // idx. itemCount still counts all four items.
    CHECK(d.icons[1].idx == 2);
    CHECK(d.icons[2].idx == 3);
    CHECK(d.itemCount == 4);
    d.restore();
    s.fw.runPending();
    // The new file stays at 600, where it appeared. The other three are home, though their indexes
    // changed twice during play.
    CHECK(xs(*s.shell) == std::vector<std::int32_t>{75, 600, 150, 225});
}

TEST_CASE("a restarted shell is followed: its items get the homes they had before the toy started") {
    deskScene s(fourItems());
    desktop& d = s.w.desk;
    d.init();
    s.scatter();
    // Copied now, because the fake shell and its items are destroyed below, and the new shell must
    // start from these places.
    const std::vector<point> knocked = s.shell->items;
    const std::int64_t t0 = s.fw.clockNs;
    d.watch(t0);
    // The shell goes, and comes back in a new process with the layout it
    // saved on its way out, and one item fewer.
    s.shell.reset();
    // The loss is noticed at the next look. The dead shell's process handle is let go, but the
    // lock is kept, so no other copy can take over the desktop while this one waits for the shell.
    d.watch(t0 + 1'001 * kMs);
    CHECK_FALSE(d.ok);
    CHECK(d.following);
    CHECK(s.fw.processHandles.empty());
    CHECK(s.fw.mutexHandles.size() == 1);  // the lock is kept
    d.watch(t0 + 1'500 * kMs);  // no desktop yet
    CHECK_FALSE(d.ok);
    fake::desktopLayout back = fourItems(5151);
    back.items = {knocked[1], knocked[2], knocked[3]};
    back.labels = {u"Report", u"Recycle Bin", u"Report"};
    s.shell = std::make_unique<fake::fakeDesktop>(s.fw, std::move(back));
    d.watch(t0 + 2'500 * kMs);
    CHECK_FALSE(d.ok);  // looked for every 2 s
    // The search has its own pace of 2 s: 2.5 s is only about 1.5 s after the loss was seen at
    // 1.001 s, while 3.6 s is more than 2 s after both earlier calls.
    d.watch(t0 + 3'600 * kMs);
    REQUIRE(d.ok);
    CHECK(d.processId == 5151);
    CHECK(s.shell->style() == (kArranged & ~LVS_AUTOARRANGE));
    REQUIRE(d.icons.size() == 3);
    // The home is the one recorded before the toy first moved anything, while x is where the new
    // shell shows the item. Reading homes afresh would have made the knocked places permanent.
    CHECK(d.icons[0].hx == 75);
    CHECK(d.icons[0].x == knocked[1].X);
    d.restore();
    s.fw.runPending();
    CHECK(xs(*s.shell) == std::vector<std::int32_t>{75, 150, 225});
    CHECK(stylesBack(*s.shell));
    CHECK(s.fw.registry.empty());
    CHECK(s.fw.mutexHandles.empty());
}

TEST_CASE("quitting while the shell is away lets go of everything and keeps the recovery record") {
    deskScene s(fourItems());
    s.w.desk.init();
    s.scatter();
    s.w.desk.watch(s.fw.clockNs);
    s.shell.reset();
    s.w.desk.watch(s.fw.clockNs + 1'001 * kMs);
    REQUIRE(s.w.desk.following);
    // With no shell to send anything to, restore can only drop its own state. The record is kept,
    // as it is now the only place where the homes are known.
    s.w.desk.restore();
    CHECK_FALSE(s.w.desk.following);
    CHECK(s.w.desk.icons.empty());
    CHECK(s.fw.mutexHandles.empty());
    CHECK(s.fw.registry.count(kRecoveryKey) == 1);
}

TEST_CASE("a copy that ended with icons away leaves a volatile record that the next copy applies first") {
    fake::fakeWin fw;
    auto shell = std::make_unique<fake::fakeDesktop>(fw, fourItems());
    {
        // The first copy connects, the balls knock the icons about, and it
        // is killed: nothing of it runs again.
        world w;
        initWorld(w);
        w.workArea = fw.workArea;
        theWorld = &w;
        w.desk.init();
        REQUIRE(w.desk.ok);
        // Places unlike every home, with a different y for each item, so an icon that was not
        // recovered cannot be mistaken for one that was.
        for (deskIcon& ic : w.desk.icons) w.desk.setPos(ic.idx, 900, 900 + ic.idx);
        fw.runPending();
        REQUIRE(fw.registry.count(kRecoveryKey) == 1);
        CHECK(fw.registry[kRecoveryKey].isVolatile);
        // The system lets go of a dead copy's handles.
        fw.mutexHandles.clear();
        // The fake system outlives the copy, so the test itself does what the real one does when a
        // process dies: the lock becomes free and the handles go. Without this the next copy would
        // find the lock taken.
        fw.mutexes.begin()->second.ownedHere = 0;
        fw.processHandles.clear();
    }
    // doctest runs the whole case again for each subcase, so each starts from a freshly killed
    // first copy.
    SUBCASE("another copy still holds the lock: the record is not touched") {
        fw.mutexes.begin()->second.heldElsewhere = true;
        world w;
        initWorld(w);
        theWorld = &w;
        // Cleared so that the count below covers the second copy alone; the first has made calls
        // of its own.
        fw.calls.clear();
        fw.callCounts.clear();
        w.desk.init();
        CHECK_FALSE(w.desk.ok);
        CHECK(fw.count("RegOpenKeyExW") == 0);
        CHECK(fw.registry.count(kRecoveryKey) == 1);
    }
    SUBCASE("the next copy puts them home, then takes the homes afresh") {
        world w;
        initWorld(w);
        w.workArea = fw.workArea;
        theWorld = &w;
        // With the first item gone, each remaining index is one lower than in the record, so the
        // homes have to be found by label and not by index.
        shell->removeItem(0);  // a file went meanwhile
        w.desk.init();
        REQUIRE(w.desk.ok);
        REQUIRE(w.desk.icons.size() == 3);
        // Homes are read from the view after the record has been applied. In the other order they
        // would read 900 here, and the scattered places would count as home from then on.
        CHECK(w.desk.icons[0].hx == 75);
        CHECK(w.desk.icons[2].hx == 225);
        w.desk.restore();
        fw.runPending();
        CHECK(xs(*shell) == std::vector<std::int32_t>{75, 150, 225});
        CHECK(shell->style() == kArranged);
        CHECK(fw.registry.empty());
    }
    SUBCASE("the user logs off: the record is gone with the session") {
        // A volatile key does not outlive the user's session, so the record cannot be applied to a
        // later logon's desktop.
        fw.logOff();
        CHECK(fw.registry.empty());
    }
    theWorld = nullptr;
}

TEST_CASE("a recovery record is read only whole: anything else reads as none") {
    recoveryRecord r;
    r.autoArrange = true;
    r.viewOrigin = {-3, 40};
    // Chosen for the awkward values: an empty label, negative coordinates, and an index of 300,
    // which does not fit in one byte.
    r.homes = {{u"Notes.txt", 0, 5, 6}, {u"", 3, -7, 8}, {u"Report", 300, 9, -10}};
    const std::vector<std::uint8_t> bytes = encodeRecovery(r);
    const std::optional<recoveryRecord> back = decodeRecovery(bytes);
    REQUIRE(back);
    CHECK(back->autoArrange);
    CHECK_FALSE(back->snapToGrid);
    CHECK(back->viewOrigin.Y == 40);
    REQUIRE(back->homes.size() == 3);
    CHECK(back->homes[2].label == u"Report");
    CHECK(back->homes[2].idx == 300);
    CHECK(back->homes[1].x == -7);
    // Every shorter length is tried, the empty one included. Together with the extra byte below,
    // this demands that the length fit the content exactly.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        CAPTURE(cut);
        CHECK_FALSE(decodeRecovery(std::span(bytes).first(cut)));
    }
    std::vector<std::uint8_t> longer = bytes;
    longer.push_back(0);
    CHECK_FALSE(decodeRecovery(longer));
    std::vector<std::uint8_t> badFlags = bytes;
    // Changes a single byte to a flag the record does not know; it must be refused, not ignored.
    badFlags[4] = 0x80;
    CHECK_FALSE(decodeRecovery(badFlags));
    std::vector<std::uint8_t> tooMany = bytes;
    // The record now claims far more homes than its bytes hold. The reader must find this out
    // before it reads past the end.
    tooMany[16] = 0xFF;
    tooMany[17] = 0xFF;
    CHECK_FALSE(decodeRecovery(tooMany));
}

TEST_CASE("a record that is not the toy's own is left alone and the toy connects as usual") {
    deskScene s(fourItems());
    handle key = 0;
    win->RegCreateKeyExW(HKEY_CURRENT_USER, kRecoveryKey.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_SET_VALUE,
                         nullptr, &key, nullptr);
    // Too short to be a record, so it reads as none: no icon is moved by it, and it does not keep
    // the toy from connecting.
    const std::uint8_t junk[] = {1, 2, 3};
    win->RegSetValueExW(key, u"IconHomes", 0, REG_BINARY, junk, sizeof junk);
    win->RegCloseKey(key);
    s.w.desk.init();
    CHECK(s.w.desk.ok);
    CHECK(xs(*s.shell) == std::vector<std::int32_t>{0, 75, 150, 225});
}

TEST_CASE("the icons of a running toy go home when it faults, and when the system asks it to close") {
    struct row {
        const char* what;
        std::function<void(fake::fakeWin&, world&)> end;
        bool quits;
    };
    for (const row& c : {
             row{"a fault in the frame",
                 [](fake::fakeWin& fw, world&) {
                     // The fault is raised inside a call that the frame makes itself, so it passes
                     // through the same guard as a fault in the toy's own code. The answer checked
                     // below means that the exception is handled and goes no further.
                     fw.faultIn = "GetAsyncKeyState";
                     tick();
                     CHECK(fw.faultAnswer == EXCEPTION_EXECUTE_HANDLER);
                 },
                 false},
             row{"the system closes the application",
                 [](fake::fakeWin& fw, world& w) {
                     fw.send(w.balls.front()->hwnd, WM_ENDSESSION, 1, ENDSESSION_CLOSEAPP);
                 },
                 true},
         }) {
        CAPTURE(c.what);
        fake::fakeWin fw;
        fake::fakeDesktop shell(fw, fourItems());
        world w;
        initWorld(w);
        theWorld = &w;
        startUp();
        REQUIRE(w.desk.ok);
        // A fault in the frame's timer procedure is not hidden by the system.
        CHECK_FALSE(fw.timerFaultsHidden);
        // All four are sent to one point, so getting home depends on the recorded homes and not on
        // any order left in the view.
        for (deskIcon& ic : w.desk.icons) w.desk.setPos(ic.idx, 900, 900);
        fw.runPending();
        c.end(fw, w);
        fw.runPending();
        CHECK(xs(shell) == std::vector<std::int32_t>{0, 75, 150, 225});
        CHECK(shell.style() == kArranged);
        CHECK(fw.registry.empty());
        // The request to close ends the message loop. After a fault no quit is posted, so the
        // windows must at least be out of sight, as the next lines check.
        CHECK(fw.quitPosted == c.quits);
        if (!c.quits) {
            for (const ballRef& b : w.balls) CHECK_FALSE(fw.find(b->hwnd)->visible);
        }
        // Cleared before w goes out of scope at the end of each round, so the global never points
        // to a world that is gone.
        theWorld = nullptr;
    }
}

TEST_CASE("quitting hides every window before it waits on the shell") {
    fake::fakeWin fw;
    fake::fakeDesktop shell(fw, fourItems());
    fw.messageBudget = 30;
    // Starts as true so that the test fails, rather than passes, if the moment it waits for never
    // comes.
    bool visibleAtRestore = true;
    bool looked = false;
    auto& proc = fw.find(shell.listView)->proc;
    const auto listView = proc;
    proc = [&, listView](std::uint32_t m, wparam wp, lparam lp) {
        // The item count is asked for at other times too, such as on connecting. A spent message
        // budget, below 0, with the desktop still connected marks the first request made by the
        // restore after the loop.
        if (m == LVM_GETITEMCOUNT && theWorld && theWorld->desk.ok && !looked && fw.messageBudget < 0) {
            looked = true;
            visibleAtRestore = false;
            for (const ballRef& b : theWorld->balls) visibleAtRestore = visibleAtRestore || fw.find(b->hwnd)->visible;
        }
        return listView(m, wp, lp);
    };
    CHECK(programMain() == 0);
    CHECK(looked);
    CHECK_FALSE(visibleAtRestore);
    theWorld = nullptr;
}

TEST_CASE("a start-up that makes no ball puts the desktop back and ends at once") {
    fake::fakeWin fw;
    fake::fakeDesktop shell(fw, fourItems());
    fw.failAlways("CreateWindowExW");
    CHECK(programMain() == 0);
    // The message loop is never entered: with no window there would be nothing to end it. The
    // desktop had already been connected, so styles, lock and record must still be put right.
    CHECK(fw.count("GetMessageW") == 0);
    CHECK(shell.style() == kArranged);
    CHECK((shell.exStyle & LVS_EX_SNAPTOGRID) != 0);
    CHECK(fw.mutexHandles.empty());
    CHECK(fw.registry.empty());
    theWorld = nullptr;
}

TEST_CASE("icons are matched to items by label, in order, by place when a label's count changed") {
    struct row {
        const char* what;
        std::vector<recordedIcon> records;
        std::vector<std::u16string> now;
        std::vector<std::optional<point>> places;  // of the items now
        // One entry for each record: the index of the item it now belongs to, or -1 when there is
        // none.
        std::vector<std::int64_t> match;
        std::vector<std::intptr_t> params = {};  // the shell's values of the items now
    };
    const point a{0, 0}, b{500, 0}, c{1000, 0};
    // With equal counts, a repeated label is matched in order. When the count differs, the shell's
    // value decides first and then the place: in the last row the places alone would give 0, 1,
    // -1, but the values 72 and 73 show that the first is gone. A record without a label takes the
    // item at its index if no other record claims it; where the toy itself placed it, the item
    // must also stand there.
    for (const row& t : std::vector<row>{
             {"the same items", {{u"A", 0, a}, {u"B", 1, b}}, {u"A", u"B"}, {}, {0, 1}},
             {"reordered", {{u"A", 0, a}, {u"B", 1, b}}, {u"B", u"A"}, {}, {1, 0}},
             {"one gone", {{u"A", 0, a}, {u"B", 1, b}}, {u"B"}, {}, {-1, 0}},
             {"a repeated label, one more in front",
              {{u"R", 0, a}, {u"R", 1, b}},
              {u"X", u"R", u"R"},
              {},
              {1, 2}},
             {"a repeated label, the first gone: by place",
              {{u"R", 0, a}, {u"R", 1, b}, {u"R", 2, c}},
              {u"R", u"R"},
              {b, c},
              {-1, 0, 1}},
             {"a repeated label, one added between: by place",
              {{u"R", 0, a}, {u"R", 1, c}},
              {u"R", u"R", u"R"},
              {a, b, c},
              {0, 2}},
             {"a place that cannot be read is taken last",
              {{u"R", 0, a}, {u"R", 1, b}},
              {u"R"},
              {std::nullopt},
              {0, -1}},
             {"an unknown label keeps its index when it is free",
              {{u"", 0, a}, {u"B", 1, b}, {u"", 2, c}},
              {u"B", u"Q", u"Z"},
              {},
              {-1, 0, 2}},
             {"an unknown label past the items", {{u"", 5, a}}, {u"A"}, {}, {-1}},
             {"an unknown label, where the toy put it: the item there is its own",
              {{u"", 0, a, 0, true}, {u"", 1, b, 0, true}},
              {u"P", u"Q"},
              {a, c},
              {0, -1}},
             {"nothing now", {{u"A", 0, a}}, {}, {}, {-1}},
             {"a repeated label, the first gone: by the shell's value before the place",
              {{u"R", 0, a, 71}, {u"R", 1, b, 72}, {u"R", 2, c, 73}},
              {u"R", u"R"},
              {a, b},
              {-1, 0, 1},
              {72, 73}},
         }) {
        CAPTURE(t.what);
        const auto got = matchIcons(
            t.records, t.now,
            [&](std::int64_t i) {
                // A row that lists no places behaves as if none could be read, so it tests the
                // matching by label and order alone. The values below do the same with 0.
                return static_cast<std::size_t>(i) < t.places.size() ? t.places[static_cast<std::size_t>(i)]
                                                                      : std::optional<point>{};
            },
            [&](std::int64_t i) {
                return static_cast<std::size_t>(i) < t.params.size() ? t.params[static_cast<std::size_t>(i)]
                                                                      : std::intptr_t{0};
            });
        CHECK(got == t.match);
    }
}

TEST_CASE("a label unread for once at a look loses no icon, and a deleted file is kept aside") {
    deskScene s(fourItems());
    desktop& d = s.w.desk;
    d.init();
    s.scatter();
    d.watch(s.fw.clockNs);
    s.shell->removeItem(0);
    // The look after the change cannot read the bin's label (now item 1).
    s.fw.failCall("WriteProcessMemory", 1);
    d.watch(s.fw.clockNs + 1'001 * kMs);
    // A look with a label unread is not taken at once: nothing is lost for it.
    CHECK(d.icons.size() == 4);
    CHECK(d.lostIcons.empty());
    d.watch(s.fw.clockNs + 2'002 * kMs);
    // The next one reads every label: only the deleted file is kept aside.
    CHECK(d.lostLabels == std::vector<std::u16string>{u"Notes.txt"});
    d.restore();
    s.fw.runPending();
    CHECK(xs(*s.shell) == std::vector<std::int32_t>{75, 150, 225});
}

TEST_CASE("a new file that shares a deleted file's label is not taken for it") {
    deskScene s(fourItems());
    desktop& d = s.w.desk;
    d.init();
    s.scatter();
    d.watch(s.fw.clockNs);
    s.shell->removeItem(1);  // the first report goes
    d.watch(s.fw.clockNs + 1'001 * kMs);
    REQUIRE(d.lostLabels == std::vector<std::u16string>{u"Report"});
    // Now there are as many reports as at the start, so a match by label and count would give the
    // newcomer the deleted file's home at 75.
    s.shell->insertItem(0, {600, 600}, u"Report");  // another report comes, elsewhere
    d.watch(s.fw.clockNs + 2'002 * kMs);
    CHECK(d.lostLabels.size() == 1);
    d.restore();
    s.fw.runPending();
    // The new report stays at 600, the old one returns to 225, and the home at 75 is given to
    // nobody.
    CHECK(xs(*s.shell) == std::vector<std::int32_t>{600, 0, 150, 225});
}

TEST_CASE("a label unread at restore does not hide that another file took the index") {
    deskScene s(fourItems());
    desktop& d = s.w.desk;
    d.init();
    s.scatter();
    // A report goes and a new file comes in its place, so the count is the
    // same; the new file's label cannot be read at restore.
    s.shell->removeItem(1);
    s.shell->insertItem(1, {600, 600}, u"New.txt");
    s.fw.failCall("WriteProcessMemory", 1);  // the first label read, then the second
    // No look took place since the change, so restore has to discover it by itself, with one label
    // missing. Going by index would send New.txt to 75, the home of the deleted report.
    d.restore();
    s.fw.runPending();
    // The new file stands where it came; everything else is home.
    CHECK(xs(*s.shell) == std::vector<std::int32_t>{0, 600, 150, 225});
}

TEST_CASE("a record left with the styles already back still gets its icons home in an arranging view") {
    deskScene s(fourItems());
    // Icons away, auto-arrange and snap-to-grid on again, and the record of
    // a copy that could not tell every icon.
    for (point& p : s.shell->items) p.Y = 500;
    recoveryRecord r;
    r.autoArrange = r.snapToGrid = true;
    // The two reports are left out, as when their labels could not be told apart. The indexes 0
    // and 2 show that a record may have gaps.
    r.homes = {{u"Notes.txt", 0, 0, 10}, {u"Recycle Bin", 2, 150, 10}};
    writeRecovery(r);
    s.w.desk.init();
    REQUIRE(s.w.desk.ok);
    // The second restore works with homes read after the record was applied: 10 for the two
    // recovered icons and 500 for the others, so it moves nothing away again.
    s.w.desk.restore();
    s.fw.runPending();
    CHECK(s.shell->items[0].Y == 10);
    CHECK(s.shell->items[2].Y == 10);
    CHECK(s.shell->items[1].Y == 500);  // not in the record: left alone
    CHECK(s.shell->style() == kArranged);
    CHECK(s.fw.registry.empty());
}
