// The desktop changing under a connection, and a second copy of the toy: the
// user's icon layout must survive both.
#include <doctest/doctest.h>

#include <functional>
#include <string>
#include <vector>

#include "icons/desktop.h"
#include "unit/icons/desk_scene.h"

using namespace zibber;
using zibber::testing::deskScene;

namespace {

// Checks what a connection remembers about each desktop item, how that sends icons home once the
// items have changed, and the lock that lets one copy connect at a time. The cases start from the
// layout built here: five items in one row, 75 apart, with distinct labels, so that a label names
// one home. A restore case connects, scatters the icons, changes the shell's items and then
// restores. Scattering has to follow connecting, because init takes the homes from where the items
// stand. Failures are armed by call name, with the number of calls to let through first.
fake::desktopLayout fiveItems() {
    fake::desktopLayout l;
    for (std::int32_t i = 0; i < 5; ++i) l.items.push_back({i * 75, 10});
    l.labels = {u"Notes.txt", u"Photos", u"Recycle Bin", u"Budget.xlsx", u"Game"};
    return l;
}


}  // namespace

// The shell can only read and write memory in its own process, so each label takes a record
// written there, a message sent and a text read back. The buffer is 1024 bytes and the text starts
// at 128, which leaves 896 bytes or 448 UTF-16 units: 447 characters and the NUL.
TEST_CASE("connecting records each icon's label through the remote buffer, bounded by it") {
    fake::desktopLayout l = fiveItems();
    l.labels[3] = std::u16string(600, u'x');  // longer than the buffer can take
    deskScene s(std::move(l));
    desktop& d = s.w.desk;
    d.init();
    REQUIRE(d.ok);
    CHECK(d.itemCount == 5);
    REQUIRE(d.labels.size() == 5);
    CHECK(d.labels[0] == u"Notes.txt");
    CHECK(d.labels[4] == u"Game");
    // Cut to the text room after the item record, leaving space for the NUL.
    CHECK(d.labels[3] == std::u16string(447, u'x'));
    std::int64_t asked = 0;
    for (const msg& m : s.shell->handled) {
        if (m.Message != LVM_GETITEMTEXTW) continue;
        CHECK(m.LParam == static_cast<lparam>(d.remote));
        ++asked;
    }
    CHECK(asked == 5);
    // The record the shell reads: its text field points into the same buffer.
    s.w.desk.readLabel(4);
    // The record is fetched from the shell's memory to see what the shell itself is given. The
    // label was asked for afresh just before, so these bytes belong to item 4 whatever connecting
    // did after the labels.
    lvItemW item;
    REQUIRE(s.shell->shell().read(d.remote, &item, sizeof item));
    CHECK(item.mask == LVIF_TEXT);
    CHECK(item.iItem == 4);
    CHECK(item.iSubItem == 0);
    CHECK(item.pszText == d.remote + 128);
    // cchTextMax counts UTF-16 units, hence the factor 2: 128 + 448 * 2 = 1024, so the text room
    // ends exactly where the buffer does.
    CHECK(item.pszText + static_cast<std::uintptr_t>(item.cchTextMax) * 2 == d.remote + 1024);
}

// An unknown label stays an empty string in its item's slot, so labels keeps the same indices as
// the items. A record that cannot be written costs one label, while an unanswered message ends the
// asking, since each further one could wait out the timeout again.
TEST_CASE("labels the shell does not give stay unknown, and a hung shell is not asked for the rest") {
    SUBCASE("one unreadable text") {
        deskScene s(fiveItems());
        s.fw.failCall("WriteProcessMemory", 1);
        s.w.desk.init();
        REQUIRE(s.w.desk.ok);
        const std::vector<std::u16string> expected{u"Notes.txt", u"", u"Recycle Bin", u"Budget.xlsx", u"Game"};
        CHECK(s.w.desk.labels == expected);
    }
    SUBCASE("the shell stops answering after the second label") {
        deskScene s(fiveItems());
        s.fw.failCall("SendMessageTimeoutW", 4, 1);  // count, spacing, two labels, then the third label
        s.w.desk.init();
        REQUIRE(s.w.desk.ok);
        CHECK(s.w.desk.labels == std::vector<std::u16string>{u"Notes.txt", u"Photos", u"", u"", u""});
        // The positions are asked for after the labels and still arrive, so the last two labels
        // are empty because nobody asked, not because the shell stayed silent.
        CHECK(s.w.desk.icons.size() == 5);
    }
}

// While the items are unchanged, each icon goes home by its index, which works even where a label
// could not be read. Once they have changed, an index may belong to another item, and the label
// decides which home goes where.
TEST_CASE("restore finds each recorded icon by its label once the desktop's items changed") {
    struct row {
        const char* what;
        // Runs after the icons are scattered and before restore, so the connection can learn of
        // the change only from what it reads during restore.
        std::function<void(deskScene&)> change;
        // Where each item stands after restore, by label; an item not named
        // here must not have been moved by restore.
        std::vector<std::pair<std::u16string, point>> home;
        bool byIndex;  // restored exactly as before: every icon by its index
        std::function<void(deskScene&)> beforeConnect = [](deskScene&) {};
    };
    // These are the homes from fiveItems written out: item i stands at (i * 75, 10).
    const point notes{0, 10}, photos{75, 10}, bin{150, 10}, budget{225, 10}, game{300, 10};
    for (const row& c : {
             row{"nothing changed", [](deskScene&) {},
                 {{u"Notes.txt", notes}, {u"Photos", photos}, {u"Recycle Bin", bin}, {u"Budget.xlsx", budget},
                  {u"Game", game}},
                 true},
             row{"nothing changed, one label unread at connection",
                 [](deskScene&) {},
                 {{u"Notes.txt", notes}, {u"Photos", photos}, {u"Recycle Bin", bin}, {u"Budget.xlsx", budget},
                  {u"Game", game}},
                 true, [](deskScene& s) { s.fw.failCall("WriteProcessMemory", 1); }},
             row{"nothing changed, the shell silent from the third label at connection",
                 [](deskScene&) {},
                 {{u"Notes.txt", notes}, {u"Photos", photos}, {u"Recycle Bin", bin}, {u"Budget.xlsx", budget},
                  {u"Game", game}},
                 true, [](deskScene& s) { s.fw.failCall("SendMessageTimeoutW", 4, 1); }},
             row{"nothing changed, one label unread at restore",
                 [](deskScene& s) { s.fw.failCall("WriteProcessMemory", 2); },
                 {{u"Notes.txt", notes}, {u"Photos", photos}, {u"Recycle Bin", bin}, {u"Budget.xlsx", budget},
                  {u"Game", game}},
                 true},
             row{"a file in the middle deleted", [](deskScene& s) { s.shell->removeItem(1); },
                 {{u"Notes.txt", notes}, {u"Recycle Bin", bin}, {u"Budget.xlsx", budget}, {u"Game", game}}, false},
             row{"a file added in front", [](deskScene& s) { s.shell->insertItem(0, {600, 600}, u"New.txt"); },
                 {{u"Notes.txt", notes}, {u"Photos", photos}, {u"Recycle Bin", bin}, {u"Budget.xlsx", budget},
                  {u"Game", game}},
                 false},
             row{"one deleted and one added: the count is the same",
                 [](deskScene& s) {
                     // Removing item 0 shifts Photos to index 0, and the new file takes index 4.
                     // The count is 5 both times, yet going by index would send Photos to (0, 10)
                     // and Later.doc to Game's home at (300, 10).
                     s.shell->removeItem(0);
                     s.shell->insertItem(4, {600, 600}, u"Later.doc");
                 },
                 {{u"Photos", photos}, {u"Recycle Bin", bin}, {u"Budget.xlsx", budget}, {u"Game", game}}, false},
             row{"every file deleted", [](deskScene& s) { s.shell->items.clear(), s.shell->labels.clear(); }, {},
                 false},
         }) {
        CAPTURE(c.what);
        deskScene s(fiveItems());
        c.beforeConnect(s);
        s.w.desk.init();
        REQUIRE(s.w.desk.ok);
        s.scatter();
        c.change(s);
        // Taken between the change and restore: a scattered icon stands at (1000 + 10 * its index
        // at connection, 700) and an added one at (600, 600), so neither can be mistaken for an
        // icon at home.
        const std::vector<point> before = s.shell->items;
        const std::vector<std::u16string> labelsBefore = s.shell->labels;
        s.w.desk.restore();
        const auto posts = s.takePosts();
        if (c.byIndex) {
            REQUIRE(posts.size() == 5);
            for (std::size_t i = 0; i < 5; ++i) CHECK(posts[i][0] == static_cast<std::int64_t>(i));
        }
        // Exactly one post for each named home also rules out a move sent twice and a move of the
        // added file.
        CHECK(posts.size() == c.home.size());
        for (std::size_t i = 0; i < s.shell->items.size(); ++i) {
            CAPTURE(i);
            point expected = before[i];
            for (const auto& [label, at] : c.home) {
                if (labelsBefore[i] == label) expected = at;
            }
            CHECK(s.shell->items[i].X == expected.X);
            CHECK(s.shell->items[i].Y == expected.Y);
        }
        CHECK_FALSE(s.w.desk.ok);
        CHECK(s.fw.processHandles.empty());
        CHECK(s.shell->shell().memory.empty());
    }
}

// The reports have their homes at X 75 and 225, and scatter leaves them at 1010 and 1030. With the
// first one deleted, order alone would send the survivor to 75, but its place, 1030, leads to 225.
// The third report stands at 600, matches neither place and stays.
TEST_CASE("labels shared by several items go home in their order of occurrence, and by place when one left") {
    // Two files shown alike ("Report" with its extension hidden): which is
    // which is kept by their order, and when one of them leaves, by where
    // the toy last put each.
    struct row {
        const char* what;
        std::function<void(deskScene&)> change;
        std::vector<std::int32_t> homeXByIndex;  // where each item stands afterwards, -1: not moved by restore
    };
    for (const row& c : {
             row{"nothing changed", [](deskScene&) {}, {0, 75, 150, 225, 300}},
             row{"a file in front deleted", [](deskScene& s) { s.shell->removeItem(0); }, {75, 150, 225, 300}},
             row{"the first report deleted", [](deskScene& s) { s.shell->removeItem(1); }, {0, 150, 225, 300}},
             row{"the second report deleted", [](deskScene& s) { s.shell->removeItem(3); }, {0, 75, 150, 300}},
             row{"a third report added between them",
                 [](deskScene& s) { s.shell->insertItem(2, {600, 600}, u"Report"); }, {0, 75, -1, 150, 225, 300}},
         }) {
        CAPTURE(c.what);
        fake::desktopLayout l = fiveItems();
        l.labels[1] = l.labels[3] = u"Report";
        deskScene s(std::move(l));
        s.w.desk.init();
        REQUIRE(s.w.desk.ok);
        s.scatter();
        c.change(s);
        const std::vector<point> before = s.shell->items;
        s.w.desk.restore();
        s.fw.runPending();
        REQUIRE(s.shell->items.size() == c.homeXByIndex.size());
        for (std::size_t i = 0; i < c.homeXByIndex.size(); ++i) {
            CAPTURE(i);
            // X is enough to tell the homes apart, since they share Y 10, and -1 is free as a mark
            // because no home has a negative X.
            CHECK(s.shell->items[i].X == (c.homeXByIndex[i] < 0 ? before[i].X : c.homeXByIndex[i]));
        }
    }
}

// A missed answer to the count says nothing about the desktop, so it must not pass for an empty or
// a changed one.
TEST_CASE("a shell that misses an answer at restore is asked again, and an unchanged desktop goes home by index") {
    deskScene s(fiveItems());
    s.w.desk.init();
    s.scatter();
    s.fw.failCall("SendMessageTimeoutW");  // the count
    // Connecting has already written a record for each label, so the check at the end counts from
    // here.
    const std::int64_t writes = s.fw.count("WriteProcessMemory");
    s.w.desk.restore();
    const auto posts = s.takePosts();
    REQUIRE(posts.size() == 5);
    for (std::size_t i = 0; i < 5; ++i) CHECK(s.shell->items[i].X == static_cast<std::int32_t>(i) * 75);
    CHECK(s.fw.count("WriteProcessMemory") == writes + 5);  // the labels, once it answered
}

TEST_CASE("only one copy connects at a time; the other runs unconnected and says nothing") {
    deskScene s(fiveItems());
    desktop& d = s.w.desk;
    SUBCASE("another copy holds the icons") {
        s.fw.mutexes[u"Local\\Zibber.DesktopIcons"].heldElsewhere = true;
        d.init();
        CHECK_FALSE(d.ok);
        CHECK(d.lock == 0);
        // The mutex comes before the search, so nothing of the desktop is touched. The wait did
        // not give ownership, so the handle is closed without a ReleaseMutex.
        CHECK(s.fw.calls == std::vector<std::string>{"CreateMutexW", "WaitForSingleObject", "CloseHandle"});
        CHECK(s.fw.mutexHandles.empty());
        CHECK(s.shell->handled.empty());
        // When it quits, this copy may connect.
        s.fw.mutexes[u"Local\\Zibber.DesktopIcons"].heldElsewhere = false;
        d.init();
        CHECK(d.ok);
    }
    SUBCASE("this copy holds the lock exactly while connected") {
        d.init();
        REQUIRE(d.ok);
        REQUIRE(s.fw.mutexes.size() == 1);
        // Kept by reference to see the ownership change as it happens; this relies on the fake
        // keeping its entry after the handles are closed.
        const fake::namedMutex& lock = s.fw.mutexes.begin()->second;
        CHECK(lock.ownedHere == 1);
        CHECK(s.fw.mutexHandles.count(d.lock) == 1);
        d.restore();
        CHECK(lock.ownedHere == 0);
        CHECK(s.fw.mutexHandles.empty());
        d.init();
        CHECK(lock.ownedHere == 1);
        // Both ways out, restore and release, have to bring the ownership back to 0, or another
        // copy could not connect while this one keeps running.
        d.release();
        CHECK(lock.ownedHere == 0);
        CHECK(s.fw.mutexHandles.empty());
    }
    SUBCASE("no lock can be made") {
        s.fw.failCall("CreateMutexW");
        d.init();
        CHECK_FALSE(d.ok);
        CHECK(s.fw.count("FindWindowW") == 0);
    }
    SUBCASE("no desktop list view: the lock is let go at once") {
        s.shell.reset();
        d.init();
        CHECK_FALSE(d.ok);
        // The search comes after the lock, so a search that finds nothing still has a lock to
        // undo.
        CHECK(s.fw.mutexes.begin()->second.ownedHere == 0);
        CHECK(s.fw.mutexHandles.empty());
    }
}
