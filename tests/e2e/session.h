// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

#include "lateaccessibilitybus.h"

#include <QColor>
#include <QDBusConnection>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <sys/types.h>

#include <xcb/xcb.h>

// A desktop of its own for one test: a display server on a free display, a window manager, a
// session bus with the accessibility bus on it, and the built program. Everything it starts is
// stopped when it goes, pass or fail. Calls that can fail return false and leave the reason
// in failure(), for QVERIFY2.
namespace e2e {

// How long a test waits for what the program or its surroundings do in the end: long enough for
// a loaded machine with two cores. How fast they do it is the benchmark's business.
inline constexpr int kPatienceMs = 30000;

enum class DisplayServer { X11, Wayland };

// The Wayland compositor. weston serves Wayland alone; a desktop's own starts an X server for
// X11 programs (Xwayland), which the session then connects to for its X11 checks and input,
// and is that server's window manager: GNOME's mutter, Plasma's KWin.
enum class Compositor { Weston, Mutter, KWin };

// The window manager on X11. icewm focuses a new window, honours the Motif frame hints and adds
// no icon of its own to a window that has none; openbox focuses a new window that stays off the
// taskbar only when the window asks for it. Mutter (GNOME's) and KWin (KDE Plasma's, with its
// Breeze frame) composite: what the screen shows of a window is their picture of it.
enum class WindowManager { None, IceWM, Openbox, Mutter, KWin };

// The Windows program under Wine, in place of the Linux one.
struct WineOptions {
    QString prefix;  // a Wine prefix made beforehand; each session runs in a copy of its own
    QString program; // the .exe
};

// The platform's colours as a desktop user sets them with qt6ct, Qt's configuration tool for
// desktops without a Qt theme of their own: window text (system colour 8) and button text (18);
// the rest are Fusion's.
struct ColorScheme {
    QColor windowText;
    QColor buttonText;
};

// How a desktop's Wayland compositor serves X11 programs on an output of a scale above 1.
enum class XwaylandScaling {
    // Its logical pixels, fewer than the output's, and it scales their windows up: mutter's
    // fractional scaling (scale-monitor-framebuffer), KWin's "scaled by the system".
    Logical,
    // The output's own pixels, which the programs fill at Xft.dpi: mutter's whole-number scaling,
    // KWin's "apply scaling themselves".
    OwnPixels,
    // mutter 48's fractional scaling with xwayland-native-scaling: the logical pixels times the
    // next whole scale, which mutter scales down.
    NextWholeScale,
};

// A desktop compositor's one output, of 2560 x 1440 pixels, at a scale as the desktop's display
// settings set it.
struct OutputScale {
    double scale = 1;
    XwaylandScaling xwayland = XwaylandScaling::OwnPixels;
};

struct SessionOptions {
    DisplayServer server = DisplayServer::X11;
    Compositor compositor = Compositor::Weston; // on Wayland
    int dpi = 96;                               // Xft.dpi, set as a desktop sets it, before the program starts
    WindowManager windowManager = WindowManager::IceWM;
    // A command the program runs under, keeping its process id: a tracer that detaches into a
    // process of its own (strace -D). Empty: the program alone.
    QStringList tracer = {};
    // Under Wine the session has its own prefix and wineserver, whose dots per inch (the
    // LogPixels setting) are the session's; it starts no session or accessibility bus.
    std::optional<WineOptions> wine = std::nullopt;
    // What the user's own environment gives the program beside the session's, as "NAME=value":
    // QT_QPA_PLATFORM, say.
    QStringList programVariables = {};
    // The program reads its palette from qt6ct with this scheme; none: Qt's defaults.
    std::optional<ColorScheme> colorScheme = std::nullopt;
    // How long the session bus's org.a11y.Bus takes to tell the accessibility bus's address, as
    // a launcher that starts the bus on demand on a loaded machine does; none: the launcher
    // itself answers, at once.
    std::optional<int> accessibilityBusDelayMs = std::nullopt;
    // On mutter or KWin, its output at this scale; none: an output of 1280 x 1024 pixels at
    // 96 dpi, and as many inches at any other dpi, unscaled.
    std::optional<OutputScale> outputScale = std::nullopt;
    // The program is to take Wayland of its own accord, under a desktop's compositor: then
    // startProgram() waits for no X11 window.
    bool programOnWayland = false;
};

// Which processes a service sees, and which go with it. Shared: it runs among the machine's.
// Own: in a process namespace of its own with a /proc of its own, where it sees none of the
// machine's processes and none sees it there (a program that runs once per user runs beside
// the user's own), and where everything it starts, detached or not, ends with it, even when the
// test is killed.
enum class Processes { Shared, Own };
// Why services cannot have processes of their own here, in one line that says what would let
// them; empty where they can. The kernel gives an ordinary user no user namespace inside a
// chroot, nor where it is set to keep them from ordinary users (Ubuntu's AppArmor from 24.04
// on); a container may forbid namespaces even to root.
QString NoProcessesOfTheirOwn();

// One process the session started, in a process group of its own so that whatever it starts in
// turn goes with it. It gets SIGTERM when the test process dies, however it dies (SIGKILL with
// processes of its own). What it starts that leaves its group is the session's to end: the test
// process takes in the processes that its own leave behind, and the session ends what carries
// its runtime folder as it goes.
class Service
{
public:
    Service(QString name, const QProcessEnvironment &environment, Processes processes = Processes::Shared);
    ~Service();
    Q_DISABLE_COPY_MOVE(Service)

    static std::unique_ptr<Service> started(const QString &name, const QString &program, const QStringList &arguments,
                                            const QProcessEnvironment &environment,
                                            Processes processes = Processes::Shared);

    QProcess &process() { return process_; }
    const QString &name() const { return name_; }
    // The process id it had, also once it has ended: with processes of its own, the program's
    // own, as the machine and its buses see it, not that of unshare, which holds its namespace.
    qint64 pid() const { return pid_; }
    void stop();

private:
    QString name_;
    Processes processes_;
    QProcess process_;
    pid_t leader_ = 0; // the process started, which leads the group: the program, or unshare
    qint64 pid_ = 0;
};

// The processes of the machine whose environment holds the variable at the value, each by its
// id and command line: what a session leaves running once it has gone is none.
QStringList ProcessesWith(const QString &variable, const QString &value);
// Waits until no process has the runtime folder (XDG_RUNTIME_DIR) in its environment, as none
// has once the session that made it has gone; what still has it then, as ProcessesWith tells.
QStringList LeftRunning(const QString &runtimeDir);

// Whether a client's connection to the Unix socket is refused: nothing serves there.
bool Refuses(const QByteArray &socketName);

class Session
{
public:
    explicit Session(SessionOptions options = {});
    ~Session();
    Q_DISABLE_COPY_MOVE(Session)

    // Starts the display server, the window manager, the session bus and the accessibility bus,
    // and turns the accessibility interface on as a screen reader does.
    [[nodiscard]] bool start();
    // Ends the display server (Xvfb or weston, not a desktop's compositor) and waits until its
    // process has ended and its socket refuses a client, leaving its display name in the
    // environment: a display that no server serves any more, and that no other server takes
    // while the session lasts. The rest of the session stays.
    [[nodiscard]] bool stopDisplayServer();
    // Starts the program and, on X11 while the server runs, waits until its window is mapped,
    // managed and has the keyboard focus. On the program's end, failure() tells its status and
    // its output is left unread.
    [[nodiscard]] bool startProgram();
    // Waits until the program has ended by itself.
    [[nodiscard]] bool waitForProgramEnd(int timeoutMs = kPatienceMs);
    QProcess &program();
    QString failure() const { return failure_; }
    const SessionOptions &options() const { return options_; }
    // The environment every process of this session gets: nothing of the test's own.
    QProcessEnvironment environment() const;
    // The program's: the session's, with the Wayland display and the user's own variables.
    QProcessEnvironment programEnvironment() const;
    // Gives qt6ct's configuration this scheme, as its settings dialog does; a program that reads
    // it follows within seconds.
    [[nodiscard]] bool setColorScheme(const ColorScheme &scheme);
    // Starts a process that lives as long as the session, such as a program that runs beside
    // the window under Wine.
    std::unique_ptr<Service> startBeside(const QString &name, const QString &program, const QStringList &arguments);

    // The test's own connection to the X server.
    xcb_connection_t *connection() const { return connection_; }
    xcb_window_t root() const { return root_; }
    // The program's top-level window, once startProgram() has found it.
    xcb_window_t programWindow() const { return window_; }
    // Every viewable window of the program's process, found anew; none once it has ended.
    QList<xcb_window_t> programWindows() const;
    xcb_atom_t atom(const char *name) const;
    QString atomName(xcb_atom_t atom) const;
    // A property's raw bytes; empty when the window lacks it.
    QByteArray property(xcb_window_t window, const char *name) const;
    // A property of 32-bit items (CARDINAL, ATOM, WINDOW, WM_SIZE_HINTS, ...).
    QList<quint32> property32(xcb_window_t window, const char *name) const;
    // A window's inside, in screen coordinates.
    QRect screenGeometry(xcb_window_t window) const;
    QRect clientArea() const { return screenGeometry(window_); }
    // What the screen shows in the rectangle, pixel for pixel; null where it leaves the screen.
    // Under a compositing manager, a rectangle inside the program's window is read from the
    // window's own contents.
    QImage grab(const QRect &screenRect) const;
    // What the screen shows there as it is, under a compositing manager the manager's picture.
    QImage grabScreen(const QRect &screenRect) const;
    // The same once the program has handled its input and two grabs, each after it has answered
    // a ping, agree; null when the picture keeps changing.
    QImage settledGrab(const QRect &screenRect);
    // Whether a compositing manager draws what the screen shows, so that the screen's pixels are
    // its picture of the windows rather than theirs.
    bool composited() const;
    // Waits until the screen shows the program's window as the window itself is: a compositing
    // manager paints it there in its own time.
    [[nodiscard]] bool waitForWindowOnScreen();
    // Whether the window manager has made the window active and the X server gives it the keys.
    bool hasKeyboard(xcb_window_t window) const;

    // Input through XTest, as a mouse and a keyboard give it.
    void moveMouse(QPoint screenPoint);
    void pressButton(int button = 1);
    void releaseButton(int button = 1);
    void click(QPoint screenPoint, int button = 1);
    // Clicks at the point, again each second, until the condition holds: for a window that
    // drops the clicks that come while it is still being set up. The clicks it took, or minus
    // as many when the condition did not come within the bound.
    int clickUntil(QPoint screenPoint, const std::function<bool()> &done, int timeoutMs = kPatienceMs);
    // The same with drags from one point to the other, for a window manager that lets a drag go
    // by (KWin 6, a drag on the title bar right after one on the frame's corner).
    int dragUntil(QPoint from, QPoint to, const std::function<bool()> &done, int timeoutMs = kPatienceMs);
    // Presses at one point, moves to the other as a hand does, in steps over some tens of
    // milliseconds, and releases there. Whether a client held the pointer before the release,
    // as the one that takes a press does (the window manager, on its frame): whether the drag
    // reached anyone.
    bool drag(QPoint from, QPoint to, int button = 1);
    // Presses the modifiers, taps the key, and releases them again (X keysyms, e.g. XK_Tab).
    void tapKey(quint32 keysym, const QList<quint32> &modifiers = {});

    // Sends a window manager message about the window to the root window, as pagers and
    // taskbars do (e.g. "_NET_CLOSE_WINDOW").
    void sendToWindowManager(xcb_window_t window, const char *message, const QList<quint32> &data = {});
    // Waits until the program has handled all the input sent to it so far: it answers a ping as
    // a window manager sends it (_NET_WM_PING) in turn with the events before it.
    [[nodiscard]] bool waitForInputHandled(int timeoutMs = kPatienceMs);
    // Waits until another client, a window manager's menu say, has taken the keyboard from the
    // program's window, as the server tells the window, so that the next key goes there.
    [[nodiscard]] bool waitForKeyboardTaken();
    // Puts the text on the clipboard, as another program does on a copy; it stays there until
    // other text is put there or the session ends.
    [[nodiscard]] bool offerClipboard(const QByteArray &text);

    // The test's own connection to the accessibility bus, for the screen reader.
    QDBusConnection accessibilityBus() const;
    // As startProgram(), with an accessibilityBusDelayMs, while the session bus's org.a11y.Bus
    // keeps the accessibility bus's address from whoever asks for it until the window has the
    // keyboard: the program finds the bus only once its window is up and active.
    [[nodiscard]] bool startProgramBeforeAccessibilityBus();

private:
    Service &launch(const QString &name, const QString &program, const QStringList &arguments,
                    const QProcessEnvironment &environment);
    bool fail(const QString &reason);
    bool startX();
    bool startWindowManager();
    bool startWayland();
    // Starts mutter or KWin, connects to the Xwayland it opens and waits until it manages
    // windows there.
    bool startDesktopCompositor();
    bool connectToX(const QString &authorityFile);
    bool waitForWindowManager(const QString &manager);
    // The environment of a desktop's window manager or compositor.
    QProcessEnvironment desktopEnvironment() const;
    bool startBuses();
    // Starts a dbus-daemon of the session's kind and tells its address; empty on failure.
    QString startBus(const QString &name);
    bool prepareWine();
    // Runs the program and waits for its end, which must be a success; what it wrote, if asked.
    bool runToEnd(const QString &program, const QStringList &arguments, QByteArray *output = nullptr);
    // Writes the settings that the desktop's compositor reads as it starts for outputScale:
    // mutter's experimental features (then GNOME's settings are a keyfile's, not defaults), KWin's
    // for X11 programs.
    bool writeScaleSettings(QProcessEnvironment &compositorEnvironment);
    // Gives mutter's output the scale nearest outputScale's that mutter offers, as GNOME's display
    // settings do, and waits until Xwayland's screen has taken it.
    bool applyMutterScale();
    // Makes the gesture, again each second, until the condition holds; the gestures made, or
    // minus as many when the condition did not come within the bound.
    int repeatUntil(const std::function<void()> &gesture, const std::function<bool()> &done, int timeoutMs);
    // The pixels of the window or pixmap in the rectangle, in its own coordinates.
    QImage image(xcb_drawable_t drawable, const QRect &area) const;
    xcb_keycode_t keycode(quint32 keysym) const;
    void fakeInput(uint8_t type, uint8_t detail, QPoint at = {});
    bool findProgramWindow();
    void watch(xcb_window_t window);
    // Takes in the events that have come: answers to pings, the keyboard taken and given back.
    void readEvents();
    xcb_window_t clipboardOwner() const;

    SessionOptions options_;
    QTemporaryDir runtimeDir_;
    QString failure_;
    QString display_;
    QString xAuthority_; // the cookie's file where the X server asks for one (mutter's Xwayland)
    QString waylandDisplay_;
    QString winePrefix_;
    QString busAddress_;
    QString sessionBusName_;
    QString launcherBusName_; // the launcher's own bus, where a stand-in takes its place
    QString accessibilityBusName_;
    int displayHold_ = -1; // keeps the X display's number from other servers, with its lock file
    int displayNumber_ = -1;
    int compositorHold_ = -1; // the write end of the pipe that keeps the compositor's child
    xcb_connection_t *connection_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    xcb_window_t window_ = XCB_NONE;
    std::vector<std::unique_ptr<Service>> services_; // in start order, stopped in reverse
    std::unique_ptr<Service> program_;
    std::unique_ptr<Service> clipboard_; // xclip, owning the CLIPBOARD selection
    std::unique_ptr<LateAccessibilityBus> lateAccessibilityBus_;
    quint32 pings_ = 0;
    int schemes_ = 0; // colour schemes written so far
    quint32 pingsAnswered_ = 0;
    bool keyboardTaken_ = false;
};

} // namespace e2e
