// SPDX-License-Identifier: GPL-3.0-or-later
#include "channelmanagerdata.h"

#include "container/qmrdb.h"

#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace channelmanager {

namespace {

// Channel numbers go into a statement as an IN list in slices of this size,
// so that a move of thousands of entries is a few statements, not thousands.
constexpr qsizetype kSlice = 500;

// Maps a Tab value to the tmpManager and SatService column holding that flag; the array follows
// the order of the Tab enum, and FavoriteTab (0) has no column, so it gives an empty string. The
// index is not checked: callers pass a flag tab only, after their own range test.
const QString &flagColumn(int tab)
{
    static const QString columns[] = {QString(), u"ParentLock"_s, u"Scramble"_s, u"Skip"_s};
    return columns[tab];
}

// A commit that fails is turned into an SqlError; std::nullopt means the changes are in.
SqlStatus commitOrFail(Store::Transaction &transaction)
{
    if (!transaction.commit())
        return SqlError{u"0"_s, u"The changes could not be committed."_s};
    return std::nullopt;
}

// Runs the statements in order inside one transaction. The first one that fails ends the run and
// its error is returned without a commit, so the later statements are never run.
SqlStatus runAll(Store &store, const QStringList &statements)
{
    Store::Transaction transaction(store);
    for (const QString &sql : statements)
        if (SqlStatus failed = store.exec(sql))
            return failed;
    return commitOrFail(transaction);
}

// "(3,7,12)": the numbers come from our own lists, never from typing.
QString numberList(const QList<int> &channels)
{
    // Renders a non-empty slice as an SQL IN list, e.g. {3, 7, 12} gives "(3,7,12)"; an empty list
    // would give "()".
    QStringList numbers;
    numbers.reserve(channels.size());
    for (int channel : channels)
        numbers << QString::number(channel);
    return u'(' + numbers.join(u',') + u')';
}

} // namespace

QString EntryText(int channelNo, const QString &name)
{
    // The number is padded with zeros to a width of at least four: 7 and "News" give "0007 News",
    // while 12345 stays "12345 News".
    return u"%1 "_s.arg(channelNo, 4, 10, QChar(u'0')) + name;
}

int ChannelOfEntry(const QString &text)
{
    // Read up to the blank rather than four characters, so that channel
    // 10000 and above are not taken for 1000.
    bool ok = false;
    // Takes the text before the first blank; when that is not a number, toInt reports failure and
    // the result is 0.
    const int channel = text.section(u' ', 0, 0).toInt(&ok);
    return ok ? channel : 0;
}

SqlStatus Load(Store &store)
{
    // The deletes come before the inserts, so a second Load replaces the scratch rows rather than
    // doubling them. All four statements share one transaction.
    return runAll(store, {
        u"DELETE FROM tmpFavorite"_s,
        u"DELETE FROM tmpManager"_s,
        u"INSERT INTO tmpFavorite (ListNo,SystemType,ServiceType,ChannelNo) "
        u"SELECT ListNo,SystemType,ServiceType,ChannelNo FROM FavoriteListMember"_s,
        u"INSERT INTO tmpManager (ServiceType,ChannelNo,ServiceName,ParentLock,Scramble,Skip) "
        u"SELECT ServiceType,ChannelNo,ServiceName,ParentLock,Scramble,Skip FROM SatService"_s,
    });
}

QList<Group> FavoriteGroups(Store &store)
{
    QList<Group> groups;
    QSqlQuery query(store.database());
    query.setForwardOnly(true);
    query.prepare(u"SELECT ListNo, ListName FROM FavoriteList WHERE ListNo<=? ORDER BY ListNo"_s);
    // Only lists numbered up to QMRGetMaximumFavorites() are offered. If the query fails, the list
    // is empty.
    query.addBindValue(QMRGetMaximumFavorites());
    if (!query.exec())
        return groups;
    while (query.next()) {
        const int listNo = query.value(0).toInt();
        groups.append({listNo, QString::number(listNo) + u'-' + query.value(1).toString()});
    }
    return groups;
}

TabLists ListsOf(Store &store, int tab, int serviceType, int group)
{
    TabLists lists;
    // A tab out of range, or the favourite tab before a group is chosen, gives two empty lists
    // without a query.
    if (tab < FavoriteTab || tab >= TabCount || (tab == FavoriteTab && group == kNoGroup))
        return lists;
    QSqlQuery query(store.database());
    query.setForwardOnly(true);
    if (tab == FavoriteTab) {
        // Names come from SatService, membership from the pending copy. The
        // subquery does not depend on the row, so SQLite runs it once.
        query.prepare(u"SELECT ChannelNo, ServiceName, ChannelNo IN (SELECT ChannelNo FROM tmpFavorite "
                      u"WHERE SystemType=0 AND ServiceType=? AND ListNo=?) "
                      u"FROM SatService WHERE ServiceType=? ORDER BY ChannelNo"_s);
        // The placeholders run inner ServiceType, inner ListNo, then outer ServiceType. The bind
        // after the branch supplies the outer one here and the only one in the flag branch.
        query.addBindValue(serviceType);
        query.addBindValue(group);
    } else {
        // A column name cannot be a bound value, so it is spliced into the text. It only comes
        // from flagColumn's fixed list.
        query.prepare(u"SELECT ChannelNo, ServiceName, "_s + flagColumn(tab)
                      + u"=1 FROM tmpManager WHERE ServiceType=? ORDER BY ChannelNo"_s);
    }
    query.addBindValue(serviceType);
    if (!query.exec())
        return lists;
    while (query.next()) {
        const int channel = query.value(0).toInt();
        // The third column is 1 or 0, a member of the group or a set flag, and it decides which
        // list gets the entry. Rows arrive ordered by ChannelNo, so both lists stay in channel
        // order.
        Entry entry{channel, EntryText(channel, query.value(1).toString())};
        (query.value(2).toBool() ? lists.set : lists.unset).append(std::move(entry));
    }
    return lists;
}

SqlStatus RecordMove(Store &store, int tab, int serviceType, int group, const QList<int> &channels, bool toSet)
{
    // As in ListsOf, an invalid tab or a favourite tab with no group records nothing, but it
    // reports success.
    if (tab < FavoriteTab || tab >= TabCount || (tab == FavoriteTab && group == kNoGroup))
        return std::nullopt;
    // One transaction covers every slice, so a move is recorded whole or not at all.
    Store::Transaction transaction(store);
    // Example: 1200 channels run as slices at 0, 500 and 1000, holding 500, 500 and 200 numbers.
    for (qsizetype at = 0; at < channels.size(); at += kSlice) {
        const QString in = numberList(channels.mid(at, kSlice));
        SqlStatus failed;
        // A flag tab writes 1 or 0 into tmpManager. The favourite tab inserts members (toSet) or
        // deletes them. The insert's subquery leaves out NULL channel numbers because, in SQL, NOT
        // IN over a list that holds a NULL is never true, and nothing would be inserted.
        if (tab != FavoriteTab) {
            failed = store.exec(u"UPDATE tmpManager SET "_s + flagColumn(tab)
                                    + u"=? WHERE ServiceType=? AND ChannelNo IN "_s + in,
                                {toSet ? 1 : 0, serviceType});
        } else if (toSet) {
            // Only services that exist become members, each once.
            failed = store.exec(u"INSERT INTO tmpFavorite (ListNo,SystemType,ServiceType,ChannelNo) "
                                u"SELECT DISTINCT ?,0,ServiceType,ChannelNo FROM SatService WHERE ServiceType=? "
                                u"AND ChannelNo IN "_s + in
                                    + u" AND ChannelNo NOT IN (SELECT ChannelNo FROM tmpFavorite WHERE ListNo=? "
                                      u"AND SystemType=0 AND ServiceType=? AND ChannelNo IS NOT NULL)"_s,
                                {group, serviceType, group, serviceType});
        } else {
            // Only the memberships of this group, this service type and SystemType 0 are removed.
            failed = store.exec(u"DELETE FROM tmpFavorite WHERE ListNo=? AND SystemType=0 AND ServiceType=? "
                                u"AND ChannelNo IN "_s + in,
                                {group, serviceType});
        }
        // The first slice that fails stops the loop before any commit.
        if (failed)
            return failed;
    }
    return commitOrFail(transaction);
}

// Builds 2 service types × 2 values × 3 flags = 12 updates. For example, type 0, value 1 and
// ParentLock sets ParentLock=1 on every type-0 service whose pending row has ParentLock=1. Writing
// both values this way copies each pending flag, and services with no tmpManager row keep theirs.
SqlStatus Apply(Store &store)
{
    QStringList statements;
    for (int type = 0; type <= 1; ++type)
        for (int value = 0; value <= 1; ++value)
            for (int tab = ParentLockTab; tab <= SkipTab; ++tab) {
                const QString &field = flagColumn(tab);
                // Every %N marker takes its arg, so %3 fills both ServiceType conditions with the
                // same type. All three values are numbers or fixed column names.
                statements << u"UPDATE SatService SET %1=%2 WHERE ServiceType=%3 AND ChannelNo IN "
                              u"(SELECT ChannelNo FROM tmpManager WHERE ServiceType=%3 AND %1=%2)"_s
                                  .arg(field)
                                  .arg(value)
                                  .arg(type);
            }
    // Only the DVB-S memberships are replaced, so only those are copied back:
    // a membership of another system would otherwise be doubled.
    statements << u"DELETE FROM FavoriteListMember WHERE SystemType=0"_s
               << u"INSERT INTO FavoriteListMember (ListNo,SystemType,ServiceType,ChannelNo) "
                  u"SELECT ListNo,SystemType,ServiceType,ChannelNo FROM tmpFavorite WHERE SystemType=0"_s;
    // The 12 updates, the delete and the insert run in one transaction; the first failure stops
    // the rest.
    return runAll(store, statements);
}

bool IsBlankName(const QString &name)
{
    // A name made of blanks only counts as empty.
    return name.trimmed().isEmpty();
}

QString StoredName(const QString &name)
{
    // A name longer than 16 characters keeps its first 16; a shorter one is unchanged.
    return name.left(kNameLength);
}

SqlStatus RenameFavorite(Store &store, int listNo, const QString &name)
{
    // A blank name changes nothing and still reports success.
    if (IsBlankName(name))
        return std::nullopt;
    // The rename is written to FavoriteList at once, not through the scratch tables, so Apply is
    // not needed for it.
    return store.exec(u"UPDATE FavoriteList SET ListName=? WHERE ListNo=?"_s, {StoredName(name), listNo});
}

} // namespace channelmanager
