// Plays the desktop shell where there is none (Wine has no icon desktop): a
// top-level "Progman" window at the bottom of the z-order, a
// "SHELLDLL_DefView" child and a real "SysListView32" grandchild in icon view
// with auto-arrange on and snap-to-grid on, filling the work area, holding N
// named items at positions the test chooses.
//
//   desktop-fixture.exe --dir DIR [--items N] [--labels L,L,...] [--ids I,I,...]
//                       [--at X,Y,X,Y,...] [--grid X0,Y0,DX,DY,COLUMNS]
//                       [--bottom GAP] [--seconds S]
//
// --labels names the items (and, without --items, says how many there are);
// labels may repeat, as files whose extensions are hidden do. Items without a
// label are called "Item I". Each item also carries an id of its own: by
// default its index at start, else the matching one of --ids. The report
// gives it, so that a test knows which file is which whatever its label or
// index; a shell started again with the ids of the last one's report plays
// the same files. The toy never sees the id: the item's value (its lParam),
// which the toy may read, is the id offset by a number of this process's own,
// so that it differs in every shell, as a real shell's values do.
// Item i stands at the i-th pair of --at, else on the grid, else (--bottom)
// in a row spread over the work area's width with its cells GAP pixels above
// the work area's bottom edge.
// DIR is the folder it talks through. Once the items stand where asked it
// writes DIR\ready.json; it then polls DIR\command every 20 ms and runs what
// it finds there, deleting the file when done:
//   report        writes DIR\report.json (positions, labels and ids, styles,
//                 the view's scroll origin, and whether posted messages still
//                 wait in its queue)
//   hang MS       stops answering messages for MS milliseconds
//   delete I      deletes item I, as a file leaving the desktop
//   add I N X Y   inserts an item labelled N at index I and places it at X,Y;
//                 its id is one more than the largest so far
//   quit          ends
// It writes DIR\report.json when it ends too, and ends by itself after S
// seconds (default 120) so that it never outlives a failed test. Every file is
// written whole and renamed into place.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::wstring dir;
HWND progman = nullptr, defView = nullptr, listView = nullptr;
std::vector<POINT> wanted;
int reportNo = 0;
ULONGLONG endAt = 0;
LPARAM nextId = 0;
// What every item's value adds to its id in this process.
LPARAM valueBase = 0;

std::wstring pathOf(const wchar_t* name) { return dir + L"\\" + name; }

std::vector<int> numbers(const wchar_t* text) {
    std::vector<int> out;
    const wchar_t* p = text;
    while (*p) {
        wchar_t* end = nullptr;
        const auto v = std::wcstoll(p, &end, 10);
        if (end == p) break;
        out.push_back(static_cast<int>(v));
        p = *end == L',' ? end + 1 : end;
    }
    return out;
}

std::vector<std::wstring> labels(const wchar_t* text) {
    std::vector<std::wstring> out;
    std::wstring cur;
    for (const wchar_t* p = text;; ++p) {
        if (*p == L',' || *p == 0) {
            out.push_back(cur);
            cur.clear();
            if (*p == 0) break;
        } else {
            cur += *p;
        }
    }
    return out;
}

// A label as a JSON string; the tests' labels are plain ASCII, anything else
// shows as '?'.
std::string jsonLabel(const wchar_t* name) {
    std::string out = "\"";
    for (const wchar_t* p = name; *p; ++p) {
        if (*p == L'"' || *p == L'\\') out += '\\';
        out += (*p >= 0x20 && *p < 0x7f) ? static_cast<char>(*p) : '?';
    }
    return out + "\"";
}

LPARAM idOf(int index) {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = index;
    return SendMessageW(listView, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) ? item.lParam - valueBase : -1;
}

void writeWhole(const wchar_t* name, const std::string& text) {
    std::wstring target = pathOf(name), temp = target + L".tmp";
    FILE* f = _wfopen(temp.c_str(), L"wb");
    if (!f) return;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
}

std::string report(const char* why) {
    LONG_PTR style = GetWindowLongPtrW(listView, GWL_STYLE);
    DWORD ex = static_cast<DWORD>(SendMessageW(listView, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    DWORD spacing = static_cast<DWORD>(SendMessageW(listView, LVM_GETITEMSPACING, 0, 0));
    POINT origin{0, 0};
    ClientToScreen(listView, &origin);
    POINT scrolled{0, 0};
    SendMessageW(listView, LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(&scrolled));
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    int n = static_cast<int>(SendMessageW(listView, LVM_GETITEMCOUNT, 0, 0));
    char buf[256];
    std::string out;
    std::snprintf(buf, sizeof buf,
                  "{\"seq\": %d, \"why\": \"%s\", \"pid\": %u, \"style\": %" PRId64 ", \"exStyle\": %u, "
                  "\"autoArrange\": %s, \"snapToGrid\": %s, \"pending\": %s, ",
                  ++reportNo, why, static_cast<unsigned>(GetCurrentProcessId()),
                  static_cast<std::int64_t>(style), static_cast<unsigned>(ex),
                  (style & LVS_AUTOARRANGE) ? "true" : "false", (ex & LVS_EX_SNAPTOGRID) ? "true" : "false",
                  HIWORD(GetQueueStatus(QS_POSTMESSAGE)) ? "true" : "false");
    out += buf;
    std::snprintf(buf, sizeof buf,
                  "\"spacing\": [%u, %u], \"origin\": [%d, %d], \"viewOrigin\": [%d, %d], "
                  "\"workArea\": [%d, %d, %d, %d], \"items\": [",
                  static_cast<unsigned>(LOWORD(spacing)), static_cast<unsigned>(HIWORD(spacing)),
                  static_cast<int>(origin.x), static_cast<int>(origin.y), static_cast<int>(scrolled.x),
                  static_cast<int>(scrolled.y), static_cast<int>(work.left),
                  static_cast<int>(work.top), static_cast<int>(work.right), static_cast<int>(work.bottom));
    out += buf;
    for (int i = 0; i < n; ++i) {
        POINT p{0, 0};
        SendMessageW(listView, LVM_GETITEMPOSITION, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&p));
        wchar_t name[64] = L"";
        LVITEMW item{};
        item.iSubItem = 0;
        item.pszText = name;
        item.cchTextMax = 64;
        SendMessageW(listView, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        std::snprintf(buf, sizeof buf, "%s{\"id\": %" PRId64 ", \"name\": ", i ? ", " : "",
                      static_cast<std::int64_t>(idOf(i)));
        out += buf + jsonLabel(name);
        std::snprintf(buf, sizeof buf, ", \"x\": %d, \"y\": %d}", static_cast<int>(p.x), static_cast<int>(p.y));
        out += buf;
    }
    out += "]}\n";
    return out;
}

// Puts every item where the test wants it; true when they all stand there.
bool place() {
    bool all = true;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        SendMessageW(listView, LVM_SETITEMPOSITION32, i, reinterpret_cast<LPARAM>(&wanted[i]));
    }
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        POINT p{0, 0};
        SendMessageW(listView, LVM_GETITEMPOSITION, i, reinterpret_cast<LPARAM>(&p));
        all = all && p.x == wanted[i].x && p.y == wanted[i].y;
    }
    return all;
}

void runCommand() {
    std::wstring path = pathOf(L"command");
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f) return;
    char text[128] = "";
    std::size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = 0;
    unsigned ms = 0;
    int index = 0, x = 0, y = 0;
    char label[64] = "";
    if (std::strncmp(text, "report", 6) == 0) {
        writeWhole(L"report.json", report("asked"));
    } else if (std::sscanf(text, "hang %u", &ms) == 1) {
        DeleteFileW(path.c_str());
        Sleep(ms);  // the thread takes no messages meanwhile
        return;
    } else if (std::sscanf(text, "delete %d", &index) == 1) {
        // A file leaves the desktop: the later items move up one index.
        SendMessageW(listView, LVM_DELETEITEM, static_cast<WPARAM>(index), 0);
    } else if (std::sscanf(text, "add %d %63s %d %d", &index, label, &x, &y) == 4) {
        // A file appears at index: the later items move down one index.
        wchar_t name[64] = L"";
        std::swprintf(name, 64, L"%hs", label);
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        item.iItem = index;
        item.pszText = name;
        item.lParam = valueBase + nextId++;
        const LRESULT at = SendMessageW(listView, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        POINT p{x, y};
        if (at >= 0) {
            SendMessageW(listView, LVM_SETITEMPOSITION32, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&p));
        }
    } else if (std::strncmp(text, "quit", 4) == 0) {
        PostQuitMessage(0);
    }
    DeleteFileW(path.c_str());
}

int placeTries = 0;
ULONGLONG lastPoll = 0;

// Every 20 ms: place the items until they stand, then take commands.
void poll() {
    const ULONGLONG now = GetTickCount64();
    if (now - lastPoll < 20) return;
    lastPoll = now;
    if (now > endAt) PostQuitMessage(0);
    if (placeTries >= 0) {
        // The list view arranges its items on its first paint; place them after.
        if (place() || ++placeTries > 100) {
            placeTries = -1;
            // The moves leave a repaint of every item due, which takes 50 to
            // 170 ms of the thread with 300 items: done before the toy is
            // told to start, or its first message, which gives up after
            // 100 ms, could wait behind it and the toy would never connect.
            UpdateWindow(listView);
            writeWhole(L"ready.json", report("ready"));
        }
        return;
    }
    runCommand();
}

// The timer wakes an idle loop; a busy one polls between messages, since a
// stream of posted moves keeps timer messages from ever coming.
VOID CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) { poll(); }

LRESULT CALLBACK shellProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_WINDOWPOSCHANGING) {
        // The desktop stays under everything.
        reinterpret_cast<WINDOWPOS*>(lParam)->hwndInsertAfter = HWND_BOTTOM;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    int count = 12;
    int seconds = 120;
    int bottomGap = -1;
    std::vector<int> at, grid, ids;
    std::vector<std::wstring> names;
    bool counted = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::wstring k = argv[i];
        if (k == L"--dir") dir = argv[i + 1];
        else if (k == L"--items") count = _wtoi(argv[i + 1]), counted = true;
        else if (k == L"--labels") names = labels(argv[i + 1]);
        else if (k == L"--ids") ids = numbers(argv[i + 1]);
        else if (k == L"--at") at = numbers(argv[i + 1]);
        else if (k == L"--grid") grid = numbers(argv[i + 1]);
        else if (k == L"--seconds") seconds = _wtoi(argv[i + 1]);
        else if (k == L"--bottom") bottomGap = _wtoi(argv[i + 1]);
        else return 2;
    }
    if (!counted && !names.empty()) count = static_cast<int>(names.size());
    if (dir.empty() || count < 0) return 2;
    endAt = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
    valueBase = static_cast<LPARAM>(GetCurrentProcessId()) << 20;

    SetProcessDPIAware();
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    for (const wchar_t* cls : {L"Progman", L"SHELLDLL_DefView"}) {
        WNDCLASSEXW c{};
        c.cbSize = sizeof c;
        c.lpfnWndProc = shellProc;
        c.hInstance = instance;
        c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_DESKTOP + 1);
        c.lpszClassName = cls;
        c.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512))  /* the arrow */;
        RegisterClassExW(&c);
    }
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int w = work.right - work.left, h = work.bottom - work.top;
    progman = CreateWindowExW(WS_EX_TOOLWINDOW, L"Progman", L"Program Manager", WS_POPUP | WS_CLIPCHILDREN,
                              work.left, work.top, w, h, nullptr, nullptr, instance, nullptr);
    defView = CreateWindowExW(0, L"SHELLDLL_DefView", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, w, h,
                              progman, nullptr, instance, nullptr);
    listView = CreateWindowExW(0, WC_LISTVIEWW, L"FolderView",
                               WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | LVS_ICON |
                                   LVS_AUTOARRANGE | LVS_SHAREIMAGELISTS | LVS_SHOWSELALWAYS | LVS_EDITLABELS,
                               0, 0, w, h, defView, nullptr, instance, nullptr);
    if (!progman || !defView || !listView) return 3;
    SendMessageW(listView, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_SNAPTOGRID, LVS_EX_SNAPTOGRID);
    // Every item shows the system's application icon, so screenshots show icons.
    HIMAGELIST icons = ImageList_Create(32, 32, ILC_COLOR32 | ILC_MASK, 1, 1);
    ImageList_AddIcon(icons, LoadIconW(nullptr, MAKEINTRESOURCEW(32512)));  // the application icon
    SendMessageW(listView, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(icons));
    for (int i = 0; i < count; ++i) {
        wchar_t name[64];
        if (static_cast<std::size_t>(i) < names.size()) {
            std::swprintf(name, 64, L"%ls", names[static_cast<std::size_t>(i)].c_str());
        } else {
            std::swprintf(name, 64, L"Item %d", i);
        }
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        item.iItem = i;
        item.iImage = 0;
        item.pszText = name;
        const LPARAM id = static_cast<std::size_t>(i) < ids.size() ? ids[static_cast<std::size_t>(i)] : i;
        nextId = std::max<LPARAM>(nextId, id + 1);
        item.lParam = valueBase + id;
        SendMessageW(listView, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    // The desktop's own look: light labels on a dark background.
    SendMessageW(listView, LVM_SETBKCOLOR, 0, RGB(32, 64, 96));
    SendMessageW(listView, LVM_SETTEXTBKCOLOR, 0, CLR_NONE);
    SendMessageW(listView, LVM_SETTEXTCOLOR, 0, RGB(255, 255, 255));
    const DWORD spacing = static_cast<DWORD>(SendMessageW(listView, LVM_GETITEMSPACING, 0, 0));
    for (int i = 0; i < count; ++i) {
        POINT p{0, 0};
        if (static_cast<std::size_t>(2 * i + 1) < at.size()) {
            p = POINT{at[2 * i], at[2 * i + 1]};
        } else if (grid.size() == 5 && grid[4] > 0) {
            p = POINT{grid[0] + (i % grid[4]) * grid[2], grid[1] + (i / grid[4]) * grid[3]};
        } else if (bottomGap >= 0) {
            p = POINT{i * w / count, h - HIWORD(spacing) - bottomGap};
        }
        wanted.push_back(p);
    }
    SetWindowPos(progman, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    RedrawWindow(progman, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    SetTimer(nullptr, 0, 20, tick);

    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
        poll();
    }
    writeWhole(L"report.json", report("exit"));
    DestroyWindow(progman);
    return 0;
}
