// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "toolkit.h"

#include "accessibility.h"
#include "hscrollbar.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPaintDevice>
#include <QPalette>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#ifdef COLOR_CONFIGURE_X11
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>
#endif

namespace {

struct SystemColor {
    int index;
    QPalette::ColorRole role;
};

// The system colours the design refers to, by index, with the palette role that plays that
// part on this platform.
constexpr SystemColor kSystemColors[] = {
    {8, QPalette::WindowText},  // window text
    {15, QPalette::Window},     // the face of buttons and frames
    {18, QPalette::ButtonText}, // button text
};

// The ColorValue a widget was given for a colour role, kept with the widget so that a system
// colour can be looked up again in a new palette.
constexpr char kColorProperty[] = "ColorValue.";

QByteArray ColorProperty(QPalette::ColorRole role)
{
    return kColorProperty + QByteArray::number(int(role));
}

// Gives every widget of the window its colours again, once whoever changed the palette has
// done so: qt6ct, for one, gives each widget the whole new palette, the window's colours lost.
class PaletteFollower : public QObject
{
public:
    explicit PaletteFollower(QWidget &form)
        : QObject(&form)
        , form_(form)
    {
        form.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (watched == &form_ && !pending_
            && (type == QEvent::ApplicationPaletteChange || type == QEvent::ThemeChange
                || type == QEvent::StyleChange)) {
            pending_ = true;
            QMetaObject::invokeMethod(this, &PaletteFollower::recolor, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void recolor()
    {
        pending_ = false;
        QList<QWidget *> widgets = form_.findChildren<QWidget *>();
        widgets.prepend(&form_);
        for (QWidget *widget : widgets) {
            for (const QByteArray &name : widget->dynamicPropertyNames()) {
                if (!name.startsWith(kColorProperty))
                    continue;
                const auto role = QPalette::ColorRole(name.mid(int(qstrlen(kColorProperty))).toInt());
                const auto color = ColorValue(widget->property(name).toUInt());
                if (role == widget->backgroundRole())
                    SetBackColor(*widget, color);
                else
                    SetColor(*widget, role, color);
            }
        }
    }

    QWidget &form_;
    bool pending_ = false;
};

// Qt keeps a window's size in the screen's own pixels when it moves onto a screen of another
// scale, and the window manager holds it there by the fixed size's hints: the window comes out
// smaller or larger than its fixed size. Asked for that size again, Qt gives it in the new
// screen's pixels, hints and all: once the screen has changed, and once more if Qt then finds the
// window at another size (it tells the scale and the size in either order). Never more, so that a
// window manager that holds the window at a size of its own is not asked without end.
class SizeKeeper : public QObject
{
public:
    explicit SizeKeeper(QWidget &window)
        : QObject(&window)
        , window_(window)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != &window_)
            return false;
        // The native window, and the screen it is on, exist from its creation.
        QWindow *native = window_.windowHandle();
        if (event->type() == QEvent::WinIdChange && native && native != watched_) {
            watched_ = native;
            connect(native, &QWindow::screenChanged, this, [this] {
                armed_ = true;
                askForFixedSize();
            });
        } else if (event->type() == QEvent::Resize && armed_ && window_.size() != window_.minimumSize()) {
            armed_ = false;
            askForFixedSize();
        }
        return false;
    }

private:
    // Once Qt has done with the change at hand.
    void askForFixedSize()
    {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (QWindow *native = window_.windowHandle())
                    native->resize(window_.minimumSize());
            },
            Qt::QueuedConnection);
    }

    QWidget &window_;
    QWindow *watched_ = nullptr;
    bool armed_ = false;
};

#ifdef COLOR_CONFIGURE_X11
xcb_connection_t *XConnection()
{
    if (!qGuiApp)
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}
#endif

} // namespace

QRect TwipsToPixels(const TwipRect &twips, const QPaintDevice &device)
{
    const qreal dpiX = device.logicalDpiX();
    const qreal dpiY = device.logicalDpiY();
    return {TwipsToPixels(twips.left, dpiX), TwipsToPixels(twips.top, dpiY), TwipsToPixels(twips.width, dpiX),
            TwipsToPixels(twips.height, dpiY)};
}

QColor ToQColor(ColorValue color)
{
    if (!IsSystemColor(color)) {
        const ColorChannels channels = ChannelsOf(color);
        return QColor(channels.red, channels.green, channels.blue);
    }
    const int index = SystemColorIndex(color);
    const auto *found = std::find_if(std::begin(kSystemColors), std::end(kSystemColors),
                                     [index](const SystemColor &system) { return system.index == index; });
    if (found == std::end(kSystemColors))
        return Qt::black;
    return QApplication::palette().color(QPalette::Active, found->role);
}

void SetColor(QWidget &widget, QPalette::ColorRole role, ColorValue color)
{
    widget.setProperty(ColorProperty(role), uint(color));
    QPalette palette = widget.palette();
    palette.setColor(role, ToQColor(color));
    widget.setPalette(palette);
}

ChannelValue Position(const HScrollBar &bar)
{
    return static_cast<ChannelValue>(bar.value());
}

void SetBackColor(QWidget &control, ColorValue color)
{
    SetColor(control, control.backgroundRole(), color);
    // The swatch says which colour it shows: a screen reader cannot see it.
    if (qobject_cast<QLineEdit *>(&control))
        control.setAccessibleDescription(ColorDescription(control.palette().color(control.backgroundRole())));
}

void SetBackColor(QLineEdit &box, ColorValue color)
{
    SetBackColor(static_cast<QWidget &>(box), color);
}

void FollowPalette(QWidget &form)
{
    new PaletteFollower(form);
}

void SetCaption(QLabel &label, const std::string &text)
{
    label.setText(QString::fromStdString(text));
}

void Unload(QWidget &form)
{
    for (QObject *child : form.children())
        child->disconnect(&form);
    form.close();
}

void End()
{
    QCoreApplication::exit(0);
}

QString ToQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QFont ToQFont(const FontDesign &design)
{
    const QString face = ToQString(design.face);
    // The design's face or, where it is missing, faces drawn to near widths, best first (Liberation
    // Sans and Arimo share Arial's metrics). The pick is made here from the installed ones: asked
    // for a face it lacks, Qt has fontconfig search aliases and fallbacks, which costs start-up time.
    const QString faces[] = {face,
                             QStringLiteral("Microsoft Sans Serif"),
                             QStringLiteral("Liberation Sans"),
                             QStringLiteral("Arimo"),
                             QStringLiteral("Arial"),
                             QStringLiteral("DejaVu Sans")};
    const QStringList families = QFontDatabase::families();
    const auto *installed = std::find_if(std::begin(faces), std::end(faces), [&families](const QString &candidate) {
        return families.contains(candidate);
    });
    QFont font(installed != std::end(faces) ? *installed : face);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(design.points);
    font.setBold(design.bold);
    return font;
}

void KeepDesignSize(QWidget &window)
{
    new SizeKeeper(window);
}

void KeepOutOfTaskbar([[maybe_unused]] QWidget &window)
{
#ifdef COLOR_CONFIGURE_X11
    xcb_connection_t *connection = XConnection();
    if (!connection)
        return;
    const auto atom = [connection](const char *name) {
        const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name);
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return found;
    };
    const xcb_atom_t state = atom("_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = atom("_NET_WM_STATE_SKIP_TASKBAR");
    // Qt merges its own states into this property when it maps the window, keeping ours.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, xcb_window_t(window.winId()), state, XCB_ATOM_ATOM, 32, 1,
                        &skipTaskbar);
    xcb_flush(connection);
#endif
}
