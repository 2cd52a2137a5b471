// A world with layered ball windows on the in-memory platform, for the tests
// of the ball's surface, drawing and presenting.
#pragma once

#include <memory>

#include "fakewin/fakewin.h"
#include "platform/surfaces.h"
#include "world/world.h"

namespace zibber::testing {

// Passes every message straight on, so a test ball's window has no ball behaviour of its own.
inline lresult quietProc(handle hwnd, std::uint32_t message, wparam wParam, lparam lParam) {
    return win->DefWindowProcW(hwnd, message, wParam, lParam);
}

// Members are built in order, so the platform exists before the world and, destroyed in reverse,
// outlives it. The destructor body therefore still has a platform to destroy windows and free
// surfaces on.
struct ballWorld {
    fake::fakeWin platform;
    world w;
    // Read before the constructor body overwrites theWorld, so the destructor can put the outer
    // world back.
    world* previous = theWorld;

    explicit ballWorld(double dpiScale = 1.0) {
        initWorld(w);
        w.dpiScale = dpiScale;
        theWorld = &w;
        wndClassEx cls{};
        cls.Size = sizeof(wndClassEx);
        cls.WndProc = quietProc;
        cls.ClassName = u"ZibberTestBall";
        win->RegisterClassExW(&cls);
    }
    ~ballWorld() {
        for (const ballRef& b : w.balls) {
            win->DestroyWindow(b->hwnd);
            b->freeSurface();
        }
        theWorld = previous;
    }
    ballWorld(const ballWorld&) = delete;
    ballWorld& operator=(const ballWorld&) = delete;

    // A ball as spawning leaves it: window, surface drawn and presented.
    ball& add(double r, double x, double y, std::int64_t style = 0) {
        auto b = std::make_shared<ball>();
        b->r = r;
        b->size = ballSizeFor(r, w.dpiScale);
        b->x = x;
        b->y = y;
        b->style = style;
        b->col = ballPalette[0];
        b->col2 = ballPalette[3];
        const auto side = static_cast<std::int32_t>(b->size);
        b->hwnd = win->CreateWindowExW(WS_EX_LAYERED | WS_EX_TOPMOST, u"ZibberTestBall", u"Zibber", WS_POPUP,
                                       static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), side, side, 0,
                                       0, 0, nullptr);
        // The surface has to exist before draw(), which does nothing without one.
        b->initSurface();
        b->draw();
        presentLayered(b->hwnd, b->memDC, b->size, b->size);
        // Only this list gets the ball, not sortedBalls or ballByHwnd. The list shares ownership,
        // so the returned reference stays good when later adds make the vector grow.
        w.balls.push_back(b);
        return *b;
    }
};

}  // namespace zibber::testing
