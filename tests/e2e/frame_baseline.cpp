// What a frame at rest asks of the platform, and nothing else: an 8 ms thread
// timer whose every message queries the Control key and the cursor, in the
// same message loop as the toy. scripts/idle-cpu.sh measures it beside
// zibber.exe, so that the toy's cost at rest can be told from the platform's
// cost of that timer on the machine at hand. Ends by itself after ten minutes,
// so that it never outlives a failed measurement.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {

ULONGLONG endAt = 0;

VOID CALLBACK frame(HWND, UINT, UINT_PTR, DWORD) {
    POINT cursor{0, 0};
    GetAsyncKeyState(VK_CONTROL);
    GetCursorPos(&cursor);
    if (GetTickCount64() > endAt) PostQuitMessage(0);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    endAt = GetTickCount64() + 600'000;
    SetTimer(nullptr, 0, 8, frame);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    return 0;
}
