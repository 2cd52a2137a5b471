// The connection to the desktop's icon list view, a list-view control that
// lives in the shell's process. Positions are read through a small buffer
// allocated inside that process and written back with posted messages, so the
// toy never waits on the shell for more than one bounded exchange while it
// plays; putting the icons back waits for the shell, bounded as a whole.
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
    // first one's displaced icons for homes. Owned while connected, and while
    // a restarted shell is followed.
    handle lock = 0;
    // Who each icon is: labels[k] is the label of icons[k] (empty where it
    // could not be read), and the desktop's item count at the last look.
    std::uintptr_t itemCount = 0;
    std::vector<std::u16string> labels;
    // Recorded icons whose item was not found at the last look (its label
    // could not be read then, or the file is away for a while): never moved,
    // but looked for again at every later look, and kept in the recovery
    // record. Their labels are known.
    std::vector<deskIcon> lostIcons;
    std::vector<std::u16string> lostLabels;
    // The shell's own value of each icon's item (params[k] for icons[k],
    // lostParams[k] for lostIcons[k]), read where the label is shared: it
    // tells apart files of one label while the shell runs; 0 when not read.
    std::vector<std::intptr_t> params;
    std::vector<std::intptr_t> lostParams;
    // Whether lostIcons[k] was put aside at a look that could not read every
    // label (1), rather than one that saw its label gone (0).
    std::vector<std::uint8_t> lostUnsure;
    // The shell's process at connection: a list view owned by another one is
    // a new shell's.
    std::uint32_t processId = 0;
    // The view's origin when the homes were read: a view scrolled since then
    // has every item's client position moved by the difference.
    point viewOrigin{0, 0};
    // The shell went away with icons away from home: the records are kept,
    // and a new desktop list view is looked for.
    bool following = false;
    std::int64_t nextCheckNs = 0;  // monotonic ns of the next look at the desktop
    bool lastLookUnread = false;   // the last look at changed items found labels it could not read
    // The session has ended: whatever the toy changed on the desktop must be
    // undone now, and nothing connects again.
    bool sessionEnded = false;

    struct sendResult {
        std::uintptr_t result = 0;
        bool delivered = false;
    };

    // Connects unless already connected; a failure leaves the record
    // disconnected with nothing held. A recovery record left by a copy that
    // ended with icons away is applied first.
    void init();
    // One message to the list view, given up after 100 ms or at once when the
    // shell is known to hang.
    sendResult send(std::uint32_t message, wparam wParam, lparam lParam);
    // One item's label, read through the remote buffer: empty when the item
    // has none or it cannot be read, nothing when the shell does not answer.
    std::optional<std::u16string> readLabel(std::uintptr_t index);
    // Moves one icon; posted, never waited for.
    void setPos(std::int64_t index, std::int64_t x, std::int64_t y);
    // A frame's look at the desktop, at most about once a second: a shell
    // that went away is followed to its successor, and items that came or
    // went are told apart from the recorded icons.
    void watch(std::int64_t nowNs);
    // Every icon home, the styles back, disconnected. Nothing when disconnected.
    // Icons are matched to the items by label once items came or went; an
    // item not recorded is never moved. Waits on the shell for `limitMs` in
    // all at most; a shell that does not answer in that time keeps the homes
    // queued for when it recovers, and the recovery record stays.
    static constexpr std::uint32_t restoreLimitMs = 10'000;
    static constexpr std::uint32_t endSessionLimitMs = 2'000;
    void restore(std::uint32_t limitMs = restoreLimitMs);
    // The process faulted: the icons go home without matching and without
    // taking memory, bounded as restore is.
    void restoreAfterFault();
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
