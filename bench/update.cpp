// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "floorwindow.h"
#include "frmmain.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Counts the paints a widget gets, to show that every measured update did repaint.
class PaintCounter : public QObject
{
public:
    using QObject::QObject;
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// One update as a bar causes it: the red bar moves by one, the window's code runs, and the
// repaint that follows is drawn and flushed. Run with -callgrind for a count of instructions.
class bench_Update : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void update_data();
    void update();
};

void bench_Update::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void bench_Update::update_data()
{
    using Make = std::function<std::unique_ptr<QWidget>()>;
    QTest::addColumn<Make>("make");
    QTest::newRow("color-configure") << Make([] { return std::make_unique<frmMain>(); });
    QTest::newRow("bare Qt floor") << Make([] { return std::make_unique<FloorWindow>(); });
}

void bench_Update::update()
{
    using Make = std::function<std::unique_ptr<QWidget>()>;
    QFETCH(Make, make);
    const std::unique_ptr<QWidget> window = make();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *bar = window->findChild<QScrollBar *>(QStringLiteral("HScroll1"));
    QVERIFY(bar);
    PaintCounter counter;
    bar->installEventFilter(&counter);
    QCoreApplication::processEvents();

    int value = 0;
    int updates = 0;
    QBENCHMARK
    {
        value = value % 255 + 1;
        bar->setValue(value);
        QCoreApplication::processEvents();
        ++updates;
    }
    QCOMPARE_GE(counter.paints, updates);
}

QTEST_MAIN(bench_Update)
#include "update.moc"
