#include "fakewin/fake_desktop.h"

#include <algorithm>
#include <string>

#include "core/rounding.h"

namespace zibber::fake {

fakeDesktop::fakeDesktop(fakeWin& f, desktopLayout layout)
    : items(std::move(layout.items)),
      labels(std::move(layout.labels)),
      exStyle(layout.exStyle),
      spacing(layout.spacing),
      f_(f),
      processId_(layout.processId) {
    // Indexing creates the process entry. It must exist before calls on the shell's windows can
    // find their owner through otherProcess.
    f_.processes[processId_].id = processId_;
    // Fills up from the number of labels given: three items with one label get "Item 1" and "Item
    // 2" for the other two.
    while (labels.size() < items.size()) {
        std::string name = "Item " + std::to_string(labels.size());
        labels.emplace_back(name.begin(), name.end());
    }
    while (ids.size() < items.size()) ids.push_back(nextId_++);
    const rect screen{0, 0, 1920, 1080};
    constexpr std::uint32_t topLevel = WS_POPUP | WS_VISIBLE;
    if (layout.progman) progman = add(u"Progman", 0, screen, topLevel);
    for (int i = 0; i < layout.workers; ++i) workers.push_back(add(u"WorkerW", 0, screen, topLevel));
    handle host = 0;
    // Without a Progman window this stays 0, and no view is built.
    if (layout.host == viewHost::progman) host = progman;
    if (layout.host == viewHost::worker && layout.hostWorker >= 0 && layout.hostWorker < layout.workers) {
        host = workers[static_cast<std::size_t>(layout.hostWorker)];
    }
    // defView and listView stay 0 here, and style() then answers 0.
    if (!host) return;
    defView = add(u"SHELLDLL_DefView", host, screen, WS_CHILD | WS_VISIBLE);
    const point o = layout.origin;
    listView = add(u"SysListView32", defView, rect{o.X, o.Y, o.X + 1920, o.Y + 1080}, layout.style);
    // The callback captures this object's address, which is why the class cannot be copied.
    f_.find(listView)->proc = [this](std::uint32_t m, wparam wp, lparam lp) { return listViewProc(m, wp, lp); };
}

fakeDesktop::~fakeDesktop() {
    // Handles still at 0 match no window, so a desktop built without a view is taken down by the
    // same calls.
    for (handle h : {listView, defView, progman}) f_.removeWindow(h);
    for (handle h : workers) f_.removeWindow(h);
    f_.processes.erase(processId_);
}

process& fakeDesktop::shell() { return f_.processes[processId_]; }

// Read from the window itself, because SetWindowLongPtrW changes the style there and not in the
// layout given at the start.
std::uint32_t fakeDesktop::style() const {
    auto it = f_.windows.find(listView);
    return it == f_.windows.end() ? 0 : it->second.style;
}

void fakeDesktop::insertItem(std::size_t index, point at, std::u16string label) {
    if (shell().hung) return;  // its own thread makes the change
    // An index past the end appends.
    index = std::min(index, items.size());
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(index), at);
    labels.insert(labels.begin() + static_cast<std::ptrdiff_t>(index), std::move(label));
    // The counter does not go back on removal, so an id is not given to a second item.
    ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(index), nextId_++);
}

void fakeDesktop::removeItem(std::size_t index) {
    if (index >= items.size() || shell().hung) return;
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
    labels.erase(labels.begin() + static_cast<std::ptrdiff_t>(index));
    ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(index));
}

// Item positions and the origin move by the same amount, so their difference stays: scrolling down
// by 30 takes an item from y 100 to 70 and the origin from 0 to -30, still 100 apart.
void fakeDesktop::scroll(std::int32_t dx, std::int32_t dy) {
    for (point& at : items) {
        at.X -= dx;
        at.Y -= dy;
    }
    viewOrigin.X -= dx;
    viewOrigin.Y -= dy;
}

std::int64_t fakeDesktop::indexOf(const std::u16string& label) const {
    std::int64_t found = -1;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (labels[i] != label) continue;
        // A second match makes the label ambiguous. With labels "a", "b", "a", asking for "a"
        // gives -1 and "b" gives 1.
        if (found >= 0) return -1;
        found = static_cast<std::int64_t>(i);
    }
    return found;
}

handle fakeDesktop::add(const char16_t* className, handle parent, rect rc, std::uint32_t style) {
    handle h = f_.newHandle();
    window w;
    w.hwnd = h;
    w.className = className;
    w.style = style;
    w.rc = rc;
    w.parent = parent;
    w.visible = (style & WS_VISIBLE) != 0;
    w.zOrder = 0;  // the desktop lies under everything
    w.processId = processId_;
    f_.addWindow(std::move(w));
    return h;
}

lresult fakeDesktop::listViewProc(std::uint32_t message, wparam wParam, lparam lParam) {
    // Recorded before the switch, so refused and unknown messages are in the list too.
    handled.push_back(msg{listView, message, wParam, lParam, 0, {0, 0}, 0});
    switch (message) {
    case LVM_GETITEMCOUNT:
        return static_cast<lresult>(items.size());
    case LVM_GETITEMSPACING:
        return static_cast<lresult>(spacing);
    case LVM_GETITEMPOSITION: {
        // The answer goes to the caller's address in this process's memory.
        if (wParam >= items.size() || unreadable.count(wParam)) return 0;
        const point at = items[wParam];
        // Fails when the address is not committed memory of the shell, as a pointer into the
        // caller's own memory would be.
        return shell().write(static_cast<std::uintptr_t>(lParam), &at, sizeof at) ? 1 : 0;
    }
    case LVM_SETITEMPOSITION: {
        if (wParam >= items.size()) return 0;
        // The coordinates arrive as two signed 16-bit halves.
        point to{static_cast<std::int16_t>(lParam & 0xFFFF), static_cast<std::int16_t>((lParam >> 16) & 0xFFFF)};
        // An arranged view puts the item straight back; a snapping one puts
        // it on the nearest grid cell.
        if (style() & LVS_AUTOARRANGE) return 1;
        // With a spacing of 75 by 75, a drop at x 120 is 1.6 cells along and lands on 150, while x
        // 100 is 1.33 cells along and lands on 75.
        if (exStyle & LVS_EX_SNAPTOGRID) {
            const std::int64_t cx = spacing & 0xFFFF, cy = (spacing >> 16) & 0xFFFF;
            if (cx > 0) to.X = static_cast<std::int32_t>(roundHalfAwayInt(to.X / static_cast<double>(cx)) * cx);
            if (cy > 0) to.Y = static_cast<std::int32_t>(roundHalfAwayInt(to.Y / static_cast<double>(cy)) * cy);
        }
        items[wParam] = to;
        return 1;
    }
    case LVM_GETITEMTEXTW: {
        // The item record and the text buffer both live in this process.
        lvItemW item;
        if (wParam >= items.size() || !shell().read(static_cast<std::uintptr_t>(lParam), &item, sizeof item)) return 0;
        if (item.cchTextMax <= 0 || item.iSubItem != 0) return 0;
        const std::u16string& text = labels[wParam];
        // One place is kept for the terminator: with cchTextMax 5, "Item 10" is cut to "Item" and
        // the answer is 4.
        const std::size_t n = std::min(text.size(), static_cast<std::size_t>(item.cchTextMax) - 1);
        std::u16string out = text.substr(0, n);
        out.push_back(u'\0');
        if (!shell().write(item.pszText, out.data(), out.size() * sizeof(char16_t))) return 0;
        return static_cast<lresult>(n);
    }
    case LVM_GETORIGIN:
        return shell().write(static_cast<std::uintptr_t>(lParam), &viewOrigin, sizeof viewOrigin) ? 1 : 0;
    case LVM_GETITEMW: {
        // The item record lives in this process; its param is the shell's
        // own value for the item, here the file's id.
        lvItemW item;
        if (!shell().read(static_cast<std::uintptr_t>(lParam), &item, sizeof item)) return 0;
        const auto index = static_cast<std::size_t>(item.iItem);
        if (item.iItem < 0 || index >= items.size() || item.iSubItem != 0) return 0;
        // The other fields go back as they were read, since the whole record is written over the
        // caller's.
        if (item.mask & LVIF_PARAM) item.lParam = index < ids.size() ? static_cast<std::intptr_t>(ids[index]) : 0;
        return shell().write(static_cast<std::uintptr_t>(lParam), &item, sizeof item) ? 1 : 0;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return static_cast<lresult>(exStyle);
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        const std::uint32_t old = exStyle;
        // A mask of 0 stands for every bit, so the new style replaces the old one whole. Otherwise
        // bits outside the mask keep their value.
        const auto mask = wParam ? static_cast<std::uint32_t>(wParam) : ~0u;
        exStyle = (exStyle & ~mask) | (static_cast<std::uint32_t>(lParam) & mask);
        return static_cast<lresult>(old);
    }
    default:
        return 0;
    }
}

}  // namespace zibber::fake
