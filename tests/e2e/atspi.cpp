// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "atspi.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QHash>

#include <utility>

namespace e2e {

namespace {

// Asks programs over D-Bus what a screen reader would ask, and collects the events they send. The
// ScreenReader methods send their object calls through Call, which waits for the reply, and take
// the result out with FirstArgument or, in callText, as a whole list. A failed call reads as an
// empty string, zero, false or a null object, except in callText, which also hands the error text
// back. EventListener registers its events through the same Call, and take then fills heard_ as
// the signals are delivered.
const QString kAccessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
constexpr int kFocusedState = 12; // ATSPI_STATE_FOCUSED

QDBusMessage Call(const QDBusConnection &bus, const Accessible &object, const QString &interface, const QString &method,
                  const QVariantList &arguments = {})
{
    // A null object (no control has the focus yet, say) is asked nothing: it reads as empty.
    if (object.isNull())
        return {};
    QDBusMessage call = QDBusMessage::createMethodCall(object.service, object.path, interface, method);
    call.setArguments(arguments);
    return bus.call(call);
}

// An error reply, the invalid message Call returns for a null object, and a reply without values
// all become an invalid QVariant, which the callers convert to their empty result.
QVariant FirstArgument(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().front();
}

} // namespace

ScreenReader::ScreenReader(QDBusConnection bus)
    : bus_(std::move(bus))
{
}

QVariant ScreenReader::get(const Accessible &object, const QString &interface, const QString &property) const
{
    const QVariant value = FirstArgument(Call(bus_, object, QStringLiteral("org.freedesktop.DBus.Properties"),
                                              QStringLiteral("Get"), {interface, property}));
    // Properties.Get wraps the value in a D-Bus variant, so it is unwrapped here before the
    // callers convert it.
    return value.value<QDBusVariant>().variant();
}

Accessible ScreenReader::application(qint64 pid) const
{
    const Accessible registry{QStringLiteral("org.a11y.atspi.Registry"),
                              QStringLiteral("/org/a11y/atspi/accessible/root")};
    // The registry root's children are the applications. Each is matched by the process id the bus
    // reports for its service name, one more query per application until one fits.
    for (const Accessible &application : children(registry)) {
        if (bus_.interface()->servicePid(application.service).value() == quint64(pid))
            return application;
    }
    return {};
}

QStringList ScreenReader::eventsListenedToBy(qint64 pid) const
{
    QStringList events;
    const Accessible registry{QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry")};
    const QVariant reply = FirstArgument(
        Call(bus_, registry, QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("GetRegisteredEvents")));
    // QtDBus leaves an array of structures as a QDBusArgument to be read by hand. A failed call
    // gives no such value, and the list stays empty.
    if (!reply.canConvert<QDBusArgument>())
        return events;
    QHash<QString, bool> ofProcess; // by listener: one listener registers many events
    const auto list = reply.value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString listener;
        QString event;
        list.beginStructure();
        list >> listener >> event;
        list.endStructure();
        // The bus is asked for a process id only when a listener is new: three events of one
        // listener cost one query.
        auto ours = ofProcess.constFind(listener);
        if (ours == ofProcess.constEnd())
            ours = ofProcess.insert(listener, bus_.interface()->servicePid(listener).value() == quint64(pid));
        if (*ours)
            events.append(event);
    }
    list.endArray();
    return events;
}

QList<Accessible> ScreenReader::children(const Accessible &object) const
{
    QList<Accessible> found;
    const QVariant reply = FirstArgument(Call(bus_, object, kAccessibleInterface, QStringLiteral("GetChildren")));
    if (!reply.canConvert<QDBusArgument>())
        return found;
    // The const matters: it selects QDBusArgument's reading overloads of beginArray and
    // beginStructure, not the writing ones.
    const auto list = reply.value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        Accessible child;
        QDBusObjectPath path;
        list.beginStructure();
        // Fields come out in the order they were sent: the service name, then the path, which has
        // a D-Bus type of its own.
        list >> child.service >> path;
        list.endStructure();
        child.path = path.path();
        found.append(child);
    }
    list.endArray();
    return found;
}

QString ScreenReader::name(const Accessible &object) const
{
    return get(object, kAccessibleInterface, QStringLiteral("Name")).toString();
}

QString ScreenReader::description(const Accessible &object) const
{
    return get(object, kAccessibleInterface, QStringLiteral("Description")).toString();
}

QString ScreenReader::roleName(const Accessible &object) const
{
    return FirstArgument(Call(bus_, object, kAccessibleInterface, QStringLiteral("GetRoleName"))).toString();
}

double ScreenReader::value(const Accessible &object) const
{
    return get(object, QStringLiteral("org.a11y.atspi.Value"), QStringLiteral("CurrentValue")).toDouble();
}

QString ScreenReader::text(const Accessible &object) const
{
    // An end offset of -1 stands for the end of the text.
    return FirstArgument(Call(bus_, object, QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"), {0, -1}))
        .toString();
}

int ScreenReader::characterCount(const Accessible &object) const
{
    return get(object, QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("CharacterCount")).toInt();
}

bool ScreenReader::isFocused(const Accessible &object) const
{
    const QVariant reply = FirstArgument(Call(bus_, object, kAccessibleInterface, QStringLiteral("GetState")));
    if (!reply.canConvert<QDBusArgument>())
        return false;
    // The states arrive as a bit set in 32-bit words. Bit 12 lies in the first word, so that word
    // is tested against 0x1000.
    QList<uint> states;
    reply.value<QDBusArgument>() >> states;
    return !states.isEmpty() && (states.front() & (1u << kFocusedState));
}

Accessible ScreenReader::focused(const Accessible &under) const
{
    // Depth first, each child before its own descendants; the starting object itself is not
    // tested. Every object visited costs a GetState call, and a GetChildren call if it is not
    // focused.
    for (const Accessible &child : children(under)) {
        if (isFocused(child))
            return child;
        if (const Accessible inner = focused(child); !inner.isNull())
            return inner;
    }
    return {};
}

QRect ScreenReader::extents(const Accessible &object) const
{
    // kScreen is a uint because QtDBus derives the call's signature from the argument types.
    const QVariant reply = FirstArgument(
        Call(bus_, object, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"), {kScreen}));
    if (!reply.canConvert<QDBusArgument>())
        return {};
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    const auto rect = reply.value<QDBusArgument>();
    rect.beginStructure();
    rect >> x >> y >> width >> height;
    rect.endStructure();
    return {x, y, width, height};
}

// The error is written only on failure and otherwise left as it was, so the caller passes a valid
// pointer to a string that starts empty.
QVariantList ScreenReader::callText(const Accessible &object, const QString &method, const QVariantList &arguments,
                                    QString *error) const
{
    const QDBusMessage reply = Call(bus_, object, QStringLiteral("org.a11y.atspi.Text"), method, arguments);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return reply.arguments();
    *error = QStringLiteral("%1 answered %2").arg(method, reply.errorMessage());
    return {};
}

EventListener::EventListener(QDBusConnection bus, const QStringList &events)
    : bus_(std::move(bus))
{
    // "Object:StateChanged:Focused" connects to StateChanged of the Object interface. The third
    // part goes only to the registry, so take also gets StateChanged signals with other details.
    // The first failure ends the loop, leaving later events unregistered.
    for (const QString &event : events) {
        // "Window:Activate" comes from org.a11y.atspi.Event.Window as Activate.
        const QStringList parts = event.split(u':');
        // QtDBus takes a slot for a bus's signal by its signature only.
        if (!bus_.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.") + parts.value(0),
                          parts.value(1), this, SLOT(take(QDBusMessage)))) {
            failure_ = QStringLiteral("cannot listen to %1: %2").arg(event, bus_.lastError().message());
            return;
        }
        // The slot is connected before the event is registered, so a signal sent as soon as
        // programs learn of the registration still finds it.
        const QDBusMessage registered =
            Call(bus_, {QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry")},
                 QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"), {event});
        if (registered.type() != QDBusMessage::ReplyMessage) {
            failure_ = QStringLiteral("the registry does not take %1: %2").arg(event, registered.errorMessage());
            return;
        }
    }
}

void EventListener::take(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    // The interface's last section and the member form the kind, such as "Object:StateChanged".
    // Argument 2, the second number, is not kept. value() yields a default for a missing argument,
    // so a short message leaves fields empty or zero.
    heard_.append({message.service(), message.path(), message.interface().section(u'.', -1) + u':' + message.member(),
                   arguments.value(0).toString(), arguments.value(1).toInt(),
                   arguments.value(3).value<QDBusVariant>().variant().toString()});
}

} // namespace e2e
