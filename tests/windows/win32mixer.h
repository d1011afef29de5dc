// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

#include "mixer.h"
#include "session.h"

#include <QMap>

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>
#include <string_view>

namespace e2e {

// The platform's values that the tests read back, as winuser.h has them.
namespace win32 {
inline constexpr quint32 WS_CAPTION = 0x00C00000;
inline constexpr quint32 WS_SYSMENU = 0x00080000;
inline constexpr quint32 WS_THICKFRAME = 0x00040000;
inline constexpr quint32 WS_MINIMIZEBOX = 0x00020000;
inline constexpr quint32 WS_MAXIMIZEBOX = 0x00010000;
inline constexpr quint32 WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr quint32 WS_EX_APPWINDOW = 0x00040000;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int ROLE_SYSTEM_TEXT = 42;
inline constexpr quint32 EVENT_OBJECT_FOCUS = 0x8005;
inline constexpr quint32 EVENT_OBJECT_DESCRIPTIONCHANGE = 0x800D;
inline constexpr quint32 STATE_SYSTEM_FOCUSED = 0x00000004;
inline constexpr int OBJID_CLIENT = -4;
inline constexpr int CHILDID_SELF = 0;
} // namespace win32

// What Active Accessibility tells of a control's client object; empty texts where it tells none.
struct Win32Accessible {
    bool read = false; // whether the probe got the object at all
    int role = 0;
    quint32 state = 0;
    QString name;
    QString value;
    QString description;
    QString keyboardShortcut;
    QString defaultAction;
};

// An event a screen reader hears from a control (NotifyWinEvent).
struct Win32Event {
    quint32 event = 0;
    int id = 0; // the control's ID
    int object = 0;
    int child = 0;
    QString name; // for a focus event, what its object is called, read when it came
};

// One control of the Windows program's window as the probe reads it from outside.
struct Win32Control {
    int id = 0;
    QString className;
    QRect place; // on the X screen
    int textLength = 0;
    QString text; // its first 200 characters
    // Scroll bars only: the position, the range, and where the platform draws the parts.
    int position = -1;
    int min = 0;
    int max = 0;
    int arrowWidth = 0;
    int thumbLeft = 0; // on the X screen
    int thumbRight = 0;
    // The control's client object as a screen reader gets it from the program, and the
    // platform's standard object for the same control, made beside it.
    Win32Accessible accessible;
    Win32Accessible platform;
    // Buttons only: drawn as the default push button, the one Enter presses.
    bool isDefault = false;
};

// A monitor as the platform tells it to programs.
struct Win32Monitor {
    QRect place; // in Wine's screen coordinates
    bool primary = false;
    int dpi = 0;
};

// The probe tells places in the window; the tests add them to where the X server has it.
struct Win32Window {
    QString className; // the mixer's own, or "#32770" for a message box of the same caption
    QRect clientArea;  // in Wine's screen coordinates
    quint32 style = 0;
    quint32 extendedStyle = 0;
    int ownerVisible = -1; // -1: the window has no owner
    int icons = 0;         // big and small, of the window and of its class
    QList<Win32Control> controls;
    // The monitors in the order the platform enumerates them, the one the window is on by its
    // index there (-1 for none), and the window's dots per inch, as the platform tells them.
    QList<Win32Monitor> monitors;
    int monitor = -1;
    int windowDpi = 0;
    int focus = 0; // the control ID of the control with the keyboard focus, 0 for none
    bool foreground = false;
    // The control ID of the control that holds the mouse, from a press on it to the release
    // (a scroll bar while it follows the button); 0 for none.
    int mouseHeldBy = 0;
    // Wine takes what another program offers on the X clipboard a moment after it is offered.
    bool clipboardHasText = false;
    QList<Win32Event> events; // heard since the window was last read
    // Once the window has been moved onto a monitor of another scale: the scale, the frame's
    // size suggested with the move, and the size the platform gives a frame around the client
    // area at that scale.
    int movedToDpi = 0;
    QSize suggestedFrame;
    QSize frameAtDpi;
};

// The Windows program under Wine in a session of its own, seen as a person and an
// accessibility tool see it: its controls by their design names, read by the probe
// (probe.exe, beside the program in the same prefix), and the screen's pixels.
class Win32Mixer
{
public:
    // With monitors, the session's X server has them (SessionOptions::monitors).
    explicit Win32Mixer(int dpi = 96, QList<Monitor> monitors = {});

    // When the probe starts: after the program, as a screen reader started once the window is
    // up, or before it, as one that hears it open.
    enum class ProbeStart { AfterProgram, BeforeProgram };
    // Starts the session, the program and the probe, and activates the window by a click on a
    // spot of it where no control is; then HScroll1 has the focus.
    [[nodiscard]] bool open(ProbeStart probeStart = ProbeStart::AfterProgram);
    // Starts the session and the probe with its hook that refuses the creation of the window's
    // button, then the program, and waits until the program shows a window.
    [[nodiscard]] bool openRefusingButton();
    QString failure() const { return failure_; }
    // Clicks a spot of the window where no control is until it is active and has the keyboard.
    [[nodiscard]] bool activate();
    Session &session() { return session_; }
    // The dots per inch the window is at: the session's, until it is moved to others.
    int dpi() const { return dpi_; }
    // Tells the window, as Windows tells it on a move onto a monitor of that scale, that it is
    // now at the dots per inch, with its new size suggested at its present top-left corner; then
    // waits until the window, as the platform and the X server have it, is of the design's size
    // there. Wine gives every monitor the session's scale.
    [[nodiscard]] bool moveToDpi(int dpi);

    // Whether the probe reads the controls' objects through Active Accessibility too, which
    // takes it a few calls to the program for each control.
    enum class Read { Controls, WithAccessibility };
    // The window as it is now; nullopt once the program has no window.
    std::optional<Win32Window> window(Read reading = Read::Controls);
    // A control as it is now, by its design name; one with id 0 when it is not there.
    Win32Control control(std::string_view name, Read reading = Read::Controls);
    // The design name of the control with the focus now; empty for none.
    QString focused();
    [[nodiscard]] bool waitForFocus(std::string_view name);
    // The control's text, its first 200 characters.
    QString text(std::string_view name) { return control(name).text; }
    // A system colour as the user set it in the Control Panel, which Wine gives to programs.
    QColor systemColor(int index) const { return systemColors_.value(index); }

    // Where the design puts the control on the screen.
    QRect place(std::string_view name);
    // The middle of a part of the bar at its present position.
    QPoint leftArrow(std::string_view bar);
    QPoint rightArrow(std::string_view bar);
    QPoint thumb(std::string_view bar);
    QPoint trackLeftOfThumb(std::string_view bar);
    QPoint trackRightOfThumb(std::string_view bar);

    // Brings the bar to the value with the keyboard: Tab until it has the focus, then from the
    // nearer end in large and small steps.
    [[nodiscard]] bool moveWithKeys(std::string_view bar, int value);
    // Waits until the bar is at the position and no control holds the mouse: the program has
    // taken a click that moves the bar whole, its release too (a bar holds the mouse from the
    // press to the release), so that a bar that went on stepping after the press is seen to.
    [[nodiscard]] bool clickTaken(std::string_view bar, int position);
    // Waits until the captions and the bars read these values and the swatch shows their mix.
    [[nodiscard]] bool shows(int red, int green, int blue);
    // Waits until the window shows what it opens with: captions and bars at 0, and the swatch in
    // system colour 8.
    [[nodiscard]] bool showsUnmixed();
    [[nodiscard]] bool reads(int red, int green, int blue);
    // The screen's pixels inside the swatch's border.
    QImage swatchInterior();
    // Waits until every pixel inside the swatch's border, from the column on, has the colour.
    [[nodiscard]] bool swatchShows(QColor color, int fromColumn = 0);

    // Forgets the events heard so far from the window's controls.
    void forgetEvents() { events_.clear(); }
    // Waits until the event has been heard from the control's client object since the last
    // forgetEvents(), reading the window meanwhile; with a name, from an object that told it.
    [[nodiscard]] bool waitForEvent(std::string_view name, quint32 event, const QString &objectName = {});

private:
    bool fail(const QString &reason);
    // Starts the probe and reads its first answer, the system colours.
    bool startProbe(const QStringList &arguments = {});
    bool ask(QList<QByteArray> &lines, Read reading = Read::Controls);
    // Sends the probe the request, none for its first answer, and reads the answer's lines.
    bool ask(QList<QByteArray> &lines, const QByteArray &request);

    Session session_;
    std::unique_ptr<Service> probe_;
    QMap<int, QColor> systemColors_;
    int dpi_;
    QList<Win32Event> events_; // heard since forgetEvents()
    QString failure_;
};

} // namespace e2e
