// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "win32mixer.h"

#include "design.h"

#include <QTest>

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

namespace e2e {

namespace {

// The id comes from the control's place in the design's array: the distance from the array's start
// to the entry DesignOf returns. This holds only while DesignOf returns a reference into
// kMixerDesign.controls itself; a copy would make the distance meaningless.
int ControlId(std::string_view name)
{
    return ControlIdAt(std::size_t(std::distance(std::begin(kMixerDesign.controls), &DesignOf(name))));
}

// The way back from ControlId. An id that belongs to no control gives null, which focused() turns
// into an empty name.
const ControlDesign *DesignWithId(int id)
{
    const std::optional<std::size_t> index = ControlIndexWithId(id);
    return index ? &kMixerDesign.controls[*index] : nullptr;
}

// "accessible <id> <program|platform> <role> <state>", then the texts, each after a tab.
void ReadAccessible(const QByteArray &line, QList<Win32Control> &controls)
{
    // Split at tabs first, because the texts may hold blanks; only the part before the first tab
    // is split at blanks.
    const QList<QByteArray> parts = line.split('\t');
    const QList<QByteArray> fields = parts[0].split(' ');
    const int id = fields[1].toInt();
    const auto control = std::find_if(controls.begin(), controls.end(),
                                      [id](const Win32Control &candidate) { return candidate.id == id; });
    // Six parts are the head and five texts. The control must already be in the list, so its
    // "control" line has to come before this one; a line for an unknown id is dropped.
    if (control == controls.end() || parts.size() != 6)
        return;
    Win32Accessible &read = fields[2] == "program" ? control->accessible : control->platform;
    // Marks that an object was reported at all, so that one with empty texts can be told from
    // none.
    read.read = true;
    read.role = fields[3].toInt();
    // The state is hexadecimal, unlike the role: "10" is read as 16.
    read.state = fields[4].toUInt(nullptr, 16);
    read.name = QString::fromUtf8(parts[1]);
    read.value = QString::fromUtf8(parts[2]);
    read.description = QString::fromUtf8(parts[3]);
    read.keyboardShortcut = QString::fromUtf8(parts[4]);
    read.defaultAction = QString::fromUtf8(parts[5]);
}

} // namespace

Win32Mixer::Win32Mixer(int dpi, QList<Monitor> monitors)
    // Under icewm Wine takes its managed window to be a caption's height lower than the X server
    // has it, and puts every click that far off; under openbox the two agree.
    : session_({.dpi = dpi,
                .windowManager = WindowManager::Openbox,
                .wine = WineOptions{QStringLiteral(WINE_PREFIX), QStringLiteral(WINDOWS_PROGRAM)},
                .monitors = std::move(monitors)})
    , dpi_(dpi)
{
}

// Returns false so that a caller can end with "return done || fail(...)". Each call replaces the
// reason kept before.
bool Win32Mixer::fail(const QString &reason)
{
    failure_ = reason;
    return false;
}

// Starts the probe next to the program in the running session and takes in its first answer. That
// answer comes unasked and has to be used up here, or the first real question would be paired with
// it.
bool Win32Mixer::startProbe(const QStringList &arguments)
{
    probe_ = session_.startBeside(QStringLiteral("probe"), QStringLiteral("wine"),
                                  QStringList{QStringLiteral(PROBE)} + arguments);
    // Before any question the probe tells the system colours.
    QList<QByteArray> lines;
    // The empty request sends nothing and only waits for the first answer.
    if (!ask(lines, QByteArray()))
        return false;
    for (const QByteArray &line : std::as_const(lines)) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 4 || fields[0] != "syscolor")
            continue;
        // What the checks expect is what the user set; the platform must give programs the same.
        const QColor set(QLatin1StringView('#' + fields[2]));
        const QColor given(QLatin1StringView('#' + fields[3]));
        // Two colours that cannot be parsed would compare equal, so the validity of the set one is
        // checked as well.
        if (!set.isValid() || set != given)
            return fail(QStringLiteral("Wine gives system colour %1 as %2, not as it is set in the Control Panel, %3")
                            .arg(QLatin1StringView(fields[1]), given.name(), QLatin1StringView(fields[2])));
        systemColors_.insert(fields[1].toInt(), set);
    }
    return true;
}

// Starts the probe with its own argument before the program, and stops there: unlike open(), it
// neither clicks the window nor waits for the focus. If the probe fails to start, its own reason
// stands, as nothing after it runs.
bool Win32Mixer::openRefusingButton()
{
    if (!session_.start())
        return fail(session_.failure());
    return startProbe({QStringLiteral("refuse-button")}) && (session_.startProgram() || fail(session_.failure()));
}

// Brings up the session, then the probe and the program in the order asked for, then gives the
// window the keyboard. The probe must be running by the last step in either order, since
// waitForFocus asks it where the focus is.
bool Win32Mixer::open(ProbeStart probeStart)
{
    if (!session_.start())
        return fail(session_.failure());
    if (probeStart == ProbeStart::BeforeProgram && !startProbe())
        return false;
    if (!session_.startProgram())
        return fail(session_.failure());
    if (probeStart == ProbeStart::AfterProgram && !startProbe())
        return false;
    return activate() && waitForFocus("HScroll1");
}

bool Win32Mixer::activate()
{
    // Wine gives a new window the keyboard once it has been clicked; a click that comes while
    // Wine still sets the window up is lost, and so it is clicked until it has the keyboard.
    const int clicks = session_.clickUntil(session_.clientArea().topLeft() + QPoint(2, 2),
                                           [this] { return session_.hasKeyboard(session_.programWindow()); });
    // The count is positive on success; otherwise its sign is turned for the message, so -5 reads
    // as "after 5 clicks".
    return clicks > 0 || fail(QStringLiteral("the window does not get the keyboard after %1 clicks").arg(-clicks));
}

bool Win32Mixer::ask(QList<QByteArray> &lines, Read reading)
{
    return ask(lines, reading == Read::WithAccessibility ? "accessible\n" : "state\n");
}

// The first answer, unasked, is the system colours; each later one answers a line sent.
bool Win32Mixer::ask(QList<QByteArray> &lines, const QByteArray &request)
{
    QProcess &probe = probe_->process();
    probe.write(request);
    QByteArray answer;
    const bool answered = QTest::qWaitFor(
        [&] {
            // Waits at most 10 ms at a time, so that qWaitFor can keep checking its own time
            // limit.
            probe.waitForReadyRead(10);
            answer += probe.readAllStandardOutput();
            // An answer may arrive in pieces, so the end mark is looked for in all that has been
            // gathered. A probe that has exited ends the wait at once.
            return answer.endsWith("end\n") || probe.state() != QProcess::Running;
        },
        kPatienceMs);
    // A probe that exited after a whole answer still counts as having answered; what it wrote as
    // errors goes into the reason otherwise.
    if (!answered || !answer.endsWith("end\n"))
        return fail(QStringLiteral("the probe did not answer: ")
                    + QString::fromLocal8Bit(answer + probe.readAllStandardError()));
    // Leaves the "end" line and an empty string after it in the list. Readers pass over both
    // because neither begins with a word they know.
    lines = answer.split('\n');
    return true;
}

std::optional<Win32Window> Win32Mixer::window(Read reading)
{
    QList<QByteArray> lines;
    if (!probe_ || !ask(lines, reading))
        return std::nullopt;
    Win32Window window;
    bool found = false;
    const QPoint client = session_.clientArea().topLeft();
    for (const QByteArray &line : std::as_const(lines)) {
        const QList<QByteArray> fields = line.split(' ');
        const auto number = [&](qsizetype i) { return fields.value(i).toInt(); };
        if (fields[0] == "monitor" && fields.size() == 7) {
            window.monitors.append({QRect(number(1), number(2), number(3), number(4)), number(5) == 1, number(6)});
        } else if (fields[0] == "on-monitor" && fields.size() == 3) {
            window.monitor = number(1);
            window.windowDpi = number(2);
        } else if (fields[0] == "window" && fields.size() == 10) {
            found = true;
            window.className = QString::fromLatin1(fields[9]);
            window.clientArea = QRect(number(1), number(2), number(3), number(4));
            window.style = fields[5].toUInt(nullptr, 16);
            window.extendedStyle = fields[6].toUInt(nullptr, 16);
            window.ownerVisible = number(7);
            window.icons = number(8);
        } else if (fields[0] == "control" && fields.size() >= 8) {
            Win32Control control;
            control.id = number(1);
            control.className = QString::fromLatin1(fields[2]);
            control.place = QRect(client + QPoint(number(3), number(4)), QSize(number(5), number(6)));
            control.textLength = number(7);
            // The text is the rest of the line, blanks and all.
            const qsizetype textStart = fields.mid(0, 8).join(' ').size() + 1;
            control.text = QString::fromUtf8(line.mid(textStart));
            window.controls.append(control);
        } else if (fields[0] == "scroll" && fields.size() == 9 && !window.controls.isEmpty()) {
            Win32Control &bar = window.controls.last();
            bar.position = number(2);
            bar.min = number(3);
            bar.max = number(4);
            bar.arrowWidth = number(6);
            bar.thumbLeft = bar.place.left() + number(7);
            bar.thumbRight = bar.place.left() + number(8);
        } else if (fields[0] == "accessible" && fields.size() >= 5) {
            ReadAccessible(line, window.controls);
        } else if (fields[0] == "event" && line.contains('\t')) {
            // The object's name, after the tab, may hold blanks.
            const QList<QByteArray> event = line.left(line.indexOf('\t')).split(' ');
            if (event.size() == 5)
                window.events.append({event[1].toUInt(), event[2].toInt(), event[3].toInt(), event[4].toInt(),
                                      QString::fromUtf8(line.mid(line.indexOf('\t') + 1))});
        } else if (fields[0] == "button" && fields.size() == 3 && !window.controls.isEmpty()) {
            window.controls.last().isDefault = number(2) == 1;
        } else if (fields[0] == "focus" && fields.size() == 4) {
            window.focus = number(1);
            window.foreground = number(2) == 1;
            window.mouseHeldBy = number(3);
        } else if (fields[0] == "moved-to" && fields.size() == 6) {
            window.movedToDpi = number(1);
            window.suggestedFrame = QSize(number(2), number(3));
            window.frameAtDpi = QSize(number(4), number(5));
        } else if (fields[0] == "clipboard" && fields.size() == 2) {
            window.clipboardHasText = number(1) == 1;
        }
    }
    events_ += window.events;
    if (!found)
        return std::nullopt;
    return window;
}

// Has the probe tell the window of a new resolution, then waits until the client area has the size
// the design gives at that resolution.
bool Win32Mixer::moveToDpi(int dpi)
{
    QList<QByteArray> lines;
    if (!probe_ || !ask(lines, "dpi " + QByteArray::number(dpi) + '\n'))
        return false;
    if (!lines.contains("moved 1"))
        return fail(QStringLiteral("the probe could not tell the window it is at %1 dpi").arg(dpi));
    const QSize size(TwipsToPixels(kMixerDesign.twips.width, dpi), TwipsToPixels(kMixerDesign.twips.height, dpi));
    QSize platform;
    QSize x;
    const bool taken = QTest::qWaitFor(
        [&] {
            const std::optional<Win32Window> now = window();
            platform = now ? now->clientArea.size() : QSize();
            x = session_.clientArea().size();
            // Both must agree, because screen points are made of the X server's origin and the
            // platform's offsets.
            return platform == size && x == size;
        },
        kPatienceMs);
    if (!taken)
        return fail(QStringLiteral("at %1 dpi the client area is %2 x %3 as the platform has it and %4 x %5 as the X "
                                   "server has it, not %6 x %7")
                        .arg(dpi)
                        .arg(platform.width())
                        .arg(platform.height())
                        .arg(x.width())
                        .arg(x.height())
                        .arg(size.width())
                        .arg(size.height()));
    // Changed only once the window has its new size, since place() and swatchInterior() measure by
    // it; after a failure the old value stays.
    dpi_ = dpi;
    return true;
}

// Each call asks the probe anew. With no window or no such control it returns a default
// Win32Control, so callers that poll simply see no match and try again.
Win32Control Win32Mixer::control(std::string_view name, Read reading)
{
    const int id = ControlId(name);
    const std::optional<Win32Window> now = window(reading);
    if (!now)
        return {};
    const auto found = std::find_if(now->controls.cbegin(), now->controls.cend(),
                                    [id](const Win32Control &control) { return control.id == id; });
    return found == now->controls.cend() ? Win32Control{} : *found;
}

// Empty both when the window cannot be read and when the focus is on none of the design's
// controls.
QString Win32Mixer::focused()
{
    const std::optional<Win32Window> now = window();
    const ControlDesign *design = now ? DesignWithId(now->focus) : nullptr;
    return design ? QString::fromLatin1(design->name.data(), qsizetype(design->name.size())) : QString();
}

bool Win32Mixer::waitForFocus(std::string_view name)
{
    const QString wanted = QString::fromLatin1(name.data(), qsizetype(name.size()));
    QString seen;
    const bool reached = QTest::qWaitFor([&] { return (seen = focused()) == wanted; }, kPatienceMs);
    return reached || fail(QStringLiteral("the focus is on \"%1\", not on %2").arg(seen, wanted));
}

// Where the design puts the control, worked out without the probe; control() gives the place the
// platform reports.
QRect Win32Mixer::place(std::string_view name)
{
    return PlaceOnScreen(DesignOf(name), session_.clientArea(), dpi());
}

// The middle of the arrow: a bar from column 100 with arrows 17 wide gives 108.
QPoint Win32Mixer::leftArrow(std::string_view bar)
{
    const Win32Control c = control(bar);
    return {c.place.left() + c.arrowWidth / 2, c.place.center().y()};
}

QPoint Win32Mixer::rightArrow(std::string_view bar)
{
    const Win32Control c = control(bar);
    // One less because the bar's last column is left + width - 1. A bar from 100, 200 wide, with
    // arrows of 17 has its right arrow on columns 283 to 299, and this gives 291.
    return {c.place.left() + c.place.width() - c.arrowWidth / 2 - 1, c.place.center().y()};
}

QPoint Win32Mixer::thumb(std::string_view bar)
{
    const Win32Control c = control(bar);
    return {(c.thumbLeft + c.thumbRight) / 2, c.place.center().y()};
}

// Halfway between the left arrow's end and the thumb: with the arrow ending at 117 and the thumb
// starting at 157, column 137. When the thumb lies against the arrow there is no track between
// them, so the bar must first be moved off its minimum.
QPoint Win32Mixer::trackLeftOfThumb(std::string_view bar)
{
    const Win32Control c = control(bar);
    return {(c.place.left() + c.arrowWidth + c.thumbLeft) / 2, c.place.center().y()};
}

// Halfway between the thumb and the start of the right arrow: a thumb ending at 174 and an arrow
// starting at 283 give 228.
QPoint Win32Mixer::trackRightOfThumb(std::string_view bar)
{
    const Win32Control c = control(bar);
    return {(c.thumbRight + c.place.left() + c.place.width() - c.arrowWidth) / 2, c.place.center().y()};
}

// Moves the focus to the bar with Tab, then taps the keys that lead to the value. The name must be
// a bar's, as its scroll design is dereferenced. The keys are handled some time after they are
// sent, hence the wait for the position.
bool Win32Mixer::moveWithKeys(std::string_view bar, int value)
{
    if (const QString failure = TabTo(session_, bar, [this] { return focused(); }); !failure.isEmpty())
        return fail(failure);
    for (quint32 key : KeysTo(*DesignOf(bar).scroll, value))
        session_.tapKey(key);
    int position = -1;
    const bool moved = QTest::qWaitFor([&] { return (position = control(bar).position) == value; }, kPatienceMs);
    return moved || fail(QStringLiteral("the bar is at %1, not %2").arg(position).arg(value));
}

bool Win32Mixer::clickTaken(std::string_view bar, int position)
{
    const int id = ControlId(bar);
    int seen = -1;
    int heldBy = 0;
    const bool taken = QTest::qWaitFor(
        [&] {
            const std::optional<Win32Window> now = window();
            if (!now)
                return false;
            const auto c = std::find_if(now->controls.cbegin(), now->controls.cend(),
                                        [id](const Win32Control &control) { return control.id == id; });
            seen = c == now->controls.cend() ? -1 : c->position;
            heldBy = now->mouseHeldBy;
            // The position alone is not enough: it changes while the button is still down, and
            // until the control lets go of the mouse it would also get the next click.
            return seen == position && heldBy == 0;
        },
        kPatienceMs);
    return taken
           || fail(QStringLiteral("the bar is at %1, not %2, and control %3 holds the mouse (0: none)")
                       .arg(seen)
                       .arg(position)
                       .arg(heldBy));
}

// The swatch is looked at only once captions and bars read right, so the reason kept names the
// first of the two that failed.
bool Win32Mixer::shows(int red, int green, int blue)
{
    return reads(red, green, blue) && swatchShows(QColor(red, green, blue));
}

// Before any mixing the bars read 0, 0, 0, but the swatch has the system's window text colour,
// which need not be black.
bool Win32Mixer::showsUnmixed()
{
    return reads(0, 0, 0) && swatchShows(systemColor(win32::COLOR_WINDOWTEXT));
}

bool Win32Mixer::reads(int red, int green, int blue)
{
    const QStringList expected = Reading(red, green, blue);
    QStringList read;
    const bool readBack = QTest::qWaitFor(
        [&] {
            // Each try starts afresh; otherwise the list would grow and never match.
            read.clear();
            const std::optional<Win32Window> now = window();
            if (!now)
                return false;
            for (const Channel &channel : kChannels) {
                for (const int id : {ControlId(channel.label), ControlId(channel.bar)}) {
                    const auto c = std::find_if(now->controls.cbegin(), now->controls.cend(),
                                                [id](const Win32Control &control) { return control.id == id; });
                    // Label then bar for each channel, all from one answer of the probe. A
                    // position of 0 or more marks a bar, and anything else is read by its text, so
                    // captions such as "Red: 5" give "Red: 5", "5", "Green: 0", "0" and so on.
                    read << (c == now->controls.cend() ? QString()
                             : c->position >= 0        ? QString::number(c->position)
                                                       : c->text);
                }
            }
            return read == expected;
        },
        kPatienceMs);
    return readBack || fail(QStringLiteral("the window reads %1, not %2").arg(read.join(u'|'), expected.join(u'|')));
}

QImage Win32Mixer::swatchInterior()
{
    // Inside the sunken border the platform draws around an edit control: two pixels at 96 dpi.
    const int border = 2 * dpi() / 96;
    // The border is rounded down: 2 pixels at 120 dpi, 3 at 144. The negative values draw the
    // right and bottom edges inwards.
    return session_.grab(place("txtColor").adjusted(border, border, -border, -border));
}

// Compares the swatch from the given column to its right edge, so that text drawn at the left can
// be left out: of 100 columns, 30 leaves columns 30 to 99. It grabs again until all match, as
// painting may come later than the captions.
bool Win32Mixer::swatchShows(QColor color, int fromColumn)
{
    QString mismatch;
    const bool shown = QTest::qWaitFor(
        [&] {
            const QImage interior = swatchInterior();
            mismatch =
                FirstMismatch(interior.copy(fromColumn, 0, interior.width() - fromColumn, interior.height()), color);
            return mismatch.isEmpty();
        },
        kPatienceMs);
    return shown || fail(QStringLiteral("the swatch shows %1, not %2").arg(mismatch, color.name()));
}

// Looks through the events gathered so far and asks for more until one matches. Events found are
// not removed, so an older one that matches ends the wait at once; a caller that wants a new one
// must forget the old ones before causing it. An empty objectName accepts any name.
bool Win32Mixer::waitForEvent(std::string_view name, quint32 event, const QString &objectName)
{
    const int id = ControlId(name);
    const auto heard = [&] {
        return std::any_of(events_.cbegin(), events_.cend(), [&](const Win32Event &e) {
            // Only events about the control itself count, not those about its parts or other
            // objects of its window.
            return e.event == event && e.id == id && e.object == win32::OBJID_CLIENT && e.child == win32::CHILDID_SELF
                   && (objectName.isEmpty() || e.name == objectName);
        });
    };
    const bool arrived = QTest::qWaitFor(
        [&] {
            // Called for the events it adds to events_; the window it returns is not needed.
            if (!heard())
                window();
            return heard();
        },
        kPatienceMs);
    QStringList others;
    for (const Win32Event &e : std::as_const(events_))
        others << QStringLiteral("%1 from %2 \"%3\"").arg(QString::number(e.event, 16)).arg(e.id).arg(e.name);
    return arrived
           || fail(QStringLiteral("no event %1 from %2 \"%3\", only %4")
                       .arg(QString::number(event, 16), QString::fromLatin1(name.data(), qsizetype(name.size())),
                            objectName, others.join(QStringLiteral(", "))));
}

} // namespace e2e
