// SPDX-License-Identifier: GPL-3.0-or-later
#include "channelbulk.h"

#include "channeledits.h"

#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace channel {

namespace {

// The numbers as an SQL list; they are integers, so nothing can reach the
// statement but digits and commas. Repeats and order do not matter to IN.
QString numberList(const QList<int> &numbers)
{
    // Each number becomes its decimal text, so the list holds only digits, minus signs and commas;
    // an empty input gives an empty string, which callers never let reach IN.
    QString list;
    list.reserve(numbers.size() * 6);
    for (int number : numbers) {
        if (!list.isEmpty())
            list += u',';
        list += QString::number(number);
    }
    return list;
}

// The rows the last statement of store changed.
int changedRows(Store &store)
{
    // SQLite's changes() counts the rows touched by the most recent INSERT, UPDATE or DELETE, so
    // it is read right after the statement and before the commit; no result counts as 0.
    const std::optional<QVariant> count = store.scalar(u"SELECT changes()"_s);
    return count ? count->toInt() : 0;
}

SqlStatus runCounted(Store &store, const QString &sql, const QVariantList &values, int *count)
{
    // The statement and the reading of its count share this transaction; an early return leaves it
    // without its commit.
    Store::Transaction transaction(store);
    if (SqlStatus failed = store.exec(sql, values))
        return failed;
    const int rows = changedRows(store);
    if (!transaction.commit())
        return SqlError{u"0"_s, u"The changes could not be committed."_s};
    // The count is written only after a successful commit; on any failure the caller keeps the 0
    // the public functions stored first.
    if (count)
        *count = rows;
    return std::nullopt;
}

// Empty for every column but the three flags, which is what IsBulkFlag and SetFlag test.
QString fieldOfFlag(int column)
{
    switch (column) {
    case ParentLock:
        return u"ParentLock"_s;
    case Scramble:
        return u"Scramble"_s;
    case Skip:
        return u"Skip"_s;
    default:
        return {};
    }
}

} // namespace

bool IsBulkFlag(int column)
{
    return !fieldOfFlag(column).isEmpty();
}

SqlStatus SetFlag(Store &store, int serviceType, const QList<int> &channelNos, int column, bool on, int *changed)
{
    if (changed)
        *changed = 0;
    const QString field = fieldOfFlag(column);
    if (field.isEmpty())
        return SqlError{u"0"_s, u"This column is no flag that can be set on many channels."_s};
    // An empty selection succeeds with changed at 0 and runs nothing. The bound values are {on,
    // serviceType, on}; COALESCE makes a NULL flag count as 0, so clearing passes over NULL rows.
    if (channelNos.isEmpty())
        return std::nullopt;
    // Rows that already hold the value are not written: the edit history
    // then keeps only what really changed.
    return runCounted(store,
                      u"UPDATE SatService SET "_s + field + u"=? WHERE ServiceType=? AND COALESCE("_s + field +
                          u",0)<>? AND ChannelNo IN ("_s + numberList(channelNos) + u')',
                      {on ? 1 : 0, serviceType, on ? 1 : 0}, changed);
}

SqlStatus AddToFavorite(Store &store, int serviceType, int listNo, const QList<int> &channelNos, int *added)
{
    if (added)
        *added = 0;
    // An empty selection runs nothing. The values fill the placeholders in order: the new ListNo,
    // the new ServiceType, the type filter, then the list in NOT EXISTS. GROUP BY keeps one row
    // per ChannelNo even if SatService holds that number twice.
    if (channelNos.isEmpty())
        return std::nullopt;
    // Only channels that exist join, each once.
    return runCounted(store,
                      u"INSERT INTO FavoriteListMember (ListNo,SystemType,ServiceType,ChannelNo) SELECT ?,0,?,"
                      u"ChannelNo FROM SatService s WHERE s.ServiceType=? AND s.ChannelNo IN ("_s +
                          numberList(channelNos) +
                          u") AND NOT EXISTS (SELECT 1 FROM FavoriteListMember f WHERE f.ListNo=? AND "
                          u"f.SystemType=0 AND f.ServiceType=s.ServiceType AND f.ChannelNo=s.ChannelNo) "
                          u"GROUP BY s.ChannelNo ORDER BY s.ChannelNo"_s,
                      {listNo, serviceType, serviceType, listNo}, added);
}

SqlStatus RemoveFromFavorite(Store &store, int serviceType, int listNo, const QList<int> &channelNos, int *removed)
{
    if (removed)
        *removed = 0;
    if (channelNos.isEmpty())
        return std::nullopt;
    // Only entries of list listNo are deleted, so removed counts those; numbers that are not in
    // the list add nothing.
    return runCounted(store,
                      u"DELETE FROM FavoriteListMember WHERE ListNo=? AND SystemType=0 AND ServiceType=? AND "
                      u"ChannelNo IN ("_s +
                          numberList(channelNos) + u')',
                      {listNo, serviceType}, removed);
}

} // namespace channel
