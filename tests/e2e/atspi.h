// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>

// What a screen reader reads: the accessibility tree of a program over the AT-SPI bus.
namespace e2e {

// AT-SPI's text boundaries and coordinate types, as a screen reader names them in its calls.
inline constexpr uint kCharBoundary = 0; // ATSPI_TEXT_BOUNDARY_CHAR
inline constexpr uint kWordStart = 1;    // ATSPI_TEXT_BOUNDARY_WORD_START
inline constexpr uint kLineStart = 5;    // ATSPI_TEXT_BOUNDARY_LINE_START
inline constexpr uint kScreen = 0;       // ATSPI_COORD_TYPE_SCREEN

// One object of the tree: the bus name of the program that owns it and its object path.
struct Accessible {
    QString service;
    QString path;

    bool isNull() const { return service.isEmpty(); }
    bool operator==(const Accessible &) const = default;
};

class ScreenReader
{
public:
    explicit ScreenReader(QDBusConnection bus);

    // The application object of the process, once it has joined the registry; null before.
    Accessible application(qint64 pid) const;
    QList<Accessible> children(const Accessible &object) const;
    QString name(const Accessible &object) const;
    QString description(const Accessible &object) const;
    QString roleName(const Accessible &object) const;
    double value(const Accessible &object) const;
    QString text(const Accessible &object) const;
    // How long the text is, asked without reading it.
    int characterCount(const Accessible &object) const;
    bool isFocused(const Accessible &object) const;
    // The focused object under the given one, or null.
    Accessible focused(const Accessible &under) const;
    // Where the object says it is on the screen.
    QRect extents(const Accessible &object) const;
    // The reply's values to a call of the object's Text interface (GetTextAtOffset, ...); empty
    // where the call failed, its error in error.
    QVariantList callText(const Accessible &object, const QString &method, const QVariantList &arguments,
                          QString *error) const;
    // The events that the process has registered listeners for with the registry, as the bus
    // names them ("Object:StateChanged:Focused").
    QStringList eventsListenedToBy(qint64 pid) const;

private:
    QVariant get(const Accessible &object, const QString &interface, const QString &property) const;

    QDBusConnection bus_;
};

// An event a program sent to the screen readers: its kind as the bus names it, interface and
// member ("Window", "Activate"; "Object", "StateChanged"), its detail ("focused"), its first
// number, and its data where that is text (a window's title).
struct Event {
    QString sender; // the program's name on the bus
    QString path;   // the object it tells of
    QString kind;
    QString detail;
    int detail1 = 0;
    QString data;

    Accessible source() const { return {sender, path}; }
};

// Listens to events as a screen reader does: it registers them with the registry, which programs
// ask for the events anyone listens to, and takes in every one that comes.
class EventListener : public QObject
{
    Q_OBJECT

public:
    // Events as the registry names them ("Window:Activate", "Object:StateChanged:Focused").
    EventListener(QDBusConnection bus, const QStringList &events);
    QString failure() const { return failure_; }
    // What has come so far, in turn.
    const QList<Event> &heard() const { return heard_; }

private slots:
    void take(const QDBusMessage &message);

private:
    QDBusConnection bus_;
    QList<Event> heard_;
    QString failure_;
};

} // namespace e2e
