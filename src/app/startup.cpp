#include "app/startup.h"

#include <cstdint>

#include "app/ball_input.h"
#include "app/lifecycle.h"
#include "app/tick.h"
#include "core/rounding.h"
#include "icons/desktop.h"
#include "menu/menu_window.h"
#include "physics/motion.h"
#include "world/world.h"

namespace zibber {

std::optional<std::u16string> utf16(std::string_view text) {
    constexpr char32_t replacement = 0xFFFD;
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto byteAt = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    auto isTail = [&](std::size_t k) { return k < n && (byteAt(k) & 0xC0) == 0x80; };
    while (i < n) {
        const unsigned char lead = byteAt(i);
        if (lead == 0) return std::nullopt;
        char32_t cp = replacement;
        std::size_t len = 1;
        if (lead < 0x80) {
            cp = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF && isTail(i + 1)) {
            cp = (char32_t{lead} & 0x1F) << 6 | (byteAt(i + 1) & 0x3F);
            len = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF && isTail(i + 1) && isTail(i + 2)) {
            char32_t c = (char32_t{lead} & 0x0F) << 12 | char32_t{byteAt(i + 1) & 0x3Fu} << 6 | (byteAt(i + 2) & 0x3F);
            // Overlong forms and surrogate halves are not characters.
            if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) {
                cp = c;
                len = 3;
            }
        } else if (lead >= 0xF0 && lead <= 0xF4 && isTail(i + 1) && isTail(i + 2) && isTail(i + 3)) {
            char32_t c = (char32_t{lead} & 0x07) << 18 | char32_t{byteAt(i + 1) & 0x3Fu} << 12 |
                         char32_t{byteAt(i + 2) & 0x3Fu} << 6 | (byteAt(i + 3) & 0x3F);
            if (c >= 0x10000 && c <= 0x10FFFF) {
                cp = c;
                len = 4;
            }
        }
        if (cp < 0x10000) {
            out.push_back(static_cast<char16_t>(cp));
        } else {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        }
        i += len;
    }
    return out;
}

handle makeFont(std::u16string_view face, std::int64_t height, std::int64_t weight, std::int64_t charWidth) {
    // The face must reach the platform zero-terminated.
    const std::u16string name(face);
    return win->CreateFontW(static_cast<std::int32_t>(-height), static_cast<std::int32_t>(charWidth), 0, 0,
                            static_cast<std::int32_t>(weight), 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, name.c_str());
}

std::int64_t fontHeight(const fontSpec& spec, double dpiScale) { return roundHalfAwayInt(spec.em * dpiScale); }

namespace {

// Every window of the toy off the screen at once: what follows may wait on
// the desktop's shell, and the toy must not stand frozen meanwhile.
void hideWindows(world& w) {
    for (const ballRef& b : w.balls) win->ShowWindow(b->hwnd, SW_HIDE);
    if (w.activeMenu) win->ShowWindow(w.activeMenu->hwnd, SW_HIDE);
}

// A fault nothing handled: the icons go home before the process ends. A
// fault while doing so ends it as it stands.
std::int32_t onFault() {
    static bool faulted = false;
    if (!faulted && theWorld) {
        faulted = true;
        hideWindows(*theWorld);
        theWorld->desk.restoreAfterFault();
    }
    return EXCEPTION_EXECUTE_HANDLER;
}

void registerClass(world& w, const std::u16string& name, std::uint32_t style, wndProcFn proc, handle cursor) {
    wndClassEx cls{};
    cls.Size = sizeof(wndClassEx);
    cls.Style = style;
    cls.WndProc = proc;
    cls.Instance = w.hInstance;
    cls.Cursor = cursor;
    cls.ClassName = name.c_str();
    win->RegisterClassExW(&cls);
}

}  // namespace

void startUp() {
    world& w = *theWorld;

    win->SetProcessDPIAware();
    std::uint32_t dpi = win->GetDpiForSystem();
    if (dpi == 0) dpi = 96;
    w.dpiScale = dpi / 96.0;
    win->SystemParametersInfoW(SPI_GETWORKAREA, 0, &w.workArea, 0);

    w.labelFont = makeFont(labelFontSpec.face, fontHeight(labelFontSpec, w.dpiScale), labelFontSpec.weight);
    w.titleFont = makeFont(titleFontSpec.face, fontHeight(titleFontSpec, w.dpiScale), titleFontSpec.weight);

    w.hInstance = win->GetModuleHandleW(nullptr);
    w.ballClass = utf16("ZibberMain").value_or(u"");
    w.menuClass = utf16("ZibberMenu").value_or(u"");

    const handle hand = win->LoadCursorW(0, IDC_HAND);
    const handle arrow = win->LoadCursorW(0, IDC_ARROW);
    registerClass(w, w.ballClass, CS_DBLCLKS, wndProc, hand);
    registerClass(w, w.menuClass, 0, menuProc, arrow);

    w.random.seed(static_cast<std::uint64_t>(win->wallClockNs()));

    // A fault in the frame must end the process through the handler, which
    // puts the icons home, not be hidden by the system and leave the toy
    // playing on with whatever the fault broke.
    std::int32_t hideTimerFaults = 0;
    win->SetUserObjectInformationW(CURRENT_PROCESS, UOI_TIMERPROC_EXCEPTION_SUPPRESSION, &hideTimerFaults,
                                   sizeof hideTimerFaults);
    win->SetUnhandledExceptionFilter(onFault);
    if (w.iconsOn) w.desk.init();

    // The differences are taken in 32 bits, as the platform's rectangle holds them.
    const std::int32_t width = w.workArea.R - w.workArea.L;
    const std::int32_t height = w.workArea.B - w.workArea.T;
    for (int i = 0; i < 3; ++i) {
        const double x = (0.25 * i + 0.25) * width + w.workArea.L;
        const double y = height / 5.0 + w.workArea.T;
        const velocity v = randomLaunch(1.0);
        spawn(x, y, v.vx, v.vy);
    }

    win->SetTimer(0, 0, 8, timerProc);
}

void messageLoop() {
    msg m{};
    while (win->GetMessageW(&m, 0, 0, 0) > 0) {
        win->TranslateMessage(&m);
        win->DispatchMessageW(&m);
    }
}

int programMain() {
    // The one world of the process; the fonts, classes and windows it names
    // are left to the system at exit.
    static world process;
    initWorld(process);
    theWorld = &process;

    startUp();
    // No ball could be made: there is nothing to play with, nor to quit by.
    if (!theWorld->balls.empty()) {
        messageLoop();
        hideWindows(*theWorld);
    }
    theWorld->desk.restore();
    return 0;
}

}  // namespace zibber
