// The connection to the desktop's icon list view, a list-view control that
// lives in the shell's process. Positions are read through a small buffer
// allocated inside that process and written back with posted messages, so the
// toy never waits on the shell for more than one bounded exchange.
#pragma once

#include <cstdint>
#include <vector>

#include "icons/icon_physics.h"
#include "platform/win32_api.h"

namespace zibber {

// The desktop's list-view window ("SysListView32" under "SHELLDLL_DefView",
// which sits under "Progman" or one of the "WorkerW" windows), or 0.
handle findDesktopList();

struct desktop {
    // Connected: lv, proc and remote are valid, icons is not empty, and the
    // list view's auto-arrange and snap-to-grid are off.
    bool ok = false;
    handle lv = 0;
    handle proc = 0;              // the list view's process
    std::uintptr_t remote = 0;    // 1024 bytes of read-write memory in that process
    double originX = 0, originY = 0;  // screen position of the list view's client origin
    double spacingX = 0, spacingY = 0;  // one icon cell
    double radius = 0;            // collision radius of one icon
    std::vector<deskIcon> icons;  // ascending item index; at most 256
    std::intptr_t savedStyle = 0;    // window style before connecting
    std::intptr_t savedExStyle = 0;  // extended list-view style before connecting

    struct sendResult {
        std::uintptr_t result = 0;
        bool delivered = false;
    };

    // Connects unless already connected; a failure leaves the record
    // disconnected with nothing held.
    void init();
    // One message to the list view, given up after 100 ms or at once when the
    // shell is known to hang.
    sendResult send(std::uint32_t message, wparam wParam, lparam lParam);
    // Moves one icon; posted, never waited for.
    void setPos(std::int64_t index, std::int64_t x, std::int64_t y);
    // Every icon home, the styles back, disconnected. Nothing when disconnected.
    void restore();
    // Frees the remote buffer and the process handle; disconnected.
    void release();
    // Wakes the sleeping icons near one that was just disturbed.
    void wakeNear(const deskIcon& icon);
};

}  // namespace zibber
