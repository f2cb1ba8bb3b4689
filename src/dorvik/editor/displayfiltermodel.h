// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QSortFilterProxyModel>
#include <QString>

#include <functional>

class DisplayTableModel;

// The filter box of a grid: shows the rows of a display table whose text
// columns contain the filter (in any case) or whose number columns start
// with it, in the table's own order. The row header counts the rows shown,
// as a list of its own. An edit does not filter its row away; the next
// change of the filter or refill does. A page may add a condition of its
// own (a satellite, a kind of channel): a row is shown when it passes both.
class DisplayFilterModel final : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit DisplayFilterModel(DisplayTableModel *source, QObject *parent = nullptr);

    DisplayTableModel *displayModel() const { return m_source; }
    void setFilterColumns(const QList<int> &textColumns, const QList<int> &numberColumns);
    void setFilter(const QString &text);
    const QString &filter() const { return m_filter; }
    // Whether the page's condition shows the row of the display table;
    // none shows every row.
    using RowCondition = std::function<bool(int sourceRow)>;
    void setRowCondition(RowCondition condition);
    bool hasRowCondition() const { return bool(m_condition); }
    bool isFiltered() const { return !m_filter.trimmed().isEmpty() || hasRowCondition(); }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    // Rows shown again or hidden: one layout change for the whole list,
    // never one signal per row.
    void refilter();

    DisplayTableModel *m_source;
    QString m_filter;
    QList<int> m_textColumns;
    QList<int> m_numberColumns;
    RowCondition m_condition;
};
