// A started toy against the stand-in, as far as the menu needs it: the two
// window classes, the fonts, the work area and scale, a seeded random source.
#pragma once

#include <doctest/doctest.h>

#include <vector>

#include "app/ball_input.h"
#include "app/lifecycle.h"
#include "fakewin/fakewin.h"
#include "menu/menu_window.h"
#include "world/world.h"

namespace zibber::testing {

struct menuFixture {
    fake::fakeWin fw;
    world w;

    explicit menuFixture(double dpiScale = 1.0) {
        initWorld(w);
        theWorld = &w;
        w.dpiScale = dpiScale;
        w.workArea = fw.workArea;
        w.hInstance = win->GetModuleHandleW(nullptr);
        w.ballClass = u"ZibberMain";
        w.menuClass = u"ZibberMenu";
        w.labelFont = win->CreateFontW(-10, 0, 0, 0, 700, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0,
                                       u"Tahoma");
        w.titleFont = win->CreateFontW(-15, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0,
                                       u"Arial Black");
        registerClass(w.ballClass.c_str(), wndProc);
        registerClass(w.menuClass.c_str(), menuProc);
        w.random.seed(20240611);
    }
    ~menuFixture() { theWorld = nullptr; }
    menuFixture(const menuFixture&) = delete;
    menuFixture& operator=(const menuFixture&) = delete;

    static void registerClass(const char16_t* name, wndProcFn proc) {
        wndClassEx c{};
        c.Size = sizeof c;
        c.WndProc = proc;
        c.ClassName = name;
        win->RegisterClassExW(&c);
    }

    // A ball with its window corner at (x, y), at rest.
    ballRef addBall(double x = 300, double y = 200) {
        spawn(x, y, 0, 0);
        REQUIRE(!w.balls.empty());
        return w.balls.back();
    }

    std::shared_ptr<menuWin> open(const ballRef& target, point cursor = {500, 300}) {
        fw.cursor = cursor;
        openMenu(target);
        return w.activeMenu;
    }

    std::vector<handle> menuWindows() const { return fw.windowsOfClass(u"ZibberMenu"); }

    // The bitmap-relative coordinates of a message, as the platform packs them.
    static lparam at(std::int64_t x, std::int64_t y) {
        return static_cast<lparam>((static_cast<std::uint32_t>(y & 0xFFFF) << 16) |
                                   static_cast<std::uint32_t>(x & 0xFFFF));
    }

    // The centre of the first cell with this id.
    static lparam centreOf(const menuWin& m, std::int64_t id) {
        for (const cell& c : m.cells) {
            if (c.id == id) {
                return at(static_cast<std::int64_t>(c.x + c.w / 2), static_cast<std::int64_t>(c.y + c.h / 2));
            }
        }
        FAIL("no cell with id " << id);
        return 0;
    }

    // A click (press and release) on the item with this id.
    void click(const std::shared_ptr<menuWin>& m, std::int64_t id) {
        const lparam p = centreOf(*m, id);
        const handle h = m->hwnd;
        fw.send(h, WM_MOUSEMOVE, 0, p);
        fw.send(h, WM_LBUTTONDOWN, 1, p);
        fw.send(h, WM_LBUTTONUP, 0, p);
    }
};

}  // namespace zibber::testing
