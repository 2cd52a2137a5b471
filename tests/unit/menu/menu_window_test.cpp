// The menu window against the stand-in: where it opens, what it draws, how it
// follows the mouse and the keys, and how it closes.
#include <doctest/doctest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "app/hotkeys.h"
#include "menu/menu_commands.h"
#include "menu/paint.h"
#include "menu_fixture.h"

using namespace zibber;
using zibber::testing::menuFixture;

namespace {

const std::u16string menuClassName = u"ZibberMenu";

// Widens byte by byte, so it is right only for ASCII text: a UTF-8 sequence of two bytes would
// become two wrong characters.
std::u16string utf16Of(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Gives the value that hover holds for an item, -1 included, which hover uses for "on nothing".
// The tests that compare the two call centreOf with the same id first, and that stops the test
// when the id is missing, so a missing cell cannot pass as a match.
std::int64_t indexOf(const menuWin& m, std::int64_t id) {
    for (std::size_t i = 0; i < m.cells.size(); ++i) {
        if (m.cells[i].id == id) return static_cast<std::int64_t>(i);
    }
    return -1;
}

// The status bar's text among those drawn, or none.
const fake::drawnText* statusDrawn(const fake::fakeWin& fw) {
    // GDI's colour order, red in the low byte: 140, 255, 220 gives 0x00DCFF8C. The same colour
    // among the presented pixels has red and blue the other way round, 0xFF8CFFDC.
    const std::uint32_t statusColour = 140u | 255u << 8 | 220u << 16;
    // The first match wins and the result points into fw.texts. A test that wants the text of the
    // latest repaint must clear texts before it, and must copy the result if it clears them again
    // afterwards.
    for (const fake::drawnText& t : fw.texts) {
        if (t.color == statusColour) return &t;
    }
    return nullptr;
}

// The centre of the first cell of a kind.
lparam centreOfKind(const menuWin& m, std::int64_t kind) {
    for (const cell& c : m.cells) {
        if (c.kind == kind) {
            return menuFixture::at(static_cast<std::int64_t>(c.x + c.w / 2), static_cast<std::int64_t>(c.y + c.h / 2));
        }
    }
    return 0;
}

}  // namespace

TEST_CASE("the menu opens with the panel's corner at the cursor, kept on the work area") {
    struct row {
        const char* what;
        rect workArea;
        point cursor;
        std::int32_t left, top;
    };
    // The window is the panel of 188 x 518 with a 6 px margin all round, so left and top are the
    // panel's corner less 6. A cursor at 1732 ends the panel at 1920 and stays; at 1733 the panel
    // flips to the cursor's left, 1733 - 188 - 6 = 1539. Downwards it does not flip but is lifted:
    // 1040 - 518 - 6 = 516. The left and top edges win at the end: in the small work area 120 -
    // 188 = -68 is held at 100, which gives 94.
    const row rows[] = {
        {"corner at the cursor", {0, 0, 1920, 1040}, {500, 300}, 494, 294},
        {"past the right edge: opens to the left", {0, 0, 1920, 1040}, {1800, 300}, 1606, 294},
        {"ending exactly on the right edge stays", {0, 0, 1920, 1040}, {1732, 300}, 1726, 294},
        {"one pixel past the right edge", {0, 0, 1920, 1040}, {1733, 300}, 1539, 294},
        {"below the bottom: lifted onto it", {0, 0, 1920, 1040}, {500, 900}, 494, 516},
        {"ending exactly on the bottom stays", {0, 0, 1920, 1040}, {500, 522}, 494, 516},
        {"one pixel below the bottom", {0, 0, 1920, 1040}, {500, 523}, 494, 516},
        {"both edges at once", {0, 0, 1920, 1040}, {1900, 1030}, 1706, 516},
        {"a work area smaller than the menu", {100, 50, 250, 400}, {120, 60}, 94, 44},
        {"left of the work area", {0, 0, 1920, 1040}, {-50, -40}, -6, -6},
        {"a monitor left of the primary one", {-1920, 0, 0, 1040}, {-100, 300}, -294, 294},
    };
    for (const row& c : rows) {
        CAPTURE(c.what);
        menuFixture f;
        f.w.workArea = c.workArea;
        auto m = f.open(nullptr, c.cursor);
        REQUIRE(m);
        const fake::window& wnd = *f.fw.find(m->hwnd);
        CHECK(wnd.rc.L == c.left);
        CHECK(wnd.rc.T == c.top);
        CHECK(wnd.rc.R - wnd.rc.L == 200);
        CHECK(wnd.rc.B - wnd.rc.T == 530);
    }
}

TEST_CASE("an open menu is a shown, focused, foreground top-most tool window holding the mouse") {
    menuFixture f;
    ballRef b = f.addBall();
    auto m = f.open(b);
    REQUIRE(m);
    CHECK(f.w.activeMenu == m);
    CHECK(m->target == b);
    CHECK(m->hover == -1);
    CHECK(m->w == 200);
    CHECK(m->h == 530);
    CHECK(m->cells.size() == 32);
    CHECK(m->mk.w == 200);
    const fake::window& wnd = *f.fw.find(m->hwnd);
    CHECK(wnd.className == menuClassName);
    CHECK(wnd.title == u"Zibber Menu");
    // WS_EX_LAYERED (0x80000), WS_EX_TOOLWINDOW (0x80) and WS_EX_TOPMOST (0x8).
    // UpdateLayeredWindow works only on a window with the first of these.
    CHECK(wnd.exStyle == 0x00080088u);
    CHECK(wnd.style == WS_POPUP);
    CHECK(wnd.visible);
    CHECK(wnd.topmost);
    CHECK(f.fw.foreground == m->hwnd);
    CHECK(f.fw.focus == m->hwnd);
    CHECK(f.fw.capture == m->hwnd);
    // Opening presents the picture once; the later tests count their repaints from here.
    CHECK(wnd.presentCount == 1);
    CHECK(wnd.presentedW == 200);
    CHECK(wnd.presentedH == 530);

    // At twice the scale everything doubles, bar the rounding.
    menuFixture big(2.0);
    // Building the second fixture pointed theWorld at its own world, so from here on a menu opens
    // there and no longer in f.
    auto m2 = big.open(nullptr);
    REQUIRE(m2);
    // The margins double exactly, from 6 to 12 on each side, but the panel comes to 377 and not 2
    // * 188 = 376, because its parts are rounded at the new scale.
    CHECK(m2->w == 2 * 12 + 377);
    CHECK(m2->h == static_cast<std::int64_t>(2 * m2->g.pad + m2->g.ph));
}

TEST_CASE("the texts are drawn over the painter's pixels and take their alpha from the mask") {
    menuFixture f;
    f.addBall();
    auto m = f.open(nullptr);
    REQUIRE(m);

    // What the painter asks for, from the same cells and state.
    std::vector<std::uint32_t> scratch(static_cast<std::size_t>(m->w * m->h));
    // Only the list of texts that paintMenu returns is compared; the pixels it paints into scratch
    // are thrown away.
    canvas cv{scratch, m->w, m->h};
    menuState st;
    st.gx = f.w.gravX;
    st.gy = f.w.gravY;
    // The switches as they stand in a fresh world for a menu without a target. They are written
    // out here and not read from the world, so a changed starting value has to be changed here
    // too.
    st.on = {false, true, false, false, false, false, true, true};
    st.n = 1;
    const std::vector<textItem> want = paintMenu(cv, m->cells, m->mk, m->g, st);
    // Has to stop the test on a mismatch, since the loop below uses one index for both lists.
    REQUIRE(f.fw.texts.size() == want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const textItem& t = want[i];
        const fake::drawnText& d = f.fw.texts[i];
        CAPTURE(t.s);
        CHECK(d.dc == m->memDC);
        CHECK(d.text == utf16Of(t.s));
        CHECK(d.bkMode == TRANSPARENT);
        // Holds because each text drawn here fits its rectangle. One that is too wide would come
        // in a narrowed font of the menu's own, as a later test shows.
        CHECK(d.font == (t.title ? f.w.titleFont : f.w.labelFont));
        CHECK(d.color == static_cast<std::uint32_t>(t.col[0] | t.col[1] << 8 | t.col[2] << 16));
        // 0x824 is DT_NOPREFIX, DT_SINGLELINE and DT_VCENTER. Without DT_NOPREFIX an ampersand in
        // a text would turn into an underline.
        CHECK(d.format == (0x824u | (t.center ? DT_CENTER : 0u)));
        CHECK(d.r.L == static_cast<std::int32_t>(std::trunc(t.x)));
        CHECK(d.r.T == static_cast<std::int32_t>(std::trunc(t.y)));
        // The far edge is the truncated sum, not the sum of truncated parts: with x = 10.6 and w =
        // 5.6 it is 16, where 10 + 5 would give 15.
        CHECK(d.r.R == static_cast<std::int32_t>(std::trunc(t.x + t.w)));
        CHECK(d.r.B == static_cast<std::int32_t>(std::trunc(t.y + t.h)));
    }
    CHECK(std::any_of(want.begin(), want.end(), [](const textItem& t) { return t.s == "1 ball in the toy"; }));
    // Makes sure that the title's branch of the font check above was taken at least once.
    CHECK(std::any_of(want.begin(), want.end(), [](const textItem& t) { return t.title; }));

    // GdiFlush comes after the last text and before the pixels are presented.
    const auto& calls = f.fw.calls;
    // These iterators run backwards, so the smaller one is the later call. A flush or a present
    // that never happened gives rend(), which is smaller than nothing, and its check fails.
    const auto lastText = std::find(calls.rbegin(), calls.rend(), "DrawTextW");
    const auto flush = std::find(calls.rbegin(), calls.rend(), "GdiFlush");
    const auto present = std::find(calls.rbegin(), calls.rend(), "UpdateLayeredWindow");
    CHECK(present < flush);
    // GDI may hold drawing calls back in a batch. Without the flush, code that reads the bitmap's
    // memory directly could miss the last texts.
    CHECK(flush < lastText);

    // Every presented pixel carries the mask's alpha, the text pixels (left
    // at alpha 0 by the renderer) included; the title's colour shows.
    const fake::window& wnd = *f.fw.find(m->hwnd);
    bool alphaFromMask = true;
    // Gathered into one flag, so that a failure is reported once and not for each of the 200 * 530
    // = 106000 pixels.
    for (std::size_t i = 0; i < wnd.presented.size(); ++i) alphaFromMask &= (wnd.presented[i] >> 24) == m->mk.alpha[i];
    CHECK(alphaFromMask);
    // Opaque, with red 0xFF, green 0xF0 and blue 0x5A. A presented pixel keeps blue in its low
    // byte, unlike the colours in fw.texts.
    CHECK(std::count(wnd.presented.begin(), wnd.presented.end(), 0xFFFFF05Au) > 0);
}

TEST_CASE("hovering follows the clickable cells and repaints only on a change") {
    menuFixture f;
    f.addBall();
    auto m = f.open(nullptr);
    REQUIRE(m);
    const fake::window& wnd = *f.fw.find(m->hwnd);
    const auto statusText = [&] {
        const fake::drawnText* t = statusDrawn(f.fw);
        return t ? t->text : std::u16string();
    };

    // Opening the menu already drew a status text, and statusDrawn would find that one first.
    f.fw.texts.clear();
    f.fw.send(m->hwnd, WM_MOUSEMOVE, 0, menuFixture::centreOf(*m, 1));
    CHECK(m->hover == indexOf(*m, 1));
    // One for the opening and one for the new hover.
    CHECK(wnd.presentCount == 2);
    CHECK(statusText() == u"Drop a brand new ball!");

    // Elsewhere on the same cell: nothing to repaint.
    const cell& newBall = m->cells[static_cast<std::size_t>(m->hover)];
    // The cell's own top left corner counts as inside, while x + w, used next, does not.
    f.fw.send(m->hwnd, WM_MOUSEMOVE, 0,
              menuFixture::at(static_cast<std::int64_t>(newBall.x), static_cast<std::int64_t>(newBall.y)));
    CHECK(wnd.presentCount == 2);

    // Off its right edge (x + w is outside) onto the gap between the pair.
    f.fw.send(m->hwnd, WM_MOUSEMOVE, 0,
              menuFixture::at(static_cast<std::int64_t>(newBall.x + newBall.w), static_cast<std::int64_t>(newBall.y)));
    CHECK(m->hover == -1);
    CHECK(wnd.presentCount == 3);

    for (std::int64_t kind : {cellTitle, cellScene, cellLabel, cellSeparator, cellStatus}) {
        CAPTURE(kind);
        // Goes back onto an item each time, so that moving to the next kind of cell is a real
        // change and must repaint.
        f.fw.send(m->hwnd, WM_MOUSEMOVE, 0, menuFixture::centreOf(*m, 2));
        REQUIRE(m->hover == indexOf(*m, 2));
        const std::int64_t before = wnd.presentCount;
        // Drops the hint that item 2 has just put into the status bar, or statusText would return
        // it instead of the text drawn after leaving.
        f.fw.texts.clear();
        f.fw.send(m->hwnd, WM_MOUSEMOVE, 0, centreOfKind(*m, kind));
        CHECK(m->hover == -1);
        CHECK(wnd.presentCount == before + 1);
        CHECK(statusText() == u"1 ball in the toy");
    }
}

TEST_CASE("a press outside the panel closes the menu, one inside it does nothing") {
    struct row {
        const char* what;
        std::int64_t x, y;
        bool closes;
    };
    // At 96 DPI the panel covers x 6..193 and y 6..523 of the 200 x 530 bitmap.
    const row rows[] = {
        {"panel, away from every cell", 8, 8, false},
        {"panel's first pixel", 6, 6, false},
        {"panel's last pixel", 193, 523, false},
        {"on a button", 50, 127, false},
        {"shadow strip right", 196, 300, true},
        {"shadow strip below", 100, 526, true},
        {"transparent corner", 2, 2, true},
        {"just right of the panel", 194, 100, true},
        {"left of the window", -5, 100, true},
        {"far below the window", 100, 900, true},
    };
    // Either button closes from outside. While the menu holds the mouse, presses beyond its window
    // reach it too, with coordinates that may be negative or larger than the bitmap; at() packs -5
    // as 0xFFFB.
    for (std::uint32_t button : {WM_LBUTTONDOWN, WM_RBUTTONDOWN}) {
        for (const row& c : rows) {
            CAPTURE(button);
            CAPTURE(c.what);
            menuFixture f;
            f.addBall();
            auto m = f.open(nullptr);
            REQUIRE(m);
            CHECK(f.fw.send(m->hwnd, button, 0, menuFixture::at(c.x, c.y)) == 0);
            // The test's own shared_ptr keeps the object readable after the world has let go of
            // it.
            CHECK(m->closing == c.closes);
            CHECK((f.w.activeMenu == nullptr) == c.closes);
            CHECK(f.menuWindows().size() == (c.closes ? 0u : 1u));
            CHECK(f.w.balls.size() == 1);
        }
    }
}

TEST_CASE("releasing the button on an item runs it; the menu stays open or closes by the item") {
    for (std::int64_t id = 1; id <= 25; ++id) {
        CAPTURE(id);
        menuFixture f;
        ballRef b = f.addBall();
        f.addBall(900, 200);
        auto m = f.open(b);
        REQUIRE(m);
        // Handle and count are taken before the click, because a closing item destroys the window
        // and find then returns null.
        const handle menuHwnd = m->hwnd;
        const std::int64_t presents = f.fw.find(menuHwnd)->presentCount;
        f.click(m, id);
        // Leaves 1, 2, 14 to 18 and 24 as the items that close. The list is written out here so
        // that staysOpenAfter and what the window really does are both held to it, and not just to
        // each other.
        const bool staysOpen = (id >= 3 && id <= 13) || (id >= 19 && id <= 23) || id == 25;
        CHECK(staysOpenAfter(id) == staysOpen);
        CHECK(m->closing == !staysOpen);
        CHECK((f.w.activeMenu == m) == staysOpen);
        if (staysOpen) {
            // The press's hover and the command's result each show.
            CHECK(f.fw.find(menuHwnd)->presentCount == presents + 2);
            // An item that leaves the menu open must leave it the mouse as well, or a later press
            // outside would not reach it.
            CHECK(f.fw.capture == menuHwnd);
        } else {
            CHECK(f.fw.find(menuHwnd) == nullptr);
        }
    }
}

TEST_CASE("a release away from the items, or with the right button, runs nothing") {
    menuFixture f;
    ballRef b = f.addBall();
    auto m = f.open(b);
    REQUIRE(m);
    const double r = b->r;
    const auto defBefore = f.fw.count("DefWindowProcW");
    // The right button's release is not handled by the menu even over an item: it goes to
    // DefWindowProcW, which the count shows.
    f.fw.send(m->hwnd, WM_RBUTTONUP, 0, menuFixture::centreOf(*m, 4));
    CHECK(f.fw.count("DefWindowProcW") == defBefore + 1);
    f.fw.send(m->hwnd, WM_LBUTTONUP, 0, centreOfKind(*m, cellTitle));
    // In the shadow strip a press would close the menu, but a release alone does nothing.
    f.fw.send(m->hwnd, WM_LBUTTONUP, 0, menuFixture::at(196, 300));
    CHECK(b->r == r);
    CHECK(f.w.activeMenu == m);
    CHECK(f.w.balls.size() == 1);
}

TEST_CASE("close runs once although its own calls come back to it") {
    menuFixture f;
    f.addBall();
    // Counted with the ball already made, so that the difference is the menu's own: its memory DC
    // and its bitmap.
    const std::int64_t gdiBefore = f.fw.liveGdiObjects();
    auto m = f.open(nullptr);
    REQUIRE(m);
    CHECK(f.fw.liveGdiObjects() == gdiBefore + 2);
    f.fw.calls.clear();
    // ReleaseCapture and DestroyWindow send messages to the menu before they return, so closing
    // has to be set before the first of them. The DC goes before the bitmap, since GDI does not
    // want a bitmap deleted while it is selected into a DC.
    m->close();
    // The capture loss and the deactivation that these calls send come back
    // to close and stop there; only WM_DESTROY goes on to the default handling.
    CHECK(f.fw.calls == std::vector<std::string>{"ReleaseCapture", "DestroyWindow", "DefWindowProcW", "DeleteDC",
                                                 "DeleteObject"});
    CHECK(f.fw.liveGdiObjects() == gdiBefore);
    CHECK(f.w.activeMenu == nullptr);
    CHECK(f.fw.capture == 0);
    CHECK(f.menuWindows().empty());
    // The calls were cleared before the first close, so the counts of one below cover both calls.
    m->close();
    CHECK(f.fw.count("DestroyWindow") == 1);
    CHECK(f.fw.count("DeleteDC") == 1);
    CHECK(f.fw.count("DeleteObject") == 1);
}

TEST_CASE("Escape, losing the activation or losing the mouse closes the menu; other keys do not") {
    struct row {
        const char* what;
        bool closes;
    };
    const row rows[] = {
        {"Escape", true},        {"deactivated", true},   {"deactivated while minimised", true},
        {"another window", true}, {"capture taken", true}, {"activated", false},
        {"key A", false},        {"Escape released", false},
    };
    for (const row& c : rows) {
        CAPTURE(c.what);
        menuFixture f;
        ballRef b = f.addBall();
        auto m = f.open(b);
        REQUIRE(m);
        // As a std::string, since == between a char pointer and a literal would compare addresses.
        // A row whose text matches none of the lines below sends nothing, so the two must be
        // changed together.
        const std::string what = c.what;
        if (what == "Escape") f.fw.send(m->hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
        if (what == "deactivated") f.fw.send(m->hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
        // The low word of wParam holds the activation and the high word tells whether the window
        // is minimised. Comparing the whole value with WA_INACTIVE would miss this case.
        if (what == "deactivated while minimised") f.fw.send(m->hwnd, WM_ACTIVATE, 0x00010000u | WA_INACTIVE, 0);
        if (what == "another window") win->SetForegroundWindow(b->hwnd);
        if (what == "capture taken") win->SetCapture(b->hwnd);
        if (what == "activated") f.fw.send(m->hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
        if (what == "key A") f.fw.send(m->hwnd, WM_KEYDOWN, 0x41, 0);
        if (what == "Escape released") f.fw.send(m->hwnd, WM_KEYUP, VK_ESCAPE, 0);
        CHECK((f.w.activeMenu == nullptr) == c.closes);
        CHECK(f.menuWindows().size() == (c.closes ? 0u : 1u));
        CHECK(f.fw.count("DestroyWindow") == (c.closes ? 1 : 0));
    }
}

TEST_CASE("the D key toggles the ball dither whatever modifiers are held") {
    for (int mods = 0; mods < 4; ++mods) {
        CAPTURE(mods);
        menuFixture f;
        ballRef b = f.addBall();
        auto m = f.open(b);
        REQUIRE(m);
        // Bit 0 stands for Ctrl and bit 1 for Shift, so the four passes cover neither, each alone
        // and both.
        f.fw.keysDown[VK_CONTROL] = (mods & 1) != 0;
        f.fw.keysDown[VK_SHIFT] = (mods & 2) != 0;
        const std::int64_t menuPresents = f.fw.find(m->hwnd)->presentCount;
        const std::int64_t ballPresents = f.fw.find(b->hwnd)->presentCount;
        // 0x44 is the key code of D. The dither starts switched on, so the first press turns it
        // off and the second turns it on again.
        f.fw.send(m->hwnd, WM_KEYDOWN, 0x44, 0);
        CHECK_FALSE(f.w.ditherOn);
        CHECK(f.fw.find(b->hwnd)->presentCount == ballPresents + 1);
        CHECK(f.fw.find(m->hwnd)->presentCount == menuPresents + 1);
        f.fw.send(m->hwnd, WM_KEYDOWN, 0x44, 0);
        CHECK(f.w.ditherOn);
        CHECK(f.w.activeMenu == m);
    }
}

TEST_CASE("Ctrl+Shift+D with the menu in focus toggles the dither once, whether the menu or the frame sees it first") {
    for (bool frameFirst : {false, true}) {
        CAPTURE(frameFirst);
        menuFixture f;
        ballRef b = f.addBall();
        auto m = f.open(b);
        REQUIRE(m);
        f.fw.keysDown[VK_CONTROL] = f.fw.keysDown[VK_SHIFT] = f.fw.keysDown[0x44] = true;
        const std::int64_t ballPresents = f.fw.find(b->hwnd)->presentCount;
        const std::int64_t menuPresents = f.fw.find(m->hwnd)->presentCount;
        if (frameFirst) pollHotkeys();
        f.fw.send(m->hwnd, WM_KEYDOWN, 0x44, 0);
        pollHotkeys();
        // Bit 30 of lParam says that the key was already down. By now one press has been seen four
        // or five times, by the menu and by the polls, and must still count as one.
        f.fw.send(m->hwnd, WM_KEYDOWN, 0x44, 0x40000000);  // the key repeats while held
        pollHotkeys();
        CHECK_FALSE(f.w.ditherOn);
        CHECK(f.fw.find(b->hwnd)->presentCount == ballPresents + 1);
        // The menu shows the switch as it now stands.
        CHECK(f.fw.find(m->hwnd)->presentCount > menuPresents);
        // A poll has to see the key up before the next press counts as new; without it the second
        // toggle would be taken for the first press still held.
        f.fw.keysDown[0x44] = false;
        pollHotkeys();
        f.fw.keysDown[0x44] = true;
        f.fw.send(m->hwnd, WM_KEYDOWN, 0x44, 0);
        pollHotkeys();
        CHECK(f.w.ditherOn);
    }
}

TEST_CASE("opening a menu while one is open replaces it: never two menu windows") {
    menuFixture f;
    ballRef a = f.addBall();
    ballRef b = f.addBall(900, 300);
    const std::int64_t gdiBefore = f.fw.liveGdiObjects();
    auto first = f.open(a);
    auto second = f.open(b, {800, 400});
    REQUIRE(second);
    CHECK(first->closing);
    CHECK(second != first);
    CHECK(f.w.activeMenu == second);
    CHECK(second->target == b);
    CHECK(f.menuWindows() == std::vector<handle>{second->hwnd});
    // Two objects for the open menu and none left over from the one it replaced.
    CHECK(f.fw.liveGdiObjects() == gdiBefore + 2);
    CHECK(f.fw.capture == second->hwnd);
    CHECK(f.fw.foreground == second->hwnd);
}

TEST_CASE("messages for any window but the open menu's get the default handling") {
    menuFixture f;
    f.addBall();
    auto m = f.open(nullptr);
    REQUIRE(m);
    const handle old = m->hwnd;
    // Counted anew, because closing itself passes WM_DESTROY on to DefWindowProcW.
    auto def = f.fw.count("DefWindowProcW");
    // A handle that is not the menu's: Escape sent to it must not close the menu that is open.
    CHECK(menuProc(old + 4, WM_KEYDOWN, VK_ESCAPE, 0) == 0);
    CHECK(f.fw.count("DefWindowProcW") == def + 1);
    CHECK(f.w.activeMenu == m);
    m->close();
    def = f.fw.count("DefWindowProcW");
    // The closed menu still has its cells, so the point is a real one, on the item that drops a
    // new ball. The ball count below shows that it did not run.
    menuProc(old, WM_LBUTTONUP, 0, menuFixture::centreOf(*m, 1));
    CHECK(f.fw.count("DefWindowProcW") == def + 1);
    CHECK(f.w.balls.size() == 1);
}

TEST_CASE("when the window or its bitmap cannot be made no menu opens and nothing is kept") {
    for (const char* failing : {"CreateWindowExW", "CreateDIBSection", "CreateCompatibleDC"}) {
        CAPTURE(failing);
        menuFixture f;
        f.addBall();
        const std::int64_t gdiBefore = f.fw.liveGdiObjects();
        // Fails a single call, unlike failAlways, which is why the second open in this pass can
        // succeed.
        f.fw.failCall(failing);
        CHECK_FALSE(f.open(nullptr));
        CHECK(f.menuWindows().empty());
        // Whatever was made before the failing step has to be released again, and the mouse must
        // not stay captured.
        CHECK(f.fw.liveGdiObjects() == gdiBefore);
        CHECK(f.fw.capture == 0);
        // The next right click works.
        CHECK(f.open(nullptr));
    }
}

TEST_CASE("the target popped while the menu is open: the ball commands do nothing") {
    menuFixture f;
    ballRef a = f.addBall();
    ballRef b = f.addBall(900, 300);
    auto m = f.open(a);
    REQUIRE(m);
    f.fw.send(a->hwnd, WM_MBUTTONUP);  // popped by a middle click
    REQUIRE(f.w.balls == std::vector<ballRef>{b});
    const double ra = a->r, rb = b->r;
    const std::int64_t styleA = a->style, styleB = b->style;
    // Taken after the pop, so that anything the popped ball gave back is not counted against the
    // commands. The ball itself stays readable through the test's own reference.
    const std::int64_t gdi = f.fw.liveGdiObjects();
    for (std::int64_t id : {4, 3, 5, 6}) {
        CAPTURE(id);
        f.click(m, id);
        CHECK(a->r == ra);
        CHECK(a->style == styleA);
        CHECK(b->r == rb);
        CHECK(b->style == styleB);
        CHECK(f.fw.liveGdiObjects() == gdi);
        CHECK(f.w.activeMenu == m);
    }
    // "Pop ball" has nothing to pop; the menu closes all the same.
    f.click(m, 15);
    CHECK(f.w.activeMenu == nullptr);
    CHECK(f.w.balls == std::vector<ballRef>{b});
}

TEST_CASE("a text too wide for its rectangle is drawn whole in its font narrowed just enough") {
    menuFixture f;
    f.addBall();
    const std::int64_t gdiBefore = f.fw.liveGdiObjects();
    auto m = f.open(nullptr);
    REQUIRE(m);
    const auto status = [&] { return statusDrawn(f.fw); };

    // The stand-in's Tahoma at 10 px is 5 px a character: the dither hint's
    // 35 characters need 175 px of the status bar's 147.
    const std::u16string hint = u"Retro dithered balls (Ctrl+Shift+D)";
    f.fw.texts.clear();
    f.fw.send(m->hwnd, WM_MOUSEMOVE, 0, menuFixture::centreOf(*m, 25));
    REQUIRE(status());
    // A copy, because texts is cleared further down while d is still in use.
    const fake::drawnText drawn = *status();
    const fake::drawnText* d = &drawn;
    CHECK(d->text == hint);
    const std::int32_t room = d->r.R - d->r.L;
    REQUIRE(room == 147);
    const fake::gdiObject* font = f.fw.object(d->font);
    REQUIRE(font);
    CHECK(font->face == u"Tahoma");
    CHECK(font->height == -10);  // as high as the other texts
    CHECK(font->weight == 700);
    // 35 characters at 4 px take 140 of the 147 px; at 5 px they would take 175.
    CHECK(font->width == 4);  // 140 px; at 5 the hint would not fit
    CHECK(d->format == 0x824u);
    // Every other text keeps its own font.
    for (const fake::drawnText& t : f.fw.texts) {
        if (t.text != hint) CHECK((t.font == f.w.labelFont || t.font == f.w.titleFont));
    }
    // The last character, a 4 px cell from x = 136 of the rectangle, shows.
    const fake::window& wnd = *f.fw.find(m->hwnd);
    const std::int32_t midY = (d->r.T + d->r.B) / 2;
    // Reads the row through the middle of the status bar. The pixels are stored row by row, m->w
    // to a row.
    const auto presentedAt = [&](std::int32_t x) { return wnd.presented[static_cast<std::size_t>(midY * m->w + x)]; };
    CHECK(presentedAt(d->r.L + 34 * 4) == 0xFF8CFFDCu);
    CHECK(presentedAt(d->r.L + 35 * 4) != 0xFF8CFFDCu);

    // The narrowed cut is made once for the menu and goes with it.
    const std::int64_t made = f.fw.count("CreateFontW");
    f.fw.texts.clear();
    f.fw.send(m->hwnd, WM_MOUSEMOVE, 0, menuFixture::centreOf(*m, 1));
    REQUIRE(status());
    CHECK(status()->text == u"Drop a brand new ball!");
    f.fw.texts.clear();
    f.fw.send(m->hwnd, WM_MOUSEMOVE, 0, menuFixture::centreOf(*m, 25));
    REQUIRE(status());
    CHECK(status()->font == d->font);
    CHECK(f.fw.count("CreateFontW") == made);
    m->close();
    CHECK(f.fw.liveGdiObjects() == gdiBefore);

    SUBCASE("when no narrower font can be made the text is drawn in its own, cut short") {
        // A new menu, since the first one's narrowed font went with it. This one has to make its
        // own, and that now fails.
        auto again = f.open(nullptr);
        REQUIRE(again);
        f.fw.failAlways("CreateFontW");
        f.fw.texts.clear();
        f.fw.send(again->hwnd, WM_MOUSEMOVE, 0, menuFixture::centreOf(*again, 25));
        REQUIRE(status());
        CHECK(status()->text == hint);
        CHECK(status()->font == f.w.labelFont);
        again->close();
        CHECK(f.fw.liveGdiObjects() == gdiBefore);
    }
}

TEST_CASE("the character width that fits is the widest that does, and never below the least legible") {
    // Widths of the dither hint at 10 px in a hinted face, by average
    // character width: not in proportion, but growing.
    const auto hinted = [](std::int64_t cw) -> std::optional<std::int64_t> {
        // Indexed by character width. 147 px has room for 4 (143 px) but not for 5 (178 px), and a
        // room of exactly 178 admits 5.
        constexpr std::int64_t widths[] = {0, 51, 78, 112, 143, 178, 195, 246, 273, 307, 338};
        return cw >= 0 && cw <= 10 ? widths[cw] : 400;
    };
    const auto proportional = [](std::int64_t cw) -> std::optional<std::int64_t> { return 35 * cw; };
    const auto madeBelow4 = [](std::int64_t cw) -> std::optional<std::int64_t> {
        // No width at all, as when the font cannot be made, must count as not fitting, so the
        // search goes on among the smaller widths.
        if (cw >= 4) return std::nullopt;
        return 35 * cw;
    };
    const auto never = [](std::int64_t) -> std::optional<std::int64_t> { return std::nullopt; };
    struct row {
        const char* what;
        std::int64_t height, room;
        std::function<std::optional<std::int64_t>(std::int64_t)> widthAt;
        std::int64_t want;
    };
    // The lower limit shows where nothing fits: 3 for a height of 10, even though 35 * 3 = 105 is
    // more than the room of 60, and 1 for a height of 1. The big font gets 7, as 38 * 7 = 266 fits
    // into 294 and 38 * 8 = 304 does not.
    const row rows[] = {
        {"in proportion", 10, 147, proportional, 4},
        {"in proportion, exactly", 10, 140, proportional, 4},
        {"in proportion, a pixel short", 10, 139, proportional, 3},
        {"hinted", 10, 147, hinted, 4},
        {"hinted, just room for 5", 10, 178, hinted, 5},
        {"a big font", 20, 294, [](std::int64_t cw) -> std::optional<std::int64_t> { return 38 * cw; }, 7},
        {"nothing fits: the narrowest legible", 10, 60, proportional, 3},
        {"no font from 4 on", 10, 300, madeBelow4, 3},
        {"no font at all", 10, 300, never, 3},
        {"a font one pixel high", 1, 0, proportional, 1},
    };
    for (const row& c : rows) {
        CAPTURE(c.what);
        std::int64_t probes = 0;
        const std::int64_t got = fittedCharWidth(c.height, c.room, [&](std::int64_t cw) {
            ++probes;
            CHECK(cw >= 1);
            // Widths from the height upwards are not tried. For a height of 1 the limit is raised
            // to 2, which leaves 1 as the one width that may be.
            CHECK(cw < std::max<std::int64_t>(c.height, 2));
            return c.widthAt(cw);
        });
        CHECK(got == c.want);
        // The largest height here, 20, leaves the widths 1 to 19, which halving settles in five
        // probes. Walking down from 19 to 7 would take 13.
        CHECK(probes <= 6);  // a bisection, not a walk
    }
}
