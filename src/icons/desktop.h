// The connection to the desktop's icon list view, a list-view control that
// lives in the shell's process. Positions are read through a small buffer
// allocated inside that process and written back with posted messages, so the
// toy never waits on the shell for more than one bounded exchange.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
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
    // Only one copy of the toy connects at a time: a second one would take the
    // first one's displaced icons for homes. Owned while connected.
    handle lock = 0;
    // What the desktop held at connection, to notice files added or removed
    // since: the item count, and the label of each of the first 256 items
    // (empty where it could not be read).
    std::uintptr_t itemCount = 0;
    std::vector<std::u16string> labels;
    // The session has ended: whatever the toy changed on the desktop must be
    // undone now, and nothing connects again.
    bool sessionEnded = false;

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
    // One item's label, read through the remote buffer: empty when the item
    // has none or it cannot be read, nothing when the shell does not answer.
    std::optional<std::u16string> readLabel(std::uintptr_t index);
    // Moves one icon; posted, never waited for.
    void setPos(std::int64_t index, std::int64_t x, std::int64_t y);
    // Every icon home, the styles back, disconnected. Nothing when disconnected.
    // Icons go home by index while the desktop holds the same items as at
    // connection, by label once items came or went (a label gone or shared by
    // several items is left where it is; an item not recorded is never moved).
    void restore();
    // The session ends: the icons go home now (the message loop will not end
    // first), and a connection still being made when this comes in, while it
    // waits on the shell, is undone as soon as it is made.
    void endSession();
    // Frees the remote buffer, the process handle and the lock; disconnected.
    void release();
    // Wakes the sleeping icons near one that was just disturbed.
    void wakeNear(const deskIcon& icon);
};

}  // namespace zibber
