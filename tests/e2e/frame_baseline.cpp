// What a frame at rest asks of the platform, and nothing else: an 8 ms thread
// timer whose every message queries the Control key and the cursor, in the
// same message loop as the toy. scripts/idle-cpu.sh measures it beside
// zibber.exe, so that the toy's cost at rest can be told from the platform's
// cost of that timer on the machine at hand. Ends by itself after ten minutes,
// so that it never outlives a failed measurement.
//
//   zibber-frame-baseline.exe [timer | key | all]
// takes the frame's queries away to see what each costs: the timer alone, the
// timer and the key query, or (the default) the timer and both queries.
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

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR args, int) {
    const wchar_t* what = args != nullptr && args[0] != L'\0' ? args : L"all";
    if (std::wcscmp(what, L"timer") == 0) {
        queryKey = queryCursor = false;
    } else if (std::wcscmp(what, L"key") == 0) {
        queryCursor = false;
    } else if (std::wcscmp(what, L"all") != 0) {
        std::fwprintf(stderr, L"zibber-frame-baseline: unknown argument '%ls' (use timer, key or all)\n", what);
        return 2;
    }
    endAt = GetTickCount64() + 600'000;
    SetTimer(nullptr, 0, 8, frame);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    return 0;
}
