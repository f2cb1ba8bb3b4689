// SPDX-License-Identifier: GPL-3.0-or-later
#include "displayfiltermodel.h"

#include "displaytablemodel.h"

DisplayFilterModel::DisplayFilterModel(DisplayTableModel *source, QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_source(source)
{
    // A cell edited to something the filter refuses stays on show until the
    // filter changes or the list is filled again.
    setDynamicSortFilter(false);
    setSourceModel(source);
}

void DisplayFilterModel::setFilterColumns(const QList<int> &textColumns, const QList<int> &numberColumns)
{
    m_textColumns = textColumns;
    m_numberColumns = numberColumns;
    refilter();
}

void DisplayFilterModel::setFilter(const QString &text)
{
    m_filter = text;
    refilter();
}

void DisplayFilterModel::setRowCondition(RowCondition condition)
{
    m_condition = std::move(condition);
    refilter();
}

void DisplayFilterModel::refilter()
{
    invalidate();
}

bool DisplayFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    return (!m_condition || m_condition(sourceRow))
        && m_source->rowMatches(sourceRow, m_filter, m_textColumns, m_numberColumns);
}

QVariant DisplayFilterModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The place among the rows shown: with no filter, the place in the list.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return QSortFilterProxyModel::headerData(section, orientation, role);
}
