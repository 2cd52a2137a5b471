// Binds the seam's table to the real user32, gdi32 and kernel32.
//
// Each function is looked up by name at its first call, so a function that
// the running Windows lacks (GetDpiForSystem before Windows 10 1607) answers
// like a failed call, with 0, instead of keeping the program from starting.
// Only the files beside this one include <windows.h>.
// The seam comes first: <windows.h> defines its constants as macros.
#include "platform/windows/binding.h"
#include "platform/win32_api.h"

#include "platform/windows/windows_headers.h"
#include <commctrl.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <thread>
#include <type_traits>


namespace zibber::windows {
namespace {

// --- The records must be the SDK's, byte for byte. ---
static_assert(sizeof(handle) == sizeof(HWND));
// drawText casts a rect pointer straight to RECT, so a field that moved would pass wrong
// coordinates without any compile error. This check turns such a drift into a build failure.
static_assert(sizeof(rect) == sizeof(RECT) && offsetof(rect, L) == offsetof(RECT, left) &&
              offsetof(rect, T) == offsetof(RECT, top) && offsetof(rect, R) == offsetof(RECT, right) &&
              offsetof(rect, B) == offsetof(RECT, bottom));
// clientToScreen, getCursorPos and updateLayeredWindow hand the caller's point to Windows by
// pointer cast, and the first two have Windows write into it. Size and both offsets must therefore
// agree.
static_assert(sizeof(point) == sizeof(POINT) && offsetof(point, X) == offsetof(POINT, x) &&
              offsetof(point, Y) == offsetof(POINT, y));
static_assert(sizeof(size) == sizeof(SIZE) && offsetof(size, Cx) == offsetof(SIZE, cx) &&
              offsetof(size, Cy) == offsetof(SIZE, cy));
// getMessage lets Windows fill the caller's msg in place, and translateMessage and dispatchMessage
// read it back the same way. A smaller msg would let GetMessageW write past its end.
static_assert(sizeof(msg) == sizeof(MSG) && offsetof(msg, Hwnd) == offsetof(MSG, hwnd) &&
              offsetof(msg, Message) == offsetof(MSG, message) && offsetof(msg, WParam) == offsetof(MSG, wParam) &&
              offsetof(msg, LParam) == offsetof(MSG, lParam) && offsetof(msg, Time) == offsetof(MSG, time) &&
              offsetof(msg, Pt) == offsetof(MSG, pt));
// 80 bytes is the size with 8-byte pointers: five 4-byte fields plus seven pointer-sized ones come
// to 76, and the layout below shows the rest: 4+4, 8, 4+4, then seven times 8. A 32-bit build
// stops here.
static_assert(sizeof(wndClassEx) == sizeof(WNDCLASSEXW) && sizeof(wndClassEx) == 80 &&
              offsetof(wndClassEx, Size) == offsetof(WNDCLASSEXW, cbSize) &&
              offsetof(wndClassEx, Style) == offsetof(WNDCLASSEXW, style) &&
              offsetof(wndClassEx, WndProc) == offsetof(WNDCLASSEXW, lpfnWndProc) &&
              offsetof(wndClassEx, ClsExtra) == offsetof(WNDCLASSEXW, cbClsExtra) &&
              offsetof(wndClassEx, WndExtra) == offsetof(WNDCLASSEXW, cbWndExtra) &&
              offsetof(wndClassEx, Instance) == offsetof(WNDCLASSEXW, hInstance) &&
              offsetof(wndClassEx, Icon) == offsetof(WNDCLASSEXW, hIcon) &&
              offsetof(wndClassEx, Cursor) == offsetof(WNDCLASSEXW, hCursor) &&
              offsetof(wndClassEx, Background) == offsetof(WNDCLASSEXW, hbrBackground) &&
              offsetof(wndClassEx, MenuName) == offsetof(WNDCLASSEXW, lpszMenuName) &&
              offsetof(wndClassEx, ClassName) == offsetof(WNDCLASSEXW, lpszClassName) &&
              offsetof(wndClassEx, IconSm) == offsetof(WNDCLASSEXW, hIconSm));
// 40 bytes is three 4-byte fields, two 2-byte ones and six more 4-byte ones: 12+4+24.
// createDIBSection passes the caller's header on by cast, so the layout has to match exactly.
static_assert(sizeof(bitmapInfoHeader) == sizeof(BITMAPINFOHEADER) && sizeof(bitmapInfoHeader) == 40 &&
              offsetof(bitmapInfoHeader, Size) == offsetof(BITMAPINFOHEADER, biSize) &&
              offsetof(bitmapInfoHeader, Width) == offsetof(BITMAPINFOHEADER, biWidth) &&
              offsetof(bitmapInfoHeader, Height) == offsetof(BITMAPINFOHEADER, biHeight) &&
              offsetof(bitmapInfoHeader, Planes) == offsetof(BITMAPINFOHEADER, biPlanes) &&
              offsetof(bitmapInfoHeader, Bits) == offsetof(BITMAPINFOHEADER, biBitCount) &&
              offsetof(bitmapInfoHeader, Compression) == offsetof(BITMAPINFOHEADER, biCompression) &&
              offsetof(bitmapInfoHeader, SizeImage) == offsetof(BITMAPINFOHEADER, biSizeImage) &&
              offsetof(bitmapInfoHeader, XPels) == offsetof(BITMAPINFOHEADER, biXPelsPerMeter) &&
              offsetof(bitmapInfoHeader, YPels) == offsetof(BITMAPINFOHEADER, biYPelsPerMeter) &&
              offsetof(bitmapInfoHeader, ClrUsed) == offsetof(BITMAPINFOHEADER, biClrUsed) &&
              offsetof(bitmapInfoHeader, ClrImportant) == offsetof(BITMAPINFOHEADER, biClrImportant));
static_assert(sizeof(blendFunc) == sizeof(BLENDFUNCTION) &&
              offsetof(blendFunc, Op) == offsetof(BLENDFUNCTION, BlendOp) &&
              offsetof(blendFunc, Flags) == offsetof(BLENDFUNCTION, BlendFlags) &&
              offsetof(blendFunc, Alpha) == offsetof(BLENDFUNCTION, SourceConstantAlpha) &&
              offsetof(blendFunc, Format) == offsetof(BLENDFUNCTION, AlphaFormat));
// w() reinterprets UTF-16 strings as wide strings, which only works where wchar_t is 16 bits, as
// on Windows.
static_assert(sizeof(wchar_t) == sizeof(char16_t));
// No adapter here takes an lvItemW, so nothing else in this file would notice a mismatch. iGroup
// sits near the end of the record and the SDK declares it only for Vista and later targets, so it
// also pins the target version the headers are set to.
static_assert(sizeof(lvItemW) == sizeof(LVITEMW) && offsetof(lvItemW, iSubItem) == offsetof(LVITEMW, iSubItem) &&
              offsetof(lvItemW, pszText) == offsetof(LVITEMW, pszText) &&
              offsetof(lvItemW, cchTextMax) == offsetof(LVITEMW, cchTextMax) &&
              offsetof(lvItemW, iGroup) == offsetof(LVITEMW, iGroup));

// --- Lazy lookup by name. ---
HMODULE library(const wchar_t* name) {
    // A DLL that is already in the process is used as it is; otherwise it is loaded and not
    // released, because the function pointers cached by resolve() must stay valid until the
    // program ends.
    HMODULE m = GetModuleHandleW(name);
    return m ? m : LoadLibraryW(name);
}

// Fills `slot` on the first call and returns it from then on. `slot` and `tried` belong to the
// caller: each use of ZIBBER_SDK is its own lambda with its own pair of statics, so every call
// site caches separately, even for the same function.
template <class Fn>
Fn resolve(Fn& slot, bool& tried, const wchar_t* dll, const char* name) {
    if (!tried) {
        // Set before the lookup, so a missing library or function is searched for once. Later
        // calls then return the null slot at once, and the adapter answers with its failure value.
        tried = true;
        if (HMODULE m = library(dll)) {
            // GetProcAddress returns a generic function pointer, or null when the export is
            // missing. Nothing checks the signature at run time, so Fn has to be the exact type,
            // calling convention included.
            slot = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name)));
        }
    }
    return slot;
}

// The platform function `name` from `dll`, typed as the SDK declares it.
#define ZIBBER_SDK(dll, name)                                          \
    ([]() {                                                            \
        static decltype(&::name) fn = nullptr;                         \
        static bool tried = false;                                     \
        return resolve(fn, tried, L##dll, #name);                      \
    }())

// h() and as() are a pair: h() turns an SDK handle or pointer into the seam's handle, and as()
// turns it back. Only the type changes, so null becomes 0 and 0 becomes null.
template <class T>
handle h(T v) {
    return reinterpret_cast<handle>(v);
}
template <class T>
T as(handle v) {
    return reinterpret_cast<T>(v);
}
// Null stays null, which matters where Windows gives it a meaning: any class or title in
// FindWindowW, an unnamed mutex in CreateMutexW, the program's own module in GetModuleHandleW.
const wchar_t* w(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }

// --- Callbacks: a few fixed trampolines carry the portable procedures. ---
constexpr std::size_t kSlots = 8;
// Shared by window classes and timers. slotFor() is the only writer and entries are not cleared,
// so a process can use at most eight different procedures in total, and a trampoline's target
// stays fixed once Windows knows its address.
std::array<wndProcFn, kSlots> procSlots{};

// Windows calls back through a bare address with its own calling convention and no room for a
// portable function pointer. Each N is a separate function with its own address, and N tells it
// which slot to call. The slot is filled before the address is handed out, so it is not empty
// here.
template <std::size_t N>
LRESULT CALLBACK procTrampoline(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return procSlots[N](h(hwnd), message, wParam, lParam);
}

// Fits a timer callback into the window procedure's shape: the timer id arrives as wparam and the
// tick count as lparam. A timer callback returns nothing, so the procedure's result is dropped.
template <std::size_t N>
VOID CALLBACK timerTrampoline(HWND hwnd, UINT message, UINT_PTR id, DWORD time) {
    procSlots[N](h(hwnd), message, id, static_cast<lparam>(time));
}

template <std::size_t... I>
constexpr std::array<WNDPROC, kSlots> procTable(std::index_sequence<I...>) {
    return {&procTrampoline<I>...};
}
template <std::size_t... I>
constexpr std::array<TIMERPROC, kSlots> timerTable(std::index_sequence<I...>) {
    return {&timerTrampoline<I>...};
}
// Indexed by the number slotFor() returns. The same number is valid in timerTrampolines, so a
// procedure used for both a class and a timer takes one slot.
const std::array<WNDPROC, kSlots> procTrampolines = procTable(std::make_index_sequence<kSlots>{});
const std::array<TIMERPROC, kSlots> timerTrampolines = timerTable(std::make_index_sequence<kSlots>{});

// The slot that carries `fn`, taking a free one the first time; kSlots when full.
std::size_t slotFor(wndProcFn fn) {
    // The whole array is searched for `fn` before a free slot is taken, so repeated use costs
    // nothing: A, B, A gives 0, 1, 0. Callers must rule out null first, since null would match an
    // empty slot and come back as if it were carried.
    for (std::size_t i = 0; i < kSlots; ++i) {
        if (procSlots[i] == fn) return i;
    }
    for (std::size_t i = 0; i < kSlots; ++i) {
        if (!procSlots[i]) {
            procSlots[i] = fn;
            return i;
        }
    }
    return kSlots;
}

// --- The adapters, one per function. ---
handle findWindow(const char16_t* c, const char16_t* n) {
    auto f = ZIBBER_SDK("user32.dll", FindWindowW);
    return f ? h(f(w(c), w(n))) : 0;
}
handle findWindowEx(handle p, handle a, const char16_t* c, const char16_t* n) {
    auto f = ZIBBER_SDK("user32.dll", FindWindowExW);
    return f ? h(f(as<HWND>(p), as<HWND>(a), w(c), w(n))) : 0;
}
std::uint32_t getWindowThreadProcessId(handle hwnd, std::uint32_t* pid) {
    auto f = ZIBBER_SDK("user32.dll", GetWindowThreadProcessId);
    DWORD id = 0;
    DWORD tid = f ? f(as<HWND>(hwnd), &id) : 0;
    if (pid) *pid = id;
    return tid;
}
std::int32_t clientToScreen(handle hwnd, point* pt) {
    auto f = ZIBBER_SDK("user32.dll", ClientToScreen);
    return f ? f(as<HWND>(hwnd), reinterpret_cast<POINT*>(pt)) : 0;
}
lresult sendMessageTimeout(handle hwnd, std::uint32_t m, wparam wp, lparam lp, std::uint32_t flags,
                           std::uint32_t timeout, std::uintptr_t* result) {
    auto f = ZIBBER_SDK("user32.dll", SendMessageTimeoutW);
    DWORD_PTR r = 0;
    lresult ok = f ? f(as<HWND>(hwnd), m, wp, lp, flags, timeout, &r) : 0;
    if (result) *result = r;
    return ok;
}
std::int32_t postMessage(handle hwnd, std::uint32_t m, wparam wp, lparam lp) {
    auto f = ZIBBER_SDK("user32.dll", PostMessageW);
    return f ? f(as<HWND>(hwnd), m, wp, lp) : 0;
}
std::intptr_t getWindowLongPtr(handle hwnd, std::int32_t index) {
    auto f = ZIBBER_SDK("user32.dll", GetWindowLongPtrW);
    return f ? f(as<HWND>(hwnd), index) : 0;
}
std::intptr_t setWindowLongPtr(handle hwnd, std::int32_t index, std::intptr_t value) {
    auto f = ZIBBER_SDK("user32.dll", SetWindowLongPtrW);
    return f ? f(as<HWND>(hwnd), index, value) : 0;
}
handle openProcess(std::uint32_t access, std::int32_t inherit, std::uint32_t pid) {
    auto f = ZIBBER_SDK("kernel32.dll", OpenProcess);
    return f ? h(f(access, inherit, pid)) : 0;
}
std::uintptr_t virtualAllocEx(handle process, std::uintptr_t address, std::size_t bytes, std::uint32_t type,
                              std::uint32_t protect) {
    auto f = ZIBBER_SDK("kernel32.dll", VirtualAllocEx);
    return f ? h(f(as<HANDLE>(process), as<LPVOID>(address), bytes, type, protect)) : 0;
}
std::int32_t virtualFreeEx(handle process, std::uintptr_t address, std::size_t bytes, std::uint32_t type) {
    auto f = ZIBBER_SDK("kernel32.dll", VirtualFreeEx);
    return f ? f(as<HANDLE>(process), as<LPVOID>(address), bytes, type) : 0;
}
std::int32_t readProcessMemory(handle process, std::uintptr_t address, void* buffer, std::size_t bytes,
                               std::size_t* read) {
    auto f = ZIBBER_SDK("kernel32.dll", ReadProcessMemory);
    SIZE_T n = 0;
    std::int32_t ok = f ? f(as<HANDLE>(process), as<LPCVOID>(address), buffer, bytes, &n) : 0;
    if (read) *read = n;
    return ok;
}
std::int32_t closeHandle(handle object) {
    auto f = ZIBBER_SDK("kernel32.dll", CloseHandle);
    return f ? f(as<HANDLE>(object)) : 0;
}
std::int32_t writeProcessMemory(handle process, std::uintptr_t address, const void* buffer, std::size_t bytes,
                                std::size_t* written) {
    auto f = ZIBBER_SDK("kernel32.dll", WriteProcessMemory);
    SIZE_T n = 0;
    std::int32_t ok = f ? f(as<HANDLE>(process), as<LPVOID>(address), buffer, bytes, &n) : 0;
    if (written) *written = n;
    return ok;
}
handle createMutex(void* attributes, std::int32_t initialOwner, const char16_t* name) {
    auto f = ZIBBER_SDK("kernel32.dll", CreateMutexW);
    return f ? h(f(static_cast<LPSECURITY_ATTRIBUTES>(attributes), initialOwner, w(name))) : 0;
}
std::uint32_t waitForSingleObject(handle object, std::uint32_t timeoutMs) {
    auto f = ZIBBER_SDK("kernel32.dll", WaitForSingleObject);
    return f ? f(as<HANDLE>(object), timeoutMs) : WAIT_FAILED;
}
std::int32_t releaseMutex(handle mutex) {
    auto f = ZIBBER_SDK("kernel32.dll", ReleaseMutex);
    return f ? f(as<HANDLE>(mutex)) : 0;
}
std::int32_t regCreateKeyEx(handle key, const char16_t* subKey, std::uint32_t reserved, char16_t* className,
                            std::uint32_t options, std::uint32_t access, void* security, handle* result,
                            std::uint32_t* disposition) {
    auto f = ZIBBER_SDK("advapi32.dll", RegCreateKeyExW);
    if (!f) return ERROR_PROC_NOT_FOUND;
    HKEY made = nullptr;
    DWORD how = 0;
    const LSTATUS status = f(as<HKEY>(key), w(subKey), reserved, reinterpret_cast<wchar_t*>(className), options,
                             access, static_cast<LPSECURITY_ATTRIBUTES>(security), &made, &how);
    if (result) *result = h(made);
    if (disposition) *disposition = how;
    return status;
}
std::int32_t regOpenKeyEx(handle key, const char16_t* subKey, std::uint32_t options, std::uint32_t access,
                          handle* result) {
    auto f = ZIBBER_SDK("advapi32.dll", RegOpenKeyExW);
    if (!f) return ERROR_PROC_NOT_FOUND;
    HKEY opened = nullptr;
    const LSTATUS status = f(as<HKEY>(key), w(subKey), options, access, &opened);
    if (result) *result = h(opened);
    return status;
}
std::int32_t regSetValueEx(handle key, const char16_t* name, std::uint32_t reserved, std::uint32_t type,
                           const std::uint8_t* data, std::uint32_t bytes) {
    auto f = ZIBBER_SDK("advapi32.dll", RegSetValueExW);
    return f ? f(as<HKEY>(key), w(name), reserved, type, data, bytes) : ERROR_PROC_NOT_FOUND;
}
std::int32_t regQueryValueEx(handle key, const char16_t* name, std::uint32_t* reserved, std::uint32_t* type,
                             std::uint8_t* data, std::uint32_t* bytes) {
    auto f = ZIBBER_SDK("advapi32.dll", RegQueryValueExW);
    if (!f) return ERROR_PROC_NOT_FOUND;
    DWORD kind = 0, n = bytes ? *bytes : 0;
    const LSTATUS status =
        f(as<HKEY>(key), w(name), reinterpret_cast<LPDWORD>(reserved), &kind, data, bytes ? &n : nullptr);
    if (type) *type = kind;
    if (bytes) *bytes = n;
    return status;
}
std::int32_t regDeleteKey(handle key, const char16_t* subKey) {
    auto f = ZIBBER_SDK("advapi32.dll", RegDeleteKeyW);
    return f ? f(as<HKEY>(key), w(subKey)) : ERROR_PROC_NOT_FOUND;
}
std::int32_t regCloseKey(handle key) {
    auto f = ZIBBER_SDK("advapi32.dll", RegCloseKey);
    return f ? f(as<HKEY>(key)) : ERROR_PROC_NOT_FOUND;
}
// The portable handler, carried by one fixed trampoline of the platform's shape.
faultFn faultHandler = nullptr;
LONG WINAPI faultTrampoline(EXCEPTION_POINTERS*) { return faultHandler ? faultHandler() : EXCEPTION_CONTINUE_SEARCH; }
void setUnhandledExceptionFilter(faultFn filter) {
    auto f = ZIBBER_SDK("kernel32.dll", SetUnhandledExceptionFilter);
    faultHandler = filter;
    if (f) f(filter ? faultTrampoline : nullptr);
}
std::int32_t setUserObjectInformation(handle object, std::int32_t index, void* info, std::uint32_t bytes) {
    auto f = ZIBBER_SDK("user32.dll", SetUserObjectInformationW);
    return f ? f(as<HANDLE>(object), index, info, bytes) : 0;
}
std::uint16_t registerClassEx(const wndClassEx* cls) {
    auto f = ZIBBER_SDK("user32.dll", RegisterClassExW);
    if (!f || !cls) return 0;
    WNDCLASSEXW c{};
    static_assert(sizeof(c) == sizeof(*cls));
    c.cbSize = cls->Size;
    c.style = cls->Style;
    c.lpfnWndProc = nullptr;
    if (cls->WndProc) {
        std::size_t slot = slotFor(cls->WndProc);
        if (slot == kSlots) return 0;
        c.lpfnWndProc = procTrampolines[slot];
    }
    c.cbClsExtra = cls->ClsExtra;
    c.cbWndExtra = cls->WndExtra;
    c.hInstance = as<HINSTANCE>(cls->Instance);
    c.hIcon = as<HICON>(cls->Icon);
    c.hCursor = as<HCURSOR>(cls->Cursor);
    c.hbrBackground = as<HBRUSH>(cls->Background);
    c.lpszMenuName = w(cls->MenuName);
    c.lpszClassName = w(cls->ClassName);
    c.hIconSm = as<HICON>(cls->IconSm);
    return f(&c);
}
handle loadCursor(handle instance, std::uintptr_t id) {
    auto f = ZIBBER_SDK("user32.dll", LoadCursorW);
    return f ? h(f(as<HINSTANCE>(instance), reinterpret_cast<LPCWSTR>(id))) : 0;
}
std::int32_t getMessage(msg* m, handle hwnd, std::uint32_t lo, std::uint32_t hi) {
    auto f = ZIBBER_SDK("user32.dll", GetMessageW);
    return f ? f(reinterpret_cast<MSG*>(m), as<HWND>(hwnd), lo, hi) : -1;
}
std::int32_t translateMessage(const msg* m) {
    auto f = ZIBBER_SDK("user32.dll", TranslateMessage);
    return f ? f(reinterpret_cast<const MSG*>(m)) : 0;
}
lresult dispatchMessage(const msg* m) {
    auto f = ZIBBER_SDK("user32.dll", DispatchMessageW);
    return f ? f(reinterpret_cast<const MSG*>(m)) : 0;
}
std::uintptr_t setTimer(handle hwnd, std::uintptr_t id, std::uint32_t ms, wndProcFn proc) {
    auto f = ZIBBER_SDK("user32.dll", SetTimer);
    if (!f) return 0;
    TIMERPROC tp = nullptr;
    if (proc) {
        std::size_t slot = slotFor(proc);
        if (slot == kSlots) return 0;
        tp = timerTrampolines[slot];
    }
    return f(as<HWND>(hwnd), id, ms, tp);
}
std::int32_t setProcessDpiAware() {
    auto f = ZIBBER_SDK("user32.dll", SetProcessDPIAware);
    return f ? f() : 0;
}
std::uint32_t getDpiForSystem() {
    // Declared by the SDK only for newer targets; look it up by its plain type.
    using fn = UINT(WINAPI*)();
    static fn f = nullptr;
    static bool tried = false;
    return resolve(f, tried, L"user32.dll", "GetDpiForSystem") ? f() : 0;
}
handle getModuleHandle(const char16_t* name) {
    auto f = ZIBBER_SDK("kernel32.dll", GetModuleHandleW);
    return f ? h(f(w(name))) : 0;
}
handle createFont(std::int32_t height, std::int32_t width, std::int32_t esc, std::int32_t orient,
                  std::int32_t weight, std::uint32_t italic, std::uint32_t underline, std::uint32_t strike,
                  std::uint32_t charset, std::uint32_t outPrec, std::uint32_t clipPrec, std::uint32_t quality,
                  std::uint32_t pitch, const char16_t* face) {
    auto f = ZIBBER_SDK("gdi32.dll", CreateFontW);
    return f ? h(f(height, width, esc, orient, weight, italic, underline, strike, charset, outPrec, clipPrec,
                   quality, pitch, w(face)))
             : 0;
}
std::int32_t systemParametersInfo(std::uint32_t action, std::uint32_t param, void* data, std::uint32_t winIni) {
    auto f = ZIBBER_SDK("user32.dll", SystemParametersInfoW);
    return f ? f(action, param, data, winIni) : 0;
}
std::int32_t getCursorPos(point* pt) {
    auto f = ZIBBER_SDK("user32.dll", GetCursorPos);
    return f ? f(reinterpret_cast<POINT*>(pt)) : 0;
}
handle beginDeferWindowPos(std::int32_t n) {
    auto f = ZIBBER_SDK("user32.dll", BeginDeferWindowPos);
    return f ? h(f(n)) : 0;
}
handle deferWindowPos(handle batch, handle hwnd, handle after, std::int32_t x, std::int32_t y, std::int32_t cx,
                      std::int32_t cy, std::uint32_t flags) {
    auto f = ZIBBER_SDK("user32.dll", DeferWindowPos);
    return f ? h(f(as<HDWP>(batch), as<HWND>(hwnd), as<HWND>(after), x, y, cx, cy, flags)) : 0;
}
std::int32_t endDeferWindowPos(handle batch) {
    auto f = ZIBBER_SDK("user32.dll", EndDeferWindowPos);
    return f ? f(as<HDWP>(batch)) : 0;
}
std::int32_t setWindowPos(handle hwnd, handle after, std::int32_t x, std::int32_t y, std::int32_t cx,
                          std::int32_t cy, std::uint32_t flags) {
    auto f = ZIBBER_SDK("user32.dll", SetWindowPos);
    return f ? f(as<HWND>(hwnd), as<HWND>(after), x, y, cx, cy, flags) : 0;
}
handle createWindowEx(std::uint32_t ex, const char16_t* cls, const char16_t* title, std::uint32_t style,
                      std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, handle parent,
                      handle menu, handle instance, void* param) {
    auto f = ZIBBER_SDK("user32.dll", CreateWindowExW);
    return f ? h(f(ex, w(cls), w(title), style, x, y, width, height, as<HWND>(parent), as<HMENU>(menu),
                   as<HINSTANCE>(instance), param))
             : 0;
}
std::int32_t showWindow(handle hwnd, std::int32_t cmd) {
    auto f = ZIBBER_SDK("user32.dll", ShowWindow);
    return f ? f(as<HWND>(hwnd), cmd) : 0;
}
std::int32_t destroyWindow(handle hwnd) {
    auto f = ZIBBER_SDK("user32.dll", DestroyWindow);
    return f ? f(as<HWND>(hwnd)) : 0;
}
void postQuitMessage(std::int32_t code) {
    if (auto f = ZIBBER_SDK("user32.dll", PostQuitMessage)) f(code);
}
lresult defWindowProc(handle hwnd, std::uint32_t m, wparam wp, lparam lp) {
    auto f = ZIBBER_SDK("user32.dll", DefWindowProcW);
    return f ? f(as<HWND>(hwnd), m, wp, lp) : 0;
}
handle setCapture(handle hwnd) {
    auto f = ZIBBER_SDK("user32.dll", SetCapture);
    return f ? h(f(as<HWND>(hwnd))) : 0;
}
std::int32_t releaseCapture() {
    auto f = ZIBBER_SDK("user32.dll", ReleaseCapture);
    return f ? f() : 0;
}
std::int16_t getAsyncKeyState(std::int32_t vk) {
    auto f = ZIBBER_SDK("user32.dll", GetAsyncKeyState);
    return f ? f(vk) : 0;
}
std::int32_t updateLayeredWindow(handle hwnd, handle screenDC, const point* dst, const size* sz, handle srcDC,
                                 const point* src, std::uint32_t key, const blendFunc* blend,
                                 std::uint32_t flags) {
    auto f = ZIBBER_SDK("user32.dll", UpdateLayeredWindow);
    return f ? f(as<HWND>(hwnd), as<HDC>(screenDC), reinterpret_cast<POINT*>(const_cast<point*>(dst)),
                 reinterpret_cast<SIZE*>(const_cast<size*>(sz)), as<HDC>(srcDC),
                 reinterpret_cast<POINT*>(const_cast<point*>(src)), key,
                 reinterpret_cast<BLENDFUNCTION*>(const_cast<blendFunc*>(blend)), flags)
             : 0;
}
handle createCompatibleDC(handle dc) {
    auto f = ZIBBER_SDK("gdi32.dll", CreateCompatibleDC);
    return f ? h(f(as<HDC>(dc))) : 0;
}
handle createDIBSection(handle dc, const bitmapInfoHeader* header, std::uint32_t usage, void** bits,
                        handle section, std::uint32_t offset) {
    auto f = ZIBBER_SDK("gdi32.dll", CreateDIBSection);
    if (!f) {
        if (bits) *bits = nullptr;
        return 0;
    }
    // BITMAPINFO begins with the header; no colour table follows for 32-bit sections.
    return h(f(as<HDC>(dc), reinterpret_cast<const BITMAPINFO*>(header), usage, bits, as<HANDLE>(section),
               offset));
}
handle selectObject(handle dc, handle object) {
    auto f = ZIBBER_SDK("gdi32.dll", SelectObject);
    return f ? h(f(as<HDC>(dc), as<HGDIOBJ>(object))) : 0;
}
std::int32_t deleteObject(handle object) {
    auto f = ZIBBER_SDK("gdi32.dll", DeleteObject);
    return f ? f(as<HGDIOBJ>(object)) : 0;
}
std::int32_t deleteDC(handle dc) {
    auto f = ZIBBER_SDK("gdi32.dll", DeleteDC);
    return f ? f(as<HDC>(dc)) : 0;
}
std::int32_t setForegroundWindow(handle hwnd) {
    auto f = ZIBBER_SDK("user32.dll", SetForegroundWindow);
    return f ? f(as<HWND>(hwnd)) : 0;
}
handle setFocus(handle hwnd) {
    auto f = ZIBBER_SDK("user32.dll", SetFocus);
    return f ? h(f(as<HWND>(hwnd))) : 0;
}
std::int32_t drawText(handle dc, const char16_t* text, std::int32_t count, rect* r, std::uint32_t format) {
    auto f = ZIBBER_SDK("user32.dll", DrawTextW);
    return f ? f(as<HDC>(dc), w(text), count, reinterpret_cast<RECT*>(r), format) : 0;
}
std::int32_t setBkMode(handle dc, std::int32_t mode) {
    auto f = ZIBBER_SDK("gdi32.dll", SetBkMode);
    return f ? f(as<HDC>(dc), mode) : 0;
}
std::uint32_t setTextColor(handle dc, std::uint32_t color) {
    auto f = ZIBBER_SDK("gdi32.dll", SetTextColor);
    return f ? f(as<HDC>(dc), color) : CLR_INVALID;
}
std::int32_t gdiFlush() {
    auto f = ZIBBER_SDK("gdi32.dll", GdiFlush);
    return f ? f() : 0;
}

// Nanoseconds from an arbitrary start that do not run backwards. Only differences between two
// readings mean anything; they cannot be compared with wallClock().
std::int64_t monotonic() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
// Follows the system clock, so it can jump either way when the time is set. Use monotonic() for
// measuring durations.
std::int64_t wallClock() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}
void sleepFor(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

const win32 table = {
    .FindWindowW = findWindow,
    .FindWindowExW = findWindowEx,
    .GetWindowThreadProcessId = getWindowThreadProcessId,
    .ClientToScreen = clientToScreen,
    .SendMessageTimeoutW = sendMessageTimeout,
    .PostMessageW = postMessage,
    .GetWindowLongPtrW = getWindowLongPtr,
    .SetWindowLongPtrW = setWindowLongPtr,
    .OpenProcess = openProcess,
    .VirtualAllocEx = virtualAllocEx,
    .VirtualFreeEx = virtualFreeEx,
    .ReadProcessMemory = readProcessMemory,
    .CloseHandle = closeHandle,
    .WriteProcessMemory = writeProcessMemory,
    .CreateMutexW = createMutex,
    .WaitForSingleObject = waitForSingleObject,
    .ReleaseMutex = releaseMutex,
    .RegCreateKeyExW = regCreateKeyEx,
    .RegOpenKeyExW = regOpenKeyEx,
    .RegSetValueExW = regSetValueEx,
    .RegQueryValueExW = regQueryValueEx,
    .RegDeleteKeyW = regDeleteKey,
    .RegCloseKey = regCloseKey,
    .SetUnhandledExceptionFilter = setUnhandledExceptionFilter,
    .SetUserObjectInformationW = setUserObjectInformation,
    .RegisterClassExW = registerClassEx,
    .LoadCursorW = loadCursor,
    .GetMessageW = getMessage,
    .TranslateMessage = translateMessage,
    .DispatchMessageW = dispatchMessage,
    .SetTimer = setTimer,
    .SetProcessDPIAware = setProcessDpiAware,
    .GetDpiForSystem = getDpiForSystem,
    .GetModuleHandleW = getModuleHandle,
    .CreateFontW = createFont,
    .SystemParametersInfoW = systemParametersInfo,
    .GetCursorPos = getCursorPos,
    .BeginDeferWindowPos = beginDeferWindowPos,
    .DeferWindowPos = deferWindowPos,
    .EndDeferWindowPos = endDeferWindowPos,
    .SetWindowPos = setWindowPos,
    .CreateWindowExW = createWindowEx,
    .ShowWindow = showWindow,
    .DestroyWindow = destroyWindow,
    .PostQuitMessage = postQuitMessage,
    .DefWindowProcW = defWindowProc,
    .SetCapture = setCapture,
    .ReleaseCapture = releaseCapture,
    .GetAsyncKeyState = getAsyncKeyState,
    .UpdateLayeredWindow = updateLayeredWindow,
    .CreateCompatibleDC = createCompatibleDC,
    .CreateDIBSection = createDIBSection,
    .SelectObject = selectObject,
    .DeleteObject = deleteObject,
    .DeleteDC = deleteDC,
    .SetForegroundWindow = setForegroundWindow,
    .SetFocus = setFocus,
    .DrawTextW = drawText,
    .SetBkMode = setBkMode,
    .SetTextColor = setTextColor,
    .GdiFlush = gdiFlush,
    .monotonicNs = monotonic,
    .wallClockNs = wallClock,
    .sleepMs = sleepFor,
};

}  // namespace

// Hands out the one table with static storage, so the caller may keep the reference but does not
// own it.
const win32& realWin32() { return table; }

}  // namespace zibber::windows
