// The one seam between the toy and the operating system.
//
// Everything portable reaches Win32 through the table `win` below and through
// nothing else. On Windows the table is bound to user32, gdi32 and kernel32
// (platform/windows); in unit tests and zibber-lab it is bound to the
// in-memory stand-in (tests/fakewin). Records carry the exact Win32 layouts so
// that the Windows binding can hand their addresses straight to the system.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zibber {

// Window, GDI, module and process handles alike: pointer-sized, 0 means none.
using handle = std::uintptr_t;
using wparam = std::uintptr_t;
using lparam = std::intptr_t;
using lresult = std::intptr_t;

// Window procedures and the timer procedure share one shape; the binding
// adapts them to the platform's own calling convention.
using wndProcFn = lresult (*)(handle hwnd, std::uint32_t message, wparam wParam, lparam lParam);
// What runs when the process faults and nothing else handles it; it answers
// EXCEPTION_EXECUTE_HANDLER to end the process or 0 to let the system go on.
using faultFn = std::int32_t (*)();

// R and B lie just past the last column and row, so the width is R - L and the height B - T, with
// no 1 to add.
struct rect {
    std::int32_t L, T, R, B;
};

// Signed, since screen coordinates go negative on a monitor to the left of or above the primary
// one.
struct point {
    std::int32_t X, Y;
};

struct size {
    std::int32_t Cx, Cy;
};

// With 8-byte handles the fields up to Pt end at byte 44, and Private fills what would otherwise
// be tail padding, so the record takes 48 bytes.
struct msg {
    handle Hwnd;
    std::uint32_t Message;
    wparam WParam;
    lparam LParam;
    std::uint32_t Time;
    point Pt;
    std::uint32_t Private;
};

// Size must hold the byte size of this record before registration, or the system refuses the
// class.
struct wndClassEx {
    std::uint32_t Size;
    std::uint32_t Style;
    wndProcFn WndProc;
    std::int32_t ClsExtra;
    std::int32_t WndExtra;
    handle Instance;
    handle Icon;
    handle Cursor;
    handle Background;
    const char16_t* MenuName;
    const char16_t* ClassName;
    handle IconSm;
};

// The fields add up to 40 bytes without padding (12 + 4 + 24), and Size must say so, because the
// system tells the header's version by it.
struct bitmapInfoHeader {
    std::uint32_t Size;
    std::int32_t Width;
    // The sign chooses the row order: a positive height stores the bottom row first, a negative
    // one the top row first.
    std::int32_t Height;
    std::uint16_t Planes;
    std::uint16_t Bits;
    std::uint32_t Compression;
    std::uint32_t SizeImage;
    std::int32_t XPels;
    std::int32_t YPels;
    std::uint32_t ClrUsed;
    std::uint32_t ClrImportant;
};

// Alpha scales the whole bitmap on top of its per-pixel alpha, so 255 leaves the pixels' own alpha
// in charge. With AC_SRC_ALPHA the colours must already be multiplied by their alpha: a red of 200
// at alpha 128 is stored as about 100.
struct blendFunc {
    std::uint8_t Op;
    std::uint8_t Flags;
    std::uint8_t Alpha;
    std::uint8_t Format;
};

// Constants, spelled as the platform spells them.
inline constexpr std::uint32_t WM_NULL = 0x0000;
inline constexpr std::uint32_t WM_DESTROY = 0x0002;
inline constexpr std::uint32_t WM_ACTIVATE = 0x0006;
inline constexpr std::uint32_t WM_SETFOCUS = 0x0007;
inline constexpr std::uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr std::uint32_t WM_CLOSE = 0x0010;
// Taken out of the queue by GetMessageW, which then returns 0; it is not dispatched to a window
// procedure.
inline constexpr std::uint32_t WM_QUIT = 0x0012;
// A question, answered through the return value: 0 objects to the session's end. WM_ENDSESSION
// follows with the outcome, and its wParam is 0 if the session goes on after all.
inline constexpr std::uint32_t WM_QUERYENDSESSION = 0x0011;
inline constexpr std::uint32_t WM_ENDSESSION = 0x0016;
inline constexpr std::uint32_t WM_ACTIVATEAPP = 0x001C;
inline constexpr std::uint32_t WM_CANCELMODE = 0x001F;
inline constexpr std::uint32_t WM_KEYDOWN = 0x0100;
inline constexpr std::uint32_t WM_KEYUP = 0x0101;
inline constexpr std::uint32_t WM_CHAR = 0x0102;
// Made up when the queue has nothing more urgent, and periods missed meanwhile merge into one
// message, so counting these does not measure time.
inline constexpr std::uint32_t WM_TIMER = 0x0113;
inline constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
// Sent just to windows whose class has CS_DBLCLKS, in place of the second press: down, up, double
// click, up. Code that acts on presses must handle this one too, or it loses every other fast
// click.
inline constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr std::uint32_t WM_MBUTTONUP = 0x0208;
// The position in lParam is in screen coordinates, unlike that of the button and move messages,
// which is relative to the client area.
inline constexpr std::uint32_t WM_MOUSEWHEEL = 0x020A;
// Also arrives when the window gives up the capture itself through ReleaseCapture, so ending a
// drag must tolerate being run from here a second time.
inline constexpr std::uint32_t WM_CAPTURECHANGED = 0x0215;
// Found in the low word of WM_ACTIVATE's wParam; the high word tells whether the window is
// minimised, so the two must be separated before comparing.
inline constexpr std::uint32_t WA_INACTIVE = 0;
inline constexpr std::uint32_t WA_ACTIVE = 1;

inline constexpr std::uint32_t WS_POPUP = 0x80000000u;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000u;
inline constexpr std::uint32_t WS_CHILD = 0x40000000u;
inline constexpr std::uint32_t WS_EX_TOPMOST = 0x00000008u;
inline constexpr std::uint32_t WS_EX_TOOLWINDOW = 0x00000080u;
inline constexpr std::uint32_t WS_EX_LAYERED = 0x00080000u;
inline constexpr std::uint32_t WS_EX_NOACTIVATE = 0x08000000u;

inline constexpr std::uint32_t CS_DBLCLKS = 0x0008;
// A resource number that travels where a name's address would, which is why LoadCursorW takes an
// integer here; the system's own cursors go with instance 0.
inline constexpr std::uintptr_t IDC_ARROW = 32512;
inline constexpr std::uintptr_t IDC_HAND = 32649;

inline constexpr handle HWND_TOP = 0;
// All bits set at pointer width: a marker for the insertAfter argument, not a window.
inline constexpr handle HWND_TOPMOST = static_cast<handle>(-1);
// The SWP_NO flags each switch off part of the call. Without this one, cx and cy are applied even
// when they are 0.
inline constexpr std::uint32_t SWP_NOSIZE = 0x0001;
inline constexpr std::uint32_t SWP_NOMOVE = 0x0002;
inline constexpr std::uint32_t SWP_NOZORDER = 0x0004;
inline constexpr std::uint32_t SWP_NOACTIVATE = 0x0010;
inline constexpr std::uint32_t SWP_SHOWWINDOW = 0x0040;
inline constexpr std::int32_t SW_HIDE = 0;
inline constexpr std::int32_t SW_SHOW = 5;
inline constexpr std::int32_t SW_SHOWNOACTIVATE = 4;
inline constexpr std::int32_t SW_SHOWNA = 8;

inline constexpr std::uint32_t SPI_GETWORKAREA = 48;

inline constexpr std::int32_t VK_SHIFT = 16;
inline constexpr std::int32_t VK_CONTROL = 17;
inline constexpr std::int32_t VK_ESCAPE = 27;

inline constexpr std::uint32_t DIB_RGB_COLORS = 0;
inline constexpr std::uint32_t BI_RGB = 0;
inline constexpr std::uint8_t AC_SRC_OVER = 0;
inline constexpr std::uint8_t AC_SRC_ALPHA = 1;
inline constexpr std::uint32_t ULW_ALPHA = 2;

inline constexpr std::int32_t TRANSPARENT = 1;
inline constexpr std::uint32_t DT_CENTER = 0x0001;
inline constexpr std::uint32_t DT_VCENTER = 0x0004;
inline constexpr std::uint32_t DT_SINGLELINE = 0x0020;
inline constexpr std::uint32_t DT_CALCRECT = 0x0400;
// Without it an ampersand is swallowed and underlines the character after it.
inline constexpr std::uint32_t DT_NOPREFIX = 0x0800;

inline constexpr std::uint32_t DEFAULT_CHARSET = 1;
inline constexpr std::uint32_t OUT_DEFAULT_PRECIS = 0;
inline constexpr std::uint32_t CLIP_DEFAULT_PRECIS = 0;
inline constexpr std::uint32_t ANTIALIASED_QUALITY = 4;
inline constexpr std::uint32_t DEFAULT_PITCH = 0;
inline constexpr std::uint32_t FF_DONTCARE = 0;

inline constexpr std::int32_t GWL_STYLE = -16;
inline constexpr std::uint32_t SMTO_ABORTIFHUNG = 0x0002;
inline constexpr std::uint32_t PROCESS_VM_OPERATION = 0x0008;
inline constexpr std::uint32_t PROCESS_VM_READ = 0x0010;
inline constexpr std::uint32_t PROCESS_VM_WRITE = 0x0020;
inline constexpr std::uint32_t PROCESS_QUERY_INFORMATION = 0x0400;
inline constexpr std::uint32_t MEM_COMMIT = 0x1000;
inline constexpr std::uint32_t MEM_RESERVE = 0x2000;
// Needs a byte count of 0 and the very address that VirtualAllocEx returned; any other size makes
// the call fail.
inline constexpr std::uint32_t MEM_RELEASE = 0x8000;
inline constexpr std::uint32_t PAGE_READWRITE = 0x04;

inline constexpr std::uint32_t LVM_FIRST = 0x1000;
inline constexpr std::uint32_t LVM_GETITEMCOUNT = LVM_FIRST + 4;
inline constexpr std::uint32_t LVM_SETITEMPOSITION = LVM_FIRST + 15;
inline constexpr std::uint32_t LVM_GETITEMPOSITION = LVM_FIRST + 16;
inline constexpr std::uint32_t LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54;
inline constexpr std::uint32_t LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55;
inline constexpr std::uint32_t LVM_GETITEMSPACING = LVM_FIRST + 51;
inline constexpr std::uint32_t LVM_GETORIGIN = LVM_FIRST + 41;
inline constexpr std::uint32_t LVM_GETITEMTEXTW = LVM_FIRST + 115;
inline constexpr std::uint32_t LVM_GETITEMW = LVM_FIRST + 75;
inline constexpr std::uint32_t LVS_AUTOARRANGE = 0x0100;
inline constexpr std::uint32_t LVIF_TEXT = 0x0001;
inline constexpr std::uint32_t LVIF_PARAM = 0x0004;
inline constexpr std::uint32_t WAIT_OBJECT_0 = 0x00000000;
inline constexpr std::uint32_t WAIT_ABANDONED = 0x00000080;
inline constexpr lparam ENDSESSION_CLOSEAPP = 0x00000001;
inline constexpr std::int32_t EXCEPTION_EXECUTE_HANDLER = 1;
// The process's own pseudo handle, and the setting by which the system
// catches and hides what a timer procedure raises.
inline constexpr handle CURRENT_PROCESS = static_cast<handle>(-1);
inline constexpr std::int32_t UOI_TIMERPROC_EXCEPTION_SUPPRESSION = 7;
// The registry: the current user's root key as the platform defines it (a
// 32-bit value, sign-extended to a pointer), and what the recovery record uses.
inline constexpr handle HKEY_CURRENT_USER =
    static_cast<handle>(static_cast<std::intptr_t>(static_cast<std::int32_t>(0x80000001u)));
inline constexpr std::uint32_t REG_OPTION_VOLATILE = 0x00000001;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t KEY_QUERY_VALUE = 0x0001;
inline constexpr std::uint32_t KEY_SET_VALUE = 0x0002;
inline constexpr std::int32_t ERROR_SUCCESS = 0;

// The list-view item record as the shell's process reads it from its own
// memory; pszText is an address in that process.
struct lvItemW {
    std::uint32_t mask = 0;
    std::int32_t iItem = 0;
    std::int32_t iSubItem = 0;
    std::uint32_t state = 0;
    std::uint32_t stateMask = 0;
    // Pointer-sized, so the layout follows this build: the field sits at byte 24 of 88 with 8-byte
    // pointers and at byte 20 of 60 with 4-byte ones. The reading process must have the same
    // pointer size.
    std::uintptr_t pszText = 0;
    // Counted in characters with the terminator included, so 260 here calls for a buffer of 520
    // bytes.
    std::int32_t cchTextMax = 0;
    std::int32_t iImage = 0;
    std::intptr_t lParam = 0;
    std::int32_t iIndent = 0;
    std::int32_t iGroupId = 0;
    std::uint32_t cColumns = 0;
    std::uintptr_t puColumns = 0;
    std::uintptr_t piColFmt = 0;
    std::int32_t iGroup = 0;
};
inline constexpr std::uint32_t LVS_EX_SNAPTOGRID = 0x00080000;

// The Win32 functions the toy calls, plus the clock, the sleep and the
// wall clock that seeds the random source. Member names are the platform's.
struct win32 {
    // Desktop icon access.
    handle (*FindWindowW)(const char16_t* className, const char16_t* windowName);
    handle (*FindWindowExW)(handle parent, handle childAfter, const char16_t* className,
                            const char16_t* windowName);
    std::uint32_t (*GetWindowThreadProcessId)(handle hwnd, std::uint32_t* processId);
    std::int32_t (*ClientToScreen)(handle hwnd, point* pt);
    lresult (*SendMessageTimeoutW)(handle hwnd, std::uint32_t message, wparam wParam, lparam lParam,
                                   std::uint32_t flags, std::uint32_t timeoutMs, std::uintptr_t* result);
    std::int32_t (*PostMessageW)(handle hwnd, std::uint32_t message, wparam wParam, lparam lParam);
    std::intptr_t (*GetWindowLongPtrW)(handle hwnd, std::int32_t index);
    std::intptr_t (*SetWindowLongPtrW)(handle hwnd, std::int32_t index, std::intptr_t value);
    handle (*OpenProcess)(std::uint32_t access, std::int32_t inherit, std::uint32_t processId);
    std::uintptr_t (*VirtualAllocEx)(handle process, std::uintptr_t address, std::size_t bytes,
                                     std::uint32_t allocationType, std::uint32_t protect);
    std::int32_t (*VirtualFreeEx)(handle process, std::uintptr_t address, std::size_t bytes,
                                  std::uint32_t freeType);
    std::int32_t (*ReadProcessMemory)(handle process, std::uintptr_t address, void* buffer,
                                      std::size_t bytes, std::size_t* bytesRead);
    std::int32_t (*CloseHandle)(handle object);
    std::int32_t (*WriteProcessMemory)(handle process, std::uintptr_t address, const void* buffer,
                                       std::size_t bytes, std::size_t* bytesWritten);
    // The one-connection-at-a-time lock between copies of the toy.
    handle (*CreateMutexW)(void* attributes, std::int32_t initialOwner, const char16_t* name);
    std::uint32_t (*WaitForSingleObject)(handle object, std::uint32_t timeoutMs);
    std::int32_t (*ReleaseMutex)(handle mutex);
    // The recovery record of the icons' homes, in a volatile key of the
    // current user's registry, and the fault handler that restores them.
    std::int32_t (*RegCreateKeyExW)(handle key, const char16_t* subKey, std::uint32_t reserved, char16_t* className,
                                    std::uint32_t options, std::uint32_t access, void* security, handle* result,
                                    std::uint32_t* disposition);
    std::int32_t (*RegOpenKeyExW)(handle key, const char16_t* subKey, std::uint32_t options, std::uint32_t access,
                                  handle* result);
    std::int32_t (*RegSetValueExW)(handle key, const char16_t* valueName, std::uint32_t reserved, std::uint32_t type,
                                   const std::uint8_t* data, std::uint32_t bytes);
    std::int32_t (*RegQueryValueExW)(handle key, const char16_t* valueName, std::uint32_t* reserved,
                                     std::uint32_t* type, std::uint8_t* data, std::uint32_t* bytes);
    std::int32_t (*RegDeleteKeyW)(handle key, const char16_t* subKey);
    std::int32_t (*RegCloseKey)(handle key);
    void (*SetUnhandledExceptionFilter)(faultFn filter);
    std::int32_t (*SetUserObjectInformationW)(handle object, std::int32_t index, void* info, std::uint32_t bytes);

    // Start-up and the message loop.
    std::uint16_t (*RegisterClassExW)(const wndClassEx* cls);
    handle (*LoadCursorW)(handle instance, std::uintptr_t cursorId);
    // Returns -1 on an error, so a loop must test for more than 0 and not merely for nonzero.
    std::int32_t (*GetMessageW)(msg* m, handle hwnd, std::uint32_t filterMin, std::uint32_t filterMax);
    std::int32_t (*TranslateMessage)(const msg* m);
    lresult (*DispatchMessageW)(const msg* m);
    // With hwnd 0 the given id does not name the new timer; the returned one does. The callback
    // receives the timer's id as wParam and the tick time as lParam.
    std::uintptr_t (*SetTimer)(handle hwnd, std::uintptr_t id, std::uint32_t elapseMs, wndProcFn timerProc);
    std::int32_t (*SetProcessDPIAware)();
    std::uint32_t (*GetDpiForSystem)();
    handle (*GetModuleHandleW)(const char16_t* moduleName);
    // A negative height sets the size of the characters, a positive one that of the whole line
    // cell: 12 points at 144 dpi is -12 * 144 / 72 = -24.
    handle (*CreateFontW)(std::int32_t height, std::int32_t width, std::int32_t escapement,
                          std::int32_t orientation, std::int32_t weight, std::uint32_t italic,
                          std::uint32_t underline, std::uint32_t strikeOut, std::uint32_t charSet,
                          std::uint32_t outPrecision, std::uint32_t clipPrecision, std::uint32_t quality,
                          std::uint32_t pitchAndFamily, const char16_t* faceName);
    std::int32_t (*SystemParametersInfoW)(std::uint32_t action, std::uint32_t param, void* data,
                                          std::uint32_t winIni);

    // Frame, windows and input.
    std::int32_t (*GetCursorPos)(point* pt);
    handle (*BeginDeferWindowPos)(std::int32_t count);
    // The batch may move as it grows, so the returned handle replaces the one passed in. On 0 the
    // batch is lost and must not go to EndDeferWindowPos.
    handle (*DeferWindowPos)(handle batch, handle hwnd, handle insertAfter, std::int32_t x, std::int32_t y,
                             std::int32_t cx, std::int32_t cy, std::uint32_t flags);
    std::int32_t (*EndDeferWindowPos)(handle batch);
    std::int32_t (*SetWindowPos)(handle hwnd, handle insertAfter, std::int32_t x, std::int32_t y,
                                 std::int32_t cx, std::int32_t cy, std::uint32_t flags);
    // The window procedure already runs during this call, before the caller has the handle to
    // store.
    handle (*CreateWindowExW)(std::uint32_t exStyle, const char16_t* className, const char16_t* windowName,
                              std::uint32_t style, std::int32_t x, std::int32_t y, std::int32_t width,
                              std::int32_t height, handle parent, handle menu, handle instance, void* param);
    std::int32_t (*ShowWindow)(handle hwnd, std::int32_t command);
    std::int32_t (*DestroyWindow)(handle hwnd);
    void (*PostQuitMessage)(std::int32_t exitCode);
    lresult (*DefWindowProcW)(handle hwnd, std::uint32_t message, wparam wParam, lparam lParam);
    handle (*SetCapture)(handle hwnd);
    std::int32_t (*ReleaseCapture)();
    // The top bit means the key is down now, which makes the signed result negative.
    std::int16_t (*GetAsyncKeyState)(std::int32_t virtualKey);

    // Layered windows and GDI.
    std::int32_t (*UpdateLayeredWindow)(handle hwnd, handle screenDC, const point* destination,
                                        const size* sz, handle sourceDC, const point* source,
                                        std::uint32_t colorKey, const blendFunc* blend, std::uint32_t flags);
    handle (*CreateCompatibleDC)(handle dc);
    // The memory returned through `bits` belongs to the bitmap and goes with it at DeleteObject.
    handle (*CreateDIBSection)(handle dc, const bitmapInfoHeader* header, std::uint32_t usage, void** bits,
                               handle section, std::uint32_t offset);
    // Returns the object it displaces, to be selected back before the new one is deleted.
    handle (*SelectObject)(handle dc, handle object);
    std::int32_t (*DeleteObject)(handle object);
    std::int32_t (*DeleteDC)(handle dc);

    // The menu window.
    std::int32_t (*SetForegroundWindow)(handle hwnd);
    handle (*SetFocus)(handle hwnd);
    std::int32_t (*DrawTextW)(handle dc, const char16_t* text, std::int32_t count, rect* r,
                              std::uint32_t format);
    std::int32_t (*SetBkMode)(handle dc, std::int32_t mode);
    // Red sits in the low byte: txtTitle's 255, 240, 90 becomes 0x005AF0FF.
    std::uint32_t (*SetTextColor)(handle dc, std::uint32_t colorRef);
    // GDI may hold drawing calls back in a batch, so this must come before code touches a DIB
    // section's pixels directly.
    std::int32_t (*GdiFlush)();

    // Time and the random seed.
    std::int64_t (*monotonicNs)();
    // Can jump when the system's time is set, so durations are taken from monotonicNs instead.
    std::int64_t (*wallClockNs)();
    void (*sleepMs)(std::uint32_t ms);
};

// The bound table. Set once before anything else runs: by the Windows entry
// point, or by a test fixture installing the stand-in.
extern const win32* win;

}  // namespace zibber
