// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

#include "buses.h"
#include "displayserver.h"
#include "input.h"
#include "lateaccessibilitybus.h"
#include "services.h"
#include "windowmanagers.h"

#include <QColor>
#include <QDBusConnection>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

#include <xcb/xcb.h>

// A desktop of its own for one test: a display server on a free display, a window manager, a
// session bus with the accessibility bus on it, and the built program. Everything it starts is
// stopped when it goes, pass or fail. Calls that can fail return false and leave the reason
// in failure(), for QVERIFY2. It puts together the harness's parts: the display server
// (displayserver.h), the window manager or a desktop's compositor (windowmanagers.h), the buses
// (buses.h), the processes and the sweep of what they leave behind (services.h), and the X
// server's windows as the test reads them (xwindows.h) and drives them (input.h).
namespace e2e {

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
    // On Xvfb, a second screen of this size beside the first (DISPLAY's ":n.1"); none: one screen.
    std::optional<QSize> secondScreen = std::nullopt;
    // Several monitors. On mutter and KWin, their outputs, each at its own scale, in place of
    // outputScale's one (whose scale they then ignore; its Xwayland scaling stands); KWin's are all
    // of one size. On X11, in place of Xvfb's one screen, the X.Org server's dummy outputs, laid
    // out by xrandr, and under mutter by its display configuration again; under Wine, whose X11
    // driver finds no monitors there, the screens of Xephyr (which draws into an Xvfb of its own)
    // joined by Xinerama, side by side from the left, tops in line. X11 has one scale for all,
    // the session's dpi. None: the one output.
    QList<Monitor> monitors = {};
    // The program is to take Wayland of its own accord, under a desktop's compositor: then
    // startProgram() waits for no X11 window.
    bool programOnWayland = false;
};

// The session is the test's client of the X server it starts (XInput, and through it XWindows):
// what the test reads of the windows there and the input it gives them go through the
// connection the session makes once the server serves.
class Session : public XInput
{
public:
    explicit Session(SessionOptions options = {});
    ~Session();
    Q_DISABLE_COPY_MOVE(Session)

    // Starts the display server, the window manager, the session bus and the accessibility bus,
    // and turns the accessibility interface on as a screen reader does.
    [[nodiscard]] bool start();
    // Ends the display server (Xvfb, Xephyr or weston, not a desktop's compositor) and waits
    // until its process has ended and its socket refuses a client, leaving its display name in
    // the environment: a display that no server serves any more, and that no other server takes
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

    // The program's window (xwindows.cpp).
    //
    // The program's top-level window, once startProgram() has found it.
    xcb_window_t programWindow() const { return window_; }
    // Every viewable window of the program's process, found anew; none once it has ended.
    QList<xcb_window_t> programWindows() const;
    QRect clientArea() const { return screenGeometry(window_); }
    // Moves the window as the end of a drag of its title bar leaves it, its client area's
    // top-left to the rectangle's, and waits until the client area is that rectangle: at the
    // place, and of the size the window takes there. The request is made again while the
    // window is elsewhere, as icewm now and then passes one over.
    [[nodiscard]] bool moveProgramWindow(const QRect &clientArea);
    // Gives mutter a keyboard of its own input, as one reaches it through its remote desktop
    // (gnome-remote-desktop's way); the focused Wayland window is then told it has the keyboard.
    [[nodiscard]] bool addCompositorKeyboard();
    // Presses the keys (X keysyms) together and releases them on that keyboard, once added:
    // mutter's keyboard shortcuts and the focused Wayland window get them, which X11 input never
    // reaches.
    [[nodiscard]] bool pressOnCompositor(const QList<quint32> &keysyms);
    // What the screen shows in the rectangle, pixel for pixel; null where it leaves the screen.
    // Under a compositing manager, a rectangle inside the program's window is read from the
    // window's own contents.
    QImage grab(const QRect &screenRect) const;
    // The same once the program has handled its input and two grabs, each after it has answered
    // a ping, agree; null when the picture keeps changing.
    QImage settledGrab(const QRect &screenRect);
    // Waits until the screen shows the program's window as the window itself is: a compositing
    // manager paints it there in its own time.
    [[nodiscard]] bool waitForWindowOnScreen();

    // What comes of the input, and the clipboard (input.cpp).
    //
    // Waits until the program has handled all the input sent to it so far: it answers a ping as
    // a window manager sends it (_NET_WM_PING) in turn with the events before it.
    [[nodiscard]] bool waitForInputHandled(int timeoutMs = kPatienceMs);
    // Waits until another client, a window manager's menu say, has taken the keyboard from the
    // program's window, as the server tells the window, so that the next key goes there.
    [[nodiscard]] bool waitForKeyboardTaken();
    // Puts the text on the clipboard, as another program does on a copy; it stays there until
    // other text is put there or the session ends.
    [[nodiscard]] bool offerClipboard(const QByteArray &text);

    // The accessibility bus (buses.cpp).
    //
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
    bool prepareWine();
    // Runs the program and waits for its end, which must be a success; what it wrote, if asked.
    bool runToEnd(const QString &program, const QStringList &arguments, QByteArray *output = nullptr);

    // The display server (displayserver.cpp).
    bool startX();
    bool startXephyr();
    bool startXorg();
    // Waits until the X server tells its programs of the session's monitors, each in its own
    // pixels, with the primary one; or of these, or of their places alone where it tells other
    // sizes than theirs.
    bool waitForXMonitors(const QString &server);
    bool waitForXMonitors(const QString &server, QList<XMonitor> expected, bool sizes = true);
    bool connectToX(const QString &authorityFile);
    bool startWayland();

    // The window manager, or a desktop's compositor (windowmanagers.cpp).
    bool startWindowManager();
    // Starts mutter or KWin, connects to the Xwayland it opens and waits until it manages
    // windows there.
    bool startDesktopCompositor();
    // Writes the settings that the desktop's compositor reads as it starts for outputScale:
    // mutter's experimental features (then GNOME's settings are a keyfile's, not defaults), KWin's
    // for X11 programs.
    bool writeScaleSettings(QProcessEnvironment &compositorEnvironment);
    // The session's outputs: its monitors, or the one of outputScale or of its dpi.
    QList<Monitor> outputs() const;
    // Once mutter serves its display configuration, gives its outputs their places, the primary
    // one, and each the mode of its size and the scale nearest its own that mutter offers, as
    // GNOME's display settings do, and waits until the X server (Xwayland, or the X.Org server
    // under mutter on X11) and mutter's own view of it have taken them.
    bool applyMutterLayout();
    // Gives KWin 5.27's outputs their places, scales and priorities as Plasma's display daemon
    // does once KWin runs (through kscreen-doctor, over the same protocol), and waits until
    // Xwayland tells them, every output at the largest scale.
    bool applyKWinLayout();
    // Calls the method of mutter's remote desktop; its reply, if asked.
    bool callRemoteDesktop(const QString &path, const QString &interface, const QString &method,
                           const QVariantList &arguments, QDBusMessage *reply = nullptr);
    bool waitForWindowManager(const QString &manager);
    // The environment of a desktop's window manager or compositor.
    QProcessEnvironment desktopEnvironment() const;

    // The buses (buses.cpp).
    bool startBuses();
    // Starts a dbus-daemon of the session's kind and tells its address; empty on failure.
    QString startBus(const QString &name);

    // The program's window (xwindows.cpp), and what comes from it and the clipboard (input.cpp).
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
    QString remoteDesktop_;   // mutter's remote desktop session, once addCompositorKeyboard starts one
    QString launcherBusName_; // the launcher's own bus, where a stand-in takes its place
    QString accessibilityBusName_;
    int displayHold_ = -1; // keeps the X display's number from other servers, with its lock file
    int displayNumber_ = -1;
    int hostDisplayHold_ = -1; // the same for the Xvfb that Xephyr draws into
    int hostDisplayNumber_ = -1;
    int compositorHold_ = -1; // the write end of the pipe that keeps the compositor's child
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
