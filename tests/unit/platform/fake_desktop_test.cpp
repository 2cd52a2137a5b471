// The stand-in's other process and its desktop list view, where the icon
// tests lean on them.
#include <doctest/doctest.h>

#include "fakewin/fake_desktop.h"

using namespace zibber;

TEST_CASE("another process's memory is reached only through a handle with the rights for it") {
    fake::fakeWin fw;
    fake::fakeDesktop shell(fw, fake::desktopLayout{});
    const std::uint32_t pid = shell.shell().id;
    CHECK(win->OpenProcess(0x438, 0, fw.ownProcessId) == 0);  // not modelled as another process
    CHECK(win->OpenProcess(0x438, 0, 999) == 0);

    handle readOnly = win->OpenProcess(PROCESS_VM_READ, 0, pid);
    REQUIRE(readOnly != 0);
    CHECK(win->VirtualAllocEx(readOnly, 0, 1024, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE) == 0);

    handle full = win->OpenProcess(0x438, 0, pid);
    std::uintptr_t at = win->VirtualAllocEx(full, 0, 1024, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    REQUIRE(at != 0);
    const point written{-7, 1234};
    REQUIRE(shell.shell().write(at + 8, &written, sizeof written));
    point got{0, 0};
    std::size_t n = 0;
    CHECK(win->ReadProcessMemory(readOnly, at + 8, &got, sizeof got, &n) == 1);
    CHECK(n == 8);
    CHECK(got.X == -7);
    CHECK(got.Y == 1234);
    // Past the end of the committed pages: what can be read, and a failure.
    CHECK(win->ReadProcessMemory(full, at + 4092, &got, sizeof got, &n) == 0);
    CHECK(n == 4);

    CHECK(win->VirtualFreeEx(full, at, 1024, MEM_RELEASE) == 0);  // a release takes size 0
    CHECK(win->VirtualFreeEx(full, at, 0, MEM_RELEASE) == 1);
    CHECK(shell.shell().memory.empty());
    CHECK(win->ReadProcessMemory(full, at, &got, sizeof got, &n) == 0);
    CHECK(win->CloseHandle(full) == 1);
    CHECK(win->CloseHandle(full) == 0);
    CHECK(win->CloseHandle(readOnly) == 1);
    CHECK(fw.processHandles.empty());
}

TEST_CASE("the list view takes posted moves when its process runs, as signed 16-bit halves") {
    fake::fakeWin fw;
    fake::desktopLayout l;
    l.items = {{0, 0}, {75, 0}};
    l.exStyle = 0;
    l.style = 0x56000C4D;  // auto-arrange off
    fake::fakeDesktop shell(fw, l);
    win->PostMessageW(shell.listView, LVM_SETITEMPOSITION, 1, 0x0014FFFB);
    CHECK(shell.items[1].X == 75);  // not yet: it has not run
    CHECK(fw.queue.empty());        // its queue, not the toy's
    shell.shell().hang(fw.clockNs);
    fw.runPending();
    CHECK(shell.items[1].X == 75);
    shell.shell().answer();
    fw.runPending();
    CHECK(shell.items[1].X == -5);
    CHECK(shell.items[1].Y == 20);

    // Auto-arrange puts a moved item straight back; snap-to-grid snaps it.
    fw.windows[shell.listView].style |= LVS_AUTOARRANGE;
    win->PostMessageW(shell.listView, LVM_SETITEMPOSITION, 0, (200 << 16) | 300);
    fw.runPending();
    CHECK(shell.items[0].X == 0);
    fw.windows[shell.listView].style &= ~LVS_AUTOARRANGE;
    shell.exStyle = LVS_EX_SNAPTOGRID;
    win->PostMessageW(shell.listView, LVM_SETITEMPOSITION, 0, (200 << 16) | 300);
    fw.runPending();
    CHECK(shell.items[0].X == 300);
    CHECK(shell.items[0].Y == 225);
}
