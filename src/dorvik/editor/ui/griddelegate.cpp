// SPDX-License-Identifier: GPL-3.0-or-later
#include "griddelegate.h"

#include "editor/displaytablemodel.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kVisibleChoices = 16;

// The cell of the display table that a grid's (filtered) index shows.
QModelIndex sourceIndexOf(const QModelIndex &index)
{
    if (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(index.model()))
        return proxy->mapToSource(index);
    return index;
}

} // namespace

DropDownEditor::DropDownEditor(QWidget *parent)
    : QComboBox(parent)
{
    connect(this, &QComboBox::activated, this, [this] {
        m_taken = true;
        Q_EMIT done();
    });
}

void DropDownEditor::showPopup()
{
    QComboBox::showPopup();
    // The list opens right below its cell, as wide as the column (or as its
    // entries need), and above the cell when below it would run past the
    // bottom of the grid. Without room either way the toolkit's own place
    // stands.
    QWidget *popup = view()->window();
    QWidget *grid = parentWidget();
    if (!popup || popup == window() || !grid)
        return;
    const QRect cell(mapToGlobal(QPoint(0, 0)), size());
    const QRect area(grid->mapToGlobal(QPoint(0, 0)), grid->size());
    const QRect screen = this->screen() ? this->screen()->availableGeometry() : area;
    const int width = qMax(popup->width(), cell.width());
    const int height = popup->height();
    QPoint place(cell.left(), cell.bottom() + 1);
    if (place.y() + height > area.bottom() + 1) {
        place.setY(cell.top() - height);
        if (place.y() < screen.top())
            return;
    }
    if (place.y() + height > screen.bottom() + 1)
        return;
    place.setX(qBound(screen.left(), place.x(), qMax(screen.left(), screen.right() + 1 - width)));
    popup->setGeometry(QRect(place, QSize(width, height)));
}

void DropDownEditor::hidePopup()
{
    QComboBox::hidePopup();
    // A click or Enter hides the list before it reports the choice: wait
    // for that, then an Escape is what is left.
    QTimer::singleShot(0, this, [this] {
        if (!m_taken)
            Q_EMIT done();
    });
}

GridDelegate::GridDelegate(const GridRules &rules, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_rules(rules)
{
}

QWidget *GridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const int column = index.column();
    const bool dropDown = m_dropDown || m_rules.dropDownOnly(column);
    m_dropDown = false;
    if (dropDown) {
        const QStringList choices = choicesFor(index);
        if (choices.isEmpty())
            return nullptr;
        auto *list = new DropDownEditor(parent);
        list->addItems(choices);
        // Long entries (satellites, transponders) get room to be read, and
        // a long list scrolls instead of covering the screen.
        int wide = 0;
        for (const QString &entry : choices)
            wide = qMax(wide, list->fontMetrics().horizontalAdvance(entry));
        wide += 40; // frame, margins and the scroll bar
        list->view()->setMinimumWidth(wide);
        if (choices.size() > kVisibleChoices) {
            list->setStyleSheet(u"QComboBox { combobox-popup: 0; }"_s);
            list->setMaxVisibleItems(kVisibleChoices);
            if (QWidget *container = list->view()->parentWidget())
                container->setMinimumWidth(wide);
        }
        // The list hides itself and stays hidden when nothing is taken.
        auto *self = const_cast<GridDelegate *>(this);
        // The view may have let the list go already: another cell became
        // current, or the choice refilled the rows. It is then no editor of
        // the view any more, and is not closed a second time.
        const QPointer<QAbstractItemView> view =
            const_cast<QAbstractItemView *>(qobject_cast<const QAbstractItemView *>(option.widget));
        const QPersistentModelIndex cell(index);
        const auto stillEditing = [view, cell, list] { return !view || view->indexWidget(cell) == list; };
        connect(list, &DropDownEditor::done, self, [self, list, stillEditing] {
            if (!stillEditing())
                return;
            if (list->taken())
                Q_EMIT self->commitData(list);
            if (stillEditing())
                Q_EMIT self->closeEditor(list, list->taken() ? NoHint : RevertModelCache);
        });
        QTimer::singleShot(0, list, [list] { list->showPopup(); });
        return list;
    }
    auto *edit = qobject_cast<QLineEdit *>(QStyledItemDelegate::createEditor(parent, option, index));
    if (!edit)
        return nullptr;
    const auto check = m_rules.acceptsText;
    edit->setValidator(new LiveCheckValidator([check, column](const QString &text) { return check(column, text); },
                                              edit));
    if (const int limit = m_rules.maxLength ? m_rules.maxLength(column) : 0; limit > 0)
        edit->installEventFilter(new LengthNotice(limit, [self = const_cast<GridDelegate *>(this), column, limit] {
            Q_EMIT self->lengthLimitReached(column, limit);
        }, edit));
    return edit;
}

LengthNotice::LengthNotice(int limit, std::function<void()> reached, QLineEdit *edit)
    : QObject(edit)
    , m_limit(limit)
    , m_reached(std::move(reached))
    , m_edit(edit)
{
}

bool LengthNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString typed = key->text();
        const bool printable = !typed.isEmpty() && typed.front().isPrint()
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (printable && !m_edit->hasSelectedText() && m_edit->text().size() >= m_limit) {
            const QString text = u"At most %1 characters: the receiver keeps no more."_s.arg(m_limit);
            QToolTip::showText(m_edit->mapToGlobal(QPoint(0, m_edit->height())), text, m_edit);
            if (m_reached)
                m_reached();
        }
    }
    return QObject::eventFilter(watched, event);
}

void GridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *list = qobject_cast<DropDownEditor *>(editor)) {
        if (m_preselect) {
            QStringList entries;
            for (int i = 0; i < list->count(); ++i)
                entries.append(list->itemText(i));
            list->setCurrentIndex(m_preselect(sourceIndexOf(index), entries));
            return;
        }
        // No entry is chosen when the cell shows none of them.
        list->setCurrentIndex(list->findText(index.data().toString()));
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void GridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *list = qobject_cast<DropDownEditor *>(editor)) {
        if (list->taken() && list->currentIndex() >= 0)
            model->setData(index, list->currentText(), DisplayTableModel::ChoiceRole);
        return;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        model->setData(index, edit->text(), Qt::EditRole);
}

bool GridDelegate::hasList(int column) const
{
    return m_hasList ? m_hasList(column) : !m_rules.choices(column).isEmpty();
}

QStringList GridDelegate::choicesFor(const QModelIndex &index) const
{
    return m_cellChoices ? m_cellChoices(sourceIndexOf(index)) : m_rules.choices(index.column());
}

QRect GridDelegate::buttonRect(const QRect &cell)
{
    const int side = qMin(cell.height(), 18);
    return {cell.right() - side + 1, cell.top(), side, cell.height()};
}

void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    if (!view || view->currentIndex() != index || !hasList(index.column())) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The text keeps clear of the button: it is cut short (with an
    // ellipsis) before it, never painted under it.
    QStyleOptionViewItem cell(option);
    cell.rect.setRight(buttonRect(option.rect).left() - 1);
    painter->fillRect(option.rect, option.palette.brush(option.state & QStyle::State_Selected ? QPalette::Highlight
                                                                                             : QPalette::Base));
    QStyledItemDelegate::paint(painter, cell, index);
    // The current cell of a column with a value list carries its button.
    QStyleOptionButton button;
    button.rect = buttonRect(option.rect);
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    QStyle *style = view->style();
    style->drawControl(QStyle::CE_PushButtonBevel, &button, painter, view);
    QStyleOption arrow;
    arrow.rect = button.rect.adjusted(4, 4, -4, -4);
    arrow.palette = option.palette;
    arrow.state = QStyle::State_Enabled;
    style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, view);
}
