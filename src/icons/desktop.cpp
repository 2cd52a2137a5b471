#include "icons/desktop.h"

#include <algorithm>
#include <optional>
#include <tuple>

#include "core/rounding.h"
#include "icons/identity.h"
#include "icons/recovery.h"
#include "world/world.h"

namespace zibber {
namespace {

constexpr std::uint32_t kProcessAccess =
    PROCESS_QUERY_INFORMATION | PROCESS_VM_WRITE | PROCESS_VM_READ | PROCESS_VM_OPERATION;
constexpr std::size_t kRemoteBytes = 1024;
constexpr std::uintptr_t kMaxIcons = 256;
constexpr std::uint32_t kSendTimeoutMs = 100;
// Gives the shell time to take the posted home positions before they are
// checked one by one.
constexpr std::uint32_t kRestorePauseMs = 80;
// Between two questions to a shell that did not answer, while waiting for it.
constexpr std::uint32_t kPollPauseMs = 50;
constexpr std::int64_t kNsPerMs = 1'000'000;
// How often a frame looks whether the shell is still there and its items
// the same, and how often a lost shell's successor is looked for.
constexpr std::int64_t kCheckEveryNs = 1'000'000'000;
constexpr std::int64_t kLookEveryNs = 2'000'000'000;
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
constexpr auto kAutoArrange = static_cast<std::intptr_t>(LVS_AUTOARRANGE);
constexpr auto kSnapToGrid = static_cast<std::intptr_t>(LVS_EX_SNAPTOGRID);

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

// Each coordinate travels as the low 16 bits of its two's complement.
lparam packPosition(std::int64_t x, std::int64_t y) {
    const auto low16 = [](std::int64_t v) { return static_cast<std::uint64_t>(v) & 0xFFFF; };
    return static_cast<lparam>((low16(y) << 16) | low16(x));
}

// Opens the list view's process and a buffer in it; the record is untouched
// when that fails.
bool attach(desktop& d, handle found) {
    std::uint32_t processId = 0;
    win->GetWindowThreadProcessId(found, &processId);
    handle process = win->OpenProcess(kProcessAccess, 0, processId);
    std::uintptr_t buffer =
        process ? win->VirtualAllocEx(process, 0, kRemoteBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE) : 0;
    if (!buffer) {
        if (process) win->CloseHandle(process);
        return false;
    }
    d.lv = found;
    d.proc = process;
    d.remote = buffer;
    d.processId = processId;
    return true;
}

// Lets go of the shell's process but not of the lock.
void detach(desktop& d) {
    if (d.remote) win->VirtualFreeEx(d.proc, d.remote, 0, MEM_RELEASE);
    if (d.proc) win->CloseHandle(d.proc);
    d.lv = 0;
    d.proc = 0;
    d.remote = 0;
    d.ok = false;
}

// Where an item stands, read through the remote buffer.
std::optional<point> readPosition(desktop& d, std::int64_t index) {
    const desktop::sendResult asked =
        d.send(LVM_GETITEMPOSITION, static_cast<wparam>(index), static_cast<lparam>(d.remote));
    if (!asked.delivered || asked.result == 0) return std::nullopt;
    point at{0, 0};
    std::size_t got = 0;
    if (!win->ReadProcessMemory(d.proc, d.remote, &at, sizeof at, &got) || got < sizeof at) return std::nullopt;
    return at;
}

std::optional<point> readViewOrigin(desktop& d) {
    const desktop::sendResult asked = d.send(LVM_GETORIGIN, 0, static_cast<lparam>(d.remote));
    if (!asked.delivered || asked.result == 0) return std::nullopt;
    point at{0, 0};
    std::size_t got = 0;
    if (!win->ReadProcessMemory(d.proc, d.remote, &at, sizeof at, &got) || got < sizeof at) return std::nullopt;
    return at;
}

// The shell's own value of an item, 0 when it cannot be read.
std::intptr_t readParam(desktop& d, std::int64_t index) {
    lvItemW item;
    item.mask = LVIF_PARAM;
    item.iItem = static_cast<std::int32_t>(index);
    std::size_t moved = 0;
    if (!win->WriteProcessMemory(d.proc, d.remote, &item, sizeof item, &moved) || moved != sizeof item) return 0;
    const desktop::sendResult asked = d.send(LVM_GETITEMW, 0, static_cast<lparam>(d.remote));
    if (!asked.delivered || asked.result == 0) return 0;
    if (!win->ReadProcessMemory(d.proc, d.remote, &item, sizeof item, &moved) || moved != sizeof item) return 0;
    return item.lParam;
}

// Reads the shell's value of each icon whose label another item shares.
void readSharedParams(desktop& d, const std::vector<std::u16string>& labelsNow) {
    d.params.assign(d.icons.size(), 0);
    for (std::size_t k = 0; k < d.icons.size(); ++k) {
        const std::u16string& label = d.labels[k];
        if (label.empty() || std::count(labelsNow.begin(), labelsNow.end(), label) < 2) continue;
        d.params[k] = readParam(d, d.icons[k].idx);
        if (!d.lv) return;
    }
}

// How far the view's origin moved since the homes were read (a scroll).
point originShift(desktop& d, point then) {
    const std::optional<point> now = readViewOrigin(d);
    if (!now) return {0, 0};
    return {now->X - then.X, now->Y - then.Y};
}

bool shellAnswers(desktop& d) { return d.send(WM_NULL, 0, 0).delivered; }

// Asks until the shell answers, or the deadline passes.
bool waitForShell(desktop& d, std::int64_t deadlineNs) {
    for (;;) {
        if (!d.lv) return false;
        if (shellAnswers(d)) return true;
        if (win->monotonicNs() >= deadlineNs) return false;
        win->sleepMs(kPollPauseMs);
    }
}

struct homeTarget {
    std::int64_t idx = -1;  // -1: nothing to do
    std::int64_t x = 0, y = 0;
};

// Makes sure each of `count` items stands at its home, `targetOf`(k): read
// back, and sent (waited for) where the posted home has not arrived, so that
// the homes are in before anything that follows them; a shell that stops
// answering is waited for and the same item tried again. False when the
// deadline passed first, or the connection went meanwhile.
template <class Target>
bool sendHomes(desktop& d, std::size_t count, Target targetOf, std::int64_t deadlineNs) {
    const handle lv = d.lv;
    for (std::size_t k = 0; k < count;) {
        if (d.lv != lv || !lv || win->monotonicNs() >= deadlineNs) return false;
        const homeTarget t = targetOf(k);
        if (t.idx < 0) {
            ++k;
            continue;
        }
        const desktop::sendResult asked =
            d.send(LVM_GETITEMPOSITION, static_cast<wparam>(t.idx), static_cast<lparam>(d.remote));
        if (d.lv != lv) return false;
        if (asked.delivered) {
            point at{0, 0};
            std::size_t got = 0;
            const bool read = asked.result != 0 && win->ReadProcessMemory(d.proc, d.remote, &at, sizeof at, &got) &&
                              got == sizeof at;
            if (read && at.X == t.x && at.Y == t.y) {
                ++k;
                continue;
            }
            const desktop::sendResult sent =
                d.send(LVM_SETITEMPOSITION, static_cast<wparam>(t.idx), packPosition(t.x, t.y));
            if (d.lv != lv) return false;
            if (sent.delivered) {
                ++k;
                continue;
            }
        }
        if (!waitForShell(d, deadlineNs)) return false;
    }
    return d.lv == lv;
}

// The homes posted first, so that a shell that recovers only after the toy
// has gone still takes them; then, after a pause for the shell to take
// them, each made sure of (sendHomes).
template <class Target>
bool putHomes(desktop& d, std::size_t count, Target targetOf, std::int64_t deadlineNs) {
    for (std::size_t k = 0; k < count; ++k) {
        const homeTarget t = targetOf(k);
        if (t.idx >= 0) d.setPos(t.idx, t.x, t.y);
    }
    if (win->monotonicNs() < deadlineNs) win->sleepMs(kRestorePauseMs);
    return sendHomes(d, count, targetOf, deadlineNs);
}

// Where each connected icon's home is now, its view shifted by `shift`.
auto iconHomes(const desktop& d, point shift) {
    return [&d, shift](std::size_t k) {
        if (k >= d.icons.size()) return homeTarget{};
        const deskIcon& ic = d.icons[k];
        return homeTarget{ic.idx, truncInt(ic.hx) + shift.X, truncInt(ic.hy) + shift.Y};
    };
}

// The two styles as given, once the shell answers: the window style's call
// has no time-out of its own.
bool restoreStyles(desktop& d, std::intptr_t style, std::intptr_t snapBit, std::int64_t deadlineNs) {
    const handle lv = d.lv;
    if (win->monotonicNs() >= deadlineNs || !waitForShell(d, deadlineNs)) return false;
    win->SetWindowLongPtrW(lv, GWL_STYLE, style);
    for (;;) {
        if (d.lv != lv) return false;
        const desktop::sendResult sent =
            d.send(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_SNAPTOGRID, static_cast<lparam>(snapBit & kSnapToGrid));
        if (d.lv != lv) return false;
        if (sent.delivered) return true;
        if (!waitForShell(d, deadlineNs)) return false;
    }
}

std::int64_t deadlineAfter(std::uint32_t limitMs) {
    return win->monotonicNs() + static_cast<std::int64_t>(limitMs) * kNsPerMs;
}

// What the desktop holds now: its item count and the labels of its first
// items (up to a bound), or nothing when the shell does not answer.
struct desktopItems {
    std::uintptr_t count = 0;
    std::vector<std::u16string> labels;
};

bool hasUnreadLabels(const desktopItems& items) {
    return std::any_of(items.labels.begin(), items.labels.end(), [](const std::u16string& l) { return l.empty(); });
}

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

// Whether the item at record k's index is still the record's own: by its
// label, or, where the label could not be read then or now, by its place:
// it is the same item if it stands where the toy last put it. One unanswered read must not
// send an unchanged desktop down the way by labels, nor keep a changed one
// on the way by index.
bool stillThere(desktop& d, std::size_t k, const desktopItems& now) {
    const deskIcon& ic = d.icons[k];
    const auto at = static_cast<std::size_t>(ic.idx);
    if (at >= now.labels.size()) return false;
    const std::u16string& then = d.labels[k];
    const std::u16string& is = now.labels[at];
    if (!then.empty() && then == is) return true;
    if (!then.empty() && !is.empty()) return false;
    const std::optional<point> place = readPosition(d, ic.idx);
    return place && place->X == ic.sx && place->Y == ic.sy;
}

bool unchanged(desktop& d, const desktopItems& now) {
    if (now.count != d.itemCount || !d.lostIcons.empty()) return false;
    const handle lv = d.lv;
    for (std::size_t k = 0; k < d.icons.size(); ++k) {
        if (!stillThere(d, k, now) || d.lv != lv) return false;
    }
    return true;
}

recoveryRecord recordOf(const desktop& d) {
    recoveryRecord r;
    r.autoArrange = (d.savedStyle & kAutoArrange) != 0;
    r.snapToGrid = (d.savedExStyle & kSnapToGrid) != 0;
    r.viewOrigin = d.viewOrigin;
    r.homes.reserve(d.icons.size() + d.lostIcons.size());
    auto add = [&](const deskIcon& ic, const std::u16string& label) {
        r.homes.push_back({label, ic.idx, static_cast<std::int32_t>(truncInt(ic.hx)),
                           static_cast<std::int32_t>(truncInt(ic.hy))});
    };
    for (std::size_t k = 0; k < d.icons.size(); ++k) add(d.icons[k], d.labels[k]);
    for (std::size_t k = 0; k < d.lostIcons.size(); ++k) add(d.lostIcons[k], d.lostLabels[k]);
    return r;
}

void forgetIcons(desktop& d) {
    d.icons.clear();
    d.labels.clear();
    d.params.clear();
    d.lostIcons.clear();
    d.lostLabels.clear();
    d.lostParams.clear();
    d.lostUnsure.clear();
    d.itemCount = 0;
}

// Puts each record at the item it is now, in ascending index order, and
// notes the desktop's new count. A record whose item was not found is kept
// aside when its label is known, and dropped when it is not. One kept aside
// takes an item again only where an item of its label, no other record's,
// stands exactly where the toy last put it: a file that came back (its label
// read again, or the file restored), not a new file that happens to share
// the label.
void remap(desktop& d, const desktopItems& now) {
    auto placeOf = [](const deskIcon& ic) {
        return point{static_cast<std::int32_t>(ic.sx), static_cast<std::int32_t>(ic.sy)};
    };
    d.params.resize(d.icons.size(), 0);
    d.lostParams.resize(d.lostIcons.size(), 0);
    d.lostUnsure.resize(d.lostIcons.size(), 0);
    const bool unreadNow = hasUnreadLabels(now);
    std::vector<recordedIcon> records;
    records.reserve(d.icons.size());
    for (std::size_t k = 0; k < d.icons.size(); ++k) {
        records.push_back({d.labels[k], d.icons[k].idx, placeOf(d.icons[k]), d.params[k], true});
    }
    const handle lv = d.lv;
    const std::vector<std::int64_t> match =
        matchIcons(records, now.labels, [&](std::int64_t index) { return readPosition(d, index); },
                   [&](std::int64_t index) { return readParam(d, index); });
    if (d.lv != lv || match.size() != d.icons.size()) return;  // let go of meanwhile

    struct entry {
        deskIcon icon;
        std::u16string label;
        std::intptr_t param;
        std::uint8_t unsure = 0;
    };
    std::vector<bool> claimed(now.labels.size(), false);
    for (std::int64_t at : match) {
        if (at >= 0 && static_cast<std::size_t>(at) < claimed.size()) claimed[static_cast<std::size_t>(at)] = true;
    }
    std::vector<entry> found, lost, stillLost;
    for (std::size_t k = 0; k < match.size(); ++k) {
        std::int64_t at = match[k];
        // Its label unread now, the item at its index is still its own if
        // it stands where the toy last put it.
        const auto old = static_cast<std::size_t>(d.icons[k].idx);
        if (at < 0 && !d.labels[k].empty() && old < now.labels.size() && now.labels[old].empty() && !claimed[old]) {
            const std::optional<point> place = readPosition(d, d.icons[k].idx);
            if (d.lv != lv) return;
            if (place && place->X == d.icons[k].sx && place->Y == d.icons[k].sy) {
                at = d.icons[k].idx;
                claimed[old] = true;
            }
        }
        if (at >= 0) {
            found.push_back({d.icons[k], d.labels[k], d.params[k]});
            found.back().icon.idx = at;
        } else if (!d.labels[k].empty()) {
            lost.push_back({d.icons[k], d.labels[k], d.params[k], static_cast<std::uint8_t>(unreadNow ? 1 : 0)});
        }
    }
    for (std::size_t k = 0; k < d.lostIcons.size(); ++k) {
        const deskIcon& ic = d.lostIcons[k];
        std::int64_t back = -1;
        // Put aside only for labels unread then, it takes the first free
        // item of its label; seen gone, only one standing where it was.
        const bool unsure = d.lostUnsure[k] != 0;
        for (std::size_t i = 0; i < now.labels.size() && back < 0; ++i) {
            if (claimed[i] || now.labels[i] != d.lostLabels[k]) continue;
            if (unsure) {
                back = static_cast<std::int64_t>(i);
                break;
            }
            const std::optional<point> at = readPosition(d, static_cast<std::int64_t>(i));
            if (d.lv != lv) return;
            if (at && at->X == placeOf(ic).X && at->Y == placeOf(ic).Y) back = static_cast<std::int64_t>(i);
        }
        if (back >= 0) {
            claimed[static_cast<std::size_t>(back)] = true;
            found.push_back({ic, d.lostLabels[k], d.lostParams[k]});
            found.back().icon.idx = back;
        } else {
            // Still unsure while labels stay unread.
            stillLost.push_back({ic, d.lostLabels[k], d.lostParams[k],
                                 static_cast<std::uint8_t>(unsure && unreadNow ? 1 : 0)});
        }
    }
    for (entry& e : lost) stillLost.push_back(std::move(e));
    std::stable_sort(found.begin(), found.end(), [](const entry& a, const entry& b) { return a.icon.idx < b.icon.idx; });
    forgetIcons(d);
    for (entry& e : found) {
        d.icons.push_back(e.icon);
        d.labels.push_back(std::move(e.label));
        d.params.push_back(e.param);
    }
    for (entry& e : stillLost) {
        d.lostIcons.push_back(e.icon);
        d.lostLabels.push_back(std::move(e.label));
        d.lostParams.push_back(e.param);
        d.lostUnsure.push_back(e.unsure);
    }
    d.itemCount = now.count;
}

// The spacing, the collision radius and the screen origin of the list view.
void readGeometry(desktop& d) {
    const double dpiScale = theWorld->dpiScale;
    d.spacingX = d.spacingY = kDefaultSpacing * dpiScale;
    desktop::sendResult spacing = d.send(LVM_GETITEMSPACING, 0, 0);
    if (spacing.delivered && spacing.result != 0) {
        std::uintptr_t cx = spacing.result & 0xFFFF;
        std::uintptr_t cy = (spacing.result >> 16) & 0xFFFF;
        if (cx > 0) d.spacingX = static_cast<double>(cx);
        if (cy > 0) d.spacingY = static_cast<double>(cy);
    }
    d.radius = 0.4 * std::min(d.spacingX, d.spacingY);

    point origin{0, 0};
    win->ClientToScreen(d.lv, &origin);
    d.originX = origin.X;
    d.originY = origin.Y;
}

// A record left by a copy that ended with icons away: its icons go home,
// matched by label, and the styles come back; then it is deleted. False
// when there is one and it could not be applied whole (it stays).
bool applyRecovery(desktop& d) {
    const std::optional<recoveryRecord> record = readRecovery();
    if (!record) return true;
    const handle found = findDesktopList();
    if (!found || !attach(d, found)) return false;
    const std::int64_t deadline = deadlineAfter(desktop::restoreLimitMs);
    const std::optional<desktopItems> now = currentItems(d);
    if (!now || !d.lv) {
        detach(d);
        return false;
    }
    std::vector<recordedIcon> records;
    for (const recoveryRecord::home& h : record->homes) records.push_back({h.label, h.idx, point{h.x, h.y}});
    const std::vector<std::int64_t> match =
        matchIcons(records, now->labels, [&](std::int64_t index) { return readPosition(d, index); },
                   [&](std::int64_t index) { return readParam(d, index); });
    const point shift = originShift(d, record->viewOrigin);
    auto targetOf = [&](std::size_t k) {
        const recoveryRecord::home& h = record->homes[k];
        return homeTarget{match[k], std::int64_t{h.x} + shift.X, std::int64_t{h.y} + shift.Y};
    };
    // The styles may be back already (the copy that left the record put
    // them back, but not every icon): an arranging view would not take the
    // homes.
    if (!shellAnswers(d)) {
        detach(d);
        return false;
    }
    const std::intptr_t style = win->GetWindowLongPtrW(d.lv, GWL_STYLE);
    win->SetWindowLongPtrW(d.lv, GWL_STYLE, style & ~kAutoArrange);
    d.send(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_SNAPTOGRID, 0);
    bool done = putHomes(d, match.size(), targetOf, deadline);
    // The user's two settings, however the homes went.
    const std::intptr_t wanted = (style & ~kAutoArrange) | (record->autoArrange ? kAutoArrange : 0);
    done = restoreStyles(d, wanted, record->snapToGrid ? kSnapToGrid : 0, deadline) && done;
    // A home whose item could not be told among labels that were not read
    // may still be wanted: the record stays, and nothing is taken for a
    // home meanwhile.
    const bool unreadLabels = hasUnreadLabels(*now);
    const bool allFound = std::all_of(match.begin(), match.end(), [](std::int64_t at) { return at >= 0; });
    if (!allFound && unreadLabels) done = false;
    detach(d);
    if (done) deleteRecovery();
    return done;
}

// The list view has gone with its process (the shell crashed or was
// restarted): what the connection held there is gone too. The records stay,
// and so does the lock, while a successor is looked for.
void lose(desktop& d, std::int64_t nowNs) {
    detach(d);
    d.following = true;
    d.nextCheckNs = nowNs;
}

void stopFollowing(desktop& d) {
    d.following = false;
    forgetIcons(d);
    d.release();
}

// A new desktop list view takes over the records, matched by label: its items
// keep the homes they had before the toy ever started. Items it has that no
// record names are left alone.
void reconnect(desktop& d) {
    const handle found = findDesktopList();
    if (!found || !attach(d, found)) return;
    const std::optional<desktopItems> now = currentItems(d);
    if (!now || now->count == 0 || !d.lv) {
        detach(d);
        return;
    }
    // The old shell's values name nothing in the new one.
    std::fill(d.params.begin(), d.params.end(), 0);
    std::fill(d.lostParams.begin(), d.lostParams.end(), 0);
    remap(d, *now);
    if (!d.lv) return;
    readSharedParams(d, now->labels);
    if (!d.lv) return;
    // None of the toy's icons there (yet): a shell that has only begun to
    // fill its view is looked at again later.
    if (d.icons.empty()) {
        detach(d);
        return;
    }
    readGeometry(d);
    for (deskIcon& ic : d.icons) {
        const std::optional<point> at = readPosition(d, ic.idx);
        if (!d.lv) return;
        if (at) {
            ic.x = at->X;
            ic.y = at->Y;
            ic.sx = at->X;
            ic.sy = at->Y;
        }
        ic.vx = ic.vy = 0;
        ic.awake = ic.moved = false;
        ic.rest = 0;
    }
    if (!shellAnswers(d)) {
        detach(d);
        return;
    }
    // The new view's own style word, with the user's two settings kept.
    const std::intptr_t style = win->GetWindowLongPtrW(d.lv, GWL_STYLE);
    d.savedStyle = (style & ~kAutoArrange) | (d.savedStyle & kAutoArrange);
    win->SetWindowLongPtrW(d.lv, GWL_STYLE, style & ~kAutoArrange);
    const auto exStyle = static_cast<std::intptr_t>(d.send(LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0).result);
    d.savedExStyle = (exStyle & ~kSnapToGrid) | (d.savedExStyle & kSnapToGrid);
    d.send(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_SNAPTOGRID, 0);
    if (!d.lv) return;
    d.ok = true;
    d.following = false;
    d.nextCheckNs = 0;
    writeRecovery(recordOf(d));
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
    if (ok || following || sessionEnded) return;
    lock = takeLock();
    if (!lock) return;
    // A copy that ended with the icons away left their homes behind: they
    // go home before anything here is taken for a home.
    if (!applyRecovery(*this) || sessionEnded) {
        release();
        return;
    }
    handle found = findDesktopList();
    if (!found || !attach(*this, found)) {
        release();
        return;
    }

    sendResult count = send(LVM_GETITEMCOUNT, 0, 0);
    if (!count.delivered || count.result == 0) {
        release();
        return;
    }

    readGeometry(*this);

    forgetIcons(*this);
    const std::uintptr_t n = std::min(count.result, kMaxIcons);
    itemCount = count.result;
    // Labels stay unknown (empty) from the first one the shell does not give
    // in time: a shell that stopped answering would cost 100 ms per item.
    std::vector<std::u16string> itemLabels(n);
    for (std::uintptr_t i = 0; i < n; ++i) {
        std::optional<std::u16string> label = readLabel(i);
        if (!label) break;
        itemLabels[i] = std::move(*label);
    }
    labels.clear();
    for (std::uintptr_t i = 0; i < n; ++i) {
        const std::optional<point> at = readPosition(*this, static_cast<std::int64_t>(i));
        if (!at) continue;
        deskIcon icon;
        icon.idx = static_cast<std::int64_t>(i);
        icon.hx = icon.x = at->X;
        icon.hy = icon.y = at->Y;
        icon.sx = at->X;
        icon.sy = at->Y;
        icons.push_back(icon);
        labels.push_back(itemLabels[i]);
    }
    readSharedParams(*this, itemLabels);
    // A shell that does not answer would hold the style call below for as
    // long as it hangs.
    if (icons.empty() || !shellAnswers(*this)) {
        icons.clear();
        labels.clear();
        release();
        return;
    }
    viewOrigin = readViewOrigin(*this).value_or(point{0, 0});

    savedStyle = win->GetWindowLongPtrW(lv, GWL_STYLE);
    savedExStyle = static_cast<std::intptr_t>(send(LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0).result);
    // Written before anything changes: a copy killed from here on leaves
    // the homes to the next.
    writeRecovery(recordOf(*this));
    win->SetWindowLongPtrW(lv, GWL_STYLE, savedStyle & ~kAutoArrange);
    send(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_SNAPTOGRID, 0);
    ok = lv != 0;
    nextCheckNs = 0;
    // The waits on the shell above let messages sent to our windows in: had
    // the session ended meanwhile, its restore found nothing connected yet,
    // and the shell would keep the styles switched off for good.
    if (sessionEnded) restore(endSessionLimitMs);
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
    win->PostMessageW(lv, LVM_SETITEMPOSITION, static_cast<wparam>(index), packPosition(x, y));
}

void desktop::watch(std::int64_t nowNs) {
    if (sessionEnded || (!ok && !following)) return;
    if (nextCheckNs == 0) nextCheckNs = nowNs + kCheckEveryNs;
    if (nowNs < nextCheckNs) return;
    if (!ok) {
        nextCheckNs = nowNs + kLookEveryNs;
        reconnect(*this);
        return;
    }
    nextCheckNs = nowNs + kCheckEveryNs;
    std::uint32_t owner = 0;
    if (win->GetWindowThreadProcessId(lv, &owner) == 0 || owner != processId) {
        lose(*this, nowNs);
        return;
    }
    // The count is the cheap sign that files came or went.
    const sendResult count = send(LVM_GETITEMCOUNT, 0, 0);
    if (!ok || !count.delivered || count.result == itemCount) return;
    const std::optional<desktopItems> now = currentItems(*this);
    if (!ok || !now) return;
    // A look with labels unread is taken only when the next one has them
    // unread too (an item may have no label at all): icons matched by
    // labels that could not be read would be lost for nothing.
    const bool unread = hasUnreadLabels(*now);
    if (unread && !lastLookUnread) {
        lastLookUnread = true;
        return;
    }
    lastLookUnread = false;
    remap(*this, *now);
    if (ok) writeRecovery(recordOf(*this));
}

void desktop::restore(std::uint32_t limitMs) {
    if (!ok && following) {
        reconnect(*this);
        if (!ok) {
            // No shell to put them back in: the recovery record stays for a
            // later copy.
            stopFollowing(*this);
            return;
        }
    }
    if (!ok) return;
    const std::int64_t deadline = deadlineAfter(limitMs);
    const handle connected = lv;
    std::optional<desktopItems> now = currentItems(*this);
    // Waiting on the shell lets messages sent to our windows in: the end of
    // the session may have sent the icons home meanwhile and let go of the
    // list, and the icons with it.
    if (lv != connected) return;
    // A shell that does not answer is waited for, to ask it what changed
    // since the last look; one that never answers in time most likely holds
    // its items as they were then, and gets the homes queued by that.
    if (!now && waitForShell(*this, deadline)) now = currentItems(*this);
    if (lv != connected) return;
    // Icons not found, with labels unread among the items: one more look,
    // matched afresh from the records as they stood before this one.
    const std::size_t lostBefore = lostIcons.size();
    const auto before =
        std::make_tuple(icons, labels, params, lostIcons, lostLabels, lostParams, lostUnsure, itemCount);
    if (now && !unchanged(*this, *now)) remap(*this, *now);
    if (lv != connected) return;
    if (now && lostIcons.size() > lostBefore && hasUnreadLabels(*now) && win->monotonicNs() < deadline) {
        if (std::optional<desktopItems> again = currentItems(*this); again && lv == connected) {
            std::tie(icons, labels, params, lostIcons, lostLabels, lostParams, lostUnsure, itemCount) = before;
            now = std::move(again);
            remap(*this, *now);
        }
        if (lv != connected) return;
    }
    const point shift = originShift(*this, viewOrigin);
    if (lv != connected) return;
    const bool homed = putHomes(*this, icons.size(), iconHomes(*this, shift), deadline);
    if (lv != connected) return;
    const bool styled = homed && restoreStyles(*this, savedStyle, savedExStyle, deadline);
    if (lv != connected) return;
    // Icons not found while some labels could not be read may yet be among
    // the items: the record stays, for a later copy. Those whose files are
    // plainly gone do not hold it.
    const bool doubt = !lostIcons.empty() && (!now || hasUnreadLabels(*now));
    if (styled && !doubt) {
        deleteRecovery();
    } else if (doubt) {
        writeRecovery(recordOf(*this));
    }
    forgetIcons(*this);
    release();
}

void desktop::restoreAfterFault() {
    // Nothing here takes memory: the fault may have come from the heap.
    if (!ok) return;
    const std::int64_t deadline = deadlineAfter(restoreLimitMs);
    const point shift = originShift(*this, viewOrigin);
    const bool styled = putHomes(*this, icons.size(), iconHomes(*this, shift), deadline) &&
                        restoreStyles(*this, savedStyle, savedExStyle, deadline);
    if (styled) deleteRecovery();
    // Emptying the lists hands no memory back to the heap.
    forgetIcons(*this);
    release();
}

void desktop::endSession() {
    sessionEnded = true;
    restore(endSessionLimitMs);
}

void desktop::release() {
    detach(*this);
    if (lock) {
        win->ReleaseMutex(lock);
        win->CloseHandle(lock);
    }
    lock = 0;
    following = false;
}

}  // namespace zibber
