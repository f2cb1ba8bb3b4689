// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QSortFilterProxyModel>
#include <QString>

class DisplayTableModel;

// The filter box of a grid: shows the rows of a display table whose text
// columns contain the filter (in any case) or whose number columns start
// with it, in the table's own order. The row header counts the rows shown,
// as a list of its own. An edit does not filter its row away; the next
// change of the filter or refill does.
class DisplayFilterModel final : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit DisplayFilterModel(DisplayTableModel *source, QObject *parent = nullptr);

    DisplayTableModel *displayModel() const { return m_source; }
    void setFilterColumns(const QList<int> &textColumns, const QList<int> &numberColumns);
    void setFilter(const QString &text);
    const QString &filter() const { return m_filter; }
    bool isFiltered() const { return !m_filter.trimmed().isEmpty(); }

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
};
