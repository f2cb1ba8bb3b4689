// SPDX-License-Identifier: GPL-3.0-or-later
#include "screenfit.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

// This is an application-wide event filter, so it sees the Show event of every widget in the
// program.
class ScreenFit final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Child widgets, popups and other window types pass straight through; only top-level
        // dialogs, tool windows and plain windows are fitted.
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *window = static_cast<QWidget *>(watched);
            const Qt::WindowType type = window->windowType();
            if (window->isWindow() && (type == Qt::Dialog || type == Qt::Tool || type == Qt::Window)) {
                fitOnScreen(window);
                // Once more after the window's own placing (some centre
                // themselves as they show).
                QTimer::singleShot(0, window, [window] { fitOnScreen(window); });
            }
        }
        // The event is never consumed: the window shows as usual, only resized or moved.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void fitOnScreen(QWidget *window)
{
    QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    // The frame (title bar, borders) comes on top of the window's own size.
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    const QSize most = room.size() - frame;
    QSize size = window->size();
    if (size.width() > most.width() || size.height() > most.height())
        size = size.boundedTo(most).expandedTo(window->minimumSize());
    if (size != window->size())
        window->resize(size);
    QRect placed(window->pos(), size + frame);
    // The upper bound is the last left edge that still fits. qMax keeps it at or above room.left,
    // so a window wider than the room is pinned to the left edge. For example, with room 0 to 1365
    // and width 1500 the bound is max(0, -134) = 0.
    placed.moveLeft(qBound(room.left(), placed.left(), qMax(room.left(), room.right() + 1 - placed.width())));
    placed.moveTop(qBound(room.top(), placed.top(), qMax(room.top(), room.bottom() + 1 - placed.height())));
    if (placed.topLeft() != window->pos())
        window->move(placed.topLeft());
}

void keepWindowsOnScreen(QApplication &app)
{
    // The filter is parented to the application and lives as long as it does; installing it twice
    // would fit each window twice.
    app.installEventFilter(new ScreenFit(&app));
}
