// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "lateaccessibilitybus.h"

#include "text.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTimer>

#include <utility>

namespace e2e {

// Serves org.a11y.Bus and org.a11y.Status on the session bus from an object that lives in a thread
// of its own. The constructor moves it there, and serve(), hold(), release() and the destructor
// each hand their work to that thread and block until it is done, so they must be called from
// another thread or they deadlock. A request for the address is parked in held_ or answered by a
// timer, while property calls are answered at once from status_.
LateAccessibilityBus::LateAccessibilityBus(QString address, QVariantMap status, int delayMs)
    : address_(std::move(address))
    , status_(std::move(status))
    , delayMs_(delayMs)
{
    moveToThread(&thread_);
    thread_.start();
}

LateAccessibilityBus::~LateAccessibilityBus()
{
    // Its timers stop in its own thread, and it comes back to be destroyed here.
    QThread *here = QThread::currentThread();
    QMetaObject::invokeMethod(
        this,
        [this, here] {
            // Qt timers may only be stopped in the thread they live in. Answers still waiting on
            // one are dropped with it.
            qDeleteAll(findChildren<QTimer *>());
            QDBusConnection::disconnectFromBus(connectionName());
            // An object can only be pushed out of its thread from within that thread, so this
            // comes last here, before the thread quits.
            moveToThread(here);
        },
        Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

QString LateAccessibilityBus::serve(const QString &sessionAddress)
{
    QString error;
    QMetaObject::invokeMethod(
        this,
        [&] {
            QDBusConnection bus = QDBusConnection::connectToBus(sessionAddress, connectionName());
            // The object is registered before the name is asked for, so whoever sees the name
            // finds the object behind it. If the first step fails, the name is not requested.
            if (!bus.registerVirtualObject(Text(kAccessibilityBusPath), this, QDBusConnection::SingleNode)
                || !bus.registerService(Text(kAccessibilityBusService)))
                error = QStringLiteral("the stand-in for %1 cannot serve: %2")
                            .arg(Text(kAccessibilityBusService), bus.lastError().message());
        },
        Qt::BlockingQueuedConnection);
    return error;
}

void LateAccessibilityBus::hold()
{
    // Answers whose timer already runs are not caught by this and still go out.
    const auto hold = [this] { holding_ = true; };
    QMetaObject::invokeMethod(this, hold, Qt::BlockingQueuedConnection);
}

void LateAccessibilityBus::release()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            // This runs in the thread that handles messages, so no request can slip in between the
            // flag and the sending. The held answers go out without the delay.
            holding_ = false;
            for (auto &[connection, reply] : held_)
                connection.send(reply);
            held_.clear();
        },
        Qt::BlockingQueuedConnection);
}

QString LateAccessibilityBus::introspect(const QString &) const
{
    return QStringLiteral("<interface name=\"org.a11y.Bus\"><method name=\"GetAddress\"><arg direction=\"out\" "
                          "type=\"s\"/></method></interface><interface name=\"org.a11y.Status\"><property "
                          "name=\"IsEnabled\" type=\"b\" access=\"readwrite\"/><property "
                          "name=\"ScreenReaderEnabled\" type=\"b\" access=\"readwrite\"/></interface>");
}

bool LateAccessibilityBus::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    const QVariantList arguments = message.arguments();
    if (message.interface() == QLatin1StringView(kAccessibilityBusService)
        && message.member() == QLatin1StringView("GetAddress")) {
        // Tells QtDBus that the answer comes later, so that it sends none of its own.
        message.setDelayedReply(true);
        if (holding_) {
            held_.append({connection, message.createReply(address_)});
            return true;
        }
        // Being a child of this object lets the destructor find the timer if it is still pending.
        auto *delay = new QTimer(this);
        delay->setSingleShot(true);
        // Connection and reply are captured by value, because the references passed in end with
        // this call.
        connect(delay, &QTimer::timeout, this, [delay, connection, reply = message.createReply(address_)] {
            QDBusConnection(connection).send(reply);
            delay->deleteLater();
        });
        delay->start(delayMs_);
        return true;
    }
    if (message.interface() != QLatin1StringView(kProperties) || arguments.value(0) != Text(kAccessibilityStatus))
        return false;
    const QString property = arguments.value(1).toString();
    // GetAll names no property, so it must be handled before the check for unknown ones.
    if (message.member() == QLatin1StringView("GetAll")) {
        connection.send(message.createReply(QVariant::fromValue(status_)));
    } else if (!status_.contains(property)) {
        connection.send(message.createErrorReply(QDBusError::UnknownProperty, property));
    } else if (message.member() == QLatin1StringView("Get")) {
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(status_.value(property)))));
    } else if (message.member() == QLatin1StringView("Set")) {
        const QVariant value = arguments.value(2).value<QDBusVariant>().variant();
        // Compared before the insert overwrites the old value: setting true over true is answered
        // but not announced.
        const bool changed = status_.value(property) != value;
        status_.insert(property, value);
        connection.send(message.createReply());
        if (changed) {
            QDBusMessage told = QDBusMessage::createSignal(Text(kAccessibilityBusPath), Text(kProperties),
                                                           QStringLiteral("PropertiesChanged"));
            told << Text(kAccessibilityStatus) << QVariantMap{{property, value}} << QStringList();
            connection.send(told);
        }
    } else {
        return false;
    }
    return true;
}

QString LateAccessibilityBus::connectionName() const
{
    // The object's address keeps the names of objects alive at the same time apart.
    return QStringLiteral("e2e-late-a11y-%1").arg(quintptr(this));
}

} // namespace e2e
