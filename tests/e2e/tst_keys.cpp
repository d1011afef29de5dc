// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT
#include "mixer.h"

#include <QTest>

#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>

// Every key a person may press on each control, and anywhere in the window, with what the
// design's platform does with it; each row pressed through the X server from a fresh start,
// then judged by the screen and the screen reader. docs/keys.md is this table in words.
class tst_Keys : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void anywhere_data();
    void anywhere() { pressAndCheck(); }
    void bar_data();
    void bar() { pressAndCheck(); }
    void button_data();
    void button() { pressAndCheck(); }
    void swatch_data();
    void swatch() { pressAndCheck(); }

private:
    // Gives the focus to the row's control, presses its keys, and checks what they leave.
    void pressAndCheck();
};

namespace {

// What a row's keys leave behind besides the values, the focus and the swatch's text.
enum class After {
    Nothing,
    ProgramEnds, // with status 0, as by Exit
    ContextMenu, // the focused control's own menu; Escape closes it again
    WindowMenu,  // the window manager's menu of the window; Escape closes it again
};

// The controls in tab order; the focus starts on the first.
const QStringList kTabOrder = {QStringLiteral("HScroll1"), QStringLiteral("HScroll2"), QStringLiteral("HScroll3"),
                               QStringLiteral("cmdExit"), QStringLiteral("txtColor")};

struct Press {
    quint32 keysym;
    QList<quint32> modifiers;
};

// "Ctrl+Shift+Left Home a": presses one after another, each a key by its X keysym name with the
// modifiers held for it.
QList<Press> Presses(const QString &keys)
{
    static const QHash<QString, quint32> modifiers = {{QStringLiteral("Ctrl"), XK_Control_L},
                                                      {QStringLiteral("Shift"), XK_Shift_L},
                                                      {QStringLiteral("Alt"), XK_Alt_L}};
    QList<Press> presses;
    for (const QString &chord : keys.split(u' ', Qt::SkipEmptyParts)) {
        QStringList parts = chord.split(u'+');
        Press press{xkb_keysym_from_name(qPrintable(parts.takeLast()), XKB_KEYSYM_NO_FLAGS), {}};
        if (press.keysym == XKB_KEY_NoSymbol)
            qFatal("no key named %s", qPrintable(chord));
        for (const QString &modifier : parts)
            press.modifiers << modifiers.value(modifier);
        presses << press;
    }
    return presses;
}

// The viewable override-redirect windows on the screen that are not the program's: the window
// manager's menus.
QList<xcb_window_t> WindowManagerMenus(const e2e::Session &session)
{
    QList<xcb_window_t> menus;
    xcb_connection_t *connection = session.connection();
    const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, session.root()), nullptr), &std::free);
    if (!tree)
        return menus;
    const QList<xcb_window_t> program = session.programWindows();
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, children[i]), nullptr),
            &std::free);
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && attributes->override_redirect
            && !program.contains(children[i]))
            menus << children[i];
    }
    return menus;
}

void AddColumns()
{
    QTest::addColumn<QString>("start"); // the control that has the focus first
    QTest::addColumn<QString>("keys");
    QTest::addColumn<After>("after");
    QTest::addColumn<QString>("focus");     // the control that has the focus then
    QTest::addColumn<QList<int>>("values"); // red, green and blue then
    QTest::addColumn<QString>("text");      // the swatch's text then
}

void AddRow(const QString &start, const QString &keys, After after, const QString &focus, QList<int> values = {0, 0, 0},
            const QString &text = {}, const char *why = nullptr)
{
    const QString tag =
        start + QStringLiteral(": ") + keys + (why ? QStringLiteral(", ") + QLatin1StringView(why) : QString());
    QTest::newRow(qPrintable(tag)) << start << keys << after << focus << values << text;
}

} // namespace

void tst_Keys::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void tst_Keys::anywhere_data()
{
    AddColumns();
    // Anywhere: the access key, with Shift or Caps Lock too, and the window manager's keys.
    for (const QString &control : kTabOrder) {
        AddRow(control, QStringLiteral("Alt+x"), After::ProgramEnds, {});
        AddRow(control, QStringLiteral("Alt+Shift+x"), After::ProgramEnds, {});
        AddRow(control, QStringLiteral("Caps_Lock Alt+x"), After::ProgramEnds, {});
        AddRow(control, QStringLiteral("Alt+F4"), After::ProgramEnds, {});
        AddRow(control, QStringLiteral("Alt+space"), After::WindowMenu, control);
    }
    // Tab and Shift+Tab round the whole order, from every control.
    for (qsizetype i = 0; i < kTabOrder.size(); ++i) {
        AddRow(kTabOrder[i], QStringLiteral("Tab"), After::Nothing, kTabOrder[(i + 1) % kTabOrder.size()]);
        AddRow(kTabOrder[i], QStringLiteral("Shift+Tab"), After::Nothing,
               kTabOrder[(i + kTabOrder.size() - 1) % kTabOrder.size()]);
    }
}

void tst_Keys::bar_data()
{
    AddColumns();
    // A bar: the arrows one small step, Page Up/Down one large step, Home/End to the ends; Ctrl
    // and Shift change none of them, as on the design's platform, and Alt takes them away from
    // the bar. Keys a bar has no use for do nothing.
    const QString bar = QStringLiteral("HScroll2");
    struct BarKey {
        const char *keys;
        int value;
    };
    const BarKey barKeys[] = {
        {"Right", 1},
        {"Down", 1},
        {"Next Left", 4},
        {"Next Up", 4},
        {"Left", 0},
        {"Up", 0},
        {"Next", 5},
        {"Next Next Prior", 5},
        {"Prior", 0},
        {"End", 255},
        {"End Right", 255},
        {"End Home", 0},
        {"KP_Right", 1},
        {"KP_Next KP_Left", 4},
        {"KP_End", 255},
        {"Ctrl+Right", 1},
        {"Ctrl+Down", 1},
        {"Next Ctrl+Left", 4},
        {"Next Ctrl+Up", 4},
        {"Ctrl+Next", 5},
        {"Next Next Ctrl+Prior", 5},
        {"Ctrl+End", 255},
        {"End Ctrl+Home", 0},
        {"Shift+Right", 1},
        {"Shift+End", 255},
        {"Alt+Right", 0},
        {"Alt+End", 0},
        {"Escape", 0},
        {"a", 0},
        {"x", 0},
        {"5", 0},
        {"space", 0},
        {"Return", 0},
        {"KP_Enter", 0},
        {"BackSpace", 0},
        {"Delete", 0},
        {"Num_Lock KP_Right", 0},
    };
    for (const BarKey &key : barKeys)
        AddRow(bar, QLatin1StringView(key.keys), After::Nothing, bar, {0, key.value, 0});
    AddRow(QStringLiteral("HScroll1"), QStringLiteral("Right Right"), After::Nothing, QStringLiteral("HScroll1"),
           {2, 0, 0});
    AddRow(QStringLiteral("HScroll3"), QStringLiteral("End Left"), After::Nothing, QStringLiteral("HScroll3"),
           {0, 0, 254});
    AddRow(bar, QStringLiteral("Menu"), After::ContextMenu, bar, {0, 0, 0}, {}, "the bar's own menu");
    AddRow(bar, QStringLiteral("Shift+F10"), After::ContextMenu, bar, {0, 0, 0}, {}, "the bar's own menu");
}

void tst_Keys::button_data()
{
    AddColumns();
    // The Exit button: Space, Enter and the keypad's Enter press it.
    const QString exit = QStringLiteral("cmdExit");
    for (const char *keys : {"space", "Return", "KP_Enter"})
        AddRow(exit, QLatin1StringView(keys), After::ProgramEnds, {});
    for (const char *keys : {"Escape", "a", "x", "Home", "End", "Next", "Shift+F10", "Menu"})
        AddRow(exit, QLatin1StringView(keys), After::Nothing, exit);
    // The arrows move the focus on from a button, as in a dialog of the design's platform.
    for (const char *keys : {"Right", "Down"})
        AddRow(exit, QLatin1StringView(keys), After::Nothing, QStringLiteral("txtColor"));
    for (const char *keys : {"Left", "Up"})
        AddRow(exit, QLatin1StringView(keys), After::Nothing, QStringLiteral("HScroll3"));
}

void tst_Keys::swatch_data()
{
    AddColumns();
    // The swatch: a single-line text box whose text changes no colour.
    const QString swatch = QStringLiteral("txtColor");
    struct SwatchKeys {
        const char *keys;
        const char *text;
    };
    const SwatchKeys swatchKeys[] = {
        {"a b c", "abc"},
        {"Shift+a b space Shift+c", "Ab C"},
        {"a b c Home x", "xabc"},
        {"a b c Home End x", "abcx"},
        {"a b c Left Left x", "axbc"},
        {"a b c Left BackSpace", "ac"},
        {"a b c Home Delete", "bc"},
        {"a b c BackSpace BackSpace BackSpace BackSpace", ""},
        {"a b c Shift+Left Shift+Left x", "ax"},
        {"a b c Shift+Home Delete", ""},
        {"a b c Home Shift+End x", "x"},
        {"a b space c d Ctrl+Left x", "ab xcd"},
        {"a b space c d Home Ctrl+Right x", "ab xcd"},
        {"a b space c d Ctrl+Shift+Left Delete", "ab "},
        {"a b space c d Ctrl+BackSpace", "ab "},
        {"a b c Ctrl+a x", "x"},
        {"a b c Ctrl+a Ctrl+c End Ctrl+v", "abcabc"},
        {"a b c Shift+Home Ctrl+x", ""},
        {"a b c Shift+Home Ctrl+x Ctrl+v Ctrl+v", "abcabc"},
        {"a b c Ctrl+a Ctrl+Insert End Shift+Insert", "abcabc"},
        {"a b c Shift+Home Shift+Delete", ""},
        {"a b c Shift+Home Shift+Delete Shift+Insert Shift+Insert", "abcabc"},
        {"a b c Ctrl+z", ""},
        {"a b c Ctrl+a Delete Ctrl+z", "abc"},
        {"a b c Escape", "abc"},
        {"a b c Return", "abc"},
        {"a b c KP_Enter", "abc"},
        {"a b c Home KP_Right KP_Delete", "ac"},
        {"a b c KP_Home x", "xabc"},
        {"Num_Lock KP_End KP_Down", "12"},
    };
    for (const SwatchKeys &key : swatchKeys)
        AddRow(swatch, QLatin1StringView(key.keys), After::Nothing, swatch, {0, 0, 0}, QLatin1StringView(key.text));
    AddRow(swatch, QStringLiteral("a Menu"), After::ContextMenu, swatch, {0, 0, 0}, QStringLiteral("a"));
    AddRow(swatch, QStringLiteral("a Shift+F10"), After::ContextMenu, swatch, {0, 0, 0}, QStringLiteral("a"));
}

void tst_Keys::pressAndCheck()
{
    QFETCH(QString, start);
    QFETCH(QString, keys);
    QFETCH(After, after);
    QFETCH(QString, focus);
    QFETCH(QList<int>, values);
    QFETCH(QString, text);

    e2e::Mixer mixer;
    QVERIFY2(mixer.open(), qPrintable(mixer.failure()));
    e2e::Session &session = mixer.session();
    const e2e::ScreenReader &reader = mixer.reader();
    // The focused control by its accessible name, which each control has its own of.
    const auto focused = [&] { return reader.name(reader.focused(mixer.window())); };
    const auto nameOf = [&](const QString &control) { return reader.name(mixer.control(control.toStdString())); };
    for (qsizetype tab = 0; tab < kTabOrder.indexOf(start); ++tab)
        session.tapKey(XK_Tab);
    QTRY_COMPARE_WITH_TIMEOUT(focused(), nameOf(start), e2e::kPatienceMs);

    const QList<xcb_window_t> menusBefore = WindowManagerMenus(session);
    const auto menusOpened = [&] {
        QList<xcb_window_t> opened = WindowManagerMenus(session);
        opened.removeIf([&](xcb_window_t menu) { return menusBefore.contains(menu); });
        return opened.size();
    };
    for (const Press &press : Presses(keys))
        session.tapKey(press.keysym, press.modifiers);

    if (after == After::ProgramEnds) {
        QVERIFY2(session.waitForProgramEnd(e2e::kPatienceMs), qPrintable(session.failure()));
        QCOMPARE(session.program().exitStatus(), QProcess::NormalExit);
        QCOMPARE(session.program().exitCode(), 0);
        return;
    }
    if (after == After::ContextMenu) {
        QTRY_COMPARE_WITH_TIMEOUT(session.programWindows().size(), 2, e2e::kPatienceMs);
        session.tapKey(XK_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(session.programWindows().size(), 1, e2e::kPatienceMs);
    }
    if (after == After::WindowMenu) {
        QTRY_COMPARE_WITH_TIMEOUT(menusOpened(), 1, e2e::kPatienceMs);
        // Escape goes to the menu once it holds the keyboard.
        QVERIFY2(session.waitForKeyboardTaken(), qPrintable(session.failure()));
        session.tapKey(XK_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(menusOpened(), 0, e2e::kPatienceMs);
    }
    QVERIFY2(session.waitForInputHandled(e2e::kPatienceMs), qPrintable(session.failure()));
    QCOMPARE(session.program().state(), QProcess::Running);
    QTRY_COMPARE_WITH_TIMEOUT(focused(), nameOf(focus), e2e::kPatienceMs);
    // The swatch's text and selection may cover its middle: its background shows above them.
    QVERIFY2(mixer.reads(values[0], values[1], values[2]), qPrintable(mixer.failure()));
    QVERIFY2(mixer.swatchBackgroundShows(QColor(values[0], values[1], values[2])), qPrintable(mixer.failure()));
    QCOMPARE(reader.text(mixer.control("txtColor")), text);
    QCOMPARE(session.programWindows().size(), 1);
}

QTEST_GUILESS_MAIN(tst_Keys)
#include "tst_keys.moc"
