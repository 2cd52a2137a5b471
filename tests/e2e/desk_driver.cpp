// Drives the toy's desktop connection from its own process against whatever
// plays the desktop shell, through the real binding: the same code the toy
// runs, with nothing of the toy around it.
//
//   desk-driver.exe DIR STEP...
//
// Steps, run in order:
//   init            connect (init of the desktop record)
//   move DX DY      post every connected icon DX, DY from its home
//   sends N         N timed item-count messages to the list view
//   restore         put everything back and disconnect
//   wait NAME       wait (up to 60 s) until DIR\NAME exists
//   dump NAME       write DIR\NAME.json: the record and the timings so far
//   endsession      send WM_ENDSESSION (wParam 1) to the first ball window
//   balls NAME      write DIR\NAME.json: the visible ball windows' rectangles,
//                   each followed by its process id
// The seam comes first: <windows.h> defines its constants as macros.
#include "icons/desktop.h"
#include "platform/win32_api.h"
#include "platform/windows/binding.h"
#include "world/world.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cinttypes>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

using namespace zibber;

namespace {

std::wstring dir;
std::vector<double> sendMs;
bool sendsDelivered = true;
double endSessionMs = -1;
bool endSessionDelivered = false;

std::wstring pathOf(const std::wstring& name) { return dir + L"\\" + name; }

// Writes DIR\NAME.json whole, renamed into place.
void writeWhole(const std::wstring& name, const std::string& text) {
    std::wstring target = pathOf(name + L".json"), temp = target + L".tmp";
    FILE* f = _wfopen(temp.c_str(), L"wb");
    if (!f) return;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
}

void dump(const std::wstring& name) {
    const desktop& d = theWorld->desk;
    std::string out;
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "{\"ok\": %s, \"lv\": %" PRIu64 ", \"spacing\": [%.17g, %.17g], \"radius\": %.17g, "
                  "\"origin\": [%.17g, %.17g], \"savedStyle\": %" PRId64 ", \"savedExStyle\": %" PRId64 ", "
                  "\"endSessionMs\": %.3f, \"endSessionDelivered\": %s, \"sendsDelivered\": %s, \"sendMs\": [",
                  d.ok ? "true" : "false", static_cast<std::uint64_t>(d.lv), d.spacingX, d.spacingY, d.radius,
                  d.originX, d.originY, static_cast<std::int64_t>(d.savedStyle),
                  static_cast<std::int64_t>(d.savedExStyle), endSessionMs, endSessionDelivered ? "true" : "false",
                  sendsDelivered ? "true" : "false");
    out += buf;
    for (std::size_t i = 0; i < sendMs.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%s%.3f", i ? ", " : "", sendMs[i]);
        out += buf;
    }
    out += "], \"icons\": [";
    for (std::size_t i = 0; i < d.icons.size(); ++i) {
        const deskIcon& ic = d.icons[i];
        std::snprintf(buf, sizeof buf, "%s{\"idx\": %" PRId64 ", \"hx\": %.17g, \"hy\": %.17g}", i ? ", " : "",
                      static_cast<std::int64_t>(ic.idx), ic.hx, ic.hy);
        out += buf;
    }
    out += "]}\n";
    writeWhole(name, out);
}

struct ballWindow {
    RECT r;
    DWORD pid;
};

BOOL CALLBACK addBall(HWND hwnd, LPARAM list) {
    wchar_t cls[64] = L"";
    GetClassNameW(hwnd, cls, 64);
    RECT r{};
    if (std::wcscmp(cls, L"ZibberMain") == 0 && IsWindowVisible(hwnd) && GetWindowRect(hwnd, &r)) {
        DWORD pid = 0;
        GetWindowThreadProcessId(hwnd, &pid);
        reinterpret_cast<std::vector<ballWindow>*>(list)->push_back({r, pid});
    }
    return TRUE;
}

void balls(const std::wstring& name) {
    std::vector<ballWindow> found;
    EnumWindows(addBall, reinterpret_cast<LPARAM>(&found));
    std::string out = "[";
    char buf[128];
    for (std::size_t i = 0; i < found.size(); ++i) {
        const RECT& r = found[i].r;
        std::snprintf(buf, sizeof buf, "%s[%d, %d, %d, %d, %" PRIu32 "]", i ? ", " : "", static_cast<int>(r.left),
                      static_cast<int>(r.top), static_cast<int>(r.right), static_cast<int>(r.bottom),
                      static_cast<std::uint32_t>(found[i].pid));
        out += buf;
    }
    out += "]\n";
    writeWhole(name, out);
}

double msSince(std::int64_t startNs) { return static_cast<double>(win->monotonicNs() - startNs) / 1e6; }

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    dir = argv[1];
    win = &windows::realWin32();
    world w;
    initWorld(w);
    theWorld = &w;
    win->SetProcessDPIAware();
    std::uint32_t dpi = win->GetDpiForSystem();
    w.dpiScale = (dpi ? dpi : 96) / 96.0;
    win->SystemParametersInfoW(SPI_GETWORKAREA, 0, &w.workArea, 0);

    for (int i = 2; i < argc; ++i) {
        std::wstring step = argv[i];
        if (step == L"init") {
            w.desk.init();
        } else if (step == L"move" && i + 2 < argc) {
            const std::int64_t dx = _wtoi(argv[i + 1]), dy = _wtoi(argv[i + 2]);
            i += 2;
            for (const deskIcon& ic : w.desk.icons) {
                w.desk.setPos(ic.idx, static_cast<std::int64_t>(ic.hx) + dx, static_cast<std::int64_t>(ic.hy) + dy);
            }
        } else if (step == L"sends" && i + 1 < argc) {
            const int n = _wtoi(argv[++i]);
            for (int k = 0; k < n; ++k) {
                const std::int64_t start = win->monotonicNs();
                desktop::sendResult r = w.desk.send(LVM_GETITEMCOUNT, 0, 0);
                sendMs.push_back(msSince(start));
                sendsDelivered = sendsDelivered && r.delivered;
            }
        } else if (step == L"restore") {
            w.desk.restore();
        } else if (step == L"wait" && i + 1 < argc) {
            const std::wstring path = pathOf(argv[++i]);
            for (int k = 0; k < 6000 && GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES; ++k) Sleep(10);
        } else if (step == L"dump" && i + 1 < argc) {
            dump(argv[++i]);
        } else if (step == L"balls" && i + 1 < argc) {
            balls(argv[++i]);
        } else if (step == L"endsession") {
            handle ballWindow = win->FindWindowW(u"ZibberMain", nullptr);
            std::uintptr_t result = 0;
            const std::int64_t start = win->monotonicNs();
            endSessionDelivered =
                ballWindow && win->SendMessageTimeoutW(ballWindow, WM_ENDSESSION, 1, 0, 0, 10000, &result) != 0;
            endSessionMs = msSince(start);
        } else {
            return 2;
        }
    }
    return 0;
}
