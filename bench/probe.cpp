// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

// Measures the mixer and its two peers from outside, as a user meets them: it starts each
// program, watches its window's pixels on the X server, types and drags through XTest, reads
// the program's CPU time and peak memory from /proc, and prints one table.
//
//   bench-probe [--starts N] [--sessions N] [--pastes N] [--instructions "MIXER FLOOR TK"]
//               [--scale N] [--shots DIR] MIXER FLOOR TK
//
// MIXER, FLOOR and TK are command lines (split at blanks); --instructions passes in the
// callgrind counts for the table, --scale runs them at N times 100 % (Xft.dpi), --shots saves
// the picture each start-up waits for as PPM; the first --pastes full sessions end with a
// mebibyte pasted into the swatch (through xclip).
// The window manager must be running.

#include "xcbreply.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using Image = std::vector<std::uint32_t>;

struct Rect {
    int x;
    int y;
    int width;
    int height;
};

// Where the controls sit in the client area, in pixels at 100 %; all three programs place them
// alike.
constexpr Rect kRedBar{112, 8, 393, 17};
// A patch inside the swatch, right of where a caret or typed text would be.
constexpr Rect kSwatchPatch{252, 94, 4, 4};
constexpr Rect kSwatchCentre{260, 96, 1, 1};
// Once the swatch is full of text: a patch above the line, and a strip through it.
constexpr Rect kAboveText{252, 83, 4, 3};
constexpr Rect kThroughText{120, 94, 150, 2};
constexpr Rect kExitButton{424, 80, 81, 33};
constexpr const char *kTitle = "Color Configure";

// The scale the programs run at (--scale): Xft.dpi 96 times it, and the places above and the
// drag's pixels times it.
int scale = 1;

Rect Scaled(Rect rect)
{
    return {rect.x * scale, rect.y * scale, rect.width * scale, rect.height * scale};
}

constexpr std::uint32_t kKeyRight = 0xff53;
constexpr std::uint32_t kKeyLeft = 0xff51;
constexpr std::uint32_t kKeyEnd = 0xff57;
constexpr std::uint32_t kKeyTab = 0xff09;
constexpr std::uint32_t kKeyControl = 0xffe3;
constexpr std::uint32_t kKeyV = 0x0076;

constexpr int kBarSweep = 250;          // key presses from one end of a run of updates to the other
constexpr int kUpdates = 10000;         // key presses between the two memory readings
constexpr int kDragMotions = 2000;      // motion events of one drag
constexpr auto kDragPace = 2ms;         // between two of them: a 500 Hz mouse
constexpr int kDragStride = 2;          // pixels per motion, enough to move the value every time
constexpr int kDragSpan = 300;          // pixels the thumb travels from its start, within the track
constexpr int kPasteBytes = 1 << 20;    // pasted into the swatch
constexpr auto kIdle = 10s;             // CPU time is read over this long while nothing happens
constexpr int kPressesAfterPaste = 100; // each way, timed with the mebibyte in the swatch

double Ms(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Thrown rather than exiting, so that the program under test is stopped on the way out.
[[noreturn]] void Fail(const std::string &message)
{
    throw std::runtime_error(message);
}

std::uint32_t Rgb(int red, int green, int blue)
{
    return std::uint32_t(red) << 16 | std::uint32_t(green) << 8 | std::uint32_t(blue);
}

class Display
{
public:
    Display()
    {
        connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection))
            Fail("cannot open the display");
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        wmName = Atom("WM_NAME");
        const xcb_setup_t *setup = xcb_get_setup(connection);
        minKeycode = setup->min_keycode;
        const auto mapping = Owned(xcb_get_keyboard_mapping_reply(
            connection, xcb_get_keyboard_mapping(connection, minKeycode, setup->max_keycode - minKeycode + 1),
            nullptr));
        if (!mapping)
            Fail("cannot read the keyboard mapping");
        keysymsPerKeycode = mapping->keysyms_per_keycode;
        const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
        keysyms.assign(symbols, symbols + xcb_get_keyboard_mapping_keysyms_length(mapping.get()));
    }
    ~Display()
    {
        // A run that failed mid-drag leaves no button held on the server.
        if (buttonDown)
            Button(false);
        xcb_disconnect(connection);
    }
    Display(const Display &) = delete;
    Display &operator=(const Display &) = delete;

    // A window manager announces itself on the root window.
    void AwaitWindowManager()
    {
        const xcb_atom_t check = Atom("_NET_SUPPORTING_WM_CHECK");
        for (int i = 0; i < 200; ++i) {
            const auto reply = Owned(xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr));
            if (reply && xcb_get_property_value_length(reply.get()) == 4)
                return;
            std::this_thread::sleep_for(50ms);
        }
        Fail("no window manager is running");
    }

    // Xft.dpi, as xrdb -merge leaves it on a desktop's root window for the programs to read.
    void SetDpi(int dpi)
    {
        const std::string resources = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8,
                            std::uint32_t(resources.size()), resources.data());
        xcb_flush(connection);
    }

    // The viewable window captioned kTitle, or 0.
    xcb_window_t FindWindow()
    {
        std::vector<xcb_window_t> level{root};
        while (!level.empty()) {
            std::vector<xcb_window_t> next;
            for (xcb_window_t window : level) {
                const auto tree = Owned(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
                if (!tree)
                    continue;
                const xcb_window_t *children = xcb_query_tree_children(tree.get());
                next.insert(next.end(), children, children + xcb_query_tree_children_length(tree.get()));
            }
            for (xcb_window_t window : next) {
                if (Title(window) == kTitle && Viewable(window))
                    return window;
            }
            level = std::move(next);
        }
        return 0;
    }

    Rect Client(xcb_window_t window)
    {
        const auto geometry = Owned(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
        const auto origin = Owned(xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr));
        if (!geometry || !origin)
            return {};
        return {origin->dst_x, origin->dst_y, geometry->width, geometry->height};
    }

    // The pixels of a part of the window as 0xRRGGBB, or nothing while it cannot be read.
    Image Grab(xcb_window_t window, Rect part)
    {
        const auto reply =
            Owned(xcb_get_image_reply(connection,
                                      xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, int16_t(part.x),
                                                    int16_t(part.y), uint16_t(part.width), uint16_t(part.height), ~0u),
                                      nullptr));
        Image pixels;
        if (reply && reply->depth == 24 && xcb_get_image_data_length(reply.get()) == part.width * part.height * 4) {
            const auto *data = reinterpret_cast<const std::uint32_t *>(xcb_get_image_data(reply.get()));
            pixels.reserve(std::size_t(part.width * part.height));
            for (int i = 0; i < part.width * part.height; ++i)
                pixels.push_back(data[i] & 0xFFFFFFu);
        }
        return pixels;
    }

    // A key pressed and released, with the modifier (a keysym too, or 0) held around it.
    void Key(std::uint32_t keysym, std::uint32_t modifier = 0)
    {
        if (modifier)
            xcb_test_fake_input(connection, XCB_KEY_PRESS, Keycode(modifier), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection, XCB_KEY_PRESS, Keycode(keysym), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection, XCB_KEY_RELEASE, Keycode(keysym), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        if (modifier)
            xcb_test_fake_input(connection, XCB_KEY_RELEASE, Keycode(modifier), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(connection);
    }

    // A round trip: the server has handled every request sent before it.
    void Sync() { Owned(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)); }

    // Where the pointer is on the screen.
    std::pair<int, int> Pointer()
    {
        const auto reply = Owned(xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr));
        return reply ? std::pair<int, int>(reply->root_x, reply->root_y) : std::pair<int, int>(0, 0);
    }

    void Motion(int x, int y)
    {
        xcb_test_fake_input(connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(x), int16_t(y), 0);
        xcb_flush(connection);
    }

    void Button(bool down)
    {
        xcb_test_fake_input(connection, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0,
                            0, 0);
        xcb_flush(connection);
        buttonDown = down;
    }

private:
    std::uint8_t Keycode(std::uint32_t keysym) const
    {
        const auto found = std::find(keysyms.begin(), keysyms.end(), keysym);
        if (found == keysyms.end())
            Fail("the keyboard has no such key");
        return std::uint8_t(minKeycode + (found - keysyms.begin()) / keysymsPerKeycode);
    }

    xcb_atom_t Atom(const char *name)
    {
        const auto reply = Owned(xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    std::string Title(xcb_window_t window)
    {
        const auto reply = Owned(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, wmName, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr));
        if (!reply)
            return {};
        return std::string(static_cast<const char *>(xcb_get_property_value(reply.get())),
                           std::size_t(xcb_get_property_value_length(reply.get())));
    }

    bool Viewable(xcb_window_t window)
    {
        const auto reply =
            Owned(xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
        return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    xcb_connection_t *connection;
    xcb_window_t root;
    xcb_atom_t wmName;
    int minKeycode;
    int keysymsPerKeycode;
    std::vector<xcb_keysym_t> keysyms;
    bool buttonDown = false;
};

std::vector<std::string> Words(const std::string &line)
{
    std::istringstream stream(line);
    std::vector<std::string> words;
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

// One run of a program under test; it is stopped when this ends, pass or fail. With `quiet`
// what it prints is dropped.
class Program
{
public:
    explicit Program(const std::string &commandLine, bool quiet = false)
    {
        std::vector<std::string> words = Words(commandLine);
        std::vector<char *> argv;
        for (std::string &word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        started = Clock::now();
        pid = fork();
        if (pid == 0) {
            if (quiet) {
                const int null = open("/dev/null", O_WRONLY);
                dup2(null, STDOUT_FILENO);
                dup2(null, STDERR_FILENO);
            }
            execvp(argv[0], argv.data());
            _exit(127);
        }
        if (pid < 0)
            Fail("cannot start " + commandLine);
    }
    ~Program()
    {
        if (ended)
            return;
        kill(pid, SIGTERM);
        for (int i = 0; i < 200; ++i) {
            if (waitpid(pid, nullptr, WNOHANG) != 0) // ended now, or reaped already
                return;
            std::this_thread::sleep_for(10ms);
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    Clock::time_point Started() const { return started; }

    // Whether it has ended by itself; then it is reaped.
    bool Ended()
    {
        ended = ended || waitpid(pid, nullptr, WNOHANG) == pid;
        return ended;
    }

    void FailIfEnded() const
    {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            Fail("the program ended before it showed its window, with status " + std::to_string(status));
    }

    // User plus system time of all its threads, from /proc/PID/stat.
    double CpuMs() const
    {
        std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
        std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const std::vector<std::string> fields = Words(stat.substr(stat.rfind(')') + 1));
        if (fields.size() < 13)
            Fail("cannot read the program's CPU time");
        // After the name come state (field 3) ... utime (14) and stime (15).
        const double ticks = std::stod(fields[11]) + std::stod(fields[12]);
        return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
    }

    // Peak resident memory (VmHWM) in KiB.
    double PeakKiB() const
    {
        std::ifstream file("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(file, line);) {
            if (line.rfind("VmHWM:", 0) == 0)
                return std::stod(line.substr(6));
        }
        Fail("cannot read the program's peak memory");
    }

private:
    pid_t pid;
    Clock::time_point started;
    bool ended = false;
};

// Polls fn every `pause` until it answers, at most `bound`; fails with `what` after that.
// A whole window is read every millisecond only, so as not to hold up the X server that the
// program under test is talking to.
constexpr auto kPatchPause = 100us;
constexpr auto kWindowPause = 1ms;

template <typename Fn>
auto Await(const char *what, Clock::duration bound, Clock::duration pause, Fn fn)
{
    const auto until = Clock::now() + bound;
    for (;;) {
        if (auto answer = fn())
            return *answer;
        if (Clock::now() > until)
            Fail(std::string("timed out waiting for ") + what);
        std::this_thread::sleep_for(pause);
    }
}

xcb_window_t AwaitWindow(Display &display, const Program &program)
{
    return Await("the window", 20s, kWindowPause, [&]() -> std::optional<xcb_window_t> {
        if (xcb_window_t window = display.FindWindow())
            return window;
        program.FailIfEnded();
        return std::nullopt;
    });
}

void AwaitNoWindow(Display &display)
{
    Await("the window to go", 10s, kWindowPause, [&]() -> std::optional<bool> {
        if (display.FindWindow())
            return std::nullopt;
        return true;
    });
}

// The part's pixels once they have stayed the same for `quiet`.
Image Settled(Display &display, xcb_window_t window, Rect part, Clock::duration quiet)
{
    Image last;
    auto changed = Clock::now();
    return Await("the window to settle", 20s, kWindowPause, [&]() -> std::optional<Image> {
        Image now = display.Grab(window, part);
        if (now != last) {
            last = std::move(now);
            changed = Clock::now();
            return std::nullopt;
        }
        if (last.empty() || Clock::now() - changed < quiet)
            return std::nullopt;
        return last;
    });
}

bool Shows(Display &display, xcb_window_t window, std::uint32_t color, Rect where = Scaled(kSwatchPatch))
{
    const Image patch = display.Grab(window, where);
    return !patch.empty() && std::ranges::all_of(patch, [color](std::uint32_t pixel) { return pixel == color; });
}

struct Peer {
    std::string name;
    std::string file; // for its picture
    std::string command;
    bool hasSwatch;  // the floor has no code: its swatch never changes and its Exit ends nothing
    bool takesPaste; // measured with the mebibyte in its swatch
    Image reference; // what its window shows once started and left alone
    Rect client;     // where that window was
};

// The settled picture as a PPM file, to see what the start-up waits for.
void SaveShot(const std::string &path, const Peer &peer)
{
    std::ofstream file(path, std::ios::binary);
    file << "P6\n" << peer.client.width << ' ' << peer.client.height << "\n255\n";
    for (std::uint32_t pixel : peer.reference)
        file << char(pixel >> 16) << char(pixel >> 8) << char(pixel);
}

struct Session {
    double startMs = 0;
    double peakAfterStartKiB = 0;
    double peakWarmKiB = 0; // after the first sweep, which draws every caption once
    double peakAfterUpdatesKiB = 0;
    double responseMedianMs = 0;
    double responseP99Ms = 0;
    double dragCpuMsPer1000 = 0;
    bool dragShowsLast = false;
    double idleEmptyMs = 0;  // CPU time over kIdle, the focus in the empty swatch
    double idlePastedMs = 0; // the same with kPasteBytes pasted into it
    double pastedMedianMs = 0;
    double pastedP99Ms = 0;
    double endMs = 0; // from a click on Exit until the process is reaped and its window gone
};

double Quantile(std::vector<double> values, double q)
{
    std::ranges::sort(values);
    const double at = q * double(values.size() - 1);
    const auto below = std::size_t(at);
    const std::size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (at - double(below));
}

// Captures what the window settles on after start, the picture every later start waits for.
void TakeReference(Display &display, Peer &peer)
{
    Program program(peer.command);
    const xcb_window_t window = AwaitWindow(display, program);
    peer.client = display.Client(window);
    peer.reference = Settled(display, window, {0, 0, peer.client.width, peer.client.height}, 1s);
}

// The picture with the red bar blanked out: the focus mark on it comes only once the window
// manager activates the window, after the first frame.
Image WithoutRedBar(Image picture, int width)
{
    const Rect bar = Scaled(kRedBar);
    for (int y = bar.y; y < bar.y + bar.height; ++y) {
        for (int x = bar.x; x < bar.x + bar.width; ++x) {
            const auto at = std::size_t(y * width + x);
            if (at < picture.size())
                picture[at] = 0;
        }
    }
    return picture;
}

// From exec to the window showing what it settles on: swatch, captions, the other two bars and
// the button.
double StartUp(Display &display, const Peer &peer, const Program &program, xcb_window_t &window)
{
    window = AwaitWindow(display, program);
    const Rect client = display.Client(window);
    const Image expected = WithoutRedBar(peer.reference, client.width);
    Await("the first frame", 20s, kWindowPause, [&]() -> std::optional<bool> {
        if (WithoutRedBar(display.Grab(window, {0, 0, client.width, client.height}), client.width) == expected)
            return true;
        return std::nullopt;
    });
    return Ms(Clock::now() - program.Started());
}

// Moves the red bar by `count` key presses, sent as fast as the server takes them, and waits
// until the window shows the bar's new value: the swatch's colour where the window has code,
// else a picture that stays. (Tk draws only once its queue is empty, so it may stay still
// for a while before it shows anything.)
void Sweep(Display &display, xcb_window_t window, const Peer &peer, int count, int red)
{
    for (int i = 0; i < std::abs(count); ++i) {
        display.Key(count > 0 ? kKeyRight : kKeyLeft);
        if (i % 10 == 9)
            display.Sync();
    }
    if (peer.hasSwatch) {
        Await("the swatch to follow the keys", 20s, kPatchPause, [&]() -> std::optional<bool> {
            if (Shows(display, window, Rgb(red, 0, 0)))
                return true;
            return std::nullopt;
        });
    }
    const Rect client = display.Client(window);
    Settled(display, window, {0, 0, client.width, client.height}, 30ms);
}

// Where the red bar's thumb is at 0: the columns that change when the bar goes to the far end.
int ThumbAtStart(Display &display, xcb_window_t window, const Peer &peer)
{
    const Image atStart = display.Grab(window, Scaled(kRedBar));
    Sweep(display, window, peer, kBarSweep, kBarSweep);
    const Image atEnd = display.Grab(window, Scaled(kRedBar));
    Sweep(display, window, peer, -kBarSweep, 0);
    std::vector<char> differs(std::size_t(Scaled(kRedBar).width), 0);
    for (std::size_t i = 0; i < atStart.size() && i < atEnd.size(); ++i)
        differs[i % differs.size()] |= char(atStart[i] != atEnd[i]);
    // The thumb at 0 is the first run of changed columns; a gap (where the thumb's face looks
    // like the track) does not end it, the far end of the track does.
    std::size_t first = 0;
    while (first < differs.size() && !differs[first])
        ++first;
    if (first == differs.size())
        Fail("the red bar's thumb does not move");
    constexpr std::size_t kGap = 16;
    std::size_t last = first;
    for (std::size_t next = first + 1; next < differs.size() && next <= last + kGap; ++next) {
        if (differs[next])
            last = next;
    }
    return Scaled(kRedBar).x + int(first + last) / 2;
}

// Clicks the window's title bar, as a user does before typing: not every window manager gives
// a new window the focus.
void Activate(Display &display, xcb_window_t window)
{
    const Rect client = display.Client(window);
    display.Motion(client.x + client.width / 2, client.y - 6);
    display.Button(true);
    display.Button(false);
    Settled(display, window, {0, 0, client.width, client.height}, 50ms);
}

// Key presses on the focused red bar at `red`, `presses` one way and as many back, each timed
// until the swatch shows the new colour where it shows.
std::vector<double> Responses(Display &display, xcb_window_t window, int red, int presses, Rect where)
{
    std::vector<double> times;
    const int away = red < 255 ? +1 : -1;
    for (int step : {away, -away}) {
        for (int i = 0; i < presses; ++i) {
            red += step;
            const std::uint32_t expected = Rgb(red, 0, 0);
            const auto pressed = Clock::now();
            display.Key(step > 0 ? kKeyRight : kKeyLeft);
            Await("the swatch to change", 5s, kPatchPause, [&]() -> std::optional<bool> {
                if (Shows(display, window, expected, where))
                    return true;
                return std::nullopt;
            });
            times.push_back(Ms(Clock::now() - pressed));
            std::this_thread::sleep_for(3ms);
        }
    }
    return times;
}

double IdleCpuMs(const Program &program)
{
    std::this_thread::sleep_for(1s);
    const double before = program.CpuMs();
    std::this_thread::sleep_for(kIdle);
    return program.CpuMs() - before;
}

void Click(Display &display, const Rect &client, int x, int y)
{
    display.Motion(client.x + x, client.y + y);
    display.Button(true);
    display.Button(false);
}

// The focus in the swatch, idle; then the clipboard's mebibyte pasted there, idle again; then,
// back on the red bar, its keys timed with the text in the swatch.
void Paste(Display &display, xcb_window_t window, const Program &program, Session &session)
{
    display.Key(kKeyEnd);
    Await("the swatch to turn red", 5s, kPatchPause, [&]() -> std::optional<bool> {
        if (Shows(display, window, Rgb(255, 0, 0)))
            return true;
        return std::nullopt;
    });
    const Rect client = display.Client(window);
    Click(display, client, Scaled(kSwatchCentre).x, Scaled(kSwatchCentre).y);
    session.idleEmptyMs = IdleCpuMs(program);
    // Once in eight runs here a paste showed nothing (why is not known), so it is given a second
    // press; a second failure ends the benchmark.
    const auto pasted = [&]() -> std::optional<bool> {
        if (!Shows(display, window, Rgb(255, 0, 0), Scaled(kThroughText)))
            return true;
        return std::nullopt;
    };
    display.Key(kKeyV, kKeyControl);
    try {
        Await("the pasted text to show", 20s, kWindowPause, pasted);
    } catch (const std::runtime_error &) {
        display.Key(kKeyV, kKeyControl);
        Await("the pasted text to show after a second paste", 60s, kWindowPause, pasted);
    }
    session.idlePastedMs = IdleCpuMs(program);
    // The swatch is last in the tab order.
    display.Key(kKeyTab);
    std::this_thread::sleep_for(100ms);
    const std::vector<double> times = Responses(display, window, 255, kPressesAfterPaste, Scaled(kAboveText));
    session.pastedMedianMs = Quantile(times, 0.5);
    session.pastedP99Ms = Quantile(times, 0.99);
}

// A click on Exit, timed until the program has ended and its window is gone. The pointer goes
// back where it was, off the place of a button that the next window would show lit.
double EndAfterExit(Display &display, xcb_window_t window, Program &program)
{
    const Rect client = display.Client(window);
    const auto [x, y] = display.Pointer();
    const auto clicked = Clock::now();
    Click(display, client, Scaled(kExitButton).x + Scaled(kExitButton).width / 2,
          Scaled(kExitButton).y + Scaled(kExitButton).height / 2);
    Await("the program to end", 20s, kPatchPause, [&]() -> std::optional<bool> {
        if (program.Ended())
            return true;
        return std::nullopt;
    });
    AwaitNoWindow(display);
    const double ms = Ms(Clock::now() - clicked);
    display.Motion(x, y);
    return ms;
}

Session Run(Display &display, const Peer &peer, bool full, bool paste)
{
    Session session;
    Program program(peer.command);
    xcb_window_t window = 0;
    session.startMs = StartUp(display, peer, program, window);
    if (!full)
        return session;

    session.peakAfterStartKiB = program.PeakKiB();
    Activate(display, window);
    Sweep(display, window, peer, kBarSweep, kBarSweep);
    Sweep(display, window, peer, -kBarSweep, 0);
    session.peakWarmKiB = program.PeakKiB();
    for (int done = 0; done < kUpdates; done += 2 * kBarSweep) {
        Sweep(display, window, peer, kBarSweep, kBarSweep);
        Sweep(display, window, peer, -kBarSweep, 0);
    }
    session.peakAfterUpdatesKiB = program.PeakKiB();

    const int thumb = ThumbAtStart(display, window, peer);
    if (peer.hasSwatch) {
        const std::vector<double> times = Responses(display, window, 0, kBarSweep, Scaled(kSwatchPatch));
        session.responseMedianMs = Quantile(times, 0.5);
        session.responseP99Ms = Quantile(times, 0.99);
    }

    const Rect client = display.Client(window);
    const Rect whole{0, 0, client.width, client.height};
    const int y = client.y + Scaled(kRedBar).y + Scaled(kRedBar).height / 2;
    display.Motion(client.x + thumb, y);
    display.Button(true);
    const Image barBefore = Settled(display, window, Scaled(kRedBar), 50ms);
    const double cpuBefore = program.CpuMs();
    auto next = Clock::now();
    int offset = 0;
    int stride = kDragStride * scale;
    for (int i = 0; i < kDragMotions; ++i) {
        if (offset + stride > kDragSpan * scale || offset + stride < 0)
            stride = -stride;
        offset += stride;
        next += kDragPace;
        std::this_thread::sleep_until(next);
        display.Motion(client.x + thumb + offset, y);
    }
    Settled(display, window, whole, 100ms);
    session.dragCpuMsPer1000 = (program.CpuMs() - cpuBefore) * 1000.0 / kDragMotions;
    const bool thumbMoved = display.Grab(window, Scaled(kRedBar)) != barBefore;
    const Image duringDrag = display.Grab(window, Scaled(kSwatchPatch));
    display.Button(false);
    const Image afterRelease = Settled(display, window, Scaled(kSwatchPatch), 50ms);
    // The release brings one more update with the final position: had the drag left a stale
    // frame, the swatch would change now.
    session.dragShowsLast =
        thumbMoved
        && (!peer.hasSwatch
            || (duringDrag == afterRelease && !duringDrag.empty() && duringDrag.front() != Rgb(0, 0, 0)));
    if (paste && peer.takesPaste)
        Paste(display, window, program, session);
    if (peer.hasSwatch)
        session.endMs = EndAfterExit(display, window, program);
    return session;
}

// Which runs a figure is taken from: every start, the full sessions, or those with the paste.
enum class Runs { Starts, Full, Paste };

struct Figure {
    std::string label;
    std::function<double(const Session &)> value;
    std::function<bool(const Peer &)> shown;
    Runs runs;
    std::string goal;
};

void PrintRow(const std::string &label, const std::vector<std::string> &cells, const std::string &vsFloor,
              const std::string &vsTk, const std::string &goal)
{
    std::printf("%-36s %-27s %-27s %-27s %-9s %-9s %s\n", label.c_str(), cells[0].c_str(), cells[1].c_str(),
                cells[2].c_str(), vsFloor.c_str(), vsTk.c_str(), goal.c_str());
}

std::string Spread(const std::vector<double> &values, int decimals)
{
    char text[96];
    std::snprintf(text, sizeof text, "%.*f [%.*f-%.*f]", decimals, Quantile(values, 0.5), decimals,
                  Quantile(values, 0.25), decimals, Quantile(values, 0.75));
    return text;
}

std::string Ratio(double ours, double theirs)
{
    if (theirs <= 0)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", ours / theirs);
    return text;
}

void PrintTable(const std::vector<Peer> &peers, const std::vector<std::vector<Session>> &sessions,
                const std::vector<double> &instructions, int starts, int full, int pastes)
{
    const auto any = [](const Peer &) { return true; };
    const auto withSwatch = [](const Peer &peer) { return peer.hasSwatch; };
    const auto takesPaste = [](const Peer &peer) { return peer.takesPaste; };
    const std::vector<Figure> figures = {
        {"start-up to first frame, ms", [](const Session &s) { return s.startMs; }, any, Runs::Starts,
         "<= 1.05 x floor, < Tk"},
        {"response median, ms", [](const Session &s) { return s.responseMedianMs; }, withSwatch, Runs::Full, "< 5"},
        {"response p99, ms", [](const Session &s) { return s.responseP99Ms; }, withSwatch, Runs::Full, "< 16.7"},
        {"drag CPU per 1000 motions, ms", [](const Session &s) { return s.dragCpuMsPer1000; }, any, Runs::Full,
         "<= 0.5 x Tk"},
        {"peak RSS after start, MiB", [](const Session &s) { return s.peakAfterStartKiB / 1024; }, any, Runs::Full, ""},
        {"peak RSS after 10500 updates, MiB", [](const Session &s) { return s.peakAfterUpdatesKiB / 1024; }, any,
         Runs::Full, ""},
        {"peak RSS growth, last 10000, KiB", [](const Session &s) { return s.peakAfterUpdatesKiB - s.peakWarmKiB; },
         any, Runs::Full, "0"},
        {"idle CPU in 10 s, empty swatch, ms", [](const Session &s) { return s.idleEmptyMs; }, takesPaste, Runs::Paste,
         "< 100"},
        {"idle CPU in 10 s, 1 MiB swatch, ms", [](const Session &s) { return s.idlePastedMs; }, takesPaste, Runs::Paste,
         "< 100"},
        {"response median, 1 MiB in swatch, ms", [](const Session &s) { return s.pastedMedianMs; }, takesPaste,
         Runs::Paste, "< 5"},
        {"response p99, 1 MiB in swatch, ms", [](const Session &s) { return s.pastedP99Ms; }, takesPaste, Runs::Paste,
         "< 16.7"},
        {"end after a click on Exit, ms", [](const Session &s) { return s.endMs; }, withSwatch, Runs::Full, ""},
    };
    PrintRow("figure (median [IQR])", {peers[0].name, peers[1].name, peers[2].name}, "vs floor", "vs Tk", "goal");
    const int counts[] = {starts, full, pastes};
    for (const Figure &figure : figures) {
        std::vector<std::string> cells;
        std::vector<double> medians;
        for (std::size_t p = 0; p < peers.size(); ++p) {
            std::vector<double> values;
            for (std::size_t r = 0; r < sessions[p].size() && int(r) < counts[int(figure.runs)]; ++r)
                values.push_back(figure.value(sessions[p][r]));
            const bool shown = figure.shown(peers[p]);
            const int decimals = figure.label.find("KiB") != std::string::npos ? 0 : 1;
            cells.push_back(shown ? Spread(values, decimals) : "-");
            medians.push_back(shown ? Quantile(values, 0.5) : 0);
        }
        PrintRow(figure.label, cells, Ratio(medians[0], medians[1]), Ratio(medians[0], medians[2]), figure.goal);
    }
    std::vector<std::string> last;
    for (std::size_t p = 0; p < peers.size(); ++p) {
        const auto shown = std::ranges::count_if(sessions[p], [](const Session &s) { return s.dragShowsLast; });
        last.push_back(std::to_string(std::min<long>(shown, full)) + " of " + std::to_string(full));
    }
    PrintRow("drag: last frame shows last position", last, "", "", "all");
    if (!instructions.empty()) {
        std::vector<std::string> counts;
        for (double count : instructions)
            counts.push_back(count > 0 ? std::to_string(std::llround(count)) : std::string("-"));
        PrintRow("one update, instructions (callgrind)", counts, Ratio(instructions[0], instructions[1]),
                 Ratio(instructions[0], instructions[2]), "");
    }
    std::printf("start-ups: %d runs each; other figures: %d runs each (%d key presses timed per run, %d motions "
                "at %lld Hz per drag); memory grows while the first %d updates draw every caption once, so growth "
                "is taken over the %d after them; paste: %d runs each (%d KiB from the clipboard, idle CPU over "
                "%lld s, %d key presses timed after it), the mixer only: the floor's swatch shows black text on "
                "black, and Tk's entry showed no pasted text within a minute in a trial\n",
                starts, full, 2 * kBarSweep, kDragMotions, 1000LL / kDragPace.count(), 2 * kBarSweep, kUpdates, pastes,
                kPasteBytes / 1024, static_cast<long long>(kIdle.count()), 2 * kPressesAfterPaste);
}

} // namespace

int Bench(int argc, char **argv)
{
    int starts = 20;
    int full = 5;
    int pastes = 3;
    std::vector<double> instructions;
    std::vector<std::string> commands;
    std::string shots;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--starts" && i + 1 < argc)
            starts = std::atoi(argv[++i]);
        else if (argument == "--sessions" && i + 1 < argc)
            full = std::atoi(argv[++i]);
        else if (argument == "--pastes" && i + 1 < argc)
            pastes = std::atoi(argv[++i]);
        else if (argument == "--scale" && i + 1 < argc)
            scale = std::atoi(argv[++i]);
        else if (argument == "--shots" && i + 1 < argc)
            shots = argv[++i];
        else if (argument == "--instructions" && i + 1 < argc) {
            for (const std::string &count : Words(argv[++i]))
                instructions.push_back(std::stod(count));
        } else
            commands.push_back(argument);
    }
    if (commands.size() != 3 || (!instructions.empty() && instructions.size() != 3) || full < 1 || starts < full
        || pastes < 1 || full < pastes || scale < 1)
        Fail("usage: bench-probe [--starts N] [--sessions N] [--pastes N] [--instructions \"MIXER FLOOR TK\"] "
             "[--scale N] [--shots DIR] MIXER FLOOR TK");

    Display display;
    display.AwaitWindowManager();
    display.SetDpi(96 * scale);
    std::vector<Peer> peers = {{"color-configure", "mixer", commands[0], true, true, {}, {}},
                               {"bare Qt floor", "floor", commands[1], false, false, {}, {}},
                               {"Tk (wish)", "tk", commands[2], true, false, {}, {}}};
    // xclip owns the clipboard with the text to paste for as long as the runs take.
    char clipFile[] = "/tmp/bench-probe-clip-XXXXXX";
    const int clipFd = mkstemp(clipFile);
    if (clipFd < 0)
        Fail("cannot make a file for the clipboard");
    close(clipFd);
    {
        std::string text;
        while (text.size() < std::size_t(kPasteBytes))
            text += "Color Configure mixes 0123456789 ";
        std::ofstream(clipFile, std::ios::binary) << text.substr(0, std::size_t(kPasteBytes));
    }
    // -quiet keeps it in the foreground, where it is stopped with the probe.
    const Program clipboard(std::string("xclip -selection clipboard -quiet -i ") + clipFile, true);
    for (Peer &peer : peers) {
        TakeReference(display, peer);
        AwaitNoWindow(display);
        if (!shots.empty())
            SaveShot(shots + "/" + peer.file + ".ppm", peer);
    }
    // Runs take turns, so that a busy spell of the machine falls on all three alike.
    std::vector<std::vector<Session>> sessions(peers.size());
    for (int run = 0; run < starts; ++run) {
        for (std::size_t p = 0; p < peers.size(); ++p) {
            try {
                sessions[p].push_back(Run(display, peers[p], run < full, run < pastes));
            } catch (const std::exception &failure) {
                Fail(peers[p].name + ", run " + std::to_string(run + 1) + ": " + failure.what());
            }
            AwaitNoWindow(display);
        }
    }
    unlink(clipFile);
    PrintTable(peers, sessions, instructions, starts, full, pastes);
    return EXIT_SUCCESS;
}

int main(int argc, char **argv)
{
    try {
        return Bench(argc, argv);
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "bench-probe: %s\n", failure.what());
        return EXIT_FAILURE;
    }
}
