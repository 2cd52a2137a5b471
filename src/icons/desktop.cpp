#include "icons/desktop.h"

#include <algorithm>
#include <map>
#include <optional>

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
constexpr const char16_t* kLockName = u"Local\\Zibber.DesktopIcons";
// A label is read into the remote buffer: the item record first, its text
// after it.
constexpr std::size_t kTextOffset = 128;
constexpr std::size_t kTextChars = (kRemoteBytes - kTextOffset) / sizeof(char16_t);
static_assert(sizeof(lvItemW) <= kTextOffset);
// Items whose labels are read to find the recorded icons again after the
// desktop changed.
constexpr std::uintptr_t kMaxLabelScan = 4 * kMaxIcons;

// The lock between copies of the toy, or 0 when another copy holds it.
handle takeLock() {
    handle mutex = win->CreateMutexW(nullptr, 0, kLockName);
    if (!mutex) return 0;
    // Abandoned: a copy ended while connected; the icons are free again.
    const std::uint32_t waited = win->WaitForSingleObject(mutex, 0);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        win->CloseHandle(mutex);
        return 0;
    }
    return mutex;
}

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
    if (ok || sessionEnded) return;
    lock = takeLock();
    if (!lock) return;
    handle found = findDesktopList();
    std::uint32_t processId = 0;
    if (found) win->GetWindowThreadProcessId(found, &processId);
    handle process = found ? win->OpenProcess(kProcessAccess, 0, processId) : 0;
    std::uintptr_t buffer =
        process ? win->VirtualAllocEx(process, 0, kRemoteBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE) : 0;
    if (!buffer) {
        if (process) win->CloseHandle(process);
        release();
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
    itemCount = count.result;
    // Labels stay unknown (empty) from the first one the shell does not give
    // in time: a shell that stopped answering would cost 100 ms per item.
    labels.assign(n, std::u16string{});
    for (std::uintptr_t i = 0; i < n; ++i) {
        std::optional<std::u16string> label = readLabel(i);
        if (!label) break;
        labels[i] = std::move(*label);
    }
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
    // The waits on the shell above let messages sent to our windows in: had
    // the session ended meanwhile, its restore found nothing connected yet,
    // and the shell would keep the styles switched off for good.
    if (sessionEnded) restore();
}

desktop::sendResult desktop::send(std::uint32_t message, wparam wParam, lparam lParam) {
    std::uintptr_t result = 0;
    lresult delivered =
        win->SendMessageTimeoutW(lv, message, wParam, lParam, SMTO_ABORTIFHUNG, kSendTimeoutMs, &result);
    return {result, delivered != 0};
}

std::optional<std::u16string> desktop::readLabel(std::uintptr_t index) {
    lvItemW item;
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<std::int32_t>(index);
    item.pszText = remote + kTextOffset;
    item.cchTextMax = static_cast<std::int32_t>(kTextChars);
    std::size_t written = 0;
    if (!win->WriteProcessMemory(proc, remote, &item, sizeof item, &written) || written != sizeof item) {
        return std::u16string{};
    }
    const sendResult asked = send(LVM_GETITEMTEXTW, index, static_cast<lparam>(remote));
    if (!asked.delivered) return std::nullopt;
    // The answer counts the characters copied; trust it only up to the buffer.
    const std::size_t n = std::min<std::size_t>(asked.result, kTextChars - 1);
    std::u16string text(n, u'\0');
    std::size_t got = 0;
    if (n == 0 || !win->ReadProcessMemory(proc, remote + kTextOffset, text.data(), n * sizeof(char16_t), &got) ||
        got != n * sizeof(char16_t)) {
        return std::u16string{};
    }
    text.resize(std::min(text.find(u'\0'), n));
    return text;
}

void desktop::setPos(std::int64_t index, std::int64_t x, std::int64_t y) {
    // Each coordinate travels as the low 16 bits of its two's complement.
    const auto low16 = [](std::int64_t v) { return static_cast<std::uint64_t>(v) & 0xFFFF; };
    const std::uint64_t packed = (low16(y) << 16) | low16(x);
    win->PostMessageW(lv, LVM_SETITEMPOSITION, static_cast<wparam>(index), static_cast<lparam>(packed));
}

namespace {

// What the desktop holds now: its item count and the labels of its first
// items (up to a bound), or nothing when the shell does not answer.
struct desktopItems {
    std::uintptr_t count = 0;
    std::vector<std::u16string> labels;
};

std::optional<desktopItems> currentItems(desktop& d) {
    const desktop::sendResult count = d.send(LVM_GETITEMCOUNT, 0, 0);
    if (!count.delivered) return std::nullopt;
    desktopItems now;
    now.count = count.result;
    const std::uintptr_t n = std::min(count.result, kMaxLabelScan);
    now.labels.reserve(n);
    for (std::uintptr_t i = 0; i < n; ++i) {
        std::optional<std::u16string> label = d.readLabel(i);
        if (!label) return std::nullopt;
        now.labels.push_back(std::move(*label));
    }
    return now;
}

// A label that could not be read, then or now, is empty and says nothing
// against the item being the same: one unanswered read must not send an
// unchanged desktop down the way by labels, which leaves such items out.
bool sameItem(const std::u16string& then, const std::u16string& now) {
    return then.empty() || now.empty() || then == now;
}

bool unchanged(const desktop& d, const desktopItems& now) {
    return now.count == d.itemCount && now.labels.size() >= d.labels.size() &&
           std::equal(d.labels.begin(), d.labels.end(), now.labels.begin(), sameItem);
}

// Each label that names exactly one item, with that item's index.
std::map<std::u16string, std::int64_t> uniqueLabels(const std::vector<std::u16string>& labels) {
    std::map<std::u16string, std::int64_t> index;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (labels[i].empty()) continue;
        auto [it, added] = index.emplace(labels[i], static_cast<std::int64_t>(i));
        if (!added) it->second = -1;
    }
    return index;
}

}  // namespace

void desktop::restore() {
    if (!ok) return;
    const std::optional<desktopItems> now = currentItems(*this);
    // Waiting on the shell lets messages sent to our windows in: the end of
    // the session may have sent the icons home meanwhile and let go of the
    // list, and the icons with it.
    if (!ok) return;
    // A shell that does not answer cannot say what changed; its items most
    // likely stand as they did.
    if (!now || unchanged(*this, *now)) {
        for (const deskIcon& icon : icons) setPos(icon.idx, truncInt(icon.hx), truncInt(icon.hy));
    } else {
        const auto recorded = uniqueLabels(labels);
        const auto current = uniqueLabels(now->labels);
        for (const deskIcon& icon : icons) {
            const std::u16string& label = labels[static_cast<std::size_t>(icon.idx)];
            auto was = recorded.find(label);
            auto is = current.find(label);
            if (was == recorded.end() || was->second < 0 || is == current.end() || is->second < 0) continue;
            setPos(is->second, truncInt(icon.hx), truncInt(icon.hy));
        }
    }
    win->sleepMs(kRestorePauseMs);
    win->SetWindowLongPtrW(lv, GWL_STYLE, savedStyle);
    send(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_SNAPTOGRID,
         static_cast<lparam>(savedExStyle & static_cast<std::intptr_t>(LVS_EX_SNAPTOGRID)));
    icons.clear();
    labels.clear();
    itemCount = 0;
    release();
}

void desktop::endSession() {
    sessionEnded = true;
    restore();
}

void desktop::release() {
    if (remote) win->VirtualFreeEx(proc, remote, 0, MEM_RELEASE);
    if (proc) win->CloseHandle(proc);
    if (lock) {
        win->ReleaseMutex(lock);
        win->CloseHandle(lock);
    }
    lock = 0;
    lv = 0;
    proc = 0;
    remote = 0;
    ok = false;
}

}  // namespace zibber
