// SPDX-License-Identifier: GPL-3.0-or-later
#include "displaygrid.h"

#include "store/store.h"

#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QShortcut>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

// A drop-down with more entries than this scrolls, showing at most this many.
constexpr int kVisibleChoices = 16;

} // namespace

DisplayTableModel::DisplayTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

bool DisplayTableModel::load(Store &store, const QString &table, const QString &orderBy)
{
    // The reset covers the whole reload, so views drop their old rows and indexes at once.
    beginResetModel();
    m_store = &store;
    m_table = table;
    m_rowids.clear();
    m_rows.clear();
    m_rowLabels.clear();
    // The rowid names the display row, which has no key of its own, when a
    // shown edit is written back to it.
    QSqlQuery query(store.database());
    // Read once from start to end: no cache of rows already read.
    query.setForwardOnly(true);
    // table and orderBy are spliced into the text, so orderBy needs its own leading blank. For
    // example, "SatService" and " ORDER BY ChannelNo" give "SELECT rowid AS DisplayRow, * FROM
    // SatService ORDER BY ChannelNo".
    const bool ok = query.exec(u"SELECT rowid AS DisplayRow, * FROM "_s + table + orderBy);
    if (ok) {
        const QSqlRecord record = query.record();
        m_fields.clear();
        // Field 0 is the rowid alias and gets no column; grid column i is field i + 1.
        for (int i = 1; i < record.count(); ++i)
            m_fields.append(record.fieldName(i));
        const int fields = record.count();
        while (query.next()) {
            // m_rowids and m_rows are filled in step, so the same row index finds a row's rowid
            // and its texts.
            m_rowids.append(query.value(0).toLongLong());
            QStringList row;
            row.reserve(fields - 1);
            for (int i = 1; i < fields; ++i)
                row.append(query.value(i).toString());
            m_rows.append(std::move(row));
        }
    }
    endResetModel();
    return ok;
}

void DisplayTableModel::setCaption(int column, const QString &caption)
{
    // The caption replaces the field name in the horizontal header.
    m_captions.insert(column, caption);
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

void DisplayTableModel::setLocked(int column, bool locked)
{
    // A locked column loses ItemIsEditable in flags().
    if (locked)
        m_locked.insert(column);
    else
        m_locked.remove(column);
}

void DisplayTableModel::setAlignment(int column, Qt::Alignment alignment)
{
    // Columns without an alignment are centred; see data().
    m_alignments.insert(column, alignment);
}

QString DisplayTableModel::text(int row, int column) const
{
    // value() gives an empty string for a row or column out of range instead of asserting.
    return m_rows.value(row).value(column);
}

QStringList DisplayTableModel::rowTexts(int row) const
{
    return m_rows.value(row);
}

void DisplayTableModel::setRowTexts(int row, const QStringList &texts)
{
    // An out-of-range row is ignored.
    if (row < 0 || row >= m_rows.size())
        return;
    QStringList &shown = m_rows[row];
    // Only cells whose text differs are written, to the shown copy and to the table row named by
    // its rowid. Texts beyond the column count are ignored.
    for (int column = 0; column < shown.size() && column < texts.size(); ++column) {
        if (shown[column] == texts[column])
            continue;
        shown[column] = texts[column];
        if (m_store)
            m_store->exec(u"UPDATE "_s + m_table + u" SET \""_s + m_fields.value(column) + u"\"=? WHERE rowid=?"_s,
                          {texts[column], m_rowids[row]});
    }
    // The whole row is reported changed, even when no cell differed.
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

int DisplayTableModel::find(int column, const QString &value) const
{
    // A linear search for the first exact match; -1 when no row has the value.
    for (int row = 0; row < m_rows.size(); ++row)
        if (m_rows[row].value(column) == value)
            return row;
    return -1;
}

int DisplayTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int DisplayTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_fields.size());
}

QVariant DisplayTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // Editing starts from the same text that is shown.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return int(m_alignments.value(index.column(), Qt::AlignCenter));
    return {};
}

bool DisplayTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Without a handler, nothing can be edited.
    if (!index.isValid() || (role != Qt::EditRole && role != ChoiceRole) || !m_handler)
        return false;
    const QString newText = value.toString();
    // Typed text equal to the cell is dropped before the handler sees it. A pick from a list
    // (ChoiceRole) always reaches the handler, even when it equals the cell.
    if (role == Qt::EditRole && newText == text(index.row(), index.column()))
        return false;
    // The handler decides and does the writing; m_rows is not changed here.
    return m_handler(index.row(), index.column(), newText, role == ChoiceRole);
}

QVariant DisplayTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The caption is shown when set, else the field name.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_captions.value(section, m_fields.value(section));
    // While filtered, row labels replace the default numbers. A hidden row's label is 0.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole && section < m_rowLabels.size())
        return m_rowLabels[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

void DisplayTableModel::setRowLabels(QList<int> labels)
{
    // An unchanged list skips the header repaint; an empty list brings back the default numbering.
    if (labels == m_rowLabels)
        return;
    m_rowLabels = std::move(labels);
    if (!m_rows.isEmpty())
        Q_EMIT headerDataChanged(Qt::Vertical, 0, int(m_rows.size()) - 1);
}

Qt::ItemFlags DisplayTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Every cell is editable unless its column is locked.
    if (index.isValid() && !m_locked.contains(index.column()))
        flags |= Qt::ItemIsEditable;
    if (m_draggable)
        flags |= index.isValid() ? Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled : Qt::ItemIsDropEnabled;
    return flags;
}

QStringList DisplayTableModel::mimeTypes() const
{
    // The only type the model offers and accepts for drags.
    return {QString::fromLatin1(kRowsMimeType)};
}

QMimeData *DisplayTableModel::mimeData(const QModelIndexList &) const
{
    auto *data = new QMimeData;
    // The payload is this model's address as a number, not the rows. The dragged rows are read
    // from the grid's selection on the drop. Qt owns the returned object.
    data->setData(QString::fromLatin1(kRowsMimeType), QByteArray::number(quintptr(this)));
    return data;
}

bool DisplayTableModel::isOwnDrag(const QMimeData *data) const
{
    // True only for data made by mimeData of this same model.
    return data && data->data(QString::fromLatin1(kRowsMimeType)) == QByteArray::number(quintptr(this));
}

bool DisplayTableModel::rowMatches(int row, const QString &filter, const QList<int> &textColumns,
                                   const QList<int> &numberColumns) const
{
    // A filter of blanks matches every row.
    const QString wanted = filter.trimmed();
    if (wanted.isEmpty())
        return true;
    // The row is expected to be in range.
    const QStringList &cells = m_rows.at(row);
    for (int column : textColumns)
        if (cells.value(column).contains(wanted, Qt::CaseInsensitive))
            return true;
    for (int column : numberColumns)
        if (cells.value(column).startsWith(wanted))
            return true;
    return false;
}

DropDownEditor::DropDownEditor(QWidget *parent)
    : QComboBox(parent)
{
    // activated comes from a click or Enter on an entry and marks it taken before done is emitted.
    connect(this, &QComboBox::activated, this, [this] {
        m_taken = true;
        Q_EMIT done();
    });
}

void DropDownEditor::hidePopup()
{
    // The base call hides the list first.
    QComboBox::hidePopup();
    // A click or Enter hides the list before it reports the choice: wait
    // for that, then an Escape is what is left.
    QTimer::singleShot(0, this, [this] {
        // done is emitted here only if nothing was taken, so the signal fires once either way.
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
    // m_dropDown is a one-shot request from requestDropDown. It is cleared here, so the next
    // editor is chosen by the column's rule again.
    const bool dropDown = m_dropDown || m_rules.dropDownOnly(column);
    m_dropDown = false;
    if (dropDown) {
        const QStringList choices = choicesFor(index);
        // Without choices, no editor opens.
        if (choices.isEmpty())
            return nullptr;
        auto *list = new DropDownEditor(parent);
        list->addItems(choices);
        // Long entries (satellites, transponders) get room to be read, and
        // a long list scrolls instead of covering the screen.
        int wide = 0;
        for (const QString &entry : choices)
            wide = qMax(wide, list->fontMetrics().horizontalAdvance(entry));
        // Room for frame, margins and the scroll bar.
        wide += 40; // frame, margins and the scroll bar
        list->view()->setMinimumWidth(wide);
        if (choices.size() > kVisibleChoices) {
            // combobox-popup: 0 makes the popup a plain scrolling list, so setMaxVisibleItems is
            // honoured.
            list->setStyleSheet(u"QComboBox { combobox-popup: 0; }"_s);
            list->setMaxVisibleItems(kVisibleChoices);
            if (QWidget *container = list->view()->parentWidget())
                container->setMinimumWidth(wide);
        }
        // The list hides itself and stays hidden when nothing is taken.
        auto *self = const_cast<GridDelegate *>(this);
        connect(list, &DropDownEditor::done, self, [self, list] {
            if (list->taken())
                Q_EMIT self->commitData(list);
            // If nothing was taken, RevertModelCache closes the editor without writing.
            Q_EMIT self->closeEditor(list, list->taken() ? NoHint : RevertModelCache);
        });
        // The popup opens on the next turn of the event loop, once the view has placed and shown
        // the editor.
        QTimer::singleShot(0, list, [list] { list->showPopup(); });
        return list;
    }
    // Text editing uses the default editor only when it is a QLineEdit.
    auto *edit = qobject_cast<QLineEdit *>(QStyledItemDelegate::createEditor(parent, option, index));
    if (!edit)
        return nullptr;
    const auto check = m_rules.acceptsText;
    // The rule is copied into the lambda, so the validator holds its own copy. Each keystroke is
    // checked with the column and the whole text.
    edit->setValidator(new LiveCheckValidator([check, column](const QString &text) { return check(column, text); },
                                              edit));
    return edit;
}

void GridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *list = qobject_cast<DropDownEditor *>(editor)) {
        // m_preselect picks the entry from the cell and the list's texts.
        if (m_preselect) {
            QStringList entries;
            for (int i = 0; i < list->count(); ++i)
                entries.append(list->itemText(i));
            list->setCurrentIndex(m_preselect(index, entries));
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
        // A list writes only when an entry was taken and one is current. It writes with
        // ChoiceRole, so setData passes it on even when unchanged.
        if (list->taken() && list->currentIndex() >= 0)
            model->setData(index, list->currentText(), DisplayTableModel::ChoiceRole);
        return;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        model->setData(index, edit->text(), Qt::EditRole);
}

bool GridDelegate::hasList(int column) const
{
    // m_hasList overrides the rule; without it, a column has a list when its rule gives choices.
    return m_hasList ? m_hasList(column) : !m_rules.choices(column).isEmpty();
}

QStringList GridDelegate::choicesFor(const QModelIndex &index) const
{
    // m_cellChoices gives per-cell lists; without it, each column's rule list is used.
    return m_cellChoices ? m_cellChoices(index) : m_rules.choices(index.column());
}

QRect GridDelegate::buttonRect(const QRect &cell)
{
    // The button is square, at most 18 px, at the cell's right edge. Example: a cell at x 100–199,
    // 20 high, gets an 18 px wide button from x 182 (right 199 − 18 + 1), as high as the cell.
    const int side = qMin(cell.height(), 18);
    return {cell.right() - side + 1, cell.top(), side, cell.height()};
}

void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    // Only the current cell of a column with a list gets the button, painted over the normal cell.
    if (!view || view->currentIndex() != index || !hasList(index.column()))
        return;
    // The current cell of a column with a value list carries its button.
    QStyleOptionButton button;
    button.rect = buttonRect(option.rect);
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    QStyle *style = view->style();
    style->drawControl(QStyle::CE_PushButtonBevel, &button, painter, view);
    QStyleOption arrow;
    // The arrow sits 4 px inside the bevel on each side.
    arrow.rect = button.rect.adjusted(4, 4, -4, -4);
    arrow.palette = option.palette;
    arrow.state = QStyle::State_Enabled;
    style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, view);
}

DisplayGrid::DisplayGrid(const GridRules &rules, QWidget *parent)
    : QTableView(parent)
    , m_rules(rules)
    , m_model(new DisplayTableModel(this))
    , m_delegate(new GridDelegate(rules, this))
{
    setModel(m_model);
    setItemDelegate(m_delegate);
    setSelectionBehavior(SelectRows);
    setSelectionMode(ExtendedSelection);
    // Typing, a double click or the edit key start an edit; edit() below decides whether each goes
    // ahead.
    setEditTriggers(DoubleClicked | AnyKeyPressed | EditKeyPressed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // All rows share one fixed height, a little taller than the font.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    // Header clicks do not sort the view itself. They emit sortRequested, and the page sorts.
    setSortingEnabled(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DisplayGrid::sortRequested);
    // The button moves with the current cell.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, viewport(),
            qOverload<>(&QWidget::update));
    // A refill shows every row again; the filter stays on.
    connect(m_model, &QAbstractItemModel::modelReset, this, &DisplayGrid::applyFilter);
}

void DisplayGrid::setFilterColumns(const QList<int> &textColumns, const QList<int> &numberColumns)
{
    // Stores the columns the filter looks at and filters again at once.
    m_filterText = textColumns;
    m_filterNumbers = numberColumns;
    applyFilter();
}

void DisplayGrid::sortByCurrentColumn(const std::function<void(int)> &sort)
{
    // An invalid current index has column -1, so the sort falls back to column 0.
    const int column = currentIndex().column();
    sort(qMax(column, 0));
    // The current row is read after the sort, then reselected at the original column.
    const QModelIndex current = currentIndex();
    if (current.isValid())
        setCurrentCell(current.row(), column);
}

void DisplayGrid::setFilterText(const QString &text)
{
    // The same text does not filter again.
    if (text == m_filter)
        return;
    m_filter = text;
    applyFilter();
    // The current row stays when shown, else the nearest shown one.
    const QModelIndex current = currentIndex();
    // A hidden or missing current row moves to the nearest shown row. With no current row at all,
    // the search starts at row 0 in the first text column, or in column 0.
    if (!current.isValid() || isRowHidden(current.row()))
        setCurrentCell(current.isValid() ? current.row() : 0,
                       current.isValid() ? current.column() : m_filterText.value(0, 0));
    else
        scrollTo(current);
}

void DisplayGrid::applyFilter()
{
    // Rows are hidden as header sections, in the view, not by removing them from the model.
    const int rows = m_model->rowCount();
    // Only the rows that change are touched, and the view hears of them once
    // at the end rather than once per row.
    QHeaderView *header = verticalHeader();
    bool changed = false;
    // Filtered, the header counts the rows shown, as a list of its own.
    const bool counted = !m_filter.trimmed().isEmpty();
    QList<int> labels;
    {
        // The header's signals are blocked while sections are hidden one by one; geometries are
        // updated once afterwards.
        const QSignalBlocker quiet(header);
        int shown = 0;
        for (int row = 0; row < rows; ++row) {
            const bool hide = !m_model->rowMatches(row, m_filter, m_filterText, m_filterNumbers);
            if (hide != header->isSectionHidden(row)) {
                header->setSectionHidden(row, hide);
                changed = true;
            }
            // Example: rows hidden, shown, shown get labels 0, 1, 2. Unfiltered, the list stays
            // empty.
            if (counted)
                labels.append(hide ? 0 : ++shown);
        }
    }
    m_model->setRowLabels(std::move(labels));
    if (changed) {
        updateGeometries();
        viewport()->update();
    }
    // Emitted after every pass, whether or not a row changed.
    Q_EMIT filterApplied();
}

int DisplayGrid::shownRowCount() const
{
    // Every row not hidden by the filter.
    return m_model->rowCount() - verticalHeader()->hiddenSectionCount();
}

QLineEdit *DisplayGrid::makeFilterBox(QWidget *scope, const QString &objectName, const QString &toolTip)
{
    // The box has no parent here; the caller places it.
    auto *box = new QLineEdit;
    box->setObjectName(objectName);
    box->setPlaceholderText(QStringLiteral("Filter"));
    box->setToolTip(toolTip);
    box->setClearButtonEnabled(true);
    box->setMinimumWidth(160);
    connect(box, &QLineEdit::textChanged, this, &DisplayGrid::setFilterText);
    // Ctrl+F works only while focus is inside scope, so each page's box answers its own page.
    auto *focus = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), scope);
    focus->setContext(Qt::WidgetWithChildrenShortcut);
    connect(focus, &QShortcut::activated, box, [box] {
        box->setFocus(Qt::ShortcutFocusReason);
        box->selectAll();
    });
    // Escape empties the box only while the box has focus.
    auto *clear = new QShortcut(QKeySequence(Qt::Key_Escape), box);
    clear->setContext(Qt::WidgetShortcut);
    connect(clear, &QShortcut::activated, box, &QLineEdit::clear);
    return box;
}

QString DisplayGrid::rowCounterText() const
{
    const QString rows = QString::number(m_model->rowCount());
    // Filtered, the count shows the rows shown over all rows, e.g. "12 / 340". Otherwise it shows
    // the current row's place, or 0 when there is none.
    if (isFiltered())
        return QString::number(shownRowCount()) + QStringLiteral(" / ") + rows;
    const int current = currentIndex().isValid() ? currentIndex().row() + 1 : 0;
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
    // Drags from anywhere but this grid's model are refused.
    if (!ownDrag(event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void DisplayGrid::dragMoveEvent(QDragMoveEvent *event)
{
    // A drop is offered only over a row, not over the empty space below the rows.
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
    // Only shown, selected rows are dropped, in ascending order.
    const QList<int> rows = selectedRowNumbers();
    if (!ownDrag(event) || !target.isValid() || rows.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The base drop handler is not called, so the auto-scroll and drag state are ended here.
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
    // The grid moves nothing itself; the page reorders the rows and reloads.
    Q_EMIT rowsDropped(rows, target.row());
}

void DisplayGrid::openDropDown()
{
    const QModelIndex index = currentIndex();
    // No drop-down opens while editing, for a column without a list, or on a non-editable cell.
    if (!index.isValid() || state() == EditingState || !m_delegate->hasList(index.column())
        || !(m_model->flags(index) & Qt::ItemIsEditable))
        return;
    // The request makes the next editor a drop-down, whatever the column's rule.
    m_delegate->requestDropDown();
    QTableView::edit(index);
}

QList<int> DisplayGrid::selectedRowNumbers() const
{
    QList<int> rows;
    // Rows hidden by the filter are left out, even when they are selected.
    for (const QModelIndex &index : selectionModel()->selectedRows())
        if (!isRowHidden(index.row()))
            rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

QList<int> DisplayGrid::rowsToActOn() const
{
    QList<int> rows = selectedRowNumbers();
    // With nothing selected, the current row is used when it is shown.
    if (rows.isEmpty() && currentIndex().row() >= 0 && !isRowHidden(currentIndex().row()))
        rows.append(currentIndex().row());
    return rows;
}

void DisplayGrid::setCurrentCell(int row, int column)
{
    const int count = m_model->rowCount();
    if (row < 0 || row >= count)
        return;
    int shown = row;
    // The search runs down from row to the first shown row and, if none is found, up from row.
    // Example: with rows 3–5 of 0–5 hidden, row 3 lands on row 2.
    while (shown < count && isRowHidden(shown))
        ++shown;
    if (shown == count)
        for (shown = row; shown >= 0 && isRowHidden(shown); --shown) {
        }
    // With every row hidden, the selection is cleared and no cell is made current.
    if (shown < 0) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = m_model->index(shown, column);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

void DisplayGrid::selectRows(const QList<int> &rows, int column)
{
    if (rows.isEmpty())
        return;
    // The first row becomes current and the view scrolls to it. The selection below then replaces
    // the single row chosen here.
    setCurrentCell(rows.first(), column);
    if (rows.size() < 2)
        return;
    QItemSelection selection;
    for (int row : rows)
        if (row >= 0 && row < m_model->rowCount() && !isRowHidden(row))
            selection.select(m_model->index(row, 0), m_model->index(row, m_model->columnCount() - 1));
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

bool DisplayGrid::event(QEvent *event)
{
    // The grid's own keys win over the main window's shortcuts (Ctrl+N is
    // also File New there).
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        // Accepting the override delivers Ctrl+D, Ctrl+N and F5 to the grid as key presses instead
        // of triggering the window's shortcuts.
        if ((ctrl && (key->key() == Qt::Key_D || key->key() == Qt::Key_N)) || key->key() == Qt::Key_F5) {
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
        // m_ctrlD, when set, decides per column whether Ctrl+D opens the list.
        if (!m_ctrlD || m_ctrlD(currentIndex().column()))
            openDropDown();
        return;
    }
    if (ctrl && event->key() == Qt::Key_N) {
        Q_EMIT addNewRequested();
        return;
    }
    if (event->key() == Qt::Key_F5) {
        Q_EMIT refreshRequested();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DisplayGrid::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // A press opens the list only on the button of the current cell. A press on any other cell
    // only makes it current, as usual.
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
    // Typing starts an edit only when the column accepts the first typed character; keys with no
    // text never start one.
    if (trigger == AnyKeyPressed && event && event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent *>(event)->text();
        if (typed.isEmpty() || !m_rules.acceptsStart(index.column(), typed.front()))
            return false;
    } else if (trigger == DoubleClicked || trigger == EditKeyPressed) {
        // A double click or the edit key opens the list on drop-down-only columns. Other columns
        // are checked with a null character, so a column may refuse free editing altogether.
        if (m_rules.dropDownOnly(index.column()))
            m_delegate->requestDropDown();
        else if (!m_rules.acceptsStart(index.column(), QChar()))
            return false;
    }
    return QTableView::edit(index, trigger, event);
}
