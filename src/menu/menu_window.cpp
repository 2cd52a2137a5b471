#include "menu/menu_window.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "app/ball_window.h"
#include "app/hotkeys.h"
#include "app/startup.h"
#include "core/rounding.h"
#include "menu/canvas.h"
#include "menu/menu_commands.h"
#include "menu/paint.h"
#include "platform/surfaces.h"

namespace zibber {

namespace {

constexpr std::uint32_t menuExStyle = WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
constexpr std::uint32_t textFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
constexpr wparam keyD = 0x44;

// The signed 16-bit halves of a mouse message's lParam: client coordinates.
std::int64_t lowWord(lparam lp) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(lp & 0xFFFF)); }
std::int64_t highWord(lparam lp) { return static_cast<std::int16_t>(static_cast<std::uint16_t>((lp >> 16) & 0xFFFF)); }

// A text that does not fit is drawn narrower, but its average character is
// never narrower than this share of the font's height: the letters would no
// longer read.
constexpr double leastCharWidthShare = 0.3;

// The width of one line of text in the font selected into `dc`; 0 when the
// platform cannot measure it.
std::int64_t textWidth(handle dc, const std::u16string& s) {
    rect m{0, 0, 0, 0};
    if (!win->DrawTextW(dc, s.c_str(), static_cast<std::int32_t>(s.size()), &m,
                        DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX)) {
        return 0;
    }
    return m.R - m.L;
}

// The menu font of this kind narrowed to `charWidth`, made the first time.
handle narrowFontOf(menuWin& m, bool title, std::int64_t charWidth) {
    for (const menuWin::narrowFont& f : m.narrowFonts) {
        if (f.title == title && f.charWidth == charWidth) return f.font;
    }
    const fontSpec& spec = title ? titleFontSpec : labelFontSpec;
    const handle font = makeFont(spec.face, fontHeight(spec, theWorld->dpiScale), spec.weight, charWidth);
    if (font) m.narrowFonts.push_back({title, charWidth, font});
    return font;
}

// With the text's own font selected: when the text is wider than `room`,
// selects the narrowed cut of that font that `fittedCharWidth` picks. A text
// that fits keeps its font, and so does one for which no cut can be made.
void fitText(menuWin& m, const std::u16string& s, std::int64_t room, bool title) {
    if (textWidth(m.memDC, s) <= room) return;
    const std::int64_t height = fontHeight(title ? titleFontSpec : labelFontSpec, theWorld->dpiScale);
    const std::int64_t charWidth = fittedCharWidth(height, room, [&](std::int64_t cw) -> std::optional<std::int64_t> {
        const handle font = narrowFontOf(m, title, cw);
        if (!font) return std::nullopt;
        win->SelectObject(m.memDC, font);
        return textWidth(m.memDC, s);
    });
    if (const handle font = narrowFontOf(m, title, charWidth)) win->SelectObject(m.memDC, font);
}

}  // namespace

std::int64_t fittedCharWidth(std::int64_t height, std::int64_t room,
                             const std::function<std::optional<std::int64_t>(std::int64_t)>& widthAt) {
    const auto fits = [&](std::int64_t charWidth) {
        const std::optional<std::int64_t> w = widthAt(charWidth);
        return w && *w <= room;
    };
    std::int64_t lo = std::max<std::int64_t>(1, ceilInt(leastCharWidthShare * static_cast<double>(height)));
    if (!fits(lo)) return lo;
    // The text widens with the character width; a character as wide as the
    // font is high is wider than any face's own, which did not fit.
    std::int64_t hi = std::max(lo + 1, height);
    while (hi - lo > 1) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        if (fits(mid)) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return lo;
}

std::int64_t menuWin::hitTest(std::int64_t mx, std::int64_t my) const {
    const auto x = static_cast<double>(mx), y = static_cast<double>(my);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const cell& c = cells[i];
        if (c.id > 0 && c.x <= x && x < c.x + c.w && c.y <= y && y < c.y + c.h) return static_cast<std::int64_t>(i);
    }
    return -1;
}

bool menuWin::insidePanel(std::int64_t mx, std::int64_t my) const {
    const auto x = static_cast<double>(mx), y = static_cast<double>(my);
    return g.pad <= x && x < g.pad + g.pw && g.pad <= y && y < g.pad + g.ph;
}

void menuWin::render() {
    // A closed menu's pixels went with its bitmap.
    if (closing || px.size() != static_cast<std::size_t>(w * h)) return;
    const world& wd = *theWorld;
    canvas cv{px, w, h};
    menuState state;
    state.hover = hover;
    state.gx = wd.gravX;
    state.gy = wd.gravY;
    state.on = settingsShown(wd);
    state.n = static_cast<std::int64_t>(wd.balls.size());
    const std::vector<textItem> texts = paintMenu(cv, cells, mk, g, state);

    win->SetBkMode(memDC, TRANSPARENT);
    for (const textItem& t : texts) {
        win->SelectObject(memDC, t.title ? wd.titleFont : wd.labelFont);
        win->SetTextColor(memDC, static_cast<std::uint32_t>(t.col[0] + 256 * t.col[1] + 65536 * t.col[2]));
        rect r{static_cast<std::int32_t>(truncInt(t.x)), static_cast<std::int32_t>(truncInt(t.y)),
               static_cast<std::int32_t>(truncInt(t.x + t.w)), static_cast<std::int32_t>(truncInt(t.y + t.h))};
        const std::optional<std::u16string> s = utf16(t.s);
        if (!s) continue;
        fitText(*this, *s, r.R - r.L, t.title);
        win->DrawTextW(memDC, s->c_str(), static_cast<std::int32_t>(s->size()), &r,
                       textFormat | (t.center ? DT_CENTER : 0u));
    }
    win->GdiFlush();
    finalize(px, mk);
    presentLayered(hwnd, memDC, w, h);
}

void menuWin::close() {
    if (closing) return;
    closing = true;
    // Both calls send messages back to menuProc while `activeMenu` is still
    // this menu; they reach here again and stop at the flag.
    win->ReleaseCapture();
    win->DestroyWindow(hwnd);
    // The context first, so that the bitmap is selected nowhere when it goes.
    win->DeleteDC(memDC);
    win->DeleteObject(bmp);
    for (const narrowFont& f : narrowFonts) win->DeleteObject(f.font);
    narrowFonts.clear();
    px = {};
    if (theWorld->activeMenu.get() == this) theWorld->activeMenu.reset();
}

void menuWin::activate(std::int64_t id) {
    world& wd = *theWorld;
    ballRef t = target;
    if (t) {
        auto it = wd.ballByHwnd.find(t->hwnd);
        if (it == wd.ballByHwnd.end() || it->second != t) t = nullptr;  // popped meanwhile
    }
    execCommand(id, t);
    if (closing) return;
    if (staysOpenAfter(id)) {
        render();
    } else {
        close();
    }
}

void openMenu(const ballRef& target) {
    world& wd = *theWorld;
    if (wd.activeMenu) {
        const std::shared_ptr<menuWin> old = wd.activeMenu;
        old->close();
    }

    menuLayout layout = layoutMenu(wd.dpiScale);
    auto m = std::make_shared<menuWin>();
    m->target = target;
    m->cells = std::move(layout.cells);
    m->g = layout.g;
    m->hover = -1;
    const geo& g = m->g;
    m->w = ceilInt(2 * g.pad + g.pw);
    m->h = ceilInt(2 * g.pad + g.ph);
    m->mk = buildMasks(m->w, m->h, g.pad, g.pw, g.ph, g.rad, g.s);

    // The panel's corner goes to the cursor; near the right edge the menu
    // opens to the left, near the bottom it is lifted onto the work area, and
    // it never starts left of or above the work area.
    point cur{0, 0};
    win->GetCursorPos(&cur);
    const rect& wa = wd.workArea;
    const auto mw = static_cast<double>(m->w), mh = static_cast<double>(m->h);
    double left = cur.X - g.pad;
    double top = cur.Y - g.pad;
    if (left + mw - g.pad > wa.R) left = cur.X - mw + g.pad;
    if (top + mh - g.pad > wa.B) top = wa.B - mh + g.pad;
    left = std::max(left, wa.L - g.pad);
    top = std::max(top, wa.T - g.pad);

    m->hwnd = win->CreateWindowExW(menuExStyle, wd.menuClass.c_str(), u"Zibber Menu", WS_POPUP,
                                   static_cast<std::int32_t>(truncInt(left)), static_cast<std::int32_t>(truncInt(top)),
                                   static_cast<std::int32_t>(m->w), static_cast<std::int32_t>(m->h), 0, 0,
                                   wd.hInstance, nullptr);
    if (!m->hwnd) return;
    dibSection dib = newDIB(m->w, m->h);
    if (!dib.dc) {
        // Nothing to paint into: an invisible menu holding the mouse would
        // swallow the next click, so no menu opens.
        win->DestroyWindow(m->hwnd);
        return;
    }
    m->memDC = dib.dc;
    m->bmp = dib.bmp;
    m->px = dib.px;

    wd.activeMenu = m;
    m->render();
    win->ShowWindow(m->hwnd, SW_SHOW);
    win->SetForegroundWindow(m->hwnd);
    win->SetFocus(m->hwnd);
    win->SetCapture(m->hwnd);
}

lresult menuProc(handle hwnd, std::uint32_t message, wparam wParam, lparam lParam) {
    world* wd = theWorld;
    if (!wd || !wd->activeMenu || wd->activeMenu->hwnd != hwnd) {
        return win->DefWindowProcW(hwnd, message, wParam, lParam);
    }
    // Our own reference: closing lets go of `activeMenu` while we still run.
    const std::shared_ptr<menuWin> m = wd->activeMenu;
    const std::int64_t mx = lowWord(lParam), my = highWord(lParam);
    switch (message) {
    case WM_ACTIVATE:
        if ((wParam & 0xFFFF) == WA_INACTIVE) m->close();
        return 0;
    case WM_KEYDOWN:
        if (wParam == static_cast<wparam>(VK_ESCAPE)) {
            m->close();
        } else if (wParam == keyD) {  // whatever modifiers are held
            if (claimDitherKey()) toggleDither();
            m->render();
        }
        return 0;
    case WM_MOUSEMOVE: {
        const std::int64_t i = m->hitTest(mx, my);
        if (i != m->hover) {
            m->hover = i;
            m->render();
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        if (!m->insidePanel(mx, my)) m->close();
        return 0;
    case WM_LBUTTONUP: {
        const std::int64_t i = m->hitTest(mx, my);
        if (i >= 0) m->activate(m->cells[static_cast<std::size_t>(i)].id);
        return 0;
    }
    case WM_CAPTURECHANGED:
        m->close();
        return 0;
    default:
        return win->DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace zibber
