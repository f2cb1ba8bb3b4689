// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

// Tab strips whose tabs change by mouse or by the commands that select them,
// never by the Left and Right arrow keys: install on the tab bar.
class ArrowKeyFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
