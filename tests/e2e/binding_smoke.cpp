// Proves the seam's records and binding against a real Win32: registers a
// class, creates a layered top-most tool window, presents a premultiplied disc
// through the seam, and checks what the platform reports back. Exit code 0
// when everything holds; each check that fails is written to stderr's file.
// The seam comes first: <windows.h> defines its constants as macros.
#include "platform/win32_api.h"
#include "platform/windows/binding.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>


using namespace zibber;

namespace {

int failures = 0;
// Null until wmain opens it, so no check may run before that.
FILE* report = nullptr;

// Writes passes as well as failures and carries on after a failure, so one run reports on
// everything; only the count reaches the exit code.
void check(bool ok, const char* what) {
    std::fprintf(report, "%s %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok) ++failures;
}

// Runs already while CreateWindowExW is at work, so `win` must be bound before the window is made.
lresult smokeProc(handle hwnd, std::uint32_t message, wparam wp, lparam lp) {
    return win->DefWindowProcW(hwnd, message, wp, lp);
}

int timerHits = 0;
// The third hit posts the quit message that ends wmain's loop; the equality keeps it to a single
// post.
lresult smokeTimer(handle, std::uint32_t, wparam, lparam) {
    if (++timerHits == 3) win->PostQuitMessage(0);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    report = argc > 1 ? _wfopen(argv[1], L"w") : stdout;
    if (!report) return 3;
    win = &windows::realWin32();

    // Comes before any window or screen measurement: on a scaled display an unaware process is
    // given virtualised coordinates, and the exact rectangles below could be off.
    win->SetProcessDPIAware();
    std::uint32_t dpi = win->GetDpiForSystem();
    std::fprintf(report, "dpi %u\n", dpi);
    check(dpi == 0 || dpi >= 72, "GetDpiForSystem answers a plausible dpi or 0");

    rect wa{};
    check(win->SystemParametersInfoW(SPI_GETWORKAREA, 0, &wa, 0) != 0, "the work area is read");
    std::fprintf(report, "workArea %d %d %d %d\n", wa.L, wa.T, wa.R, wa.B);
    check(wa.R > wa.L && wa.B > wa.T, "the work area is not empty");

    handle inst = win->GetModuleHandleW(nullptr);
    check(inst != 0, "the module handle");
    wndClassEx cls{};
    cls.Size = sizeof cls;
    cls.Style = CS_DBLCLKS;
    cls.WndProc = smokeProc;
    cls.Instance = inst;
    cls.Cursor = win->LoadCursorW(0, 32649);  // IDC_HAND, a macro here
    cls.ClassName = u"ZibberSmoke";
    check(cls.Cursor != 0, "the hand cursor loads");
    check(win->RegisterClassExW(&cls) != 0, "the class registers");
    // Asked of Win32 directly with its own record type, so a seam record laid out differently
    // would show up here.
    WNDCLASSEXW back{};
    back.cbSize = sizeof back;
    check(GetClassInfoExW(reinterpret_cast<HINSTANCE>(inst), L"ZibberSmoke", &back) &&
              back.style == CS_DBLCLKS,
          "the platform reads the class back with its style");

    const std::uint32_t ex = WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
    handle hwnd = win->CreateWindowExW(ex, u"ZibberSmoke", u"Zibber", WS_POPUP, 100, 120, 64, 64, 0, 0, inst,
                                       nullptr);
    check(hwnd != 0, "the layered window is created");

    // A disc, premultiplied, in a 32-bit top-down DIB section.
    const int n = 64;
    // The negative height puts row 0 at the top, so row i of the loop below is row i on screen.
    bitmapInfoHeader hd{40, n, -n, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    handle dc = win->CreateCompatibleDC(0);
    void* bits = nullptr;
    handle bmp = win->CreateDIBSection(dc, &hd, DIB_RGB_COLORS, &bits, 0, 0);
    check(dc != 0 && bmp != 0 && bits != nullptr, "the DIB section is made");
    // UpdateLayeredWindow takes its pixels from the context, so the bitmap has to be selected into
    // it first.
    win->SelectObject(dc, bmp);
    auto* px = static_cast<std::uint32_t*>(bits);
    for (int i = 0; i < n && px; ++i) {
        for (int j = 0; j < n; ++j) {
            double dx = j + 0.5 - n / 2.0, dy = i + 0.5 - n / 2.0;
            // Coverage falls from 1 to 0 between 25.5 and 26.5 pixels from the centre, which
            // smooths the edge. At distance 26 it is 0.5, so a is 127 and the pixel holds red 109,
            // green 29 and blue 34, none above its alpha, as premultiplied pixels require.
            double c = std::fmin(1.0, std::fmax(0.0, 26 - std::sqrt(dx * dx + dy * dy) + 0.5));
            auto a = static_cast<std::uint32_t>(255 * c);
            px[i * n + j] = a << 24 | (a * 220 / 255) << 16 | (a * 60 / 255) << 8 | (a * 70 / 255);
        }
    }
    size sz{n, n};
    point src{0, 0};
    // Differs from the 100, 120 the window was created at, so the rectangle check below proves
    // that presenting also moves the window.
    point dst{200, 150};
    blendFunc bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    check(win->UpdateLayeredWindow(hwnd, 0, &dst, &sz, dc, &src, 0, &bf, ULW_ALPHA) != 0,
          "UpdateLayeredWindow accepts the premultiplied pixels");
    win->ShowWindow(hwnd, SW_SHOWNOACTIVATE);

    RECT rc{};
    GetWindowRect(reinterpret_cast<HWND>(hwnd), &rc);
    std::fprintf(report, "rect %ld %ld %ld %ld\n", rc.left, rc.top, rc.right, rc.bottom);
    check(rc.left == 200 && rc.top == 150 && rc.right == 264 && rc.bottom == 214,
          "the window took the presented size and place");
    LONG_PTR exStyle = GetWindowLongPtrW(reinterpret_cast<HWND>(hwnd), GWL_EXSTYLE);
    check((exStyle & (WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_TOOLWINDOW)) ==
              (WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_TOOLWINDOW),
          "the extended style is layered, top-most and a tool window");
    // The cast drops any sign extension of the 32-bit style, whose top bit is WS_POPUP.
    check(static_cast<std::uint32_t>(win->GetWindowLongPtrW(hwnd, GWL_STYLE)) & WS_POPUP,
          "the style read through the seam is a popup");

    // A deferred batch moves the window.
    handle batch = win->BeginDeferWindowPos(1);
    // Each call may return a different batch handle, and only the latest may be passed on; after a
    // null the batch is lost and must not be ended.
    batch = batch ? win->DeferWindowPos(batch, hwnd, static_cast<handle>(-1) /* HWND_TOPMOST */, 300, 310, 0, 0, 0x15) : 0;
    check(batch != 0 && win->EndDeferWindowPos(batch) != 0, "a deferred batch goes through");
    GetWindowRect(reinterpret_cast<HWND>(hwnd), &rc);
    check(rc.left == 300 && rc.top == 310 && rc.right - rc.left == 64, "the batch moved the window, keeping its size");

    // The thread timer reaches the portable callback through the loop.
    win->SetTimer(0, 0, 8, smokeTimer);
    msg m{};
    std::int64_t start = win->monotonicNs();
    // GetMessageW gives 0 for the quit message and -1 for an error, and both end the loop. The
    // timer belongs to no window, so DispatchMessageW calls smokeTimer itself.
    while (win->GetMessageW(&m, 0, 0, 0) > 0) {
        win->TranslateMessage(&m);
        win->DispatchMessageW(&m);
    }
    check(timerHits == 3, "the thread timer ran the callback three times");
    check(win->monotonicNs() > start, "the monotonic clock advances");
    // The bound is 1.6e9 seconds in nanoseconds; a clock counting microseconds would fall about a
    // thousand times short of it.
    check(win->wallClockNs() > 1'600'000'000'000'000'000LL, "the wall clock is in nanoseconds since 1970");

    point cur{-1, -1};
    check(win->GetCursorPos(&cur) != 0, "the cursor is read");

    win->DestroyWindow(hwnd);
    // The context goes first because the bitmap is still selected into it, and DeleteObject fails
    // on a selected bitmap.
    check(win->DeleteDC(dc) != 0, "the context is deleted");
    check(win->DeleteObject(bmp) != 0, "then the bitmap");

    std::fprintf(report, "%s\n", failures ? "FAILED" : "PASSED");
    std::fclose(report);
    // Failed checks give 1 however many there were, apart from the 3 for a report that could not
    // be opened.
    return failures ? 1 : 0;
}
