// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/displayfiltermodel.h"
#include "editor/displaytablemodel.h"
#include "griddelegate.h"

#include <QLineEdit>
#include <QTableView>

#include <functional>

// A grid of the database window: the rows of a display table, through the
// filter box's filter, with the page's editors. Rows are named by their place
// in the display table (the model's rows) everywhere in its interface, filter
// or not.

class DisplayGrid final : public QTableView {
    Q_OBJECT

public:
    DisplayGrid(const GridRules &rules, QWidget *parent);
    GridDelegate *gridDelegate() const { return m_delegate; }
    DisplayTableModel *displayModel() const { return m_model; }
    DisplayFilterModel *filterModel() const { return m_filterModel; }
    // The current cell in the model's rows; invalid when there is none.
    QModelIndex currentCell() const;
    // Whether the filter shows the row.
    bool isRowShown(int row) const;
    // The grid's own index of a model cell; invalid when the filter hides it.
    QModelIndex viewIndex(int row, int column) const;
    // Ctrl+D, or the cell's button.
    void openDropDown();
    // The selected rows that the filter shows.
    QList<int> selectedRowNumbers() const;
    // The rows a command acts on: the selected ones, else the current one.
    QList<int> rowsToActOn() const;
    // Makes the cell current and its row the selection; a row the filter
    // hides gives way to the next shown row (or the last shown before it).
    void setCurrentCell(int row, int column);
    void selectRows(const QList<int> &rows, int column);

    // The filter box: rows not matching text are hidden; kept over refills.
    void setFilterColumns(const QList<int> &textColumns, const QList<int> &numberColumns);
    void setFilterText(const QString &text);
    // The page's own condition beside the filter box (none: every row);
    // set again whenever what it tests changes.
    void setRowCondition(DisplayFilterModel::RowCondition condition);
    // Ctrl+A: every row the filter shows becomes the selection, the current
    // row staying where it is when shown.
    void selectAllShown();
    // Field Order: sorts through sort by the current cell's column (the
    // first when none) and keeps that column current.
    void sortByCurrentColumn(const std::function<void(int)> &sort);
    QString filterText() const { return m_filterModel->filter(); }
    bool isFiltered() const { return m_filterModel->isFiltered(); }
    int shownRowCount() const;
    // A filter box for this grid named objectName: typing filters, Ctrl+F
    // anywhere in scope focuses it, Enter in it goes to the grid, Escape in
    // it clears it.
    QLineEdit *makeFilterBox(QWidget *scope, const QString &objectName, const QString &toolTip);
    // "current / rows", or "shown / rows" with a filter on.
    QString rowCounterText() const;

    // Selected rows dropped onto a row are reported by rowsDropped.
    void setRowsDraggable(bool draggable);
    // The header's arrow on the column the rows are sorted by.
    void showSortOrder(int column, bool ascending);
    // The column widths and order the user left this grid with (kept under
    // its object name between runs); the page's column set-up calls it last.
    void applyRememberedColumns();

    // Which columns Ctrl+D opens the list of; every column with one when not set.
    void setCtrlDColumns(std::function<bool(int)> opens) { m_ctrlD = std::move(opens); }

Q_SIGNALS:
    void refreshRequested();
    void addNewRequested();
    // The Delete key: the page's Remove.
    void removeRequested();
    // A word for the status bar (a name typed past its length).
    void notice(const QString &text);
    void sortRequested(int column);
    void filterApplied();
    // The rows (ascending) were dropped on targetRow.
    void rowsDropped(const QList<int> &rows, int targetRow);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Runs change (which refilters) and keeps the current row where shown,
    // else on the nearest shown one.
    void refilter(const std::function<void()> &change);
    bool ownDrag(const QDropEvent *event) const;
    int modelRow(const QModelIndex &viewIndex) const;

    QList<int> m_filterText;
    GridRules m_rules;
    DisplayTableModel *m_model;
    DisplayFilterModel *m_filterModel;
    GridDelegate *m_delegate;
    std::function<bool(int)> m_ctrlD;
    int m_sortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_applyingColumns = false;
};
