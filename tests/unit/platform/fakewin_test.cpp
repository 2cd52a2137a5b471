// The stand-in's own behaviour, where later tests lean on it.
#include <doctest/doctest.h>

#include <algorithm>
#include <vector>

#include "fakewin/fakewin.h"

using namespace zibber;

namespace {

// Shared by all windows that makeWindow creates. As a global it outlives each fakeWin, so a case
// that reads it must clear it first, or it sees entries left by earlier cases.
std::vector<std::pair<handle, std::uint32_t>> received;

// Answers 0 to every message without calling the default procedure. The parameters are dropped, so
// two WM_ACTIVATE entries for one window look the same whether it gained or lost the activation.
lresult recordingProc(handle hwnd, std::uint32_t message, wparam, lparam) {
    received.emplace_back(hwnd, message);
    return 0;
}

// Registers the class on each call and ignores the result: for a name already taken the
// registration fails, and the window is made from the class that is there. The window covers x
// 10..40 and y 20..50, the numbers the position checks start from.
handle makeWindow(const char16_t* cls, std::uint32_t ex = WS_EX_LAYERED | WS_EX_TOPMOST) {
    wndClassEx c{};
    c.Size = sizeof c;
    c.WndProc = recordingProc;
    c.ClassName = cls;
    win->RegisterClassExW(&c);
    return win->CreateWindowExW(ex, cls, u"Zibber", WS_POPUP, 10, 20, 30, 30, 0, 0, 0, nullptr);
}

// A memory context with a 40 x 20 section selected, every pixel 0xFF123456.
struct textBitmap {
    handle dc = win->CreateCompatibleDC(0);
    std::uint32_t* px = nullptr;
    textBitmap() {
        bitmapInfoHeader hd{sizeof(bitmapInfoHeader), 40, -20, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        const handle bmp = win->CreateDIBSection(dc, &hd, DIB_RGB_COLORS, &bits, 0, 0);
        REQUIRE(bmp != 0);
        win->SelectObject(dc, bmp);
        px = static_cast<std::uint32_t*>(bits);
        std::fill(px, px + 40 * 20, 0xFF123456u);
    }
};

}  // namespace

TEST_CASE("the stand-in installs itself and puts the previous binding back") {
    CHECK(win == nullptr);
    {
        fake::fakeWin fw;
        CHECK(win != nullptr);
        fw.clockNs = 5;
        CHECK(win->monotonicNs() == 5);
        win->sleepMs(80);
        CHECK(win->monotonicNs() == 80'000'005);
        CHECK(fw.sleeps == std::vector<std::uint32_t>{80});
    }
    CHECK(win == nullptr);
}

TEST_CASE("windows need a registered class") {
    fake::fakeWin fw;
    CHECK(win->CreateWindowExW(0, u"Nope", u"", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr) == 0);
    handle h = makeWindow(u"ZibberMain");
    REQUIRE(h != 0);
    const fake::window& w = *fw.find(h);
    CHECK(w.className == u"ZibberMain");
    CHECK(w.title == u"Zibber");
    CHECK(w.rc.L == 10);
    CHECK(w.rc.B == 50);
    CHECK(w.topmost);
    CHECK_FALSE(w.visible);
    wndClassEx again{};
    again.Size = sizeof again;
    again.WndProc = recordingProc;
    again.ClassName = u"ZibberMain";
    CHECK(win->RegisterClassExW(&again) == 0);
}

TEST_CASE("a failed DeferWindowPos abandons the batch and moves nothing") {
    fake::fakeWin fw;
    std::vector<handle> hs;
    for (int i = 0; i < 5; ++i) hs.push_back(makeWindow(u"C"));
    // Two calls succeed and the third fails, so two moves are already queued when the batch
    // breaks. Neither may show: EndDeferWindowPos refuses the batch, and hs[0] keeps its left edge
    // of 10.
    fw.failCall("DeferWindowPos", 2);
    handle batch = win->BeginDeferWindowPos(5);
    REQUIRE(batch != 0);
    CHECK(win->DeferWindowPos(batch, hs[0], HWND_TOPMOST, 100, 100, 0, 0, 0x15) == batch);
    CHECK(win->DeferWindowPos(batch, hs[1], HWND_TOPMOST, 100, 100, 0, 0, 0x15) == batch);
    CHECK(win->DeferWindowPos(batch, hs[2], HWND_TOPMOST, 100, 100, 0, 0, 0x15) == 0);
    CHECK(win->EndDeferWindowPos(batch) == 0);
    CHECK(fw.moves.empty());
    CHECK(fw.find(hs[0])->rc.L == 10);

    // The next batch goes through whole.
    batch = win->BeginDeferWindowPos(2);
    // Each result is carried into the next call, as the platform may hand back a different batch
    // handle.
    batch = win->DeferWindowPos(batch, hs[0], HWND_TOPMOST, -7, 3, 0, 0, 0x15);
    batch = win->DeferWindowPos(batch, hs[1], HWND_TOPMOST, 8, 9, 0, 0, 0x15);
    CHECK(win->EndDeferWindowPos(batch) == 1);
    REQUIRE(fw.moves.size() == 2);
    CHECK(fw.moves[0].batched);
    CHECK(fw.find(hs[0])->rc.L == -7);
    CHECK(fw.find(hs[0])->rc.R == 23);  // the size is kept
    CHECK(fw.find(hs[1])->rc.T == 9);
}

TEST_CASE("windows are found by their handles while they live, and by no other value") {
    fake::fakeWin fw;
    const handle a = makeWindow(u"C");
    const handle dc = win->CreateCompatibleDC(0);
    const handle b = makeWindow(u"C");
    REQUIRE(fw.find(a) != nullptr);
    CHECK(fw.find(b)->hwnd == b);
    // Near misses count as well as live handles of another kind such as dc: a + 1 and a + 2 lie
    // just past a real handle, so find may not round a value down to the nearest window.
    for (handle other : {handle{0}, HWND_TOPMOST, dc, a + 1, a + 2, b + 4, handle{0x1000}, handle{0xFFC}}) {
        CAPTURE(other);
        CHECK(fw.find(other) == nullptr);
    }
    CHECK(win->DestroyWindow(a) == 1);
    CHECK(fw.find(a) == nullptr);
    CHECK(fw.find(b)->hwnd == b);
}

TEST_CASE("deferred batches open side by side keep their own moves; a window gone by the end is only logged") {
    fake::fakeWin fw;
    const handle a = makeWindow(u"C"), b = makeWindow(u"C");
    const handle first = win->BeginDeferWindowPos(1);
    const handle second = win->BeginDeferWindowPos(1);
    REQUIRE(first != second);
    CHECK(win->DeferWindowPos(first, a, HWND_TOPMOST, 1, 2, 0, 0, SWP_NOSIZE) == first);
    CHECK(win->DeferWindowPos(second, b, HWND_TOPMOST, 3, 4, 0, 0, SWP_NOSIZE) == second);
    // A window that is gone cannot join a batch, and takes the batch with it.
    CHECK(win->DeferWindowPos(second, a + 4 * 100, HWND_TOPMOST, 5, 6, 0, 0, SWP_NOSIZE) == 0);
    // The failed call took b's queued move to (3, 4) with it, which is why b still has its left
    // edge of 10 at the end.
    CHECK(win->EndDeferWindowPos(second) == 0);
    CHECK(fw.moves.empty());
    // a is destroyed while its move waits in the first batch. Ending that batch still succeeds, so
    // a logged move does not prove that its window was still there.
    CHECK(win->DestroyWindow(a) == 1);
    CHECK(win->EndDeferWindowPos(first) == 1);
    REQUIRE(fw.moves.size() == 1);
    CHECK(fw.moves[0].hwnd == a);
    CHECK(fw.find(b)->rc.L == 10);
    CHECK(win->EndDeferWindowPos(first) == 0);  // ended once only
}

TEST_CASE("failures come after the calls told to succeed, for the times asked") {
    fake::fakeWin fw;
    // One call succeeds, the next two fail, and the fourth works again. The count at the end is 4
    // because failed calls are logged too.
    fw.failCall("GetCursorPos", 1, 2);
    point p{};
    fw.cursor = {3, 4};
    CHECK(win->GetCursorPos(&p) == 1);
    CHECK(win->GetCursorPos(&p) == 0);
    CHECK(win->GetCursorPos(&p) == 0);
    CHECK(win->GetCursorPos(&p) == 1);
    fw.failAlways("GetDpiForSystem");
    CHECK(win->GetDpiForSystem() == 0);
    CHECK(win->GetDpiForSystem() == 0);
    fw.clearFailures();
    CHECK(win->GetDpiForSystem() == 96);
    CHECK(fw.count("GetCursorPos") == 4);
}

TEST_CASE("GDI objects are counted, and a selected bitmap cannot be deleted") {
    fake::fakeWin fw;
    std::int64_t before = fw.liveGdiObjects();
    handle dc = win->CreateCompatibleDC(0);
    // Four pixels wide and three high; the negative height makes the bitmap top-down, so the first
    // pixel in memory is the top left one. That gives 12 pixels, and index 11, written below, is
    // the last.
    bitmapInfoHeader hd{40, 4, -3, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    handle bmp = win->CreateDIBSection(dc, &hd, DIB_RGB_COLORS, &bits, 0, 0);
    REQUIRE(bits != nullptr);
    win->SelectObject(dc, bmp);
    CHECK(fw.liveGdiObjects() == before + 2);
    static_cast<std::uint32_t*>(bits)[11] = 0xFF102030;
    CHECK(fw.object(bmp)->pixels[11] == 0xFF102030);

    CHECK(win->DeleteObject(bmp) == 0);  // still selected: the wrong order fails
    // Deleting the context frees the bitmap from its selection, so the same DeleteObject call now
    // works. Cleanup must go in this order, or the bitmap stays alive and the count does not
    // return to where it began.
    CHECK(win->DeleteDC(dc) == 1);
    CHECK(win->DeleteObject(bmp) == 1);
    CHECK(fw.liveGdiObjects() == before);

    bitmapInfoHeader bad = hd;
    bad.Bits = 24;
    // bits still holds the earlier pointer here, so the null after the call shows that a refused
    // bitmap clears the output.
    CHECK(win->CreateDIBSection(0, &bad, DIB_RGB_COLORS, &bits, 0, 0) == 0);
    CHECK(bits == nullptr);
}

TEST_CASE("a layered window shows what was presented, moving only when asked") {
    fake::fakeWin fw;
    handle h = makeWindow(u"L");
    handle dc = win->CreateCompatibleDC(0);
    bitmapInfoHeader hd{40, 2, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    handle bmp = win->CreateDIBSection(dc, &hd, DIB_RGB_COLORS, &bits, 0, 0);
    win->SelectObject(dc, bmp);
    auto* px = static_cast<std::uint32_t*>(bits);
    px[0] = 0xFF000000;
    px[3] = 0x80404040;
    size sz{2, 2};
    point src{0, 0};
    blendFunc bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // A null destination leaves the window where it is, while the size still applies: left stays
    // 10 and the right edge becomes 10 + 2 = 12 instead of 40.
    CHECK(win->UpdateLayeredWindow(h, 0, nullptr, &sz, dc, &src, 0, &bf, ULW_ALPHA) == 1);
    const fake::window& w = *fw.find(h);
    CHECK(w.rc.L == 10);
    CHECK(w.rc.R == 12);
    CHECK(w.presented == std::vector<std::uint32_t>{0xFF000000, 0, 0, 0x80404040});
    point dst{-5, 6};
    CHECK(win->UpdateLayeredWindow(h, 0, &dst, &sz, dc, &src, 0, &bf, ULW_ALPHA) == 1);
    CHECK(w.rc.L == -5);
    CHECK(w.rc.T == 6);
    CHECK(w.presentCount == 2);
    handle plain = makeWindow(u"P", 0);
    CHECK(win->UpdateLayeredWindow(plain, 0, nullptr, &sz, dc, &src, 0, &bf, ULW_ALPHA) == 0);
}

TEST_CASE("the capture moves with a message to the window that loses it") {
    fake::fakeWin fw;
    received.clear();
    handle a = makeWindow(u"A");
    handle b = makeWindow(u"B");
    win->SetCapture(a);
    CHECK(received.empty());
    CHECK(win->SetCapture(b) == a);
    REQUIRE(received.size() == 1);
    CHECK(received[0] == std::pair<handle, std::uint32_t>{a, WM_CAPTURECHANGED});
    win->ReleaseCapture();
    CHECK(fw.capture == 0);
    CHECK(received.back() == std::pair<handle, std::uint32_t>{b, WM_CAPTURECHANGED});
    win->SetCapture(a);
    received.clear();
    win->DestroyWindow(a);
    // Destroying the holder tells it of the loss first, ahead of anything else the destruction
    // sends, and leaves nobody with the capture.
    CHECK(received.front() == std::pair<handle, std::uint32_t>{a, WM_CAPTURECHANGED});
    CHECK(fw.capture == 0);
    CHECK(fw.find(a) == nullptr);
}

namespace {
int timerRuns = 0;
lresult countingTimer(handle, std::uint32_t, wparam, lparam) {
    ++timerRuns;
    return 0;
}
}  // namespace

TEST_CASE("the message loop: posted messages, the thread timer, the quit message") {
    fake::fakeWin fw;
    received.clear();
    timerRuns = 0;
    handle a = makeWindow(u"A");
    // A timer without a window: its callback runs through DispatchMessageW, so a loop that fetches
    // messages without dispatching them would not run it.
    win->SetTimer(0, 0, 8, countingTimer);
    win->PostMessageW(a, WM_NULL, 0, 0);
    msg m{};
    std::int64_t start = fw.clockNs;
    // The posted message is fetched ahead of the timer and costs no time. Once just the timer is
    // left, GetMessageW moves the fake clock to its next tick, 10 ms further in each of the three
    // rounds.
    CHECK(win->GetMessageW(&m, 0, 0, 0) == 1);
    CHECK(m.Message == WM_NULL);
    win->DispatchMessageW(&m);
    CHECK(received.back().second == WM_NULL);
    for (int i = 0; i < 3; ++i) {
        CHECK(win->GetMessageW(&m, 0, 0, 0) == 1);
        CHECK(m.Message == WM_TIMER);
        win->DispatchMessageW(&m);
    }
    CHECK(timerRuns == 3);
    CHECK(fw.clockNs == start + 3 * 10'000'000);  // the platform's 10 ms floor
    win->PostQuitMessage(0);
    CHECK(win->GetMessageW(&m, 0, 0, 0) == 0);
    CHECK(m.Message == WM_QUIT);
    // With no budget left GetMessageW returns -1, its error value. A loop that runs while the
    // result is nonzero would not stop on it, as it does on the 0 of WM_QUIT.
    fw.messageBudget = 0;
    CHECK(win->GetMessageW(&m, 0, 0, 0) == -1);
}

TEST_CASE("text lands in the bitmap selected into the context, in the text colour with alpha 0") {
    fake::fakeWin fw;
    const textBitmap tb;
    const handle dc = tb.dc;
    std::uint32_t* px = tb.px;
    handle font = win->CreateFontW(-8, 0, 0, 0, 700, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0, u"Tahoma");
    win->SelectObject(dc, font);
    win->SetTextColor(dc, 0x00332211);  // red 0x11, green 0x22, blue 0x33
    win->SetBkMode(dc, TRANSPARENT);
    rect r{0, 0, 40, 20};
    CHECK(win->DrawTextW(dc, u"a b", 3, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER) == 8);
    // Three cells of 4 px centred across 40 (x 14..26), 8 high centred down 20 (y 6..14).
    CHECK(px[6 * 40 + 14] == 0x00112233u);
    CHECK(px[13 * 40 + 16] == 0x00112233u);
    CHECK(px[6 * 40 + 17] == 0xFF123456u);  // the gap between cells
    CHECK(px[6 * 40 + 18] == 0xFF123456u);  // the space
    CHECK(px[6 * 40 + 22] == 0x00112233u);
    CHECK(px[5 * 40 + 14] == 0xFF123456u);
    CHECK(px[14 * 40 + 14] == 0xFF123456u);
    REQUIRE(fw.texts.size() == 1);
    CHECK(fw.texts[0].text == u"a b");
    CHECK(fw.texts[0].font == font);

    // Clipped to its rectangle.
    std::fill(px, px + 40 * 20, 0u);
    rect small{0, 0, 3, 20};
    win->DrawTextW(dc, u"xx", 2, &small, DT_SINGLELINE);
    CHECK(px[0] == 0x00112233u);
    CHECK(px[2] == 0x00112233u);
    CHECK(px[3] == 0u);
    CHECK(px[8 * 40] == 0u);
}

TEST_CASE("DT_CALCRECT measures the line as it would be drawn, and draws nothing") {
    fake::fakeWin fw;
    const textBitmap tb;
    const handle dc = tb.dc;
    std::uint32_t* px = tb.px;
    struct row {
        std::int32_t height, width;  // as the font is made
        std::int32_t lineWidth;      // of "a b"
    };
    for (row c : {row{-8, 0, 12}, row{-10, 0, 15}, row{-10, 3, 9}, row{12, 7, 21}}) {
        CAPTURE(c.height);
        CAPTURE(c.width);
        handle font = win->CreateFontW(c.height, c.width, 0, 0, 700, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                                       ANTIALIASED_QUALITY, 0, u"Tahoma");
        win->SelectObject(dc, font);
        rect r{5, 2, 6, 3};
        CHECK(win->DrawTextW(dc, u"a b", 3, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX) == std::abs(c.height));
        CHECK(r.L == 5);
        CHECK(r.T == 2);
        CHECK(r.R == 5 + c.lineWidth);
        CHECK(r.B == 2 + std::abs(c.height));
        // Drawn, the line ends where it was measured to.
        rect wide{0, 0, 40, 20};
        win->DrawTextW(dc, u"a b", 3, &wide, DT_SINGLELINE);
        CHECK(px[c.lineWidth - 2] != 0xFF123456u);
        CHECK(px[c.lineWidth] == 0xFF123456u);
        std::fill(px, px + 40 * 20, 0xFF123456u);
    }
    CHECK(fw.textMeasures == 4);
    CHECK(fw.texts.size() == 4);  // only the drawn ones
}

TEST_CASE("activation tells the window that loses it, then the one that gains it") {
    fake::fakeWin fw;
    handle a = makeWindow(u"A");
    handle b = makeWindow(u"A");
    received.clear();
    win->ShowWindow(a, SW_SHOW);
    CHECK(fw.foreground == a);
    win->SetForegroundWindow(b);
    CHECK(fw.foreground == b);
    win->DestroyWindow(b);
    CHECK(fw.foreground == 0);
    using m = std::pair<handle, std::uint32_t>;
    // Showing a gives the first entry. Bringing b forward gives two: a loses, then b gains.
    // Destroying b gives the last two, the loss before WM_DESTROY.
    CHECK(received == std::vector<m>{{a, WM_ACTIVATE}, {a, WM_ACTIVATE}, {b, WM_ACTIVATE}, {b, WM_ACTIVATE},
                                     {b, WM_DESTROY}});
}
