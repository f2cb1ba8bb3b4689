// SPDX-License-Identifier: GPL-3.0-or-later
#include "fulltexttips.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

namespace {

class FullTextTips final : public QObject {
public:
    // The view is the filter's QObject parent, so the filter is deleted with the view.
    explicit FullTextTips(QAbstractItemView *view)
        : QObject(view)
        , m_view(view)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip)
            return QObject::eventFilter(watched, event);
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = m_view->indexAt(help->pos());
        // Empty space and entries with a tooltip of their own get the view's usual handling.
        if (!index.isValid() || !index.data(Qt::ToolTipRole).toString().isEmpty())
            return QObject::eventFilter(watched, event);
        const QString text = index.data(Qt::DisplayRole).toString();
        // Clipping to the viewport makes an entry scrolled partly out of sight count as cut off.
        const QRect shown = m_view->visualRect(index).intersected(m_view->viewport()->rect());
        // The frame and padding around a text take a few pixels on each side.
        const int needed = m_view->fontMetrics().horizontalAdvance(text) + 8;
        // For example, text 120 pixels wide needs 128, so in a 100-pixel cell the tip shows.
        if (!text.isEmpty() && needed > shown.width()) {
            // Passing shown as the tip's rectangle makes Qt hide the tip once the mouse leaves
            // that entry.
            QToolTip::showText(help->globalPos(), text, m_view->viewport(), shown);
            return true;
        }
        // The text fits, so any earlier tip is hidden and the event is consumed, leaving no
        // default tooltip.
        QToolTip::hideText();
        event->ignore();
        return true;
    }

private:
    QAbstractItemView *m_view;
};

} // namespace

void showFullTextTips(QAbstractItemView *view)
{
    // Item views receive tooltip events on their viewport, not on the view itself.
    view->viewport()->installEventFilter(new FullTextTips(view));
}
