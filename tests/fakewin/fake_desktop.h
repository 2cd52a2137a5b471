// The desktop shell, played by another process inside the stand-in: a
// top-level "Progman" and any number of "WorkerW" windows, a
// "SHELLDLL_DefView" under one of them, and under that the icon list view
// "SysListView32". The list view answers the list-view messages from its own
// process: positions are written into that process's memory, posted position
// messages wait in its queue until it runs, and it can be made to hang.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fakewin/fakewin.h"

namespace zibber::fake {

enum class viewHost { progman, worker, nowhere };

struct desktopLayout {
    bool progman = true;  // whether a "Progman" window exists at all
    int workers = 0;      // top-level "WorkerW" windows, in creation order
    viewHost host = viewHost::progman;
    int hostWorker = 0;   // which "WorkerW" holds the view when host is worker
    std::vector<point> items;
    std::vector<std::u16string> labels;  // missing ones are "Item 0", "Item 1", ...
    point origin{0, 0};   // screen position of the list view's client area
    std::uint32_t spacing = 0x004B004B;  // packed: vertical << 16 | horizontal
    std::uint32_t style = 0x56000D4D;    // window style, auto-arrange on
    std::uint32_t exStyle = LVS_EX_SNAPTOGRID;
    std::uint32_t processId = 4242;
};

class fakeDesktop {
public:
    fakeDesktop(fakeWin& f, desktopLayout layout);
    ~fakeDesktop();
    fakeDesktop(const fakeDesktop&) = delete;
    fakeDesktop& operator=(const fakeDesktop&) = delete;

    // The shell's process: its memory, its queue, its hung switch.
    process& shell();
    std::uint32_t style() const;

    handle progman = 0;
    std::vector<handle> workers;
    handle defView = 0;
    handle listView = 0;

    std::vector<point> items;  // item positions, client coordinates
    std::vector<std::u16string> labels;  // item texts, one per item
    // Which file each item is, as only the shell knows it (never asked by
    // the toy): the tests' way to tell items with the same label apart.
    std::vector<std::uint64_t> ids;
    std::uint32_t exStyle = 0;
    std::uint32_t spacing = 0;
    // Where the view's own origin stands in the client area: it moves
    // opposite to a scroll, and every item's client position with it.
    point viewOrigin{0, 0};
    std::set<std::uintptr_t> unreadable;  // items whose position query answers FALSE
    std::vector<msg> handled;             // every message the list view took, in order

    // A file appearing on or leaving the desktop: later items shift. The
    // shell's own thread makes the change: not while it hangs.
    void insertItem(std::size_t index, point at, std::u16string label);
    void removeItem(std::size_t index);
    // The user scrolls the view by (dx, dy).
    void scroll(std::int32_t dx, std::int32_t dy);
    // The index of the one item with this label, or -1.
    std::int64_t indexOf(const std::u16string& label) const;

private:
    lresult listViewProc(std::uint32_t message, wparam wParam, lparam lParam);
    handle add(const char16_t* className, handle parent, rect rc, std::uint32_t style);

    fakeWin& f_;
    std::uint32_t processId_;
    std::uint64_t nextId_ = 1;
};

}  // namespace zibber::fake
