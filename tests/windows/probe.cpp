// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

// Reads the "Color Configure" window from another process, as an accessibility tool does on
// Windows: for each line on standard input it prints the window, each of its controls and the
// keyboard focus, then "end". It runs under Wine beside the program, in the same prefix.
//
//   window <client left> <top> <width> <height> <style> <extended style> <owner visible> <icons>
//   control <id> <class> <left> <top> <width> <height> <text length> <text, at most 200 chars>
//   scroll <id> <position> <min> <max> <page> <arrow width> <thumb left> <thumb right>
//   focus <id, or 0> <1 when the window is the foreground window>
//   clipboard <1 when there is text on Wine's clipboard>
//   syscolor <index> <RRGGBB>
//
// The window's client area is in screen coordinates, a control's place in the client area's,
// and a thumb's ends in the bar's. <icons> counts the icons the window has, big and small, of
// its own and of its class. A line "none" stands for the window when there is none.

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr UINT kAnswerTimeoutMs = 20000;
constexpr int kTextShown = 200;

struct Search {
    HWND found = nullptr;
};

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

RECT ClientOnScreen(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT *>(&client), 2);
    return client;
}

// Asked as a screen reader asks: by message, so that an edit control answers with what was
// typed into it, and with a bound, so that a hung program cannot hang the probe.
std::string Text(HWND control, LRESULT &length)
{
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &answer)) {
        length = -1;
        return {};
    }
    length = LRESULT(answer);
    std::vector<wchar_t> text(std::size_t(length) + 1);
    SendMessageTimeoutW(control, WM_GETTEXT, WPARAM(text.size()), reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &answer);
    const int shown = int(std::min<DWORD_PTR>(answer, kTextShown));
    for (int i = 0; i < shown; ++i) {
        if (text[std::size_t(i)] < L' ')
            text[std::size_t(i)] = L'?';
    }
    std::string utf8(std::size_t(4 * shown), '\0');
    utf8.resize(std::size_t(
        WideCharToMultiByte(CP_UTF8, 0, text.data(), shown, utf8.data(), int(utf8.size()), nullptr, nullptr)));
    return utf8;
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

BOOL CALLBACK PrintControl(HWND control, LPARAM lParam)
{
    const auto window = reinterpret_cast<HWND>(lParam);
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
    return TRUE;
}

void PrintMixer()
{
    Search search;
    EnumWindows(FindMixer, reinterpret_cast<LPARAM>(&search));
    const HWND window = search.found;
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
    std::printf("window %ld %ld %ld %ld %08lx %08lx %d %d\n", client.left, client.top, client.right - client.left,
                client.bottom - client.top, GetWindowLongW(window, GWL_STYLE), GetWindowLongW(window, GWL_EXSTYLE),
                owner ? int(IsWindowVisible(owner)) : -1, icons);
    EnumChildWindows(window, PrintControl, reinterpret_cast<LPARAM>(window));
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    const bool known = GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread);
    std::printf("focus %d %d\n", known && thread.hwndFocus ? GetDlgCtrlID(thread.hwndFocus) : 0,
                int(GetForegroundWindow() == window));
    std::printf("clipboard %d\n", int(IsClipboardFormatAvailable(CF_UNICODETEXT)));
}

} // namespace

int main()
{
    // Coordinates in the screen's own pixels at any dpi, as the program, which is dpi-aware, has them.
    SetProcessDPIAware();
    // Lines end in a bare newline, as the reader on the other side expects.
    _setmode(_fileno(stdout), _O_BINARY);
    for (int index : {COLOR_WINDOWTEXT, COLOR_BTNTEXT}) {
        const COLORREF color = GetSysColor(index);
        std::printf("syscolor %d %02X%02X%02X\n", index, GetRValue(color), GetGValue(color), GetBValue(color));
    }
    std::printf("end\n");
    std::fflush(stdout);
    char request[64];
    while (std::fgets(request, sizeof request, stdin)) {
        PrintMixer();
        std::printf("end\n");
        std::fflush(stdout);
    }
    return 0;
}
