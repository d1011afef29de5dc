// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "mixer.h"

#include "color.h"
#include "design.h"

#include <QStyleFactory>
#include <QStyleOptionSlider>

#include <X11/keysym.h>

#include <algorithm>
#include <iterator>
#include <memory>

namespace e2e {

// Operates the mixer window with keys and checks it through two channels, the screen reader for
// captions, values and focus, and grabbed pixels for the swatch. The free functions work out keys,
// places and expected readings from kMixerDesign, and the Mixer methods apply them to a running
// session. open() must succeed first, as it fills reader_, window_ and controls_, which the others
// read. Checks that wait poll for up to kPatienceMs and leave the reason in failure_ when they
// give up.
QList<quint32> KeysTo(const ScrollDesign &scroll, int value)
{
    // Starts from the nearer end to keep the keys few. With a range of 0 to 255 and a large change
    // of 5, 253 gives End and two Lefts, and 7 gives Home, one Page Down and two Rights.
    const bool fromTop = value > (scroll.min + scroll.max) / 2;
    const int distance = fromTop ? scroll.max - value : value - scroll.min;
    QList<quint32> keys{fromTop ? quint32(XK_End) : quint32(XK_Home)};
    keys.insert(keys.size(), distance / scroll.largeChange, fromTop ? XK_Prior : XK_Next);
    // The remainder is pressed one key per unit, which lands on the value only where the small
    // change is 1.
    keys.insert(keys.size(), distance % scroll.largeChange, fromTop ? XK_Left : XK_Right);
    return keys;
}

QString FirstMismatch(const QImage &image, QColor color)
{
    // Without this, a null picture would run through the loops without a pixel compared and pass
    // as a match.
    if (image.isNull())
        return QStringLiteral("no picture");
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) != color)
                return QStringLiteral("%1 at %2,%3").arg(image.pixelColor(x, y).name()).arg(x).arg(y);
        }
    }
    return {};
}

// Returns a reference into kMixerDesign itself, not a copy, since Mixer::control() takes the
// entry's index from its address.
const ControlDesign &DesignOf(std::string_view name)
{
    const auto &controls = kMixerDesign.controls;
    const auto *found = std::find_if(std::begin(controls), std::end(controls),
                                     [name](const ControlDesign &design) { return design.name == name; });
    if (found == std::end(controls))
        qFatal("the design has no control named %.*s", int(name.size()), name.data());
    return *found;
}

QRect PlaceOnScreen(const ControlDesign &design, QRect clientArea, int dpi)
{
    // Only the position is offset by the client area; the sizes are just converted. A twip is
    // 1/1440 inch, so 1440 twips are 96 pixels at 96 dpi and 192 at 192 dpi.
    return {clientArea.x() + TwipsToPixels(design.twips.left, dpi),
            clientArea.y() + TwipsToPixels(design.twips.top, dpi), TwipsToPixels(design.twips.width, dpi),
            TwipsToPixels(design.twips.height, dpi)};
}

// Caption and value alternate, channel by channel, in the order in which Mixer::reads() collects
// them, so the two lists can be compared whole.
QStringList Reading(int red, int green, int blue)
{
    const int values[] = {red, green, blue};
    QStringList reading;
    for (std::size_t i = 0; i < std::size(kChannels); ++i) {
        reading << QString::fromStdString(ChannelCaption(kChannels[i].prefix, ChannelValue(values[i])))
                << QString::number(values[i]);
    }
    return reading;
}

// Returns an empty string once the control has the focus, else the reason it did not get there. No
// key is pressed if the focus is there already.
QString TabTo(Session &session, std::string_view name, const std::function<QString()> &focused)
{
    const QString target = QString::fromUtf8(name);
    const auto isControl = [](const QString &focus) {
        return std::ranges::any_of(kMixerDesign.controls, [&focus](const ControlDesign &design) {
            return QString::fromUtf8(design.name) == focus;
        });
    };
    QString focus;
    if (!QTest::qWaitFor([&] { return isControl(focus = focused()); }, kPatienceMs))
        return QStringLiteral("no control has the focus");
    for (std::size_t tab = 0; focus != target; ++tab) {
        const QString left = focus;
        session.tapKey(XK_Tab);
        // Waits for the focus to settle on a different control before the next Tab, so that no
        // press is judged by the focus the one before it left. A passing state in which no control
        // has the focus is not taken for a move.
        const bool moved = QTest::qWaitFor([&] { return isControl(focus = focused()) && focus != left; }, kPatienceMs);
        // tab counts the presses before this one, so the search ends after one press more than
        // there are controls, by when the focus has had a full round.
        if (!moved || tab == kMixerDesign.controls.size())
            return QStringLiteral("Tab does not reach ") + target;
    }
    return {};
}

Mixer::Mixer(SessionOptions options)
    : session_(options)
    , reader_(QDBusConnection(QString()))
{
}

// Returns false so that callers can record the reason and fail in one expression. A later success
// does not clear the reason.
bool Mixer::fail(const QString &reason)
{
    failure_ = reason;
    return false;
}

bool Mixer::open()
{
    if (!session_.start() || !session_.startProgram())
        return fail(session_.failure());
    reader_ = ScreenReader(session_.accessibilityBus());
    const auto controlCount = qsizetype(kMixerDesign.controls.size());
    QString saw;
    // The whole tree is read anew on each try, since the window and its controls may turn up one
    // after another. saw keeps what the last try found, for the failure message.
    const bool seen = QTest::qWaitFor(
        [&] {
            const Accessible application = reader_.application(session_.program().processId());
            const QList<Accessible> windows =
                application.isNull() ? QList<Accessible>{} : reader_.children(application);
            saw = application.isNull() ? QStringLiteral("no application of the program")
                                       : QStringLiteral("%1 windows").arg(windows.size());
            if (windows.size() != 1)
                return false;
            window_ = windows.front();
            controls_ = reader_.children(window_);
            saw = QStringLiteral("%1 controls").arg(controls_.size());
            // The exact count matters: control() and focusedControl() match these entries to the
            // design by position.
            return controls_.size() == controlCount;
        },
        kPatienceMs);
    return seen
           || fail(QStringLiteral("the screen reader does not see the window's %1 controls: it sees %2")
                       .arg(controlCount)
                       .arg(saw));
}

Accessible Mixer::control(std::string_view name) const
{
    // The position in the design is the position among the window's children. Before open() has
    // filled the list, value() gives a default Accessible instead of reading out of range.
    return controls_.value(std::distance(std::begin(kMixerDesign.controls), &DesignOf(name)));
}

QString Mixer::focusedControl() const
{
    const qsizetype index = controls_.indexOf(reader_.focused(window_));
    // TabTo() does not take "none" for a control and goes on waiting.
    return index < 0 ? QStringLiteral("none") : QString::fromUtf8(kMixerDesign.controls[std::size_t(index)].name);
}

bool Mixer::waitForFocus(std::string_view name)
{
    const QString wanted = QString::fromUtf8(name);
    QString seen;
    const bool reached = QTest::qWaitFor([&] { return (seen = focusedControl()) == wanted; }, kPatienceMs);
    return reached || fail(QStringLiteral("the focus is on %1, not on %2").arg(seen, wanted));
}

QRect Mixer::place(std::string_view name) const
{
    return PlaceOnScreen(DesignOf(name), session_.clientArea(), session_.options().dpi);
}

// Asks the Fusion style where it lays out the part, at the unscaled size, and scales the result up
// to screen pixels. At 192 dpi the scale is 2, so a bar of 400 by 40 pixels is laid out as 200 by
// 20, and a centre at 190,10 becomes an offset of 380,20. The name must be that of a bar, because
// the design's scroll is dereferenced unchecked.
QPoint Mixer::partOf(std::string_view bar, QStyle::SubControl part) const
{
    static const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    const ScrollDesign &scroll = *DesignOf(bar).scroll;
    const QRect place = this->place(bar);
    const qreal scale = session_.options().dpi / 96.0;
    QStyleOptionSlider option;
    option.rect = QRect(QPoint(), (QSizeF(place.size()) / scale).toSize());
    option.orientation = Qt::Horizontal;
    option.state = QStyle::State_Horizontal | QStyle::State_Enabled;
    option.minimum = scroll.min;
    option.maximum = scroll.max;
    option.singleStep = scroll.smallChange;
    option.pageStep = scroll.largeChange;
    // The track on either side of the thumb depends on where the thumb is, so the bar's present
    // value goes in, and a point found earlier is stale once the bar has moved.
    option.sliderPosition = option.sliderValue = qRound(reader_.value(control(bar)));
    // QRectF keeps the half pixel that QRect::center() would drop before scaling: a part 17 wide
    // from 0 has its centre at 8.5, which is 17 at twice the scale.
    const QPointF center = QRectF(fusion->subControlRect(QStyle::CC_ScrollBar, &option, part)).center();
    return place.topLeft() + (center * scale).toPoint();
}

QImage Mixer::swatchInterior() const
{
    // Inside the frame the style draws around a text box, and clear of its caret.
    const QRect swatch = place("txtColor");
    // A share of the height rather than a fixed width, so that the margin grows with the dpi: a
    // swatch 40 pixels high loses 5 on each side.
    const int frame = swatch.height() / 8;
    return session_.grab(swatch.adjusted(frame, frame, -frame, -frame));
}

// fromColumn counts from the left edge of the interior, not of the swatch, and rows of 0 means the
// full height. An empty result means that every pixel compared has the colour.
QString Mixer::swatchMismatch(QColor color, int fromColumn, int rows) const
{
    const QImage interior = swatchInterior();
    return FirstMismatch(
        interior.copy(fromColumn, 0, interior.width() - fromColumn, rows > 0 ? rows : interior.height()), color);
}

bool Mixer::waitForSwatch(QColor color, int fromColumn, int rows)
{
    QString mismatch;
    const bool shown = QTest::qWaitFor(
        [&] {
            // Each try grabs the screen again, as the repaint may come well after the input that
            // caused it.
            mismatch = swatchMismatch(color, fromColumn, rows);
            return mismatch.isEmpty();
        },
        kPatienceMs);
    return shown || fail(QStringLiteral("the swatch shows %1, not %2").arg(mismatch, color.name()));
}

// The interior's first row lies above the line of text.
bool Mixer::swatchBackgroundIs(QColor color) const
{
    // One grab with no waiting tells what is on the screen now; swatchBackgroundShows() gives the
    // same row time to change.
    return swatchMismatch(color, 0, 1).isEmpty();
}

bool Mixer::swatchBackgroundShows(QColor color)
{
    return waitForSwatch(color, 0, 1);
}

bool Mixer::swatchShows(QColor color, int fromColumn)
{
    return waitForSwatch(color, fromColumn, 0);
}

bool Mixer::moveWithKeys(std::string_view bar, int value)
{
    // Keys go to whichever control has the focus, so the bar must have it before the first one is
    // tapped.
    if (const QString failure = TabTo(session_, bar, [this] { return focusedControl(); }); !failure.isEmpty())
        return fail(failure);
    const Accessible target = control(bar);
    // The sequence opens with Home or End, so the bar's value beforehand does not matter.
    for (quint32 key : KeysTo(*DesignOf(bar).scroll, value))
        session_.tapKey(key);
    const bool moved = QTest::qWaitFor([&] { return qRound(reader_.value(target)) == value; }, kPatienceMs);
    return moved || fail(QStringLiteral("the bar reads %1, not %2").arg(reader_.value(target)).arg(value));
}

bool Mixer::shows(int red, int green, int blue)
{
    // If the reading fails, the swatch is not looked at, and failure_ keeps the reading's reason.
    return reads(red, green, blue) && swatchShows(QColor(red, green, blue));
}

bool Mixer::showsUnmixed()
{
    // System colour 8, the window text: the session's colour scheme's, else that of Fusion's
    // palette, which the program has with no platform theme.
    const std::optional<ColorScheme> &scheme = session_.options().colorScheme;
    // Without a scheme the expected colour is black, as for shows(0, 0, 0). Only a scheme with
    // another window text colour tells an unmixed window from one mixed to black.
    return reads(0, 0, 0) && swatchShows(scheme ? scheme->windowText : QColor(Qt::black));
}

bool Mixer::reads(int red, int green, int blue)
{
    const QStringList expected = Reading(red, green, blue);
    QStringList read;
    const bool readBack = QTest::qWaitFor(
        [&] {
            // Every try starts from an empty list, so all captions and values must be right in the
            // same pass. The values are not rounded here, unlike in moveWithKeys().
            read.clear();
            for (const Channel &channel : kChannels)
                read << reader_.name(control(channel.label)) << QString::number(reader_.value(control(channel.bar)));
            return read == expected;
        },
        kPatienceMs);
    return readBack
           || fail(QStringLiteral("the screen reader reads %1, not %2").arg(read.join(u'|'), expected.join(u'|')));
}

} // namespace e2e
