// SPDX-License-Identifier: GPL-3.0-or-later
#include "displaygrid.h"

#include "widgets/fulltexttips.h"
#include "widgets/viewmemory.h"

#include <QDropEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>

#include <algorithm>

DisplayGrid::DisplayGrid(const GridRules &rules, QWidget *parent)
    : QTableView(parent)
    , m_rules(rules)
    , m_model(new DisplayTableModel(this))
    , m_filterModel(new DisplayFilterModel(m_model, this))
    , m_delegate(new GridDelegate(rules, this))
{
    setModel(m_filterModel);
    setItemDelegate(m_delegate);
    setSelectionBehavior(SelectRows);
    setSelectionMode(ExtendedSelection);
    setEditTriggers(DoubleClicked | AnyKeyPressed | EditKeyPressed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    setSortingEnabled(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DisplayGrid::sortRequested);
    // A click on a header flips its arrow by itself; the arrow stays on the
    // column the page really sorted by.
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(m_sortColumn, m_sortOrder);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this] { horizontalHeader()->setSortIndicator(m_sortColumn, m_sortOrder); });
    // Columns can be widened and moved; the grid remembers what the user
    // did with the mouse (its own set-up is no change of the user's).
    horizontalHeader()->setSectionsMovable(true);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        if (!m_applyingColumns && QGuiApplication::mouseButtons() != Qt::NoButton)
            viewmemory::saveColumns(horizontalHeader(), objectName());
    });
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] {
        if (!m_applyingColumns)
            viewmemory::saveColumns(horizontalHeader(), objectName());
    });
    showFullTextTips(this);
    connect(m_delegate, &GridDelegate::lengthLimitReached, this, [this](int column, int limit) {
        const QString caption = m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        Q_EMIT notice(caption + QStringLiteral(": at most %1 characters; what is typed past that is not taken.")
                                    .arg(limit));
    });
    // The button moves with the current cell.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, viewport(),
            qOverload<>(&QWidget::update));
    // A refill keeps the filter on; the page hears of the rows shown.
    connect(m_filterModel, &QAbstractItemModel::modelReset, this, &DisplayGrid::filterApplied);
}

void DisplayGrid::showSortOrder(int column, bool ascending)
{
    m_sortColumn = column;
    m_sortOrder = ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
    horizontalHeader()->setSortIndicator(m_sortColumn, m_sortOrder);
}

void DisplayGrid::applyRememberedColumns()
{
    m_applyingColumns = true;
    // A caption is never cut off by the sort arrow beside it.
    QHeaderView *header = horizontalHeader();
    for (int column = 0; column < header->count(); ++column)
        if (!header->isSectionHidden(column))
            header->resizeSection(column, qMax(header->sectionSize(column), header->sectionSizeHint(column)));
    viewmemory::restoreColumns(horizontalHeader(), objectName());
    m_applyingColumns = false;
}

int DisplayGrid::modelRow(const QModelIndex &viewIndex) const
{
    return viewIndex.isValid() ? m_filterModel->mapToSource(viewIndex).row() : -1;
}

QModelIndex DisplayGrid::currentCell() const
{
    return m_filterModel->mapToSource(currentIndex());
}

bool DisplayGrid::isRowShown(int row) const
{
    return viewIndex(row, 0).isValid();
}

QModelIndex DisplayGrid::viewIndex(int row, int column) const
{
    return m_filterModel->mapFromSource(m_model->index(row, column));
}

void DisplayGrid::setFilterColumns(const QList<int> &textColumns, const QList<int> &numberColumns)
{
    m_filterText = textColumns;
    m_filterModel->setFilterColumns(textColumns, numberColumns);
    Q_EMIT filterApplied();
}

void DisplayGrid::sortByCurrentColumn(const std::function<void(int)> &sort)
{
    const int column = currentIndex().column();
    sort(qMax(column, 0));
    const QModelIndex current = currentCell();
    if (current.isValid())
        setCurrentCell(current.row(), column);
}

void DisplayGrid::setFilterText(const QString &text)
{
    if (text == m_filterModel->filter())
        return;
    refilter([this, &text] { m_filterModel->setFilter(text); });
}

void DisplayGrid::setRowCondition(DisplayFilterModel::RowCondition condition)
{
    refilter([this, &condition] { m_filterModel->setRowCondition(std::move(condition)); });
}

void DisplayGrid::selectAllShown()
{
    if (m_filterModel->rowCount() == 0)
        return;
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        selectionModel()->setCurrentIndex(m_filterModel->index(0, m_filterText.value(0, 0)),
                                          QItemSelectionModel::NoUpdate);
    // One range for the whole list: a selection of ten thousand rows costs
    // what one row costs.
    const QItemSelection all(m_filterModel->index(0, 0),
                             m_filterModel->index(m_filterModel->rowCount() - 1, m_filterModel->columnCount() - 1));
    selectionModel()->select(all, QItemSelectionModel::ClearAndSelect);
}

void DisplayGrid::refilter(const std::function<void()> &change)
{
    const QModelIndex current = currentCell();
    change();
    Q_EMIT filterApplied();
    // The current row stays when shown, else the nearest shown one.
    if (!current.isValid() || !isRowShown(current.row()))
        setCurrentCell(current.isValid() ? current.row() : 0,
                       current.isValid() ? current.column() : m_filterText.value(0, 0));
    else
        scrollTo(currentIndex());
}

int DisplayGrid::shownRowCount() const
{
    return m_filterModel->rowCount();
}

QLineEdit *DisplayGrid::makeFilterBox(QWidget *scope, const QString &objectName, const QString &toolTip)
{
    auto *box = new QLineEdit;
    box->setObjectName(objectName);
    box->setPlaceholderText(QStringLiteral("Filter"));
    box->setToolTip(toolTip);
    box->setAccessibleName(QStringLiteral("Filter"));
    box->setAccessibleDescription(toolTip);
    box->setClearButtonEnabled(true);
    box->setMinimumWidth(160);
    connect(box, &QLineEdit::textChanged, this, &DisplayGrid::setFilterText);
    // Enter goes on to the rows found, so a search needs no mouse.
    connect(box, &QLineEdit::returnPressed, this, [this] { setFocus(Qt::ShortcutFocusReason); });
    auto *focus = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), scope);
    focus->setContext(Qt::WidgetWithChildrenShortcut);
    connect(focus, &QShortcut::activated, box, [box] {
        box->setFocus(Qt::ShortcutFocusReason);
        box->selectAll();
    });
    auto *clear = new QShortcut(QKeySequence(Qt::Key_Escape), box);
    clear->setContext(Qt::WidgetShortcut);
    connect(clear, &QShortcut::activated, box, &QLineEdit::clear);
    return box;
}

QString DisplayGrid::rowCounterText() const
{
    const QString rows = QString::number(m_model->rowCount());
    if (isFiltered())
        return QString::number(shownRowCount()) + QStringLiteral(" / ") + rows;
    const int current = currentIndex().isValid() ? currentCell().row() + 1 : 0;
    return QString::number(current) + QStringLiteral(" / ") + rows;
}

void DisplayGrid::setRowsDraggable(bool draggable)
{
    m_model->setRowsDraggable(draggable);
    setDragEnabled(draggable);
    setAcceptDrops(draggable);
    viewport()->setAcceptDrops(draggable);
    setDropIndicatorShown(draggable);
    setDragDropMode(draggable ? DragDrop : NoDragDrop);
    // A copy to Qt: the view never removes the dragged rows itself.
    setDefaultDropAction(Qt::CopyAction);
}

bool DisplayGrid::ownDrag(const QDropEvent *event) const
{
    return m_model->isOwnDrag(event->mimeData());
}

void DisplayGrid::dragEnterEvent(QDragEnterEvent *event)
{
    if (!ownDrag(event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void DisplayGrid::dragMoveEvent(QDragMoveEvent *event)
{
    if (!ownDrag(event) || !indexAt(event->position().toPoint()).isValid()) {
        event->ignore();
        return;
    }
    QTableView::dragMoveEvent(event);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void DisplayGrid::dropEvent(QDropEvent *event)
{
    const QModelIndex target = indexAt(event->position().toPoint());
    const QList<int> rows = selectedRowNumbers();
    if (!ownDrag(event) || !target.isValid() || rows.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
    Q_EMIT rowsDropped(rows, modelRow(target));
}

void DisplayGrid::openDropDown()
{
    const QModelIndex index = currentIndex();
    if (!index.isValid() || state() == EditingState || !m_delegate->hasList(index.column())
        || !(m_filterModel->flags(index) & Qt::ItemIsEditable))
        return;
    m_delegate->requestDropDown();
    QTableView::edit(index);
}

QList<int> DisplayGrid::selectedRowNumbers() const
{
    // Only rows on show can be selected, and always whole rows. Read from
    // the ranges, not row by row through the selection model (which looks
    // at every range for every row: minutes for ten thousand scattered rows).
    QList<int> rows;
    for (const QItemSelectionRange &range : selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.append(modelRow(m_filterModel->index(row, 0)));
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

QList<int> DisplayGrid::rowsToActOn() const
{
    QList<int> rows = selectedRowNumbers();
    const int current = currentIndex().isValid() ? modelRow(currentIndex()) : -1;
    // A selection the cursor has left behind (the cursor moved without
    // taking it along) is not what the user looks at: the cursor's row is.
    if (current >= 0 && !rows.contains(current) && (rows.size() <= 1))
        return {current};
    return rows;
}

void DisplayGrid::setCurrentCell(int row, int column)
{
    const int count = m_model->rowCount();
    if (row < 0 || row >= count)
        return;
    int shown = row;
    while (shown < count && !isRowShown(shown))
        ++shown;
    if (shown == count)
        for (shown = row; shown >= 0 && !isRowShown(shown); --shown) {
        }
    if (shown < 0) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = viewIndex(shown, column);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

void DisplayGrid::selectRows(const QList<int> &rows, int column)
{
    if (rows.isEmpty())
        return;
    setCurrentCell(rows.first(), column);
    if (rows.size() < 2)
        return;
    // The rows as the grid shows them, neighbours joined into one range:
    // a block of thousands of rows is one range, not thousands.
    QList<int> shown;
    shown.reserve(rows.size());
    for (int row : rows)
        if (row >= 0 && row < m_model->rowCount())
            if (const QModelIndex index = viewIndex(row, 0); index.isValid())
                shown.append(index.row());
    std::sort(shown.begin(), shown.end());
    QItemSelection selection;
    const int last = m_filterModel->columnCount() - 1;
    for (qsizetype i = 0; i < shown.size();) {
        qsizetype end = i;
        while (end + 1 < shown.size() && shown[end + 1] <= shown[end] + 1)
            ++end;
        selection.select(m_filterModel->index(shown[i], 0), m_filterModel->index(shown[end], last));
        i = end + 1;
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

bool DisplayGrid::event(QEvent *event)
{
    // The grid's own keys win over the main window's shortcuts (Ctrl+N is
    // also File New there).
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        if ((ctrl && (key->key() == Qt::Key_D || key->key() == Qt::Key_N)) || key->key() == Qt::Key_F5
            || key->matches(QKeySequence::SelectAll)) {
            event->accept();
            return true;
        }
    }
    return QTableView::event(event);
}

void DisplayGrid::keyPressEvent(QKeyEvent *event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (ctrl && event->key() == Qt::Key_D) {
        if (!m_ctrlD || m_ctrlD(currentIndex().column()))
            openDropDown();
        return;
    }
    if (ctrl && event->key() == Qt::Key_N) {
        Q_EMIT addNewRequested();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAllShown();
        return;
    }
    if (event->key() == Qt::Key_F5) {
        Q_EMIT refreshRequested();
        return;
    }
    if (event->key() == Qt::Key_Delete && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        Q_EMIT removeRequested();
        return;
    }
    QTableView::keyPressEvent(event);
}

QItemSelectionModel::SelectionFlags DisplayGrid::selectionCommand(const QModelIndex &index, const QEvent *event) const
{
    // Moving with Ctrl held (Ctrl+Home, Ctrl+End, Ctrl+arrows) takes the
    // selection along, so the highlighted row is always the one the cursor
    // and the row counter show, and a command acts on the row the user sees.
    // Shift still extends, and Ctrl+Space still toggles.
    if (event && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<const QKeyEvent *>(event);
        const Qt::KeyboardModifiers held = key->modifiers();
        if ((held & Qt::ControlModifier) && !(held & Qt::ShiftModifier) && key->key() != Qt::Key_Space)
            return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    }
    return QTableView::selectionCommand(index, event);
}

void DisplayGrid::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool onButton = index.isValid() && index == currentIndex() && event->button() == Qt::LeftButton
        && m_delegate->hasList(index.column())
        && GridDelegate::buttonRect(visualRect(index)).contains(event->position().toPoint());
    if (onButton) {
        openDropDown();
        return;
    }
    QTableView::mousePressEvent(event);
}

bool DisplayGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (trigger == AnyKeyPressed && event && event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent *>(event)->text();
        if (typed.isEmpty() || !m_rules.acceptsStart(index.column(), typed.front()))
            return false;
    } else if (trigger == DoubleClicked || trigger == EditKeyPressed) {
        if (m_rules.dropDownOnly(index.column()))
            m_delegate->requestDropDown();
        else if (!m_rules.acceptsStart(index.column(), QChar()))
            return false;
    }
    return QTableView::edit(index, trigger, event);
}
