// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#pragma once

#include "frmmain.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QRegularExpression>
#include <QString>
#include <QTest>

#include <memory>

// The mixer window for the unit-level window tests. The platform's window-text and button-text
// colours are made distinct from black and from each other first, so that a swatch or label
// painted from the wrong system colour, or not painted at all on the black form, shows.
class MixerWindow
{
public:
    static inline const QColor kWindowText{0x20, 0x40, 0x60}; // system colour 8
    static inline const QColor kButtonText{0x60, 0x40, 0x20}; // system colour 18

    static void UseDistinctSystemColors()
    {
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::WindowText, kWindowText);
        palette.setColor(QPalette::ButtonText, kButtonText);
        QApplication::setPalette(palette);
    }

    // Opens a new window; warnings from here on fail the test.
    void open()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        form = std::make_unique<frmMain>();
        form->show();
    }

    void close() { form.reset(); }

    template <typename Control = QWidget>
    Control *control(const QString &name) const
    {
        auto *found = form->findChild<Control *>(name);
        if (!found)
            qFatal("no control named %s", qPrintable(name));
        return found;
    }

    std::unique_ptr<frmMain> form;
};
