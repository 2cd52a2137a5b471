#include "icons/desktop.h"

#include <algorithm>

#include "core/rounding.h"
#include "toy/world.h"

namespace zibber {
namespace {

constexpr std::uint32_t kProcessAccess =
    PROCESS_QUERY_INFORMATION | PROCESS_VM_WRITE | PROCESS_VM_READ | PROCESS_VM_OPERATION;
constexpr std::size_t kRemoteBytes = 1024;
constexpr std::uintptr_t kMaxIcons = 256;
constexpr std::uint32_t kSendTimeoutMs = 100;
// Gives the shell time to take the posted home positions before auto-arrange
// comes back on and would arrange them away.
constexpr std::uint32_t kRestorePauseMs = 80;
constexpr double kDefaultSpacing = 75;

}  // namespace

handle findDesktopList() {
    handle progman = win->FindWindowW(u"Progman", nullptr);
    handle view = win->FindWindowExW(progman, 0, u"SHELLDLL_DefView", nullptr);
    // Newer shells move the view under one of the top-level worker windows.
    for (handle worker = 0; !view;) {
        worker = win->FindWindowExW(0, worker, u"WorkerW", nullptr);
        if (!worker) return 0;
        view = win->FindWindowExW(worker, 0, u"SHELLDLL_DefView", nullptr);
    }
    return win->FindWindowExW(view, 0, u"SysListView32", nullptr);
}

void desktop::init() {
    if (ok) return;
    handle found = findDesktopList();
    if (!found) return;
    std::uint32_t processId = 0;
    win->GetWindowThreadProcessId(found, &processId);
    handle process = win->OpenProcess(kProcessAccess, 0, processId);
    if (!process) return;
    std::uintptr_t buffer = win->VirtualAllocEx(process, 0, kRemoteBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!buffer) {
        win->CloseHandle(process);
        return;
    }
    lv = found;
    proc = process;
    remote = buffer;

    sendResult count = send(LVM_GETITEMCOUNT, 0, 0);
    if (!count.delivered || count.result == 0) {
        release();
        return;
    }

    const double dpiScale = theWorld->dpiScale;
    spacingX = spacingY = kDefaultSpacing * dpiScale;
    sendResult spacing = send(LVM_GETITEMSPACING, 0, 0);
    if (spacing.delivered && spacing.result != 0) {
        std::uintptr_t cx = spacing.result & 0xFFFF;
        std::uintptr_t cy = (spacing.result >> 16) & 0xFFFF;
        if (cx > 0) spacingX = static_cast<double>(cx);
        if (cy > 0) spacingY = static_cast<double>(cy);
    }
    radius = 0.4 * std::min(spacingX, spacingY);

    point origin{0, 0};
    win->ClientToScreen(lv, &origin);
    originX = origin.X;
    originY = origin.Y;

    icons.clear();
    const std::uintptr_t n = std::min(count.result, kMaxIcons);
    for (std::uintptr_t i = 0; i < n; ++i) {
        sendResult asked = send(LVM_GETITEMPOSITION, i, static_cast<lparam>(remote));
        if (!asked.delivered || asked.result == 0) continue;
        point at{0, 0};
        std::size_t got = 0;
        if (!win->ReadProcessMemory(proc, remote, &at, sizeof at, &got) || got < sizeof at) continue;
        deskIcon icon;
        icon.idx = static_cast<std::int64_t>(i);
        icon.hx = icon.x = at.X;
        icon.hy = icon.y = at.Y;
        icon.sx = at.X;
        icon.sy = at.Y;
        icons.push_back(icon);
    }
    if (icons.empty()) {
        release();
        return;
    }

    savedStyle = win->GetWindowLongPtrW(lv, GWL_STYLE);
    win->SetWindowLongPtrW(lv, GWL_STYLE, savedStyle & ~static_cast<std::intptr_t>(LVS_AUTOARRANGE));
    savedExStyle = static_cast<std::intptr_t>(send(LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0).result);
    send(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_SNAPTOGRID, 0);
    ok = true;
}

desktop::sendResult desktop::send(std::uint32_t message, wparam wParam, lparam lParam) {
    std::uintptr_t result = 0;
    lresult delivered =
        win->SendMessageTimeoutW(lv, message, wParam, lParam, SMTO_ABORTIFHUNG, kSendTimeoutMs, &result);
    return {result, delivered != 0};
}

void desktop::setPos(std::int64_t index, std::int64_t x, std::int64_t y) {
    // Each coordinate travels as the low 16 bits of its two's complement.
    const auto low16 = [](std::int64_t v) { return static_cast<std::uint64_t>(v) & 0xFFFF; };
    const std::uint64_t packed = (low16(y) << 16) | low16(x);
    win->PostMessageW(lv, LVM_SETITEMPOSITION, static_cast<wparam>(index), static_cast<lparam>(packed));
}

void desktop::restore() {
    if (!ok) return;
    for (const deskIcon& icon : icons) setPos(icon.idx, truncInt(icon.hx), truncInt(icon.hy));
    win->sleepMs(kRestorePauseMs);
    win->SetWindowLongPtrW(lv, GWL_STYLE, savedStyle);
    send(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_SNAPTOGRID,
         static_cast<lparam>(savedExStyle & static_cast<std::intptr_t>(LVS_EX_SNAPTOGRID)));
    icons.clear();
    release();
}

void desktop::release() {
    if (remote) win->VirtualFreeEx(proc, remote, 0, MEM_RELEASE);
    if (proc) win->CloseHandle(proc);
    lv = 0;
    proc = 0;
    remote = 0;
    ok = false;
}

}  // namespace zibber
