/*
 * Registers the window class for balls, then gives a ball its window and its entries in the
 * world's lists. registerBallClass must run first, because enlistBall uses the class name and
 * module instance it stores in the world.
 */
#include "lab_world.h"

#include <cstdint>

#include "core/rounding.h"
#include "platform/win32_api.h"

namespace zibber::lab {

namespace {

lresult passOn(handle hwnd, std::uint32_t message, wparam wParam, lparam lParam) {
    return win->DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

void registerBallClass(world& w) {
    w.ballClass = u"ZibberMain";
    w.hInstance = win->GetModuleHandleW(nullptr);
    wndClassEx cls{};
    cls.Size = sizeof(wndClassEx);
    cls.Style = CS_DBLCLKS;
    cls.WndProc = passOn;
    cls.Instance = w.hInstance;
    cls.ClassName = w.ballClass.c_str();
    win->RegisterClassExW(&cls);
}

void enlistBall(world& w, const ballRef& b) {
    b->drawnRot = b->rot;
    b->sx = truncInt(b->x);
    b->sy = truncInt(b->y);
    b->placed = true;
    const auto side = static_cast<std::int32_t>(b->size);
    b->hwnd = win->CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, w.ballClass.c_str(), u"Zibber",
                                   WS_POPUP, static_cast<std::int32_t>(b->sx), static_cast<std::int32_t>(b->sy), side,
                                   side, 0, 0, w.hInstance, nullptr);
    w.balls.push_back(b);
    w.sortedBalls.push_back(b);
    // The handle is the key here, so the window has to be created before the ball is entered.
    w.ballByHwnd[b->hwnd] = b;
}

}  // namespace zibber::lab
