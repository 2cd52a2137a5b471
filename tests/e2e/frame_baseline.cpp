// What a frame at rest asks of the platform, and nothing else: an 8 ms thread
// timer whose every message queries the Control key and the cursor, in the
// same message loop as the toy. scripts/idle-cpu.sh measures it beside
// zibber.exe, so that the toy's cost at rest can be told from the platform's
// cost of that timer on the machine at hand. Ends by itself after ten minutes,
// so that it never outlives a failed measurement.
//
//   zibber-frame-baseline.exe [timer | window | key | all | time]
// takes the frame's queries away to see what each costs: the timer alone, the
// timer with one small window of the toy's kind shown (under Wine a program
// with a window pays for its display connection at every wait for a message,
// whatever it does), the timer and the key query, or (the default) the timer
// and both queries.
// `time` makes no timer: it calls each query a few thousand times in a row and
// prints what one call takes, in wall time and in the process's processor time.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

ULONGLONG endAt = 0;
bool queryKey = true;
bool queryCursor = true;

VOID CALLBACK frame(HWND, UINT, UINT_PTR, DWORD) {
    POINT cursor{0, 0};
    if (queryKey) GetAsyncKeyState(VK_CONTROL);
    if (queryCursor) GetCursorPos(&cursor);
    if (GetTickCount64() > endAt) PostQuitMessage(0);
}

double processorSeconds() {
    FILETIME created, ended, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) return 0;
    auto seconds = [](const FILETIME& t) {
        return static_cast<double>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

double wallSeconds() {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

template <class query>
void timeQuery(const wchar_t* name, query q) {
    constexpr int calls = 3000;
    const double wall0 = wallSeconds(), cpu0 = processorSeconds();
    for (int i = 0; i < calls; ++i) q();
    const double wall = wallSeconds() - wall0, cpu = processorSeconds() - cpu0;
    std::wprintf(L"%ls: %.1f us a call, %.1f us of them processor time (%d calls)\n", name, 1e6 * wall / calls,
                 1e6 * cpu / calls, calls);
}

int timeQueries() {
    timeQuery(L"GetCursorPos", [] {
        POINT cursor{0, 0};
        GetCursorPos(&cursor);
    });
    timeQuery(L"GetAsyncKeyState", [] { GetAsyncKeyState(VK_CONTROL); });
    return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR args, int) {
    const wchar_t* what = args != nullptr && args[0] != L'\0' ? args : L"all";
    bool window = false;
    if (std::wcscmp(what, L"timer") == 0) {
        queryKey = queryCursor = false;
    } else if (std::wcscmp(what, L"window") == 0) {
        queryKey = queryCursor = false;
        window = true;
    } else if (std::wcscmp(what, L"key") == 0) {
        queryCursor = false;
    } else if (std::wcscmp(what, L"time") == 0) {
        return timeQueries();
    } else if (std::wcscmp(what, L"all") != 0) {
        std::fwprintf(stderr, L"zibber-frame-baseline: unknown argument '%ls' (use timer, window, key, all or time)\n",
                      what);
        return 2;
    }
    endAt = GetTickCount64() + 600'000;
    if (window) {
        WNDCLASSEXW cls{};
        cls.cbSize = sizeof cls;
        cls.lpfnWndProc = DefWindowProcW;
        cls.hInstance = GetModuleHandleW(nullptr);
        cls.lpszClassName = L"ZibberBaseline";
        RegisterClassExW(&cls);
        HWND w = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, cls.lpszClassName,
                                 L"", WS_POPUP, 0, 0, 16, 16, nullptr, nullptr, cls.hInstance, nullptr);
        SetLayeredWindowAttributes(w, 0, 255, LWA_ALPHA);
        ShowWindow(w, SW_SHOWNOACTIVATE);
    }
    SetTimer(nullptr, 0, 8, frame);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    return 0;
}
