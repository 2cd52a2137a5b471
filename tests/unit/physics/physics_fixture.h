// A fresh world on the in-memory stand-in for one test case, with helpers to
// make balls without the randomness of spawning.
#pragma once

#include <doctest/doctest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "fakewin/fakewin.h"
#include "world/world.h"

namespace zibber::testing {

// Checks that two balls moved alike to the bit, a -0 told from a +0: radius,
// position, velocity, spin, tumble and orientation.
inline void checkSameMotion(const ball& got, const ball& want) {
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    static constexpr std::pair<const char*, double ball::*> fields[] = {
        {"r", &ball::r},         {"x", &ball::x},   {"y", &ball::y},   {"vx", &ball::vx},
        {"vy", &ball::vy},       {"omega", &ball::omega}, {"wx", &ball::wx}, {"wy", &ball::wy},
    };
    for (const auto& entry : fields) {
        const char* name = entry.first;
        CAPTURE(name);
        CHECK(bits(got.*entry.second) == bits(want.*entry.second));
    }
    for (std::size_t k = 0; k < got.rot.m.size(); ++k) {
        CAPTURE(k);
        CHECK(bits(got.rot.m[k]) == bits(want.rot.m[k]));
    }
}

struct physicsWorld {
    fake::fakeWin fw;
    world w;

    physicsWorld() {
        initWorld(w);
        w.workArea = rect{0, 0, 1920, 1040};
        fw.workArea = w.workArea;
        theWorld = &w;
    }
    ~physicsWorld() { theWorld = nullptr; }
    physicsWorld(const physicsWorld&) = delete;
    physicsWorld& operator=(const physicsWorld&) = delete;

    // A ball of radius r with its window's top-left corner at (x, y), not
    // listed anywhere and without a window.
    ballRef make(double x, double y, double r = 50) const {
        auto b = std::make_shared<ball>();
        b->r = r;
        b->size = ballSizeFor(r, w.dpiScale);
        b->x = x;
        b->y = y;
        return b;
    }

    // The ball window class, registered as start-up registers it (with a
    // procedure that handles nothing).
    void registerBallClass() {
        w.ballClass = u"ZibberMain";
        w.hInstance = win->GetModuleHandleW(nullptr);
        wndClassEx c{};
        c.Size = sizeof(wndClassEx);
        c.Style = CS_DBLCLKS;
        c.WndProc = [](handle h, std::uint32_t m, wparam wp, lparam lp) { return win->DefWindowProcW(h, m, wp, lp); };
        c.Instance = w.hInstance;
        c.ClassName = w.ballClass.c_str();
        win->RegisterClassExW(&c);
    }

    // A live ball with a window, a drawn surface and its place recorded,
    // appended to the three holders. Needs the class registered.
    ballRef add(double x, double y, double r = 50, std::int64_t style = 0) {
        ballRef b = make(x, y, r);
        b->style = style;
        b->col = ballPalette[0];
        b->col2 = ballPalette[3];
        b->hwnd = win->CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, w.ballClass.c_str(),
                                       u"Zibber", WS_POPUP, static_cast<std::int32_t>(x),
                                       static_cast<std::int32_t>(y), static_cast<std::int32_t>(b->size),
                                       static_cast<std::int32_t>(b->size), 0, 0, w.hInstance, nullptr);
        b->sx = static_cast<std::int64_t>(x);
        b->sy = static_cast<std::int64_t>(y);
        b->placed = true;
        b->initSurface();
        b->draw();
        w.balls.push_back(b);
        w.sortedBalls.push_back(b);
        w.ballByHwnd[b->hwnd] = b;
        return b;
    }
};

}  // namespace zibber::testing
