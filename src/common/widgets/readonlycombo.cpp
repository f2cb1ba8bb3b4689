// SPDX-License-Identifier: GPL-3.0-or-later
#include "readonlycombo.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>

namespace {

// This filter is installed on the combo box itself. It stops input that would change the value or
// open the list before the box sees it.
class ReadOnlyFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::Wheel:
            // Returning true consumes the event, so the combo box never receives the click or the
            // wheel turn.
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            // Tab and Shift+Tab still move on; everything else would
            // change the value or open the list.
            const int key = static_cast<QKeyEvent *>(event)->key();
            return key != Qt::Key_Tab && key != Qt::Key_Backtab;
        }
        default:
            // Other events, such as painting and focus, pass through unchanged.
            return QObject::eventFilter(watched, event);
        }
    }
};

} // namespace

void makeReadOnly(QComboBox *list)
{
    // The list stays enabled so it keeps the normal colours. TabFocus lets Tab reach it, while
    // clicks, which the filter swallows anyway, do not focus it. The filter is parented to the
    // list, so it is deleted with it.
    list->setEnabled(true);
    list->setFocusPolicy(Qt::TabFocus);
    list->installEventFilter(new ReadOnlyFilter(list));
    list->setProperty("readOnly", true);
}
