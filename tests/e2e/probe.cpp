// zibber-probe: observes the toy from outside, as the platform sees it, for
// the end-to-end tests. Output goes to a file (a Wine program's output through
// a pipe can hang).
//
//   zibber-probe OUT.json windows [--exe NAME] [--samples N] [--interval-ms MS]
//       N snapshots (default 1), MS apart (default 20), of every visible
//       top-level window whose process runs NAME (default zibber.exe; "*" for
//       every process): handle, process id, class, title, style, extended
//       style, rectangle. Each snapshot also holds the time in ms since the
//       first one, the cursor and the left button. OUT.json.started appears
//       when the first snapshot is taken, so that a test can act meanwhile.
//   zibber-probe OUT.json send HWND MSG WPARAM LPARAM
//       Sends one message (numbers in decimal or 0x hex) with a 2 s time-out
//       and writes whether it was delivered, the result and how long it took.
//   zibber-probe OUT.json post HWND MSG WPARAM LPARAM
//       Posts one message to the window's queue, as the system posts input
//       and timers, and writes whether it was queued.
//   zibber-probe OUT.json activate X Y MS
//       Opens a small window of its own at (X, Y), makes it the foreground
//       window as a user switching windows would, keeps it up for MS ms and
//       writes whether it was still the foreground window then.
//
// Exit code 0 on success, 2 on bad arguments, 1 when OUT.json cannot be written.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <tlhelp32.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

namespace {

std::string utf8(const std::wstring& w) {
    if (w.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

bool parseNumber(const wchar_t* s, std::uint64_t& out) {
    if (!s || !*s) return false;
    bool negative = *s == L'-';
    if (negative) ++s;
    wchar_t* end = nullptr;
    unsigned long long v = std::wcstoull(s, &end, 0);
    if (!end || *end) return false;
    out = negative ? ~static_cast<std::uint64_t>(v) + 1 : static_cast<std::uint64_t>(v);
    return true;
}

// Process id -> executable name, lower-case.
std::map<DWORD, std::wstring> processNames() {
    std::map<DWORD, std::wstring> names;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return names;
    PROCESSENTRY32W pe{};
    pe.dwSize = sizeof pe;
    for (BOOL ok = Process32FirstW(snap, &pe); ok; ok = Process32NextW(snap, &pe)) {
        std::wstring name = pe.szExeFile;
        for (wchar_t& c : name) c = static_cast<wchar_t>(towlower(c));
        names[pe.th32ProcessID] = name;
    }
    CloseHandle(snap);
    return names;
}

struct enumState {
    std::wstring exe;
    std::map<DWORD, std::wstring> names;
    std::string json;
    bool first = true;
};

BOOL CALLBACK visit(HWND hwnd, LPARAM lp) {
    auto& st = *reinterpret_cast<enumState*>(lp);
    if (!IsWindowVisible(hwnd)) return TRUE;
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    auto it = st.names.find(pid);
    std::wstring exe = it == st.names.end() ? L"" : it->second;
    if (st.exe != L"*" && exe != st.exe) return TRUE;
    wchar_t cls[256] = {};
    wchar_t title[512] = {};
    GetClassNameW(hwnd, cls, 256);
    GetWindowTextW(hwnd, title, 512);
    RECT rc{};
    GetWindowRect(hwnd, &rc);
    auto style = static_cast<std::uint32_t>(GetWindowLongPtrW(hwnd, GWL_STYLE));
    auto exStyle = static_cast<std::uint32_t>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
    char buf[256];
    std::snprintf(buf, sizeof buf, "{\"hwnd\": %llu, \"pid\": %lu, ",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(hwnd)),
                  static_cast<unsigned long>(pid));
    if (!st.first) st.json += ", ";
    st.first = false;
    st.json += buf;
    st.json += "\"exe\": " + jsonString(utf8(exe)) + ", \"class\": " + jsonString(utf8(cls)) +
               ", \"title\": " + jsonString(utf8(title));
    std::snprintf(buf, sizeof buf, ", \"style\": %u, \"exStyle\": %u, \"rect\": [%ld, %ld, %ld, %ld]}", style,
                  exStyle, static_cast<long>(rc.left), static_cast<long>(rc.top), static_cast<long>(rc.right),
                  static_cast<long>(rc.bottom));
    st.json += buf;
    return TRUE;
}

int usage(const char* why) {
    std::fprintf(stderr, "zibber-probe: %s\n", why);
    return 2;
}

bool writeWhole(const wchar_t* path, const std::string& text) {
    std::wstring tmp = std::wstring(path) + L".tmp";
    FILE* f = _wfopen(tmp.c_str(), L"wb");
    if (!f) {
        std::fprintf(stderr, "zibber-probe: cannot create %ls (errno %d)\n", tmp.c_str(), errno);
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "zibber-probe: cannot write %ls\n", tmp.c_str());
        return false;
    }
    if (!MoveFileExW(tmp.c_str(), path, MOVEFILE_REPLACE_EXISTING)) {
        std::fprintf(stderr, "zibber-probe: cannot rename %ls (error %lu)\n", tmp.c_str(),
                     static_cast<unsigned long>(GetLastError()));
        return false;
    }
    return true;
}

int windowsCommand(const wchar_t* out, int argc, wchar_t** argv) {
    enumState st;
    st.exe = L"zibber.exe";
    std::uint64_t samples = 1, interval = 20;
    for (int i = 0; i < argc; ++i) {
        std::wstring a = argv[i];
        if (i + 1 >= argc) return usage("every option takes a value");
        if (a == L"--exe") {
            st.exe = argv[++i];
            for (wchar_t& c : st.exe) c = static_cast<wchar_t>(towlower(c));
        } else if (a == L"--samples") {
            if (!parseNumber(argv[++i], samples) || samples < 1 || samples > 100000) return usage("bad --samples");
        } else if (a == L"--interval-ms") {
            if (!parseNumber(argv[++i], interval) || interval > 60000) return usage("bad --interval-ms");
        } else {
            return usage("unknown option");
        }
    }
    RECT wa{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &wa, 0);
    char buf[256];
    std::snprintf(buf, sizeof buf, "{\"dpi\": %u, \"workArea\": [%ld, %ld, %ld, %ld], \"samples\": [",
                  GetDpiForSystem(), static_cast<long>(wa.left), static_cast<long>(wa.top),
                  static_cast<long>(wa.right), static_cast<long>(wa.bottom));
    std::string json = buf;
    LARGE_INTEGER freq, start;
    QueryPerformanceFrequency(&freq);
    QueryPerformanceCounter(&start);
    auto elapsedMs = [&] {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return 1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(freq.QuadPart);
    };
    for (std::uint64_t k = 0; k < samples; ++k) {
        // Sample on a fixed grid, whatever one snapshot costs.
        const double due = static_cast<double>(k * interval);
        for (double ms = elapsedMs(); ms < due; ms = elapsedMs()) {
            Sleep(static_cast<DWORD>(due - ms > 2 ? due - ms - 1 : 0));
        }
        const double t = elapsedMs();
        st.names = processNames();
        st.json.clear();
        st.first = true;
        EnumWindows(visit, reinterpret_cast<LPARAM>(&st));
        POINT cursor{};
        GetCursorPos(&cursor);
        bool left = (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0;
        std::snprintf(buf, sizeof buf, "%s{\"t\": %.1f, \"cursor\": [%ld, %ld], \"leftButton\": %s, \"windows\": [",
                      k ? ", " : "", t, static_cast<long>(cursor.x), static_cast<long>(cursor.y),
                      left ? "true" : "false");
        json += buf;
        json += st.json;
        json += "]}";
        if (k == 0) {
            std::wstring marker = std::wstring(out) + L".started";
            FILE* f = _wfopen(marker.c_str(), L"wb");
            if (f) std::fclose(f);
        }
    }
    json += "]}\n";
    return writeWhole(out, json) ? 0 : 1;
}

struct message {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

bool parseMessage(wchar_t** argv, message& out) {
    std::uint64_t h, m, wp, lp;
    if (!parseNumber(argv[0], h) || !parseNumber(argv[1], m) || !parseNumber(argv[2], wp) ||
        !parseNumber(argv[3], lp) || m > 0xFFFFFFFFu) {
        return false;
    }
    out = {reinterpret_cast<HWND>(static_cast<std::uintptr_t>(h)), static_cast<UINT>(m), static_cast<WPARAM>(wp),
           static_cast<LPARAM>(lp)};
    return true;
}

int postCommand(const wchar_t* out, int argc, wchar_t** argv) {
    message m{};
    if (argc != 4) return usage("post takes HWND MSG WPARAM LPARAM");
    if (!parseMessage(argv, m)) return usage("post takes four numbers");
    const bool ok = PostMessageW(m.hwnd, m.msg, m.wParam, m.lParam) != 0;
    return writeWhole(out, ok ? "{\"posted\": true}\n" : "{\"posted\": false}\n") ? 0 : 1;
}

int sendCommand(const wchar_t* out, int argc, wchar_t** argv) {
    message msg{};
    if (argc != 4) return usage("send takes HWND MSG WPARAM LPARAM");
    if (!parseMessage(argv, msg)) return usage("send takes four numbers");
    DWORD_PTR result = 0;
    LARGE_INTEGER freq{}, t0{}, t1{};
    QueryPerformanceFrequency(&freq);
    QueryPerformanceCounter(&t0);
    LRESULT ok = SendMessageTimeoutW(msg.hwnd, msg.msg, msg.wParam, msg.lParam, SMTO_ABORTIFHUNG, 2000, &result);
    QueryPerformanceCounter(&t1);
    const double ms = static_cast<double>(t1.QuadPart - t0.QuadPart) * 1000.0 / static_cast<double>(freq.QuadPart);
    char buf[128];
    std::snprintf(buf, sizeof buf, "{\"delivered\": %s, \"result\": %lld, \"ms\": %.1f}\n", ok ? "true" : "false",
                  static_cast<long long>(result), ms);
    return writeWhole(out, buf) ? 0 : 1;
}

int activateCommand(const wchar_t* out, int argc, wchar_t** argv) {
    if (argc != 3) return usage("activate takes X Y MS");
    std::uint64_t x, y, ms;
    if (!parseNumber(argv[0], x) || !parseNumber(argv[1], y) || !parseNumber(argv[2], ms) || ms > 60000) {
        return usage("activate takes three numbers");
    }
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    wc.lpszClassName = L"ZibberProbeWindow";
    RegisterClassExW(&wc);
    HWND w = CreateWindowExW(0, wc.lpszClassName, L"probe", WS_POPUP, static_cast<int>(x), static_cast<int>(y), 100,
                             100, nullptr, nullptr, wc.hInstance, nullptr);
    if (!w) return usage("no window");
    ShowWindow(w, SW_SHOW);
    SetForegroundWindow(w);
    const ULONGLONG until = GetTickCount64() + ms;
    while (GetTickCount64() < until) {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        Sleep(10);
    }
    const bool foreground = GetForegroundWindow() == w;
    DestroyWindow(w);
    char buf[64];
    std::snprintf(buf, sizeof buf, "{\"foreground\": %s}\n", foreground ? "true" : "false");
    return writeWhole(out, buf) ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Rectangles in real pixels at any dpi, as the toy itself sees them.
    SetProcessDPIAware();
    if (argc < 3) return usage("usage: zibber-probe OUT.json windows|send|post|activate ...");
    std::wstring cmd = argv[2];
    if (cmd == L"windows") return windowsCommand(argv[1], argc - 3, argv + 3);
    if (cmd == L"send") return sendCommand(argv[1], argc - 3, argv + 3);
    if (cmd == L"post") return postCommand(argv[1], argc - 3, argv + 3);
    if (cmd == L"activate") return activateCommand(argv[1], argc - 3, argv + 3);
    return usage("unknown command");
}
