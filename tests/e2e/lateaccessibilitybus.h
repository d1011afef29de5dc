// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

#include "buses.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QString>
#include <QThread>
#include <QVariantMap>

#include <utility>

namespace e2e {

// org.a11y.Bus on the session bus in place of the launcher, which serves on a bus of its own:
// it tells the accessibility bus's address only after a delay (while it is held, once it is
// released), and keeps org.a11y.Status as the launcher does, from the launcher's values on: a
// Set that changes a value is told to every listener in PropertiesChanged. It answers from a
// thread of its own, so that a program that asks it waits for nothing the test does meanwhile.
class LateAccessibilityBus : public QDBusVirtualObject
{
public:
    LateAccessibilityBus(QString address, QVariantMap status, int delayMs);
    ~LateAccessibilityBus() override;
    Q_DISABLE_COPY_MOVE(LateAccessibilityBus)

    // Takes the name on the session bus; the error, empty once it serves.
    QString serve(const QString &sessionAddress);
    // Keeps the address from whoever asks from now on until release(), which tells it to them
    // and then answers as before.
    void hold();
    void release();

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    QString connectionName() const;

    QThread thread_;
    const QString address_;
    QVariantMap status_; // its thread's alone once it serves
    const int delayMs_;
    // Its thread's alone too: whether it holds the address, and the answers it holds.
    bool holding_ = false;
    QList<std::pair<QDBusConnection, QDBusMessage>> held_;
};

} // namespace e2e
