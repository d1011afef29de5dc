// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "color.h"
#include "win32mixer.h"

#include <QTest>

#include <algorithm>
#include <optional>

#include <X11/keysym.h>

using namespace e2e::win32;

// What a Windows screen reader reads from the Windows program under Wine, through Active
// Accessibility from another process: each control's name, the swatch's description of the
// colour it shows, and the event that tells of each change; the rest is the platform's own.
class tst_Win32ScreenReader : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void controls_data();
    void controls();
    void hearsFocus();
    void findsFocus();
    void swatchDescription();
};

namespace {

constexpr auto kAccessibly = e2e::Win32Mixer::Read::WithAccessibility;
// How long the swatch may take to say a new colour once the event has told of it.
constexpr int kDescriptionTimeoutMs = 20000;

QString Described(QColor color)
{
    return QString::fromStdString(ColorDescription(color.red(), color.green(), color.blue()));
}

// All that the program leaves to the platform's object, in one line for a comparison that
// shows it all.
QString PlatformsOwn(const e2e::Win32Accessible &object, bool withDescription)
{
    return QStringLiteral("role %1, state %2, value \"%3\", shortcut \"%4\", default action \"%5\"%6")
        .arg(object.role)
        .arg(object.state, 0, 16)
        .arg(object.value, object.keyboardShortcut, object.defaultAction,
             withDescription ? QStringLiteral(", description \"%1\"").arg(object.description) : QString());
}

} // namespace

void tst_Win32ScreenReader::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_Win32ScreenReader::controls_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shortcut");
    QTest::newRow("txtColor") << QStringLiteral("txtColor") << QStringLiteral("Mixed color") << QString();
    QTest::newRow("cmdExit") << QStringLiteral("cmdExit") << QStringLiteral("Exit") << QStringLiteral("Alt+x");
    QTest::newRow("HScroll1") << QStringLiteral("HScroll1") << QStringLiteral("Red") << QString();
    QTest::newRow("HScroll2") << QStringLiteral("HScroll2") << QStringLiteral("Green") << QString();
    QTest::newRow("HScroll3") << QStringLiteral("HScroll3") << QStringLiteral("Blue") << QString();
    QTest::newRow("lblRed") << QStringLiteral("lblRed") << QStringLiteral("Red: 0") << QString();
    QTest::newRow("lblGreen") << QStringLiteral("lblGreen") << QStringLiteral("Green: 0") << QString();
    QTest::newRow("lblBlue") << QStringLiteral("lblBlue") << QStringLiteral("Blue: 0") << QString();
}

// At start each control is read by its name; role, state, value, access key and default
// action are what the platform's standard object for the control says, and so is the
// description of every control but the swatch.
void tst_Win32ScreenReader::controls()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QString, shortcut);
    e2e::Win32Mixer mixer;
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    const e2e::Win32Control read = mixer.control(control.toStdString(), kAccessibly);
    QVERIFY2(read.accessible.read, "the program gives no object for the control");
    QVERIFY2(read.platform.read, "the platform makes no object for the control");
    QCOMPARE(read.accessible.name, name);
    QCOMPARE(read.accessible.keyboardShortcut, shortcut);
    const bool described = control == QStringLiteral("txtColor");
    QCOMPARE(PlatformsOwn(read.accessible, !described), PlatformsOwn(read.platform, !described));
}

// A screen reader that runs before the program, listening as Windows screen readers do (an
// out-of-context event hook), hears the focus come to the red bar as the window opens and go on
// with Tab, each bar by its name. (Wine tells no program of a foreground window, and its Active
// Accessibility gives a scroll bar no value; neither is asked.)
void tst_Win32ScreenReader::hearsFocus()
{
    e2e::Win32Mixer mixer;
    QVERIFY2(mixer.open(e2e::Win32Mixer::ProbeStart::BeforeProgram), qPrintable(mixer.failure()));
    struct Step {
        const char *what;
        QList<quint32> keys;
        std::string_view bar;
        QString name;
    };
    const Step steps[] = {
        {"at start", {}, "HScroll1", QStringLiteral("Red")},
        {"Tab", {XK_Tab}, "HScroll2", QStringLiteral("Green")},
    };
    for (const Step &step : steps) {
        for (quint32 key : step.keys)
            mixer.session().tapKey(key);
        QVERIFY2(mixer.waitForEvent(step.bar, EVENT_OBJECT_FOCUS, step.name),
                 qPrintable(QLatin1StringView(step.what) + u' ' + mixer.failure()));
        mixer.forgetEvents();
    }
}

// A screen reader that starts once the window is up finds the focused bar at once: the
// control that has the keyboard, and its object, focused, by its name.
void tst_Win32ScreenReader::findsFocus()
{
    e2e::Win32Mixer mixer;
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    const std::optional<e2e::Win32Window> window = mixer.window(kAccessibly);
    QVERIFY2(window, qPrintable(mixer.failure()));
    const auto bar = std::find_if(window->controls.cbegin(), window->controls.cend(),
                                  [&](const e2e::Win32Control &control) { return control.id == window->focus; });
    QVERIFY2(bar != window->controls.cend(), qPrintable(QStringLiteral("no control has the focus")));
    QCOMPARE(bar->accessible.name, QStringLiteral("Red"));
    QVERIFY2(bar->accessible.state & STATE_SYSTEM_FOCUSED,
             qPrintable(QStringLiteral("its object's state is %1").arg(bar->accessible.state, 0, 16)));
}

// The swatch says which colour it shows: at start system colour 8, as Wine gives it, and after
// each change of colour the new one, with the event that tells a screen reader to read it
// again. Text typed into it is its value, and leaves the description alone.
void tst_Win32ScreenReader::swatchDescription()
{
    e2e::Win32Mixer mixer;
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::Session &session = mixer.session();
    e2e::Win32Control swatch = mixer.control("txtColor", kAccessibly);
    QCOMPARE(swatch.accessible.role, ROLE_SYSTEM_TEXT);
    QCOMPARE(swatch.accessible.description, Described(mixer.systemColor(COLOR_WINDOWTEXT)));

    struct Step {
        const char *what;
        std::string_view bar;
        quint32 key;
        QString description;
    };
    const Step steps[] = {
        {"Right on HScroll1", "HScroll1", XK_Right, QStringLiteral("red 1, green 0, blue 0")},
        {"Right on HScroll2", "HScroll2", XK_Right, QStringLiteral("red 1, green 1, blue 0")},
        {"Right on HScroll3", "HScroll3", XK_Right, QStringLiteral("red 1, green 1, blue 1")},
        {"End on HScroll1", "HScroll1", XK_End, QStringLiteral("red 255, green 1, blue 1")},
    };
    for (const Step &step : steps) {
        const QString tabbed = e2e::TabTo(session, step.bar, [&mixer] { return mixer.focused(); });
        QVERIFY2(tabbed.isEmpty(), qPrintable(QLatin1StringView(step.what) + u' ' + tabbed));
        mixer.forgetEvents();
        session.tapKey(step.key);
        QVERIFY2(mixer.waitForEvent("txtColor", EVENT_OBJECT_DESCRIPTIONCHANGE),
                 qPrintable(QLatin1StringView(step.what) + u' ' + mixer.failure()));
        QString seen;
        const bool follows = QTest::qWaitFor(
            [&] { return (seen = mixer.control("txtColor", kAccessibly).accessible.description) == step.description; },
            kDescriptionTimeoutMs);
        QVERIFY2(follows, qPrintable(QStringLiteral("%1: the swatch says \"%2\", not \"%3\"")
                                         .arg(QLatin1StringView(step.what), seen, step.description)));
    }

    session.click(mixer.place("txtColor").center());
    QVERIFY2(mixer.waitForFocus("txtColor"), qPrintable(mixer.failure()));
    for (quint32 key : {XK_a, XK_b, XK_c})
        session.tapKey(key);
    QTRY_COMPARE_WITH_TIMEOUT(mixer.control("txtColor", kAccessibly).accessible.value, QStringLiteral("abc"),
                              e2e::kPatienceMs);
    swatch = mixer.control("txtColor", kAccessibly);
    QCOMPARE(swatch.accessible.name, QStringLiteral("Mixed color"));
    QCOMPARE(swatch.accessible.description, QStringLiteral("red 255, green 1, blue 1"));
}

QTEST_GUILESS_MAIN(tst_Win32ScreenReader)
#include "tst_win32screenreader.moc"
