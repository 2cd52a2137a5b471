#include <doctest/doctest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/ball_input.h"
#include "app/tick.h"
#include "menu/menu_window.h"
#include "started_toy.h"

using namespace zibber;
using testing::startedToy;

namespace {

// The font the stand-in made with this face, or null.
const fake::gdiObject* fontOf(fake::fakeWin& fw, const std::u16string& face) {
    for (auto& [h, o] : fw.gdi) {
        if (o->kind == fake::gdiKind::font && o->face == face) return o.get();
    }
    return nullptr;
}

// Whether `wanted` appears in `calls` in this order, other calls between.
bool inOrder(const std::vector<std::string>& calls, const std::vector<std::string>& wanted) {
    auto it = calls.begin();
    for (const std::string& name : wanted) {
        it = std::find(it, calls.end(), name);
        if (it == calls.end()) return false;
        // Stepping past the match makes a name listed twice need two separate calls: two
        // "LoadCursorW" entries fail on a log that holds one.
        ++it;
    }
    return true;
}

}  // namespace

TEST_CASE("utf16 copies text as zero-terminated UTF-16, refusing a NUL") {
    struct row {
        std::string in;
        std::u16string out;
    };
    for (const row& c : {
             row{"ZibberMain", u"ZibberMain"},
             row{"", u""},
             row{"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
             row{"\xE2\x82\xAC", u"\u20AC"},
             row{"\xF0\x9F\x98\x80", u"\U0001F600"},
             row{"a\xFF" "b", u"a\uFFFD" "b"},                  // not UTF-8 at all
             row{"\xE2\x82", u"\uFFFD\uFFFD"},                   // cut short
             row{"\xC0\xAF", u"\uFFFD\uFFFD"},                   // overlong
             row{"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},         // a surrogate half
             row{"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
         }) {
        CAPTURE(c.in);
        auto got = utf16(c.in);
        REQUIRE(got.has_value());
        CHECK(*got == c.out);
        CHECK(got->c_str()[got->size()] == u'\0');
    }
    // The explicit length of 7 keeps the NUL in the string; built from the literal alone, it would
    // stop at "Zib" and be accepted.
    CHECK_FALSE(utf16(std::string("Zib\0ber", 7)).has_value());
    CHECK_FALSE(utf16(std::string(1, '\0')).has_value());
}

TEST_CASE("makeFont asks for an em height, the weight and the face") {
    fake::fakeWin fw;
    handle f = makeFont(u"Tahoma", 15, 700);
    REQUIRE(f != 0);
    const fake::gdiObject* o = fw.object(f);
    REQUIRE(o != nullptr);
    CHECK(o->kind == fake::gdiKind::font);
    CHECK(o->face == u"Tahoma");
    // A negative height tells CreateFontW to match the character height instead of the cell
    // height, so 15 has to arrive as -15.
    CHECK(o->height == -15);
    CHECK(o->weight == 700);
}

TEST_CASE("start-up scales by the system dpi, 0 counting as 96") {
    struct row {
        std::uint32_t dpi;
        double scale;
        std::int32_t label, title;
    };
    // Font heights are 10 and 15 times the scale, with halves going up: 144 dpi gives 15 and 22.5,
    // so 23, and 120 dpi gives 12.5 and 18.75, so 13 and 19.
    for (row c : {row{96, 1.0, 10, 15}, row{144, 1.5, 15, 23}, row{0, 1.0, 10, 15}, row{120, 1.25, 13, 19},
                  row{192, 2.0, 20, 30}}) {
        CAPTURE(c.dpi);
        startedToy toy([&](fake::fakeWin& fw) { fw.dpi = c.dpi; });
        CHECK(toy.w.dpiScale == c.scale);
        const fake::gdiObject* label = fontOf(toy.fw, u"Tahoma");
        const fake::gdiObject* title = fontOf(toy.fw, u"Arial Black");
        REQUIRE(label != nullptr);
        REQUIRE(title != nullptr);
        CHECK(toy.w.labelFont != 0);
        // Resolving the world's handles back to the objects found by face shows that the two fonts
        // were not swapped.
        CHECK(toy.fw.object(toy.w.labelFont) == label);
        CHECK(toy.fw.object(toy.w.titleFont) == title);
        CHECK(label->height == -c.label);
        CHECK(label->weight == 700);
        CHECK(title->height == -c.title);
        CHECK(title->weight == 400);
        // Every ball is sized for the scale: a radius of 46.5 to 71.3 times it.
        for (const ballRef& b : toy.w.balls) {
            CHECK(b->r >= 46.5 * c.scale);
            CHECK(b->r < 71.3 * c.scale);
        }
    }
}

TEST_CASE("start-up registers the ball and menu classes with their cursors") {
    startedToy toy;
    const handle module = win->GetModuleHandleW(nullptr);
    CHECK(toy.w.hInstance == module);
    CHECK(toy.w.ballClass == u"ZibberMain");
    CHECK(toy.w.menuClass == u"ZibberMenu");
    // Required before the lookups with [], which on a standard map would insert an empty entry for
    // a missing name.
    REQUIRE(toy.fw.classes.count(u"ZibberMain") == 1);
    REQUIRE(toy.fw.classes.count(u"ZibberMenu") == 1);
    const fake::windowClass& balls = toy.fw.classes[u"ZibberMain"];
    const fake::windowClass& menu = toy.fw.classes[u"ZibberMenu"];
    // Windows sends double-click messages only to windows whose class has this style.
    CHECK(balls.style == CS_DBLCLKS);
    // The inner parentheses hand doctest a single bool, so it doesn't take the comparison apart
    // and try to print function pointers.
    CHECK((balls.proc == &wndProc));
    CHECK(balls.cursor == win->LoadCursorW(0, IDC_HAND));
    CHECK(balls.instance == module);
    CHECK(menu.style == 0);
    CHECK((menu.proc == &menuProc));
    CHECK(menu.cursor == win->LoadCursorW(0, IDC_ARROW));
    CHECK(menu.instance == module);
}

TEST_CASE("start-up runs its steps in order and starts the 8 ms thread timer") {
    startedToy toy;
    // Awareness has to come before the dpi is read, since Windows reports 96 to a process that is
    // not dpi-aware. The repeated names stand for two fonts, two cursors, two classes and three
    // ball windows.
    CHECK(inOrder(toy.fw.calls, {"SetProcessDPIAware", "GetDpiForSystem", "SystemParametersInfoW", "CreateFontW",
                                 "CreateFontW", "GetModuleHandleW", "LoadCursorW", "LoadCursorW",
                                 "RegisterClassExW", "RegisterClassExW", "CreateWindowExW", "CreateWindowExW",
                                 "CreateWindowExW", "SetTimer"}));
    REQUIRE(toy.fw.timers.size() == 1);
    const fake::timer& t = toy.fw.timers[0];
    // With no window, the timer belongs to the thread, and dispatching its WM_TIMER message calls
    // the procedure directly.
    CHECK(t.hwnd == 0);
    CHECK(t.requestedMs == 8);
    CHECK((t.proc == &timerProc));
}

TEST_CASE("the first three balls start at quarters of the work area's width, a fifth down") {
    struct row {
        rect area;
        double x0, x1, x2, y;
    };
    // The second area runs from 100 to 1380, so a quarter is 320 and the balls start at 420, 740
    // and 1060; its height of 800 puts them at 50 + 160 = 210.
    for (row c : {row{{0, 0, 1920, 1040}, 480, 960, 1440, 208}, row{{100, 50, 1380, 850}, 420, 740, 1060, 210},
                  row{{-1280, 30, 0, 1054}, -960, -640, -320, 234.8}}) {
        CAPTURE(c.area.L);
        startedToy toy([&](fake::fakeWin& fw) { fw.workArea = c.area; });
        CHECK(toy.w.workArea.L == c.area.L);
        CHECK(toy.w.workArea.B == c.area.B);
        REQUIRE(toy.w.balls.size() == 3);
        const double xs[3] = {c.x0, c.x1, c.x2};
        for (int i = 0; i < 3; ++i) {
            const ball& b = *toy.w.balls[static_cast<std::size_t>(i)];
            CHECK(b.x == doctest::Approx(xs[i]).epsilon(1e-12));
            CHECK(b.y == doctest::Approx(c.y).epsilon(1e-12));
            // Only the length of the velocity is bounded, from 500 up to but not including 1400;
            // its direction is left open.
            const double speed = std::hypot(b.vx, b.vy);
            CHECK(speed >= 500);
            CHECK(speed < 1400);
        }
    }
}

TEST_CASE("the random source is seeded from the wall clock") {
    // Each launch destroys its toy before returning, so two launches in one comparison never share
    // the global world.
    auto launch = [](std::int64_t wallNs) {
        startedToy toy([&](fake::fakeWin& fw) { fw.wallClockNs = wallNs; });
        std::vector<double> v;
        for (const ballRef& b : toy.w.balls) {
            v.push_back(b->vx);
            v.push_back(b->r);
        }
        return v;
    };
    CHECK(launch(1'700'000'000'123'456'789) == launch(1'700'000'000'123'456'789));
    // One nanosecond of difference must change the result, so the seed can't come from a time
    // rounded to milliseconds or seconds.
    CHECK(launch(1'700'000'000'123'456'789) != launch(1'700'000'000'123'456'790));
}

TEST_CASE("a failed class registration leaves no balls and a loop that keeps running") {
    startedToy toy([](fake::fakeWin& fw) { fw.failAlways("RegisterClassExW"); });
    CHECK(toy.w.balls.empty());
    CHECK(toy.w.ballByHwnd.empty());
    CHECK(toy.fw.windows.empty());
    REQUIRE(toy.fw.timers.size() == 1);
    // Nothing posts the quit message: only the timer keeps coming until the
    // stand-in's loop budget ends it with an error result.
    toy.fw.messageBudget = 40;
    messageLoop();
    // Each dispatched timer message runs one frame, so the budget, the dispatches and the frame
    // number all agree at 40.
    CHECK(toy.fw.count("DispatchMessageW") == 40);
    CHECK_FALSE(toy.fw.quitPosted);
    CHECK(toy.w.frameNo == 40);
}

TEST_CASE("the message loop translates then dispatches, and ends on quit or on an error") {
    SUBCASE("quit") {
        startedToy toy;
        // WM_NULL gives the loop one harmless message to pass on before the quit message, which is
        // delivered after posted ones.
        win->PostMessageW(toy.w.balls[0]->hwnd, WM_NULL, 0, 0);
        win->PostQuitMessage(0);
        // Clearing the log here leaves out start-up and the two posts, so the comparison below can
        // be exact.
        toy.fw.calls.clear();
        messageLoop();
        CHECK(toy.fw.calls == std::vector<std::string>{"GetMessageW", "TranslateMessage", "DispatchMessageW",
                                                        "DefWindowProcW", "GetMessageW"});
    }
    SUBCASE("error") {
        startedToy toy;
        // Three calls succeed and the fourth fails. GetMessageW reports an error as -1, so a loop
        // that tested only for nonzero would carry on.
        toy.fw.failCall("GetMessageW", 3);
        messageLoop();
        CHECK(toy.fw.count("GetMessageW") == 4);
        CHECK(toy.fw.count("DispatchMessageW") == 3);
        CHECK(toy.w.frameNo == 3);
    }
}

TEST_CASE("popping the last ball ends the loop") {
    startedToy toy;
    // Posting only queues the messages, so the list of balls doesn't change while it is being
    // walked.
    for (const ballRef& b : toy.w.balls) win->PostMessageW(b->hwnd, WM_MBUTTONUP, 0, 0);
    toy.fw.messageBudget = 10'000;
    messageLoop();
    CHECK(toy.w.balls.empty());
    CHECK(toy.fw.windowsOfClass(u"ZibberMain").empty());
    CHECK(toy.fw.messageBudget > 9'000);  // ended by the quit message, not the budget
}

TEST_CASE("the program returns 0 however its loop ends") {
    fake::fakeWin fw;
    fw.messageBudget = 25;
    CHECK(programMain() == 0);
    CHECK(fw.windowsOfClass(u"ZibberMain").size() == 3);
    CHECK(fw.count("DispatchMessageW") == 25);
    // No startedToy destructor runs here to clear the global pointer, so it is cleared by hand for
    // the cases that follow.
    theWorld = nullptr;
}
