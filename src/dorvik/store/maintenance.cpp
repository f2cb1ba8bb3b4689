// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance.h"

using namespace Qt::Literals::StringLiterals;

namespace {

qint64 aggregate(Store &store, const QString &sql, const QVariantList &values)
{
    const std::optional<QVariant> value = store.scalar(sql, values);
    return value && !value->isNull() ? value->toLongLong() : 0;
}

SqlStatus committed(Store::Transaction &transaction)
{
    if (!transaction.commit())
        return SqlError{u"0"_s, u"The changes could not be committed."_s};
    return std::nullopt;
}

// Runs statements in one transaction; the first failure is returned and
// nothing of the group lands.
SqlStatus inTransaction(Store &store, const QList<std::pair<QString, QVariantList>> &statements)
{
    Store::Transaction transaction(store);
    for (const auto &[sql, values] : statements)
        if (SqlStatus failed = store.exec(sql, values))
            return failed;
    return committed(transaction);
}

// Numbers the rows of a group 1..n in their old order. The new numbers are
// worked out once into a scratch table, then applied with one UPDATE each:
// the same result as closing the gaps row by row, at a fraction of the cost.
// Rows with the same number keep the order they were stored in.
const QString kScratch = u"CREATE TEMP TABLE IF NOT EXISTS renumber (id INTEGER, grp INTEGER, old INTEGER, "
                         u"new INTEGER)"_s;
const QString kClearScratch = u"DELETE FROM temp.renumber"_s;

} // namespace

int CountRows(Store &store, const QString &clause, const QVariantList &values)
{
    return static_cast<int>(aggregate(store, u"SELECT COUNT(*) AS Total "_s + clause, values));
}

qint64 MaxValue(Store &store, const QString &column, const QString &clause, const QVariantList &values)
{
    return aggregate(store, u"SELECT MAX("_s + column + u") AS MaxNo "_s + clause, values);
}

qint64 MinValue(Store &store, const QString &column, const QString &clause, const QVariantList &values)
{
    return aggregate(store, u"SELECT MIN("_s + column + u") AS MinNo "_s + clause, values);
}

QVariant SatelliteField(Store &store, int longitude, const QString &column)
{
    // column is one of our own names, never a user's text.
    const QString quoted = u'"' + QString(column).remove(u'"') + u'"';
    return store.scalar(u"SELECT "_s + quoted + u" FROM SatNetwork WHERE Longitude=?"_s, {longitude})
        .value_or(QVariant());
}

SqlStatus DeleteAll(Store &store)
{
    return inTransaction(store, {{u"DELETE FROM SatNetwork"_s, {}},
                                 {u"DELETE FROM SatTransponder"_s, {}},
                                 {u"DELETE FROM SatService"_s, {}},
                                 {u"DELETE FROM FavoriteListMember"_s, {}}});
}

SqlStatus DeleteSatellite(Store &store, int longitude, bool withSatellite)
{
    QList<std::pair<QString, QVariantList>> statements;
    if (withSatellite)
        statements.append({u"DELETE FROM SatNetwork WHERE Longitude=?"_s, {longitude}});
    statements.append({u"DELETE FROM SatTransponder WHERE Longitude=?"_s, {longitude}});
    // The favourite entries go before the services, whose numbers find them.
    statements.append({u"DELETE FROM FavoriteListMember WHERE ServiceType IN (0,1,2) AND EXISTS (SELECT 1 FROM "
                       u"SatService s WHERE s.Longitude=? AND s.ServiceType=FavoriteListMember.ServiceType AND "
                       u"s.ChannelNo=FavoriteListMember.ChannelNo)"_s,
                       {longitude}});
    statements.append({u"DELETE FROM SatService WHERE Longitude=?"_s, {longitude}});
    return inTransaction(store, statements);
}

SqlStatus DeleteTransponder(Store &store, int longitude, int transportNo)
{
    return inTransaction(
        store, {{u"DELETE FROM SatTransponder WHERE Longitude=? AND TransportNo=?"_s, {longitude, transportNo}},
                {u"DELETE FROM FavoriteListMember WHERE ServiceType IN (0,1) AND EXISTS (SELECT 1 FROM SatService s "
                 u"WHERE s.Longitude=? AND s.TransportNo=? AND s.ServiceType=FavoriteListMember.ServiceType AND "
                 u"s.ChannelNo=FavoriteListMember.ChannelNo)"_s,
                 {longitude, transportNo}},
                {u"DELETE FROM SatService WHERE Longitude=? AND TransportNo=?"_s, {longitude, transportNo}}});
}

SqlStatus RenumberChannels(Store &store)
{
    return inTransaction(
        store,
        {{kScratch, {}},
         {kClearScratch, {}},
         {u"INSERT INTO temp.renumber SELECT rowid, ServiceType, ChannelNo, ROW_NUMBER() OVER (PARTITION BY "
          u"ServiceType ORDER BY ChannelNo, rowid) FROM SatService WHERE ServiceType IN (0,1)"_s,
          {}},
         // A favourite entry follows the channel that had its number.
         {u"UPDATE FavoriteListMember SET ChannelNo=r.new FROM (SELECT grp, old, MIN(new) AS new FROM temp.renumber "
          u"GROUP BY grp, old) AS r WHERE FavoriteListMember.ServiceType=r.grp AND FavoriteListMember.ChannelNo=r.old "
          u"AND r.old IS NOT r.new"_s,
          {}},
         {u"UPDATE SatService SET ChannelNo=r.new FROM temp.renumber AS r WHERE SatService.rowid=r.id AND "
          u"r.old IS NOT r.new"_s,
          {}},
         {kClearScratch, {}}});
}

SqlStatus RenumberSatellites(Store &store)
{
    Store::Transaction transaction(store);
    if (SqlStatus failed = inTransaction(
            store, {{u"UPDATE SatNetwork SET SatNo=r.new FROM (SELECT rowid AS id, SatNo AS old, ROW_NUMBER() OVER "
                     u"(ORDER BY SatNo, rowid) AS new FROM SatNetwork) AS r WHERE SatNetwork.rowid=r.id AND "
                     u"r.old IS NOT r.new"_s,
                     {}}}))
        return failed;
    if (SqlStatus failed = RenumberChannels(store))
        return failed;
    return committed(transaction);
}

SqlStatus RenumberTransponders(Store &store, int longitude)
{
    Store::Transaction transaction(store);
    // The services name their transponder by number: they move with it, or
    // they would be left behind on a number that is gone or taken.
    const SqlStatus failed = inTransaction(
        store, {{kScratch, {}},
                {kClearScratch, {}},
                {u"INSERT INTO temp.renumber SELECT rowid, 0, TransportNo, ROW_NUMBER() OVER (ORDER BY TransportNo, "
                 u"rowid) FROM SatTransponder WHERE Longitude=?"_s,
                 {longitude}},
                {u"UPDATE SatService SET TransportNo=r.new FROM (SELECT old, MIN(new) AS new FROM temp.renumber "
                 u"GROUP BY old) AS r WHERE SatService.Longitude=? AND SatService.TransportNo=r.old AND "
                 u"r.old IS NOT r.new"_s,
                 {longitude}},
                {u"UPDATE SatTransponder SET TransportNo=r.new FROM temp.renumber AS r WHERE SatTransponder.rowid=r.id "
                 u"AND r.old IS NOT r.new"_s,
                 {}},
                {kClearScratch, {}}});
    if (failed)
        return failed;
    if (SqlStatus channels = RenumberChannels(store))
        return channels;
    return committed(transaction);
}
