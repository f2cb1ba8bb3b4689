// SPDX-License-Identifier: GPL-3.0-or-later
#include "arrowkeyfilter.h"

#include <QKeyEvent>

// Left and Right key presses are swallowed by returning true; every other event, Up and Down
// included, passes on unchanged.
bool ArrowKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right)
            return true;
    }
    return QObject::eventFilter(watched, event);
}
