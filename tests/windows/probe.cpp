// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

// Reads the "Color Configure" window from another process, as an accessibility tool does on
// Windows: for each line on standard input it prints the monitors, the window, each of its
// controls, the keyboard focus and the events a screen reader has heard from the controls,
// then "end"; for a line "accessible" also what Active Accessibility tells of each control, which takes a few
// calls to the program per control; for a line "dpi <dots per inch>" it first tells the window,
// as Windows does, that it has been moved onto a monitor of that scale (movetodpi.cpp), and
// prints "moved <1, or 0 when it could not>" before the rest. It runs under Wine beside the
// program, in the same prefix.
//
//   moved-to <dpi> <suggested width> <height> <width> <height of the frame for the client area>
//       once the window has been told of the move: the frame's size that was suggested with it,
//       and the size that the platform gives a frame around the client area at that scale
//
//   monitor <left> <top> <width> <height> <1 for the primary monitor> <dpi>
//       for each monitor, in the order the platform enumerates them, the first numbered 0
//   window <client left> <top> <width> <height> <style> <extended style> <owner visible> <icons> <class>
//   on-monitor <number of the monitor the window is on, -1 for none> <the window's dpi>
//   control <id> <class> <left> <top> <width> <height> <text length> <text, at most 200 chars>
//   scroll <id> <position> <min> <max> <page> <arrow width> <thumb left> <thumb right>
//   button <id> <1 when it is drawn as the default push button>
//   accessible <id> <program|platform> <role> <state>, then each after a tab: <name> <value>
//       <description> <keyboard shortcut> <default action>
//   focus <id, or 0> <1 when the window is the foreground window> <id of the control that
//       holds the mouse, or 0>
//   clipboard <1 when there is text on Wine's clipboard>
//   event <event> <id> <object id> <child id>, then after a tab: <the name of the event's object,
//       for a focus event; empty for the others>
//   syscolor <index> <RRGGBB as the user set it> <RRGGBB as the platform gives it to programs>
//
// A monitor's rectangle and the window's client area are in screen coordinates, a control's
// place in the client area's, and a thumb's ends in the bar's. <icons> counts the icons the
// window has, big and small, of its own and of its class. A line "none" stands for the window
// when there is none.
//
// A control's client object is read twice: as a screen reader gets it from the program
// (AccessibleObjectFromWindow, "program") and as the platform's standard object for the same
// control made here ("platform"). Role and state are numbers (oleacc.h, the state in hex);
// each text is at most 200 characters, empty where the object tells none. The events are
// those heard since the last answer, in the order heard, as numbers (winuser.h); a focus event
// with the name that the event's object tells as a screen reader asks for it on the event.

#include "movetodpi.h"

#include <windows.h>

#include <oleacc.h>
#include <shellscalingapi.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr UINT kAnswerTimeoutMs = 20000;
constexpr int kTextShown = 200;

struct Search {
    HWND found = nullptr;
};

// A request from standard input, posted to the thread that answers: to read the window, or to
// move it onto a monitor of the scale in wParam first.
constexpr UINT kRequest = WM_APP;
constexpr UINT kMoveRequest = WM_APP + 1;

BOOL CALLBACK FindMixer(HWND window, LPARAM lParam)
{
    wchar_t caption[32] = {};
    GetWindowTextW(window, caption, 32);
    if (IsWindowVisible(window) && std::wstring(caption) == L"Color Configure") {
        reinterpret_cast<Search *>(lParam)->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND FindMixerWindow()
{
    Search search;
    EnumWindows(FindMixer, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// At most the first 200 characters of a text, in UTF-8 on one line: control characters,
// tabs too, become "?".
std::string Shown(const wchar_t *text, int length)
{
    std::wstring shown(text, std::size_t(std::min(length, kTextShown)));
    for (wchar_t &character : shown) {
        if (character < L' ')
            character = L'?';
    }
    std::string utf8(4 * shown.size(), '\0');
    utf8.resize(std::size_t(WideCharToMultiByte(CP_UTF8, 0, shown.data(), int(shown.size()), utf8.data(),
                                                int(utf8.size()), nullptr, nullptr)));
    return utf8;
}

RECT ClientOnScreen(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT *>(&client), 2);
    return client;
}

// Asked as a screen reader asks: by message, so that an edit control answers with what was
// typed into it, and with a bound, so that a hung program cannot hang the probe. Only the part
// that is shown is asked for: Wine 10 ends a program whose answer to another process's
// WM_GETTEXT runs to a few mebibytes, as a mebibyte pasted into the swatch does.
std::string Text(HWND control, LRESULT &length)
{
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &answer)) {
        length = -1;
        return {};
    }
    length = LRESULT(answer);
    std::vector<wchar_t> text(std::min<std::size_t>(std::size_t(length), kTextShown) + 1);
    SendMessageTimeoutW(control, WM_GETTEXT, WPARAM(text.size()), reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &answer);
    return Shown(text.data(), int(answer));
}

// Where the platform's scroll bar draws its parts, by the classic layout that Windows and Wine
// share: an arrow at each end as wide as a vertical bar, the thumb as wide again (the bars
// have no page), placed in proportion to the position on the track between the arrows. A
// scroll bar tells no other process where its parts are.
void PrintScrollBar(HWND bar, int id)
{
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    if (!GetScrollInfo(bar, SB_CTL, &info))
        return;
    RECT place{};
    GetClientRect(bar, &place);
    const int width = place.right - place.left;
    const int arrow = GetSystemMetrics(SM_CXVSCROLL);
    const int thumb = arrow;
    const int top = info.nMax - std::max<int>(int(info.nPage) - 1, 0);
    const int free = width - 2 * arrow - thumb;
    const int left = arrow + (top > info.nMin ? MulDiv(free, info.nPos - info.nMin, top - info.nMin) : 0);
    std::printf("scroll %d %d %d %d %u %d %d %d\n", id, info.nPos, info.nMin, info.nMax, info.nPage, arrow, left,
                left + thumb);
}

struct ComReleaser {
    void operator()(IUnknown *object) const { object->Release(); }
};
using Accessible = std::unique_ptr<IAccessible, ComReleaser>;

// One of the object's texts, as a screen reader asks for it; empty where it tells none.
std::string AccessibleText(IAccessible &object, HRESULT (STDMETHODCALLTYPE IAccessible::*property)(VARIANT, BSTR *))
{
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR text = nullptr;
    if ((object.*property)(self, &text) != S_OK || !text)
        return {};
    std::string shown = Shown(text, int(SysStringLen(text)));
    SysFreeString(text);
    return shown;
}

LONG AccessibleNumber(IAccessible &object, HRESULT (STDMETHODCALLTYPE IAccessible::*property)(VARIANT, VARIANT *))
{
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    VARIANT number{};
    if ((object.*property)(self, &number) != S_OK || number.vt != VT_I4)
        return 0;
    return number.lVal;
}

void PrintAccessible(int id, const char *source, IAccessible &object)
{
    std::printf("accessible %d %s %ld %08lx\t%s\t%s\t%s\t%s\t%s\n", id, source,
                AccessibleNumber(object, &IAccessible::get_accRole),
                AccessibleNumber(object, &IAccessible::get_accState),
                AccessibleText(object, &IAccessible::get_accName).c_str(),
                AccessibleText(object, &IAccessible::get_accValue).c_str(),
                AccessibleText(object, &IAccessible::get_accDescription).c_str(),
                AccessibleText(object, &IAccessible::get_accKeyboardShortcut).c_str(),
                AccessibleText(object, &IAccessible::get_accDefaultAction).c_str());
}

// The control's client object as a screen reader gets it from the program, and the
// platform's standard object for it, made in this process.
void PrintAccessibleControl(HWND control, int id)
{
    IAccessible *object = nullptr;
    if (SUCCEEDED(AccessibleObjectFromWindow(control, DWORD(OBJID_CLIENT), IID_IAccessible,
                                             reinterpret_cast<void **>(&object)))
        && object)
        PrintAccessible(id, "program", *Accessible(object));
    object = nullptr;
    if (SUCCEEDED(CreateStdAccessibleObject(control, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void **>(&object)))
        && object)
        PrintAccessible(id, "platform", *Accessible(object));
}

struct Printing {
    HWND window;
    bool accessibility;
};

BOOL CALLBACK PrintControl(HWND control, LPARAM lParam)
{
    const auto &printing = *reinterpret_cast<const Printing *>(lParam);
    const HWND window = printing.window;
    wchar_t className[64] = {};
    GetClassNameW(control, className, 64);
    char name[64] = {};
    WideCharToMultiByte(CP_UTF8, 0, className, -1, name, sizeof name, nullptr, nullptr);
    const int id = GetDlgCtrlID(control);
    RECT place{};
    GetWindowRect(control, &place);
    MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT *>(&place), 2);
    LRESULT length = 0;
    const std::string text = Text(control, length);
    std::printf("control %d %s %ld %ld %ld %ld %ld %s\n", id, name, place.left, place.top, place.right - place.left,
                place.bottom - place.top, long(length), text.c_str());
    if (std::wstring(className) == L"ScrollBar")
        PrintScrollBar(control, id);
    if (std::wstring(className) == L"Button")
        std::printf("button %d %d\n", id, int((GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON));
    if (printing.accessibility)
        PrintAccessibleControl(control, id);
    return TRUE;
}

// The events heard from the window's controls since the last answer, as printed.
std::vector<std::string> heard;

// The name of the object an event tells of, read at once, as a screen reader reads it.
std::string EventObjectName(HWND control, LONG object, LONG child)
{
    IAccessible *found = nullptr;
    VARIANT which{};
    if (FAILED(AccessibleObjectFromEvent(control, DWORD(object), DWORD(child), &found, &which)) || !found)
        return {};
    const Accessible accessible(found);
    BSTR text = nullptr;
    std::string name;
    if (accessible->get_accName(which, &text) == S_OK && text)
        name = Shown(text, int(SysStringLen(text)));
    SysFreeString(text);
    VariantClear(&which);
    return name;
}

void CALLBACK Hear(HWINEVENTHOOK, DWORD event, HWND control, LONG object, LONG child, DWORD, DWORD)
{
    const HWND window = FindMixerWindow();
    if (!control || !window || GetParent(control) != window)
        return;
    char line[96];
    std::snprintf(line, sizeof line, "event %lu %d %ld %ld\t", event, GetDlgCtrlID(control), object, child);
    // Only the focus is checked by name; asking on every event would add calls to the program.
    const std::string name = event == EVENT_OBJECT_FOCUS ? EventObjectName(control, object, child) : std::string();
    heard.emplace_back(line + name + '\n');
}

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, RECT *, LPARAM lParam)
{
    reinterpret_cast<std::vector<HMONITOR> *>(lParam)->push_back(monitor);
    return TRUE;
}

// Prints every monitor as the platform tells programs of it, with its dots per inch, and returns
// them in the order printed.
std::vector<HMONITOR> PrintMonitors()
{
    std::vector<HMONITOR> monitors;
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
    for (const HMONITOR monitor : monitors) {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        GetMonitorInfoW(monitor, &info);
        UINT dpi = 0;
        UINT dpiY = 0;
        if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi, &dpiY)))
            dpi = 0;
        const RECT &place = info.rcMonitor;
        std::printf("monitor %ld %ld %ld %ld %d %u\n", place.left, place.top, place.right - place.left,
                    place.bottom - place.top, int((info.dwFlags & MONITORINFOF_PRIMARY) != 0), dpi);
    }
    return monitors;
}

void PrintMixer(bool accessibility)
{
    const std::vector<HMONITOR> monitors = PrintMonitors();
    const HWND window = FindMixerWindow();
    if (!window) {
        std::printf("none\n");
        return;
    }
    const RECT client = ClientOnScreen(window);
    const HWND owner = GetWindow(window, GW_OWNER);
    int icons = 0;
    for (const WPARAM kind : {ICON_BIG, ICON_SMALL}) {
        DWORD_PTR icon = 0;
        SendMessageTimeoutW(window, WM_GETICON, kind, 0, SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &icon);
        icons += icon != 0;
    }
    icons += GetClassLongPtrW(window, GCLP_HICON) != 0;
    icons += GetClassLongPtrW(window, GCLP_HICONSM) != 0;
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    char name[64] = {};
    WideCharToMultiByte(CP_UTF8, 0, className, -1, name, sizeof name, nullptr, nullptr);
    std::printf("window %ld %ld %ld %ld %08lx %08lx %d %d %s\n", client.left, client.top, client.right - client.left,
                client.bottom - client.top, GetWindowLongW(window, GWL_STYLE), GetWindowLongW(window, GWL_EXSTYLE),
                owner ? int(IsWindowVisible(owner)) : -1, icons, name);
    const auto on = std::find(monitors.cbegin(), monitors.cend(), MonitorFromWindow(window, MONITOR_DEFAULTTONULL));
    std::printf("on-monitor %d %u\n", on == monitors.cend() ? -1 : int(on - monitors.cbegin()),
                GetDpiForWindow(window));
    if (const auto dpi = UINT(reinterpret_cast<INT_PTR>(GetPropW(window, kMovedToDpiProperty)))) {
        const auto property = [window](const wchar_t *name) {
            return long(reinterpret_cast<INT_PTR>(GetPropW(window, name)));
        };
        RECT frame{};
        GetClientRect(window, &frame);
        AdjustWindowRectExForDpi(&frame, DWORD(GetWindowLongW(window, GWL_STYLE)), FALSE,
                                 DWORD(GetWindowLongW(window, GWL_EXSTYLE)), dpi);
        std::printf("moved-to %u %ld %ld %ld %ld\n", dpi, property(kSuggestedWidthProperty),
                    property(kSuggestedHeightProperty), frame.right - frame.left, frame.bottom - frame.top);
    }
    const Printing printing{window, accessibility};
    EnumChildWindows(window, PrintControl, reinterpret_cast<LPARAM>(&printing));
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    const bool known = GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread);
    std::printf("focus %d %d %d\n", known && thread.hwndFocus ? GetDlgCtrlID(thread.hwndFocus) : 0,
                int(GetForegroundWindow() == window),
                known && thread.hwndCapture ? GetDlgCtrlID(thread.hwndCapture) : 0);
    std::printf("clipboard %d\n", int(IsClipboardFormatAvailable(CF_UNICODETEXT)));
    for (const std::string &event : heard)
        std::fputs(event.c_str(), stdout);
    heard.clear();
}

// Posts each line of standard input to the answering thread as a request, whether it asks
// for accessibility in wParam; at its end, the end.
DWORD WINAPI ReadRequests(void *answering)
{
    const DWORD thread = *static_cast<DWORD *>(answering);
    char request[64];
    unsigned dpi = 0;
    while (std::fgets(request, sizeof request, stdin)) {
        if (std::sscanf(request, "dpi %u", &dpi) == 1)
            PostThreadMessageW(thread, kMoveRequest, dpi, 0);
        else
            PostThreadMessageW(thread, kRequest, std::string_view(request) == "accessible\n", 0);
    }
    PostThreadMessageW(thread, WM_QUIT, 0, 0);
    return 0;
}

// The system colours the window shows, by the names the Control Panel stores them under.
struct SystemColor {
    int index;
    const wchar_t *name;
};
constexpr SystemColor kSystemColors[] = {{COLOR_WINDOWTEXT, L"WindowText"}, {COLOR_BTNTEXT, L"ButtonText"}};

// The colour as the user set it in the Control Panel ("R G B"), as RRGGBB; "none" when unset.
std::string UserColor(const wchar_t *name)
{
    wchar_t value[32] = {};
    DWORD size = sizeof value;
    int red = 0;
    int green = 0;
    int blue = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\Colors", name, RRF_RT_REG_SZ, nullptr, value, &size)
            != ERROR_SUCCESS
        || std::swscanf(value, L"%d %d %d", &red, &green, &blue) != 3)
        return "none";
    char hex[8] = {};
    std::snprintf(hex, sizeof hex, "%02X%02X%02X", red & 0xFF, green & 0xFF, blue & 0xFF);
    return hex;
}

// Installs the hook of the library beside the probe, for the thread or, for thread 0, every
// program on the desktop; it stays as long as the probe runs.
bool InstallHook(const wchar_t *library, const char *name, int kind, DWORD thread)
{
    const HMODULE hook = LoadLibraryW(library);
    // Through void (*)(), the one function type that any other converts from without a warning.
    const FARPROC found = hook ? GetProcAddress(hook, name) : nullptr;
    const auto procedure = reinterpret_cast<HOOKPROC>(reinterpret_cast<void (*)()>(found));
    return found && SetWindowsHookExW(kind, procedure, hook, thread);
}

// Has the hook in the window's thread tell the window that it is now at the dots per inch.
bool MoveToDpi(unsigned dpi)
{
    static DWORD hooked = 0;
    const HWND window = FindMixerWindow();
    const DWORD thread = window ? GetWindowThreadProcessId(window, nullptr) : 0;
    if (!thread)
        return false;
    if (thread != hooked && !InstallHook(L"movetodpi.dll", "MoveToDpiHook", WH_GETMESSAGE, thread))
        return false;
    hooked = thread;
    return PostMessageW(window, RegisterWindowMessageW(kMoveToDpiMessage), dpi, 0);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::string(argv[1]) == "refuse-button"
        && !InstallHook(L"refusebutton.dll", "RefuseButton", WH_CBT, 0)) {
        std::fprintf(stderr, "the hook could not be installed: error %lu\n", GetLastError());
        return 1;
    }
    // Coordinates in the screen's own pixels at any dpi, as the program, which is dpi-aware, has
    // them, and each monitor's own dots per inch, which the platform tells a process aware of
    // each monitor's alone.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    // Lines end in a bare newline, as the reader on the other side expects.
    _setmode(_fileno(stdout), _O_BINARY);
    // The program's objects answer through COM; the events come as messages to this thread,
    // which waits for them and for the requests in one message loop. It has its queue before
    // the first request is posted to it, and listens before its first answer, so that a program
    // started once the probe has answered is heard from its start.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_VALUECHANGE, nullptr, Hear, 0, 0,
                                               WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
    for (const SystemColor &color : kSystemColors) {
        const COLORREF given = GetSysColor(color.index);
        std::printf("syscolor %d %s %02X%02X%02X\n", color.index, UserColor(color.name).c_str(), GetRValue(given),
                    GetGValue(given), GetBValue(given));
    }
    std::printf("end\n");
    std::fflush(stdout);

    DWORD answering = GetCurrentThreadId();
    const HANDLE reader = CreateThread(nullptr, 0, ReadRequests, &answering, 0, nullptr);
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.hwnd == nullptr && message.message == kMoveRequest)
            std::printf("moved %d\n", int(MoveToDpi(unsigned(message.wParam))));
        if (message.hwnd == nullptr && (message.message == kRequest || message.message == kMoveRequest)) {
            PrintMixer(message.message == kRequest && message.wParam != 0);
            std::printf("end\n");
            std::fflush(stdout);
        }
        DispatchMessageW(&message);
    }
    WaitForSingleObject(reader, INFINITE);
    CloseHandle(reader);
    UnhookWinEvent(hook);
    CoUninitialize();
    return 0;
}
