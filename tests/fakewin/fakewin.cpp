/*
 * Acts out the part of Windows that the toy calls, wholly in memory and on a clock that moves only
 * when told to. Constructing a fakeWin points the global table `win` at the functions of `api`,
 * and those work on the one installed object's windows, queues, registry, GDI objects and other
 * processes. Most calls first pass enter(), which counts them and applies planned faults and
 * failures. Posted messages wait in a queue until GetMessageW or runPending takes them, while sent
 * ones go straight through fakeWin::send to a window's procedure. Waiting, sleeping and timers
 * advance clockNs, and this can wake a hung process.
 */
#include "fakewin/fakewin.h"

#include <algorithm>
#include <cstring>

namespace zibber::fake {
namespace {

// The functions of the table follow this pointer without a check, so a fakeWin must be alive
// whenever one of them is called.
fakeWin* installed = nullptr;

// Turns a null pointer into an empty string, so a missing window title, subkey or value name needs
// no case of its own.
std::u16string text(const char16_t* s) { return s ? std::u16string(s) : std::u16string(); }

// A stock bitmap stands in every new context until one is selected; it is the
// system's, never counted and never deleted.
constexpr handle kStockBitmap = 0xB17;
constexpr handle kModule = 0x400000;

}  // namespace

// The functions of the table, each one reaching the installed stand-in.
struct api {
    static fakeWin& f() { return *installed; }

    static void log(const char* name) {
        fakeWin& s = f();
        // Turning counting off also turns off the list of calls, whatever logCalls says.
        if (!s.countCalls) return;
        // Looked up by the name as it is, without making a string of it.
        const auto it = s.callCounts.find(std::string_view(name));
        if (it != s.callCounts.end()) {
            ++it->second;
        } else {
            s.callCounts.emplace(name, 1);
        }
        if (s.logCalls) s.calls.emplace_back(name);
    }

    // The checks that let a call through are made here, where they are
    // inlined: counting and failures are off in timed runs.
    static bool enter(const char* name) {
        // Answers whether the call may go ahead; on false the caller returns its own failure
        // value. Counting comes first, so a call that is made to fail is still counted. A failure
        // rule is used up by being asked, so a function has to ask once per call.
        fakeWin& s = f();
        if (s.countCalls) log(name);
        if (!s.faultIn.empty() && s.faultIn == name) {
            // Disarmed before the fault is raised, so that a filter which calls the same function
            // does not raise it again. The call itself then carries on, with the filter's answer
            // kept in faultAnswer.
            s.faultIn.clear();
            s.faultAnswer = s.raiseFault();
        }
        return s.failures_.empty() || !s.fails(name);
    }

    static window* live(handle hwnd) { return f().find(hwnd); }

    // --- Windows of other processes and their messages. ---
    static handle FindWindowW(const char16_t* cls, const char16_t* title) {
        if (!enter("FindWindowW")) return 0;
        // The windows are ordered by handle and handles count up, so of several matches the oldest
        // is found.
        for (auto& [h, w] : f().windows) {
            if (w.parent) continue;
            if (cls && w.className != cls) continue;
            if (title && w.title != title) continue;
            return h;
        }
        return 0;
    }
    static handle FindWindowExW(handle parent, handle after, const char16_t* cls, const char16_t* title) {
        if (!enter("FindWindowExW")) return 0;
        auto& ws = f().windows;
        // The search resumes at the first handle above `after`, so passing each answer back in
        // walks through all matches once. It works even if the window `after` named is gone by
        // then.
        auto it = after ? ws.upper_bound(after) : ws.begin();
        for (; it != ws.end(); ++it) {
            const window& w = it->second;
            if (w.parent != parent) continue;
            if (cls && w.className != cls) continue;
            if (title && w.title != title) continue;
            return it->first;
        }
        return 0;
    }
    static std::uint32_t GetWindowThreadProcessId(handle hwnd, std::uint32_t* pid) {
        if (!enter("GetWindowThreadProcessId")) return 0;
        window* w = live(hwnd);
        if (!w) return 0;
        if (pid) *pid = w->processId;
        // Every live window reports thread 1; the process id is what tells owners apart.
        return 1;
    }
    static std::int32_t ClientToScreen(handle hwnd, point* pt) {
        if (!enter("ClientToScreen")) return 0;
        window* w = live(hwnd);
        if (!w || !pt) return 0;
        // Windows have no frame here, so the client area begins at the window's top left corner.
        pt->X += w->rc.L;
        pt->Y += w->rc.T;
        return 1;
    }
    static lresult SendMessageTimeoutW(handle hwnd, std::uint32_t m, wparam wp, lparam lp, std::uint32_t flags,
                                       std::uint32_t timeoutMs, std::uintptr_t* result) {
        if (!enter("SendMessageTimeoutW")) return 0;
        window* w = live(hwnd);
        if (!w) return 0;
        // otherProcess gives null for the toy's own id, so a message to one of its own windows
        // skips the waiting and is sent at once.
        if (process* p = f().otherProcess(w->processId); p && p->hung) {
            // Nobody takes the message: the call waits out its time-out, or
            // gives up at once when the system already counts the thread as
            // hung; a thread that comes back within the time-out answers.
            const bool known = (flags & SMTO_ABORTIFHUNG) && f().clockNs - p->hungSinceNs >= 5'000'000'000;
            // The clock does not move in this case.
            if (known) return 0;
            const std::int64_t timeoutNs = static_cast<std::int64_t>(timeoutMs) * 1'000'000;
            // With a time-out of 1000 ms, a process due back in 300 ms costs 300 ms and then gets
            // the message, while one due back in 1500 ms costs the full 1000 ms and the call
            // fails. An answersAtNs of 0 means that it does not come back by itself.
            const bool back = p->answersAtNs > 0 && p->answersAtNs - f().clockNs <= timeoutNs;
            f().wait(back ? std::max<std::int64_t>(p->answersAtNs - f().clockNs, 0) : timeoutNs);
            // The wait clears the flag when the process's time has come, so a flag still set means
            // that the time-out ran out.
            if (p->hung) return 0;
            w = live(hwnd);
            if (!w) return 0;
        }
        lresult r = f().send(hwnd, m, wp, lp);
        // Written on success alone; after a failure the caller's variable holds what it held
        // before.
        if (result) *result = static_cast<std::uintptr_t>(r);
        return 1;
    }
    static std::int32_t PostMessageW(handle hwnd, std::uint32_t m, wparam wp, lparam lp) {
        if (!enter("PostMessageW")) return 0;
        window* w = hwnd ? live(hwnd) : nullptr;
        if (hwnd && !w) return 0;
        // A message for another process's window goes into that process's queue. One for the toy's
        // own window, or for no window, goes into the queue that GetMessageW reads.
        process* p = w ? f().otherProcess(w->processId) : nullptr;
        // Lets a test fill the queue of a process that is not taking its messages.
        if (p && p->queue.size() >= p->queueLimit) return 0;
        (p ? p->queue : f().queue).push_back(msg{hwnd, m, wp, lp, 0, {0, 0}, 0});
        return 1;
    }
    static std::intptr_t GetWindowLongPtrW(handle hwnd, std::int32_t index) {
        if (!enter("GetWindowLongPtrW")) return 0;
        window* w = live(hwnd);
        if (!w || index != GWL_STYLE) return 0;
        return static_cast<std::intptr_t>(w->style);
    }
    static std::intptr_t SetWindowLongPtrW(handle hwnd, std::int32_t index, std::intptr_t value) {
        if (!enter("SetWindowLongPtrW")) return 0;
        window* w = live(hwnd);
        if (!w || index != GWL_STYLE) return 0;
        // A style change is sent to the window's own thread, with no time-out:
        // the call waits for as long as that thread does not answer.
        if (process* p = f().otherProcess(w->processId); p && p->hung) {
            // With no time set for its return this call would block for good, so it is counted in
            // unboundedWaits and given up, and a test can check the count instead of hanging.
            if (p->answersAtNs <= 0) {
                ++f().unboundedWaits;
                return 0;
            }
            const std::int64_t waited = std::max<std::int64_t>(p->answersAtNs - f().clockNs, 0);
            // Adds up how long the toy was held by calls that have no time-out of their own.
            f().blockedNs += waited;
            f().wait(waited);
            w = live(hwnd);
            if (!w) return 0;
        }
        auto old = static_cast<std::intptr_t>(w->style);
        w->style = static_cast<std::uint32_t>(value);
        return old;
    }
    // The handle's process, when the handle is open with every right asked for.
    static process* opened(handle h, std::uint32_t rights) {
        auto it = f().processHandles.find(h);
        // All the rights asked for must be present: a handle opened for reading alone is refused
        // by WriteProcessMemory, which needs two others.
        if (it == f().processHandles.end() || (it->second.access & rights) != rights) return nullptr;
        return f().otherProcess(it->second.processId);
    }
    static handle OpenProcess(std::uint32_t access, std::int32_t, std::uint32_t id) {
        // The toy's own process cannot be opened, because otherProcess does not give it. The
        // access asked for is stored as it is and checked when the handle is used.
        if (!enter("OpenProcess") || !f().otherProcess(id)) return 0;
        handle h = f().newHandle();
        f().processHandles[h] = processHandle{id, access};
        return h;
    }
    static std::uintptr_t VirtualAllocEx(handle proc, std::uintptr_t address, std::size_t bytes, std::uint32_t type,
                                         std::uint32_t protect) {
        if (!enter("VirtualAllocEx")) return 0;
        process* p = opened(proc, PROCESS_VM_OPERATION);
        if (!p || address || bytes == 0 || !(type & MEM_COMMIT) || protect != PAGE_READWRITE) return 0;
        constexpr std::size_t page = 4096, granularity = 65536;
        std::uintptr_t base = p->nextBase;
        // Memory is committed in pages, while bases lie 64 KB steps apart. 5000 bytes commit 8192
        // and move the next base by 65536; 70000 bytes commit 73728 and move it by 131072.
        std::size_t committed = (bytes + page - 1) / page * page;
        p->nextBase += (committed + granularity - 1) / granularity * granularity;
        p->memory[base].assign(committed, 0);
        return base;
    }
    static std::int32_t VirtualFreeEx(handle proc, std::uintptr_t address, std::size_t bytes, std::uint32_t type) {
        if (!enter("VirtualFreeEx")) return 0;
        process* p = opened(proc, PROCESS_VM_OPERATION);
        // Releasing takes the whole region: its base and a size of 0.
        if (!p || type != MEM_RELEASE || bytes != 0 || !p->memory.count(address)) return 0;
        p->memory.erase(address);
        return 1;
    }
    static std::int32_t ReadProcessMemory(handle proc, std::uintptr_t address, void* buffer, std::size_t bytes,
                                          std::size_t* read) {
        if (read) *read = 0;
        if (!enter("ReadProcessMemory") || !buffer) return 0;
        process* p = opened(proc, PROCESS_VM_READ);
        if (!p) return 0;
        // Plays a read that reports success but delivers 4 bytes, so the caller has to compare the
        // count with what it asked for. A read of 4 bytes or fewer neither suffers from this nor
        // uses up one of the planned short reads.
        if (p->shortReads > 0 && bytes > 4) {
            --p->shortReads;
            if (!p->read(address, buffer, 4)) return 0;
            if (read) *read = 4;
            return 1;
        }
        // A read running past committed memory copies what it can and fails.
        std::size_t n = std::min(bytes, p->readable(address));
        // Asking for 100 bytes that start 40 before the end of a region copies 40, reports 40 in
        // `read` and answers 0.
        if (n > 0) p->read(address, buffer, n);
        if (read) *read = n;
        return n == bytes ? 1 : 0;
    }
    // Process and mutex handles come from one counter, so a value is in at most one of the two
    // maps. A handle of another kind, or one closed before, answers 0.
    static std::int32_t CloseHandle(handle object) {
        if (!enter("CloseHandle")) return 0;
        // Closing a mutex handle leaves any ownership as it was, as the
        // platform does until the owning thread ends.
        return f().processHandles.erase(object) || f().mutexHandles.erase(object) ? 1 : 0;
    }
    static std::int32_t WriteProcessMemory(handle proc, std::uintptr_t address, const void* buffer, std::size_t bytes,
                                           std::size_t* written) {
        if (written) *written = 0;
        if (!enter("WriteProcessMemory") || !buffer) return 0;
        process* p = opened(proc, PROCESS_VM_WRITE | PROCESS_VM_OPERATION);
        // The whole range is checked first, so a write that runs past committed memory changes
        // nothing, where a read copies what it can.
        if (!p || p->readable(address) < bytes || !p->write(address, buffer, bytes)) return 0;
        if (written) *written = bytes;
        return 1;
    }
    static handle CreateMutexW(void*, std::int32_t initialOwner, const char16_t* name) {
        if (!enter("CreateMutexW") || !name) return 0;
        // Has to be asked before the next line, because indexing the map creates the mutex.
        const bool existed = f().mutexes.count(name) != 0;
        namedMutex& m = f().mutexes[name];
        // The wish to own the mutex from the start counts only for the call that creates it. A
        // caller that finds it existing must get it through WaitForSingleObject.
        if (initialOwner && !existed) ++m.ownedHere;
        handle h = f().newHandle();
        f().mutexHandles[h] = name;
        return h;
    }
    static std::uint32_t WaitForSingleObject(handle object, std::uint32_t) {
        constexpr std::uint32_t waitTimeout = 0x102, waitFailed = 0xFFFFFFFF;
        if (!enter("WaitForSingleObject")) return waitFailed;
        auto it = f().mutexHandles.find(object);
        if (it == f().mutexHandles.end()) return waitFailed;
        namedMutex& m = f().mutexes[it->second];
        // Answers at once and leaves the clock alone, whatever time-out was given.
        if (m.heldElsewhere) return waitTimeout;
        // Ownership is a count: two successful waits need two releases before ownedHere is 0
        // again.
        ++m.ownedHere;
        return WAIT_OBJECT_0;
    }
    static std::int32_t ReleaseMutex(handle object) {
        if (!enter("ReleaseMutex")) return 0;
        auto it = f().mutexHandles.find(object);
        if (it == f().mutexHandles.end()) return 0;
        namedMutex& m = f().mutexes[it->second];
        if (m.ownedHere == 0) return 0;
        --m.ownedHere;
        return 1;
    }

    // --- The registry and faults. ---
    static constexpr std::int32_t kFileNotFound = 2, kAccessDenied = 5, kInvalidHandle = 6, kMoreData = 234,
                                  kChildMustBeVolatile = 1021;
    // The path of a key below the root, or nothing for an unknown handle.
    static const std::u16string* keyPath(handle key) {
        // The root's path is empty, which is how the callers recognise it when they refuse to set
        // a value on it or delete it.
        if (key == HKEY_CURRENT_USER) {
            static const std::u16string root;
            return &root;
        }
        auto it = f().keyHandles.find(key);
        return it == f().keyHandles.end() ? nullptr : &it->second;
    }
    static std::u16string below(const std::u16string& parent, const char16_t* sub) {
        const std::u16string tail = text(sub);
        // "A" with "B" gives "A\B", the root with "A" gives "A", and a parent with no subkey gives
        // the parent itself, so a key can be opened again through its own handle.
        if (parent.empty()) return tail;
        return tail.empty() ? parent : parent + u"\\" + tail;
    }
    static handle openKey(const std::u16string& path) {
        handle h = f().newHandle();
        // The handle keeps a path and not the key's entry. Deleting the key leaves the handle
        // open, and later uses notice the loss when they look the path up.
        f().keyHandles[h] = path;
        return h;
    }
    static std::int32_t RegCreateKeyExW(handle key, const char16_t* sub, std::uint32_t, char16_t*,
                                        std::uint32_t options, std::uint32_t, void*, handle* result,
                                        std::uint32_t* disposition) {
        if (!enter("RegCreateKeyExW")) return kAccessDenied;
        const std::u16string* parent = keyPath(key);
        if (!parent || !result) return kInvalidHandle;
        const std::u16string path = below(*parent, sub);
        auto& reg = f().registry;
        const bool existed = reg.count(path) != 0;
        if (!existed) {
            // Below a volatile key only volatile keys can be made.
            const std::size_t cut = path.rfind(u'\\');
            // A key directly below the root has no backslash in its path and so no parent to obey.
            // Only a parent with an entry of its own sets a limit.
            auto up = cut == std::u16string::npos ? reg.end() : reg.find(path.substr(0, cut));
            const bool wantVolatile = (options & REG_OPTION_VOLATILE) != 0;
            if (up != reg.end() && up->second.isVolatile && !wantVolatile) return kChildMustBeVolatile;
            // Set when the key is created and not when it is opened again, so an existing key
            // keeps its kind whatever the options say.
            reg[path].isVolatile = wantVolatile;
        }
        // 2 reports a key that was already there and 1 a new one.
        if (disposition) *disposition = existed ? 2 : 1;
        *result = openKey(path);
        return ERROR_SUCCESS;
    }
    static std::int32_t RegOpenKeyExW(handle key, const char16_t* sub, std::uint32_t, std::uint32_t,
                                      handle* result) {
        if (!enter("RegOpenKeyExW")) return kAccessDenied;
        const std::u16string* parent = keyPath(key);
        if (!parent || !result) return kInvalidHandle;
        const std::u16string path = below(*parent, sub);
        // Opening does not create: a path without an entry fails and `result` is left alone.
        if (!f().registry.count(path)) return kFileNotFound;
        *result = openKey(path);
        return ERROR_SUCCESS;
    }
    static std::int32_t RegSetValueExW(handle key, const char16_t* name, std::uint32_t, std::uint32_t type,
                                       const std::uint8_t* data, std::uint32_t bytes) {
        if (!enter("RegSetValueExW")) return kAccessDenied;
        const std::u16string* path = keyPath(key);
        // Values are stored as plain bytes with no type beside them, so only binary ones are
        // taken, and RegQueryValueExW can report REG_BINARY for each.
        if (!path || path->empty() || type != REG_BINARY) return kInvalidHandle;
        auto it = f().registry.find(*path);
        if (it == f().registry.end()) return kInvalidHandle;  // deleted while open
        it->second.values[text(name)].assign(data, data + bytes);
        return ERROR_SUCCESS;
    }
    static std::int32_t RegQueryValueExW(handle key, const char16_t* name, std::uint32_t*, std::uint32_t* type,
                                         std::uint8_t* data, std::uint32_t* bytes) {
        if (!enter("RegQueryValueExW")) return kAccessDenied;
        const std::u16string* path = keyPath(key);
        if (!path) return kInvalidHandle;
        auto it = f().registry.find(*path);
        if (it == f().registry.end()) return kInvalidHandle;
        auto value = it->second.values.find(text(name));
        if (value == it->second.values.end()) return kFileNotFound;
        if (type) *type = REG_BINARY;
        const auto n = static_cast<std::uint32_t>(value->second.size());
        if (!bytes) return data ? kInvalidHandle : ERROR_SUCCESS;
        // `bytes` carries the buffer's size in and the value's size out, so the first must be
        // saved before it is overwritten. A 24-byte value with room for 10 sets it to 24, answers
        // kMoreData and leaves the buffer untouched, so the caller can try again with enough room.
        const std::uint32_t room = *bytes;
        *bytes = n;
        if (!data) return ERROR_SUCCESS;
        if (room < n) return kMoreData;
        std::copy(value->second.begin(), value->second.end(), data);
        return ERROR_SUCCESS;
    }
    static std::int32_t RegDeleteKeyW(handle key, const char16_t* sub) {
        if (!enter("RegDeleteKeyW")) return kAccessDenied;
        const std::u16string* parent = keyPath(key);
        if (!parent) return kInvalidHandle;
        const std::u16string path = below(*parent, sub);
        auto& reg = f().registry;
        if (path.empty() || !reg.count(path)) return kFileNotFound;
        // A key with keys below it stays.
        auto next = reg.upper_bound(path);
        if (next != reg.end() && next->first.rfind(path + u"\\", 0) == 0) return kAccessDenied;
        reg.erase(path);
        return ERROR_SUCCESS;
    }
    static std::int32_t RegCloseKey(handle key) {
        if (!enter("RegCloseKey")) return kInvalidHandle;
        return f().keyHandles.erase(key) ? ERROR_SUCCESS : kInvalidHandle;
    }
    static void SetUnhandledExceptionFilter(faultFn filter) {
        if (!enter("SetUnhandledExceptionFilter")) return;
        f().faultFilter = filter;
    }
    static std::int32_t SetUserObjectInformationW(handle object, std::int32_t index, void* info, std::uint32_t bytes) {
        if (!enter("SetUserObjectInformationW")) return 0;
        // One setting is understood, on the current process and with a 4-byte value; any other
        // combination fails.
        if (object != CURRENT_PROCESS || index != UOI_TIMERPROC_EXCEPTION_SUPPRESSION || !info ||
            bytes != sizeof(std::int32_t)) {
            return 0;
        }
        std::int32_t value = 0;
        std::memcpy(&value, info, sizeof value);
        f().timerFaultsHidden = value != 0;
        return 1;
    }

    // --- Classes and the message loop. ---
    static std::uint16_t RegisterClassExW(const wndClassEx* c) {
        if (!enter("RegisterClassExW")) return 0;
        if (!c || c->Size != sizeof(wndClassEx) || !c->ClassName || !c->WndProc) return 0;
        auto& classes = f().classes;
        std::u16string name = c->ClassName;
        // A second registration under the same name is refused, and the first procedure stays in
        // force.
        if (classes.count(name)) return 0;
        classes[name] = windowClass{name, c->Style, c->WndProc, c->Cursor, c->Instance};
        // The count already includes the new class, so the first one gets 0xC001. Zero is kept for
        // failure.
        return static_cast<std::uint16_t>(0xC000 + classes.size());
    }
    static handle LoadCursorW(handle instance, std::uintptr_t id) {
        if (!enter("LoadCursorW")) return 0;
        if (instance) return 0;  // only the system's cursors exist here
        return id == IDC_ARROW || id == IDC_HAND ? 0xC0000 + id : 0;
    }
    // Looks for work in a fixed order: posted messages, then a pending quit, then the timer that
    // is due first. Where the platform would block with nothing to wait for, the answer is -1,
    // which ends the loop under test.
    static std::int32_t GetMessageW(msg* m, handle, std::uint32_t, std::uint32_t) {
        if (!enter("GetMessageW")) return -1;
        fakeWin& s = f();
        s.runOtherProcesses();  // they run while the toy waits
        // Each call takes one from the budget, so a message loop that would run for ever gets -1
        // in the end.
        if (!m || s.messageBudget-- <= 0) return -1;
        if (!s.queue.empty()) {
            *m = s.queue.front();
            s.queue.pop_front();
            // Zero is what ends a normal message loop, for a WM_QUIT posted by hand as well.
            return m->Message == WM_QUIT ? 0 : 1;
        }
        if (s.quitPosted) {
            *m = msg{0, WM_QUIT, static_cast<wparam>(s.quitCode), 0, 0, {0, 0}, 0};
            s.quitPosted = false;
            return 0;
        }
        if (s.timers.empty()) return -1;  // would wait for ever
        // When two timers are due at the same moment the one set first wins. Its next due time
        // then moves on, which gives the other its turn.
        auto next = std::min_element(s.timers.begin(), s.timers.end(),
                                     [](const timer& a, const timer& b) { return a.dueNs < b.dueNs; });
        // Jumps over the wait. With a 20 ms timer due at 120, a clock at 100 goes to 120 and the
        // next tick is due at 140. A clock already at 175 stays, and the next tick is due at 195,
        // so missed ticks are not made up.
        if (s.clockNs < next->dueNs) s.clockNs = next->dueNs;
        next->dueNs = s.clockNs + static_cast<std::int64_t>(next->periodMs) * 1'000'000;
        *m = msg{next->hwnd, WM_TIMER, next->id, reinterpret_cast<lparam>(next->proc), 0, {0, 0}, 0};
        return 1;
    }
    static std::int32_t TranslateMessage(const msg*) {
        log("TranslateMessage");
        return 0;
    }
    static lresult DispatchMessageW(const msg* m) {
        if (!enter("DispatchMessageW") || !m) return 0;
        // GetMessageW puts the timer's own procedure in LParam. When there is one it is called in
        // place of the window's procedure.
        if (m->Message == WM_TIMER && m->LParam) {
            auto proc = reinterpret_cast<wndProcFn>(m->LParam);
            return proc(m->Hwnd, m->Message, m->WParam, static_cast<lparam>(m->Time));
        }
        if (!m->Hwnd) return 0;
        return f().send(m->Hwnd, m->Message, m->WParam, m->LParam);
    }
    static std::uintptr_t SetTimer(handle hwnd, std::uintptr_t id, std::uint32_t ms, wndProcFn proc) {
        if (!enter("SetTimer")) return 0;
        fakeWin& s = f();
        const std::uint32_t requested = ms;
        // The raised period drives the ticks and the one asked for is kept beside it: a request
        // for 5 ms ticks every 10, and a test can still see the 5.
        ms = std::max<std::uint32_t>(ms, 10);  // USER_TIMER_MINIMUM
        if (!hwnd) id = 1 + s.timers.size();   // thread timers get a fresh id
        s.timers.push_back(
            timer{hwnd, id, ms, requested, proc, s.clockNs + static_cast<std::int64_t>(ms) * 1'000'000});
        return id;
    }
    static std::int32_t SetProcessDPIAware() { return enter("SetProcessDPIAware") ? 1 : 0; }
    static std::uint32_t GetDpiForSystem() { return enter("GetDpiForSystem") ? f().dpi : 0; }
    static handle GetModuleHandleW(const char16_t* name) {
        if (!enter("GetModuleHandleW")) return 0;
        return name ? 0 : kModule;
    }
    static handle CreateFontW(std::int32_t height, std::int32_t width, std::int32_t, std::int32_t, std::int32_t weight,
                              std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                              std::uint32_t, std::uint32_t, std::uint32_t, const char16_t* face) {
        if (!enter("CreateFontW")) return 0;
        auto o = std::make_unique<gdiObject>();
        o->kind = gdiKind::font;
        o->face = text(face);
        o->height = height;
        o->width = width;
        o->weight = weight;
        // A font counts among the live GDI objects until DeleteObject takes it, just as bitmaps
        // and contexts do.
        handle h = f().newHandle();
        f().gdi[h] = std::move(o);
        return h;
    }
    static std::int32_t SystemParametersInfoW(std::uint32_t action, std::uint32_t, void* data, std::uint32_t) {
        if (!enter("SystemParametersInfoW")) return 0;
        // The work area is the one setting known here; other actions fail.
        if (action != SPI_GETWORKAREA || !data) return 0;
        std::memcpy(data, &f().workArea, sizeof(rect));
        return 1;
    }

    // --- Windows, their places and input. ---
    static std::int32_t GetCursorPos(point* pt) {
        if (!enter("GetCursorPos") || !pt) return 0;
        *pt = f().cursor;
        return 1;
    }
    // Shared by SetWindowPos and the batched moves. The steps build on each other: the move keeps
    // the old width and height, and the resize then measures from the corner as already moved.
    static void place(window& w, handle after, std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy,
                      std::uint32_t flags) {
        if (!(flags & SWP_NOMOVE)) {
            std::int32_t width = w.rc.R - w.rc.L, height = w.rc.B - w.rc.T;
            w.rc = rect{x, y, x + width, y + height};
        }
        if (!(flags & SWP_NOSIZE)) {
            w.rc.R = w.rc.L + cx;
            w.rc.B = w.rc.T + cy;
        }
        if (!(flags & SWP_NOZORDER)) {
            if (after == HWND_TOPMOST) w.topmost = true;
            // Any change of order puts the window above all those placed before it, whichever
            // window `after` names. Only HWND_TOPMOST has a further effect, the topmost mark.
            w.zOrder = f().nextZ_++;
        }
        if (flags & SWP_SHOWWINDOW) w.visible = true;
    }
    static handle BeginDeferWindowPos(std::int32_t n) {
        if (!enter("BeginDeferWindowPos") || n < 0) return 0;
        handle h = f().newHandle();
        auto& opened = f().batches_.emplace_back();
        opened.h = h;
        // The platform makes room for the n moves announced.
        opened.moves.reserve(static_cast<std::size_t>(n));
        return h;
    }
    // Takes a batch off the list of open ones.
    static std::vector<move> close(fakeWin::batch* b) {
        auto& open = f().batches_;
        // The moves are taken out before the erase, which destroys the batch or moves a later one
        // into its place. Afterwards `b` must not be used.
        std::vector<move> moves = std::move(b->moves);
        open.erase(open.begin() + (b - open.data()));
        return moves;
    }
    static handle DeferWindowPos(handle batch, handle hwnd, handle after, std::int32_t x, std::int32_t y,
                                 std::int32_t, std::int32_t, std::uint32_t flags) {
        fakeWin& s = f();
        fakeWin::batch* b = s.openBatch(batch);
        // enter() comes first in the condition, so the call is counted and its failure rules apply
        // even with a bad batch or window.
        if (!enter("DeferWindowPos") || !b || !live(hwnd)) {
            // The platform frees a batch whose DeferWindowPos fails.
            if (b) close(b);
            return 0;
        }
        // No size is stored, so a batch can move, reorder and show windows but not resize them.
        // The last field marks the move as batched, where SetWindowPos records false.
        b->moves.push_back(move{hwnd, after, x, y, flags, true});
        return batch;
    }
    static std::int32_t EndDeferWindowPos(handle batch) {
        fakeWin& s = f();
        fakeWin::batch* b = s.openBatch(batch);
        // A handle that was not opened, or was ended or freed by an earlier failure, is logged but
        // does not use up a failure rule.
        if (!b) {
            log("EndDeferWindowPos");
            return 0;
        }
        // Closed before the planned failure is considered, so a failing call also ends the batch,
        // and none of its moves is applied or recorded.
        const std::vector<move> pending = close(b);
        if (!enter("EndDeferWindowPos")) return 0;
        for (const move& m : pending) {
            // A window destroyed since its move was added is skipped, though the move is still
            // recorded.
            if (window* w = live(m.hwnd)) place(*w, m.insertAfter, m.x, m.y, 0, 0, m.flags | SWP_NOSIZE);
            s.moves.push_back(m);
        }
        return 1;
    }
    static std::int32_t SetWindowPos(handle hwnd, handle after, std::int32_t x, std::int32_t y, std::int32_t cx,
                                     std::int32_t cy, std::uint32_t flags) {
        if (!enter("SetWindowPos")) return 0;
        window* w = live(hwnd);
        if (!w) return 0;
        place(*w, after, x, y, cx, cy, flags);
        f().moves.push_back(move{hwnd, after, x, y, flags, false});
        return 1;
    }
    static handle CreateWindowExW(std::uint32_t ex, const char16_t* cls, const char16_t* title,
                                  std::uint32_t style, std::int32_t x, std::int32_t y, std::int32_t width,
                                  std::int32_t height, handle parent, handle, handle, void*) {
        if (!enter("CreateWindowExW") || !cls) return 0;
        fakeWin& s = f();
        // The class must be registered first, as send() later finds the window's procedure through
        // the class name.
        if (!s.classes.count(cls)) return 0;
        if (parent && !live(parent)) return 0;
        handle h = s.newHandle();
        window w;
        w.hwnd = h;
        w.className = cls;
        w.title = text(title);
        w.style = style;
        w.exStyle = ex;
        w.rc = rect{x, y, x + width, y + height};
        w.parent = parent;
        w.visible = (style & WS_VISIBLE) != 0;
        w.topmost = (ex & WS_EX_TOPMOST) != 0;
        w.zOrder = s.nextZ_++;
        w.processId = s.ownProcessId;
        // No message is sent during creation, and a window made visible by its style is not
        // activated; ShowWindow with SW_SHOW does that.
        s.addWindow(std::move(w));
        return h;
    }
    static std::int32_t ShowWindow(handle hwnd, std::int32_t cmd) {
        if (!enter("ShowWindow")) return 0;
        window* w = live(hwnd);
        if (!w) return 0;
        // Taken before the change, since the answer tells whether the window was visible earlier
        // and not whether the call worked.
        bool was = w->visible;
        w->visible = cmd != SW_HIDE;
        if (cmd == SW_SHOW) f().activate(hwnd);  // showing normally activates
        return was ? 1 : 0;
    }
    // Capture and foreground are given up while the window is still there, so its procedure hears
    // of both before WM_DESTROY. The entry is removed last, because send() could not reach the
    // window without it.
    static std::int32_t DestroyWindow(handle hwnd) {
        if (!enter("DestroyWindow")) return 0;
        fakeWin& s = f();
        if (!live(hwnd)) return 0;
        s.releaseCaptureOf(hwnd);
        if (s.foreground == hwnd) s.activate(0);
        s.send(hwnd, WM_DESTROY);
        // Children go with their parent.
        std::vector<handle> children;
        // The children are collected first, because destroying one erases it from the map being
        // walked. Each then goes through DestroyWindow itself, with its own messages, count and
        // failure rules.
        for (auto& [h, w] : s.windows) {
            if (w.parent == hwnd) children.push_back(h);
        }
        for (handle c : children) DestroyWindow(c);
        // Looked at after the messages, as a procedure may have given the focus or the foreground
        // back to the dying window while handling them.
        if (s.focus == hwnd) s.focus = 0;
        if (s.foreground == hwnd) s.foreground = 0;
        s.removeWindow(hwnd);
        return 1;
    }
    static void PostQuitMessage(std::int32_t code) {
        log("PostQuitMessage");
        // Kept as a flag and not queued, so GetMessageW hands out the messages already waiting
        // before it reports the quit.
        f().quitPosted = true;
        f().quitCode = code;
    }
    static lresult DefWindowProcW(handle, std::uint32_t, wparam, lparam) {
        log("DefWindowProcW");
        return 0;
    }
    static handle SetCapture(handle hwnd) {
        if (!enter("SetCapture")) return 0;
        fakeWin& s = f();
        if (!live(hwnd)) return 0;
        handle old = s.capture;
        // The new owner is in place before the old one is told, so the old window's procedure
        // already sees the change. Capturing again with the same window sends nothing.
        s.capture = hwnd;
        if (old && old != hwnd) s.send(old, WM_CAPTURECHANGED, 0, static_cast<lparam>(hwnd));
        return old;
    }
    static std::int32_t ReleaseCapture() {
        if (!enter("ReleaseCapture")) return 0;
        // With no capture held this does nothing, and the call still succeeds.
        f().releaseCaptureOf(f().capture);
        return 1;
    }
    static std::int16_t GetAsyncKeyState(std::int32_t vk) {
        if (!enter("GetAsyncKeyState")) return 0;
        auto it = f().keysDown.find(vk);
        // The high bit means that the key is down now. The low bit, which on the platform may tell
        // of an earlier press, is not set.
        return it != f().keysDown.end() && it->second ? static_cast<std::int16_t>(0x8000) : 0;
    }

    // --- Layered windows and GDI. ---
    static std::int32_t UpdateLayeredWindow(handle hwnd, handle, const point* dst, const size* sz, handle src,
                                            const point* srcPt, std::uint32_t, const blendFunc* blend,
                                            std::uint32_t flags) {
        if (!enter("UpdateLayeredWindow")) return 0;
        fakeWin& s = f();
        window* w = live(hwnd);
        if (!w || !(w->exStyle & WS_EX_LAYERED) || !sz || sz->Cx <= 0 || sz->Cy <= 0) return 0;
        if (!blend || flags != ULW_ALPHA) return 0;
        gdiObject* dc = s.object(src);
        if (!dc || dc->kind != gdiKind::dc) return 0;
        gdiObject* bmp = s.object(dc->bitmap);
        std::int32_t sx = srcPt ? srcPt->X : 0, sy = srcPt ? srcPt->Y : 0;
        // The source area must lie wholly inside the bitmap or nothing is presented. A context
        // that still holds the stock bitmap fails here as well, since that one has no object
        // behind it.
        if (!bmp || sx < 0 || sy < 0 || sx + sz->Cx > bmp->w || sy + sz->Cy > bmp->h) return 0;
        w->presented.assign(static_cast<std::size_t>(sz->Cx) * static_cast<std::size_t>(sz->Cy), 0);
        for (std::int32_t i = 0; i < sz->Cy; ++i) {
            const std::int32_t line = bmp->bottomUp ? bmp->h - 1 - (sy + i) : sy + i;
            const std::uint32_t* row = &bmp->pixels[static_cast<std::size_t>(line) * bmp->w + sx];
            // Copied, so drawing into the bitmap later does not alter what the window shows until
            // it is presented again.
            std::copy(row, row + sz->Cx, &w->presented[static_cast<std::size_t>(i) * sz->Cx]);
        }
        w->presentedW = sz->Cx;
        w->presentedH = sz->Cy;
        ++w->presentCount;
        // Without a destination the window stays where it is. Its size follows the presented
        // picture in either case.
        std::int32_t x = dst ? dst->X : w->rc.L, y = dst ? dst->Y : w->rc.T;
        w->rc = rect{x, y, x + sz->Cx, y + sz->Cy};
        return 1;
    }
    static handle CreateCompatibleDC(handle) {
        if (!enter("CreateCompatibleDC")) return 0;
        auto o = std::make_unique<gdiObject>();
        o->kind = gdiKind::dc;
        o->bitmap = kStockBitmap;
        handle h = f().newHandle();
        f().gdi[h] = std::move(o);
        return h;
    }
    static handle CreateDIBSection(handle, const bitmapInfoHeader* hd, std::uint32_t usage, void** bits, handle,
                                   std::uint32_t) {
        // Cleared ahead of the checks, so after a failure the caller holds null and not an old
        // address.
        if (bits) *bits = nullptr;
        if (!enter("CreateDIBSection") || !hd || !bits) return 0;
        if (hd->Size != sizeof(bitmapInfoHeader) || hd->Planes != 1 || hd->Bits != 32 ||
            hd->Compression != BI_RGB || hd->Width <= 0 || hd->Height == 0 || usage != DIB_RGB_COLORS) {
            return 0;
        }
        auto o = std::make_unique<gdiObject>();
        o->kind = gdiKind::bitmap;
        o->w = hd->Width;
        // A negative height asks for lines stored from the top down, a positive one for lines from
        // the bottom up.
        o->h = hd->Height < 0 ? -hd->Height : hd->Height;
        o->bottomUp = hd->Height > 0;
        o->pixels.assign(static_cast<std::size_t>(o->w) * static_cast<std::size_t>(o->h), 0);
        *bits = o->pixels.data();
        handle h = f().newHandle();
        // The pointer moves into the map but the object stays put, so the address handed out in
        // `bits` remains good until DeleteObject frees the pixels.
        f().gdi[h] = std::move(o);
        return h;
    }
    static handle SelectObject(handle dc, handle obj) {
        if (!enter("SelectObject")) return 0;
        fakeWin& s = f();
        gdiObject* d = s.object(dc);
        if (!d || d->kind != gdiKind::dc) return 0;
        if (obj == kStockBitmap) {
            handle old = d->bitmap;
            // The bitmap that leaves the context is marked free, which DeleteObject requires. The
            // stock bitmap has no object, so the lookup skips it.
            if (gdiObject* b = s.object(old)) b->selectedInto = 0;
            d->bitmap = kStockBitmap;
            return old;
        }
        gdiObject* o = s.object(obj);
        if (!o || o->kind == gdiKind::dc) return 0;
        if (o->kind == gdiKind::font) {
            // Fonts carry no mark of the context they are in, so one font can be selected into
            // several at once.
            handle old = d->font;
            d->font = obj;
            return old ? old : 0xF0F;  // the stock system font
        }
        if (o->selectedInto && o->selectedInto != dc) return 0;  // one context at a time
        handle old = d->bitmap;
        // The old bitmap is released before the new one is marked. When both are the same one, it
        // therefore ends up marked as selected.
        if (gdiObject* b = s.object(old)) b->selectedInto = 0;
        d->bitmap = obj;
        o->selectedInto = dc;
        return old;
    }
    static std::int32_t DeleteObject(handle obj) {
        if (!enter("DeleteObject")) return 0;
        fakeWin& s = f();
        gdiObject* o = s.object(obj);
        if (!o || o->kind == gdiKind::dc) return 0;
        // This holds for bitmaps alone. A font can go while a context still names it, and text
        // there is then measured as if no font were selected.
        if (o->kind == gdiKind::bitmap && o->selectedInto) return 0;  // still in use
        s.gdi.erase(obj);
        return 1;
    }
    static std::int32_t DeleteDC(handle dc) {
        if (!enter("DeleteDC")) return 0;
        fakeWin& s = f();
        gdiObject* d = s.object(dc);
        if (!d || d->kind != gdiKind::dc) return 0;
        // The bitmap outlives its context and is only marked free, so deleting it remains the
        // caller's job.
        if (gdiObject* b = s.object(d->bitmap)) b->selectedInto = 0;
        s.gdi.erase(dc);
        return 1;
    }

    // --- The menu window's extras. ---
    static std::int32_t SetForegroundWindow(handle hwnd) {
        if (!enter("SetForegroundWindow") || !live(hwnd)) return 0;
        f().activate(hwnd);
        return 1;
    }
    static handle SetFocus(handle hwnd) {
        if (!enter("SetFocus")) return 0;
        if (hwnd && !live(hwnd)) return 0;
        handle old = f().focus;
        // Only noted: no focus messages are sent to either window. A handle of 0 takes the focus
        // from all.
        f().focus = hwnd;
        return old;
    }
    static std::int32_t DrawTextW(handle dc, const char16_t* s, std::int32_t count, rect* r, std::uint32_t format) {
        if (!enter("DrawTextW") || !s || !r) return 0;
        fakeWin& fw = f();
        gdiObject* d = fw.object(dc);
        if (!d || d->kind != gdiKind::dc) return 0;
        // A negative count means that the string ends at its terminator; otherwise exactly `count`
        // characters are taken.
        std::u16string t = count < 0 ? std::u16string(s) : std::u16string(s, static_cast<std::size_t>(count));
        if (format & DT_CALCRECT) {
            // Measures without drawing: the rectangle's right and bottom
            // edges move to bound the one line, as the platform's do.
            const cellSize c = cellOf(*d);
            r->R = r->L + static_cast<std::int32_t>(t.size()) * c.w;
            r->B = r->T + c.h;
            ++fw.textMeasures;
            return c.h;
        }
        // Keeps the font, colour and background mode as they were at this call, so a test can
        // check them after the context has changed or gone.
        fw.texts.push_back(drawnText{dc, t, *r, format, d->font, d->textColor, d->bkMode});
        return renderText(*d, t, *r, format);
    }
    // The character cell of the font selected into a context: the font's
    // height (16 without one) and half as wide, or as wide as the font's
    // average character width when it was made with one.
    struct cellSize {
        std::int32_t w, h;
    };
    static cellSize cellOf(const gdiObject& d) {
        gdiObject* font = f().object(d.font);
        // A height of -20 counts as 20 and, with no width given, makes cells 10 wide. A height of
        // 1 would halve to 0, so the width is held at 1 or more.
        const std::int32_t ch = font && font->height ? (font->height < 0 ? -font->height : font->height) : 16;
        const std::int32_t cw = font && font->width > 0 ? font->width : ch / 2;
        return {cw > 0 ? cw : 1, ch};
    }
    // A stand-in for the platform's text renderer, deterministic and crude:
    // every character is a cell of the selected font (`cellOf`), and each
    // one that is not a space is a solid block one pixel narrower than its
    // cell, in the text colour. Like the platform's on a
    // 32-bit section it leaves the alpha byte 0, paints the background of the
    // text only in opaque mode, honours centring and single-line vertical
    // centring, and clips to the rectangle. Answers the text's height.
    static std::int32_t renderText(gdiObject& d, const std::u16string& t, const rect& r, std::uint32_t format) {
        const cellSize cell = cellOf(d);
        const std::int32_t ch = cell.h, cw = cell.w;
        gdiObject* bmp = f().object(d.bitmap);
        // With the stock bitmap selected there is nothing to draw on, but the height is still
        // answered.
        if (!bmp || bmp->kind != gdiKind::bitmap) return ch;
        auto n = static_cast<std::int32_t>(t.size());
        std::int32_t x0 = r.L, y0 = r.T;
        // Three characters in cells 10 wide, centred in a rectangle 100 wide, start 35 pixels from
        // its left edge. Text wider than the rectangle starts to the left of it and is clipped by
        // `fill`.
        if (format & DT_CENTER) x0 = r.L + (r.R - r.L - n * cw) / 2;
        if ((format & DT_VCENTER) && (format & DT_SINGLELINE)) y0 = r.T + (r.B - r.T - ch) / 2;
        // Colours are given with red in the lowest byte while pixels hold blue there, so the two
        // change places: 0x0000FF becomes 0xFF0000.
        auto colour = [](std::uint32_t ref) {
            return ((ref & 0xFF) << 16) | (ref & 0xFF00) | ((ref >> 16) & 0xFF);
        };
        auto fill = [&](std::int32_t l, std::int32_t tp, std::int32_t rt, std::int32_t b, std::uint32_t px) {
            // The edges are held to the bitmap as well as to the rectangle, so a rectangle
            // reaching outside the bitmap writes nothing beyond the pixels.
            l = std::max({l, r.L, 0});
            tp = std::max({tp, r.T, 0});
            rt = std::min({rt, r.R, bmp->w});
            b = std::min({b, r.B, bmp->h});
            for (std::int32_t y = tp; y < b; ++y) {
                for (std::int32_t x = l; x < rt; ++x) bmp->pixels[static_cast<std::size_t>(y) * bmp->w + x] = px;
            }
        };
        // Painted before the characters, which it would otherwise cover.
        if (d.bkMode != TRANSPARENT) fill(x0, y0, x0 + n * cw, y0 + ch, 0x00FFFFFF);  // white, the default
        for (std::int32_t k = 0; k < n; ++k) {
            if (t[static_cast<std::size_t>(k)] == u' ') continue;
            fill(x0 + k * cw, y0, x0 + (k + 1) * cw - 1, y0 + ch, colour(d.textColor));
        }
        return ch;
    }
    static std::int32_t SetBkMode(handle dc, std::int32_t mode) {
        if (!enter("SetBkMode")) return 0;
        gdiObject* d = f().object(dc);
        if (!d || d->kind != gdiKind::dc) return 0;
        std::int32_t old = d->bkMode;
        d->bkMode = mode;
        return old;
    }
    static std::uint32_t SetTextColor(handle dc, std::uint32_t color) {
        // A colour of 0 is black and a normal answer, so failure needs this other value.
        if (!enter("SetTextColor")) return 0xFFFFFFFF;
        gdiObject* d = f().object(dc);
        if (!d || d->kind != gdiKind::dc) return 0xFFFFFFFF;
        std::uint32_t old = d->textColor;
        d->textColor = color;
        return old;
    }
    static std::int32_t GdiFlush() { return enter("GdiFlush") ? 1 : 0; }

    static std::int64_t monotonicNs() {
        fakeWin& s = f();
        const std::int64_t now = s.clockNs;
        // Each reading moves the clock after taking its answer. With a step of 0 repeated readings
        // are equal; with a larger one, code that loops until some time has passed comes to an
        // end.
        s.clockNs += s.clockStepNs;
        return now;
    }
    // Separate from clockNs: waits, sleeps and timers leave it alone.
    static std::int64_t wallClockNs() { return f().wallClockNs; }
    static void sleepMs(std::uint32_t ms) {
        log("sleepMs");
        f().sleeps.push_back(ms);
        // Time moves first, so a hung process whose moment comes during the sleep is awake when
        // the queues are run.
        f().wait(static_cast<std::int64_t>(ms) * 1'000'000);
        f().runOtherProcesses();  // they run while the toy sleeps
    }
};

namespace {
// Designated initialisers must follow the order in which the members are declared, so a new
// function goes to the same place here as in the struct.
const win32 fakeTable = {
    .FindWindowW = api::FindWindowW,
    .FindWindowExW = api::FindWindowExW,
    .GetWindowThreadProcessId = api::GetWindowThreadProcessId,
    .ClientToScreen = api::ClientToScreen,
    .SendMessageTimeoutW = api::SendMessageTimeoutW,
    .PostMessageW = api::PostMessageW,
    .GetWindowLongPtrW = api::GetWindowLongPtrW,
    .SetWindowLongPtrW = api::SetWindowLongPtrW,
    .OpenProcess = api::OpenProcess,
    .VirtualAllocEx = api::VirtualAllocEx,
    .VirtualFreeEx = api::VirtualFreeEx,
    .ReadProcessMemory = api::ReadProcessMemory,
    .CloseHandle = api::CloseHandle,
    .WriteProcessMemory = api::WriteProcessMemory,
    .CreateMutexW = api::CreateMutexW,
    .WaitForSingleObject = api::WaitForSingleObject,
    .ReleaseMutex = api::ReleaseMutex,
    .RegCreateKeyExW = api::RegCreateKeyExW,
    .RegOpenKeyExW = api::RegOpenKeyExW,
    .RegSetValueExW = api::RegSetValueExW,
    .RegQueryValueExW = api::RegQueryValueExW,
    .RegDeleteKeyW = api::RegDeleteKeyW,
    .RegCloseKey = api::RegCloseKey,
    .SetUnhandledExceptionFilter = api::SetUnhandledExceptionFilter,
    .SetUserObjectInformationW = api::SetUserObjectInformationW,
    .RegisterClassExW = api::RegisterClassExW,
    .LoadCursorW = api::LoadCursorW,
    .GetMessageW = api::GetMessageW,
    .TranslateMessage = api::TranslateMessage,
    .DispatchMessageW = api::DispatchMessageW,
    .SetTimer = api::SetTimer,
    .SetProcessDPIAware = api::SetProcessDPIAware,
    .GetDpiForSystem = api::GetDpiForSystem,
    .GetModuleHandleW = api::GetModuleHandleW,
    .CreateFontW = api::CreateFontW,
    .SystemParametersInfoW = api::SystemParametersInfoW,
    .GetCursorPos = api::GetCursorPos,
    .BeginDeferWindowPos = api::BeginDeferWindowPos,
    .DeferWindowPos = api::DeferWindowPos,
    .EndDeferWindowPos = api::EndDeferWindowPos,
    .SetWindowPos = api::SetWindowPos,
    .CreateWindowExW = api::CreateWindowExW,
    .ShowWindow = api::ShowWindow,
    .DestroyWindow = api::DestroyWindow,
    .PostQuitMessage = api::PostQuitMessage,
    .DefWindowProcW = api::DefWindowProcW,
    .SetCapture = api::SetCapture,
    .ReleaseCapture = api::ReleaseCapture,
    .GetAsyncKeyState = api::GetAsyncKeyState,
    .UpdateLayeredWindow = api::UpdateLayeredWindow,
    .CreateCompatibleDC = api::CreateCompatibleDC,
    .CreateDIBSection = api::CreateDIBSection,
    .SelectObject = api::SelectObject,
    .DeleteObject = api::DeleteObject,
    .DeleteDC = api::DeleteDC,
    .SetForegroundWindow = api::SetForegroundWindow,
    .SetFocus = api::SetFocus,
    .DrawTextW = api::DrawTextW,
    .SetBkMode = api::SetBkMode,
    .SetTextColor = api::SetTextColor,
    .GdiFlush = api::GdiFlush,
    .monotonicNs = api::monotonicNs,
    .wallClockNs = api::wallClockNs,
    .sleepMs = api::sleepMs,
};
}  // namespace

// Remembers the table that was in use, which the destructor puts back.
fakeWin::fakeWin() : previous_(win) {
    installed = this;
    win = &fakeTable;
}

fakeWin::~fakeWin() {
    if (installed == this) installed = nullptr;
    win = previous_;
}

fakeWin& fakeWin::current() { return *installed; }

// Rules for one name are used one after another: a second rule starts counting its skipped calls
// when the first is finished.
void fakeWin::failCall(const std::string& name, int skip, int times) {
    failures_[name].push_back(failure{skip, times, false});
}

// This rule is not used up, so rules added after it for the same name are not reached until
// clearFailures.
void fakeWin::failAlways(const std::string& name) { failures_[name].push_back(failure{0, 1, true}); }

void fakeWin::clearFailures() { failures_.clear(); }

bool fakeWin::fails(const char* name) {
    if (failures_.empty()) return false;
    auto it = failures_.find(name);
    if (it == failures_.end() || it->second.empty()) return false;
    // Only the front rule is looked at. With a skip of 2 and a times of 1, two calls pass, the
    // third fails and the rule is gone.
    failure& rule = it->second.front();
    if (rule.always) return true;
    if (rule.skip > 0) {
        --rule.skip;
        return false;
    }
    // The count drops after the failure is settled, so a times of 0 still fails one call.
    if (--rule.times <= 0) it->second.erase(it->second.begin());
    return true;
}

fakeWin::batch* fakeWin::openBatch(handle h) {
    for (batch& b : batches_) {
        if (b.h == h) return &b;
    }
    return nullptr;
}

handle fakeWin::newHandle() {
    // slotOf relies on this step of 4. All kinds of handles share the counter, so no two objects
    // have the same value.
    nextHandle_ += 4;
    return nextHandle_;
}

void fakeWin::activate(handle hwnd) {
    // A window already in front gets no messages, and this also ends the matter when its procedure
    // asks for the foreground again while being activated.
    if (foreground == hwnd) return;
    handle old = foreground;
    // Changed before either message goes out, so both procedures see the new foreground. The
    // window losing it is told first, as on the platform.
    foreground = hwnd;
    if (old) send(old, WM_ACTIVATE, WA_INACTIVE, static_cast<lparam>(hwnd));
    if (hwnd) send(hwnd, WM_ACTIVATE, WA_ACTIVE, static_cast<lparam>(old));
}

void fakeWin::releaseCaptureOf(handle hwnd) {
    if (!hwnd || capture != hwnd) return;
    // Cleared before the message, so a procedure that releases the capture again in response finds
    // nothing to release.
    capture = 0;
    send(hwnd, WM_CAPTURECHANGED, 0, 0);
}

// Counts contexts, bitmaps and fonts together, so comparing it before and after some work shows
// whether any was left behind.
std::int64_t fakeWin::liveGdiObjects() const { return static_cast<std::int64_t>(gdi.size()); }

std::int64_t fakeWin::count(const std::string& name) const {
    auto it = callCounts.find(name);
    return it == callCounts.end() ? 0 : it->second;
}

namespace {
// Where newHandle's handles sit in byHandle_: they count up in steps of 4
// from just after `first`. Any other value (a constant such as
// HWND_TOPMOST, or garbage) falls outside every slot.
constexpr std::size_t noSlot = static_cast<std::size_t>(-1);
std::size_t slotOf(handle h, std::uintptr_t first) {
    // The first handle after `first` gets slot 0 and the third, 12 above it, slot 2. A value at or
    // below `first`, or off the steps of 4, gets noSlot.
    if (h <= first || (h - first) % 4 != 0) return noSlot;
    return static_cast<std::size_t>((h - first) / 4 - 1);
}
}  // namespace

window* fakeWin::find(handle hwnd) {
    // noSlot is the largest size there is, so the comparison with the table's size rejects it too.
    // Handles of other objects have slots that hold null.
    const std::size_t slot = slotOf(hwnd, firstHandle_);
    return slot < byHandle_.size() ? byHandle_[slot] : nullptr;
}

// Keeps the map and the quick table byHandle_ in step. A window put into the map directly would
// not be seen by find(), so adding goes through here and removing through removeWindow.
void fakeWin::addWindow(window w) {
    const handle h = w.hwnd;
    const std::size_t slot = slotOf(h, firstHandle_);
    // A handle that newHandle cannot have made has no slot, and the window is dropped without
    // notice.
    if (slot == noSlot) return;
    window& kept = windows[h] = std::move(w);
    if (slot >= byHandle_.size()) byHandle_.resize(slot + 1, nullptr);
    // This address points into the map, so it relies on the map leaving its elements in place as
    // others come and go.
    byHandle_[slot] = &kept;
}

void fakeWin::removeWindow(handle hwnd) {
    windows.erase(hwnd);
    const std::size_t slot = slotOf(hwnd, firstHandle_);
    if (slot < byHandle_.size()) byHandle_[slot] = nullptr;
}

std::vector<handle> fakeWin::windowsOfClass(const std::u16string& className) const {
    std::vector<handle> found;
    for (const auto& [h, w] : windows) {
        if (w.className == className) found.push_back(h);
    }
    return found;
}

gdiObject* fakeWin::object(handle h) {
    auto it = gdi.find(h);
    return it == gdi.end() ? nullptr : it->second.get();
}

lresult fakeWin::send(handle hwnd, std::uint32_t message, wparam wParam, lparam lParam) {
    window* w = find(hwnd);
    if (!w) return 0;
    // A procedure set on the window itself goes before its class's. The shell's list view is
    // answered this way, as its class is not registered here.
    if (w->proc) return w->proc(message, wParam, lParam);
    auto c = classes.find(w->className);
    // A window of an unknown class takes the message silently and answers 0.
    if (c == classes.end() || !c->second.proc) return 0;
    return c->second.proc(hwnd, message, wParam, lParam);
}

// Handles what is posted, including messages that the handlers add on the way, until the toy's
// queue is empty. Timers do not fire here and the clock is not moved for them.
void fakeWin::runPending() {
    while (!queue.empty()) {
        msg m = queue.front();
        // Taken off the queue before it is dispatched, because the handler may post more.
        queue.pop_front();
        api::DispatchMessageW(&m);
    }
    runOtherProcesses();
}

void fakeWin::runOtherProcesses() {
    for (auto& [id, p] : processes) {
        // Checked again for each message, since handling one can hang the process or make it busy.
        // Busy holds back only the queue: a message sent with a time-out still gets its answer,
        // which a hung process would not give.
        while (!p.hung && !p.busy && !p.queue.empty()) {
            msg m = p.queue.front();
            p.queue.pop_front();
            send(m.Hwnd, m.Message, m.WParam, m.LParam);
        }
    }
}

process* fakeWin::otherProcess(std::uint32_t id) {
    // Null for the toy itself as well as for an unknown id, which lets callers treat "not another
    // process" as one case.
    if (id == ownProcessId) return nullptr;
    auto it = processes.find(id);
    return it == processes.end() ? nullptr : &it->second;
}

void process::hang(std::int64_t nowNs, std::int64_t forNs) {
    hung = true;
    hungSinceNs = nowNs;
    // A duration of 0 or less means until answer() is called. Otherwise wait() ends the hang once
    // the clock reaches this time.
    answersAtNs = forNs > 0 ? nowNs + forNs : 0;
}

void process::answer() {
    hung = false;
    answersAtNs = 0;
}

void fakeWin::wait(std::int64_t ns) {
    clockNs += ns;
    for (auto& [id, p] : processes) {
        // Waking a process does not run its queue; its posted messages wait for the next
        // runOtherProcesses.
        if (p.hung && p.answersAtNs > 0 && clockNs >= p.answersAtNs) p.answer();
    }
}

// With no filter installed the answer is 0.
std::int32_t fakeWin::raiseFault() { return faultFilter ? faultFilter() : 0; }

void fakeWin::logOff() {
    for (auto it = registry.begin(); it != registry.end();) {
        // Erasing gives the next entry, so the walk goes on without touching the removed one. Open
        // handles keep their paths, and setting or reading a value through one whose key is gone
        // answers kInvalidHandle.
        it = it->second.isVolatile ? registry.erase(it) : std::next(it);
    }
}

std::size_t process::readable(std::uintptr_t address) const {
    // The first region starting above the address, stepped back by one, is the only one that can
    // hold it. In a region of 4096 bytes at 0x10000, address 0x10FF0 has 16 bytes left and 0x11000
    // has none.
    auto it = memory.upper_bound(address);
    if (it == memory.begin()) return 0;
    --it;
    std::uintptr_t end = it->first + it->second.size();
    return address < end ? end - address : 0;
}

bool process::write(std::uintptr_t address, const void* data, std::size_t bytes) {
    if (bytes == 0) return true;
    // All or nothing: a range that leaves its region is refused before a byte is copied.
    if (readable(address) < bytes) return false;
    // The check above has shown that a region holds the address, so there is one to step back to.
    auto it = std::prev(memory.upper_bound(address));
    std::memcpy(it->second.data() + (address - it->first), data, bytes);
    return true;
}

bool process::read(std::uintptr_t address, void* data, std::size_t bytes) const {
    if (bytes == 0) return true;
    // Also all or nothing, so ReadProcessMemory first cuts its request down to what readable()
    // reports.
    if (readable(address) < bytes) return false;
    auto it = std::prev(memory.upper_bound(address));
    std::memcpy(data, it->second.data() + (address - it->first), bytes);
    return true;
}

}  // namespace zibber::fake
