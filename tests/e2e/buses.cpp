// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "buses.h"

#include "session.h"
#include "text.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTest>

namespace e2e {

QString Session::startBus(const QString &name)
{
    Service &bus = launch(
        name, QStringLiteral("dbus-daemon"),
        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")}, environment());
    return FirstLine(bus.process(), kPatienceMs);
}

bool Session::startBuses()
{
    busAddress_ = startBus(QStringLiteral("dbus-daemon"));
    if (busAddress_.isEmpty())
        return fail(QStringLiteral("the session bus did not tell its address"));
    // Qt keeps connections by name for the whole process, and connecting under a name in use gives
    // back the existing one. This object's address keeps sessions that live at the same time
    // apart.
    sessionBusName_ = QStringLiteral("e2e-session-%1").arg(quintptr(this));
    QDBusConnection session = QDBusConnection::connectToBus(busAddress_, sessionBusName_);
    if (!session.isConnected())
        return fail(QStringLiteral("cannot connect to the session bus: ") + session.lastError().message());

    // Without DISPLAY the launcher leaves no address on the root window: the program finds the
    // accessibility bus only as a desktop's programs do, by asking the session bus. Where a
    // stand-in answers there in its place, the launcher serves on a bus of its own.
    QProcessEnvironment launcherEnvironment = environment();
    launcherEnvironment.remove(QStringLiteral("DISPLAY"));
    QDBusConnection launcher = session;
    if (options_.accessibilityBusDelayMs) {
        const QString launcherAddress = startBus(QStringLiteral("dbus-daemon of the launcher"));
        if (launcherAddress.isEmpty())
            return fail(QStringLiteral("the launcher's bus did not tell its address"));
        launcherEnvironment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), launcherAddress);
        launcherBusName_ = QStringLiteral("e2e-launcher-%1").arg(quintptr(this));
        launcher = QDBusConnection::connectToBus(launcherAddress, launcherBusName_);
        if (!launcher.isConnected())
            return fail(QStringLiteral("cannot connect to the launcher's bus: ") + launcher.lastError().message());
    }
    launch(QStringLiteral("at-spi-bus-launcher"), QStringLiteral("/usr/libexec/at-spi-bus-launcher"),
           {QStringLiteral("--launch-immediately")}, launcherEnvironment);
    const bool registered = QTest::qWaitFor(
        [&] { return launcher.interface()->isServiceRegistered(Text(kAccessibilityBusService)).value(); }, kPatienceMs);
    if (!registered)
        return fail(QStringLiteral("the accessibility bus launcher did not register"));

    // What a screen reader does when it starts: programs then open their accessibility bridge.
    QDBusMessage enable = QDBusMessage::createMethodCall(Text(kAccessibilityBusService), Text(kAccessibilityBusPath),
                                                         Text(kProperties), QStringLiteral("Set"));
    // Set takes an interface name, a property name and a variant. Without the QDBusVariant, true
    // would travel as a plain boolean and the signature would not match.
    enable << Text(kAccessibilityStatus) << QStringLiteral("ScreenReaderEnabled")
           << QVariant::fromValue(QDBusVariant(true));
    const QDBusMessage enabled = launcher.call(enable);
    if (enabled.type() == QDBusMessage::ErrorMessage)
        return fail(QStringLiteral("cannot turn the screen reader on: ") + enabled.errorMessage());

    const QDBusMessage address =
        launcher.call(QDBusMessage::createMethodCall(Text(kAccessibilityBusService), Text(kAccessibilityBusPath),
                                                     Text(kAccessibilityBusService), QStringLiteral("GetAddress")));
    if (address.type() == QDBusMessage::ErrorMessage || address.arguments().isEmpty())
        return fail(QStringLiteral("no accessibility bus address: ") + address.errorMessage());
    const QString accessibilityAddress = address.arguments().front().toString();
    if (options_.accessibilityBusDelayMs) {
        QDBusMessage getAll = QDBusMessage::createMethodCall(
            Text(kAccessibilityBusService), Text(kAccessibilityBusPath), Text(kProperties), QStringLiteral("GetAll"));
        getAll << Text(kAccessibilityStatus);
        const QDBusMessage status = launcher.call(getAll);
        if (status.type() == QDBusMessage::ErrorMessage || status.arguments().isEmpty())
            return fail(QStringLiteral("the launcher tells no status: ") + status.errorMessage());
        lateAccessibilityBus_ = std::make_unique<LateAccessibilityBus>(
            accessibilityAddress, qdbus_cast<QVariantMap>(status.arguments().front()),
            *options_.accessibilityBusDelayMs);
        if (const QString error = lateAccessibilityBus_->serve(busAddress_); !error.isEmpty())
            return fail(error);
    }
    accessibilityBusName_ = QStringLiteral("e2e-a11y-%1").arg(quintptr(this));
    const QDBusConnection accessibility = QDBusConnection::connectToBus(accessibilityAddress, accessibilityBusName_);
    return accessibility.isConnected()
           || fail(QStringLiteral("cannot connect to the accessibility bus: ") + accessibility.lastError().message());
}

// Looks the connection up by name and opens nothing; before startBuses has made it, the result is
// not connected.
QDBusConnection Session::accessibilityBus() const
{
    return QDBusConnection(accessibilityBusName_);
}

bool Session::startProgramBeforeAccessibilityBus()
{
    lateAccessibilityBus_->hold();
    const bool started = startProgram();
    const bool active = started && hasKeyboard(window_);
    lateAccessibilityBus_->release();
    if (started && !active)
        return fail(QStringLiteral("the window is up without the keyboard"));
    return active;
}

} // namespace e2e
