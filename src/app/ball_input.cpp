#include "app/ball_input.h"

#include <cmath>

#include "app/lifecycle.h"
#include "look/pattern.h"
#include "menu/menu_window.h"
#include "world/world.h"

namespace zibber {
namespace {

constexpr std::int64_t styleCount = patternCount;
constexpr double wheelStep = 1.12;  // radius factor of one notch
constexpr double wheelNotch = 120;

// The live ball of a window; null for any other window. The copy keeps the
// ball valid while a handler removes it from the world.
ballRef ballOf(handle hwnd) {
    if (!theWorld) return nullptr;
    auto it = theWorld->ballByHwnd.find(hwnd);
    return it == theWorld->ballByHwnd.end() ? nullptr : it->second;
}

}  // namespace

lresult wndProc(handle hwnd, std::uint32_t message, wparam wParam, lparam lParam) {
    switch (message) {
        case WM_LBUTTONDOWN:
            if (ballRef b = ballOf(hwnd)) {
                // The message's own coordinates are client-relative and may be
                // stale; the grip is measured where the frame measures the hand.
                point cursor{0, 0};
                win->GetCursorPos(&cursor);
                b->dragging = true;
                b->offX = cursor.X - b->x;
                b->offY = cursor.Y - b->y;
                b->vx = 0;
                b->vy = 0;
                win->SetCapture(hwnd);
            }
            return 0;
        case WM_LBUTTONUP:
            if (ballRef b = ballOf(hwnd); b && b->dragging) {
                b->dragging = false;
                win->ReleaseCapture();
            }
            return 0;
        case WM_CAPTURECHANGED:
            // Ends the drag like a release, and the ball is thrown. lParam names
            // the window that took the capture: when that is another window
            // (the menu a right click opened during the drag) the capture is
            // its now, and releasing it here would take it away again.
            if (ballRef b = ballOf(hwnd); b && b->dragging) {
                b->dragging = false;
                if (lParam == 0) win->ReleaseCapture();
            }
            return 0;
        case WM_LBUTTONDBLCLK:
            if (ballRef b = ballOf(hwnd)) {
                b->style = (b->style + 1) % styleCount;
                b->recolor();
            }
            return 0;
        case WM_RBUTTONUP:
            openMenu(ballOf(hwnd));
            return 0;
        case WM_MBUTTONUP:
            if (ballRef b = ballOf(hwnd)) removeBall(b);
            return 0;
        case WM_MOUSEWHEEL:
            if (ballRef b = ballOf(hwnd)) {
                const auto delta = static_cast<std::int16_t>(static_cast<std::uint16_t>(wParam >> 16));
                const double r0 = b->r;
                const double half0 = static_cast<double>(b->size) / 2;
                b->setRadius(r0 * std::pow(wheelStep, delta / wheelNotch));
                if (b->dragging && r0 > 0) {
                    // The ball grew or shrank about its centre: the grip moves
                    // with the surface, so the point under the hand stays there.
                    const double k = b->r / r0;
                    const double half1 = static_cast<double>(b->size) / 2;
                    b->offX = half1 + (b->offX - half0) * k;
                    b->offY = half1 + (b->offY - half0) * k;
                }
            }
            return 0;
        case WM_CLOSE:
            // Alt+F4 on a ball that has the focus. The default handling would
            // destroy the window and leave its ball in play unseen, still
            // pushing the others and the icons, and the toy could no longer
            // be quit once every window was gone: the ball is popped instead.
            if (ballRef b = ballOf(hwnd)) {
                removeBall(b);
                return 0;
            }
            return win->DefWindowProcW(hwnd, message, wParam, lParam);
        case WM_ENDSESSION:
            // The session ends (log off, restart, shut down): the message loop
            // will never finish, and the shell is about to save the icon
            // layout for good, so the icons go home now. The loop's own
            // restore then finds nothing left to do.
            if (wParam && theWorld) theWorld->desk.endSession();
            // The system asks the toy itself to close (an installer or an
            // update needs it gone): it goes as Quit would.
            if (wParam && (lParam & ENDSESSION_CLOSEAPP)) win->PostQuitMessage(0);
            return win->DefWindowProcW(hwnd, message, wParam, lParam);
        default:
            return win->DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace zibber
