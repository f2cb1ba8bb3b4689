// SPDX-License-Identifier: GPL-3.0-or-later
#include "channelorder.h"

#include "channeledits.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace channel {

namespace {

// The chosen numbers within 1..count, once each, ascending.
QList<int> validChosen(int count, const QList<int> &chosen)
{
    // Example: count 5 and chosen {4, 9, 2, 4, 0} give {2, 4}. Out-of-range numbers are dropped,
    // and sort followed by unique removes the repeats.
    QList<int> out;
    for (int n : chosen)
        if (n >= 1 && n <= count)
            out.append(n);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

int channelCount(Store &store, int serviceType)
{
    // If the scalar query gives no value, the count is taken as 0.
    return store.scalar(u"SELECT COUNT(*) FROM SatService WHERE ServiceType=?"_s, {serviceType})
        .value_or(QVariant(0))
        .toInt();
}

} // namespace

// Example: count 6, chosen {2, 5}, first 3. The block is {2, 5} and the rest is {1, 3, 4, 6}; two
// of the rest go before the block, giving {1, 3, 2, 5, 4, 6}, so old 2 becomes number 3 and old 5
// becomes 4.
QList<int> PlaceBlock(int count, const QList<int> &chosen, int first)
{
    const QList<int> block = validChosen(count, chosen);
    QList<int> rest;
    rest.reserve(count);
    const QSet<int> inBlock(block.cbegin(), block.cend());
    for (int n = 1; n <= count; ++n)
        if (!inBlock.contains(n))
            rest.append(n);
    // A first of 0 or below puts the block at the top. A first past the end is clamped, so with
    // first 9 in the example above the order is {1, 3, 4, 6, 2, 5}.
    const qsizetype at = std::clamp<qsizetype>(first - 1, 0, rest.size());
    QList<int> order = rest.mid(0, at);
    order.append(block);
    order.append(rest.mid(at));
    return order;
}

// Starts from the unchanged order 1..count and swaps in place. A step of 0 returns it as is.
QList<int> StepOrder(int count, const QList<int> &chosen, int step)
{
    QList<int> order;
    order.reserve(count);
    for (int n = 1; n <= count; ++n)
        order.append(n);
    const QList<int> moving = validChosen(count, chosen);
    const QSet<int> selected(moving.cbegin(), moving.cend());
    // Walk towards the edge the selection moves away from, so a chosen
    // channel swaps with an unchosen neighbour only; a chosen neighbour
    // that could not move holds the ones behind it.
    if (step < 0) {
        // Example: count 5, chosen {1, 2, 4}, step -1. At index 1, old 2 has the chosen old 1
        // above it and stays. At index 3, old 4 swaps with old 3, giving {1, 2, 4, 3, 5}. After a
        // swap the unchosen channel sits behind, so the next chosen channel can still pass it.
        for (int i = 1; i < count; ++i)
            if (selected.contains(order[i]) && !selected.contains(order[i - 1]))
                std::swap(order[i], order[i - 1]);
    } else if (step > 0) {
        // The mirror of the upward walk: it runs from the second last index to the top, so the
        // channels at the bottom edge hold their place.
        for (int i = count - 2; i >= 0; --i)
            if (selected.contains(order[i]) && !selected.contains(order[i + 1]))
                std::swap(order[i], order[i + 1]);
    }
    return order;
}

QList<int> NumbersAfter(const QList<int> &order, const QList<int> &chosen)
{
    // Walks the positions of order, so the numbers come out ascending whatever the order of
    // chosen. Example: order {1, 3, 2, 5, 4, 6} and chosen {2, 5} give {3, 4}.
    const QSet<int> wanted(chosen.cbegin(), chosen.cend());
    QList<int> out;
    for (qsizetype i = 0; i < order.size(); ++i)
        if (wanted.contains(order[i]))
            out.append(int(i + 1));
    return out;
}

SqlStatus ApplyOrder(Store &store, int serviceType, const QList<int> &order)
{
    const int count = channelCount(store, serviceType);
    // The order must cover every channel of the type, and the type's highest number must equal its
    // count.
    if (order.size() != count || GetMaxChannelNo(store, -1, serviceType) != count)
        return SqlError{u"0"_s, u"The channel numbers are not in order."_s};
    // Indexed 1..count; a number out of range or seen twice refuses the whole order, so order is a
    // permutation.
    QList<bool> seen(count + 1, false);
    for (int n : order) {
        if (n < 1 || n > count || seen[n])
            return SqlError{u"0"_s, u"The channel numbers are not in order."_s};
        seen[n] = true;
    }

    Store::Transaction transaction(store);
    SqlStatus failed;
    // After the first failure, later statements are skipped and that first error is kept.
    const auto run = [&](const QString &sql, const QVariantList &values = {}) {
        if (!failed)
            failed = store.exec(sql, values);
    };
    run(u"CREATE TEMP TABLE IF NOT EXISTS tmpChannelOrder (OldNo INTEGER PRIMARY KEY, NewNo INTEGER)"_s);
    // The table may already exist from an earlier call, so it is emptied before use.
    run(u"DELETE FROM tmpChannelOrder"_s);
    // Only the channels whose number changes go through the table.
    QStringList rows;
    // Example: order {1, 3, 2} gives rows (3,2) and (2,3); position 1 keeps its number and gets no
    // row. With no rows, the updates change nothing.
    for (qsizetype i = 0; i < order.size(); ++i)
        if (order[i] != i + 1)
            rows.append(u"("_s + QString::number(order[i]) + u","_s + QString::number(i + 1) + u")"_s);
    // Rows go in by the few hundred: one statement each would be slow for a
    // long list, and SQLite limits the length of a single statement.
    constexpr qsizetype kRowsPerInsert = 500;
    for (qsizetype at = 0; at < rows.size(); at += kRowsPerInsert)
        run(u"INSERT INTO tmpChannelOrder VALUES "_s + rows.mid(at, kRowsPerInsert).join(u','));
    // Each table is renumbered in one UPDATE … FROM, joined on the old number. Every row is
    // matched by its value before the statement, so a swap of 2 and 3 does not turn 2 into 3 and
    // then back. Favourite entries of the type follow their services.
    for (const QString &table : {u"SatService"_s, u"FavoriteListMember"_s})
        run(u"UPDATE "_s + table + u" SET ChannelNo=o.NewNo FROM tmpChannelOrder AS o WHERE "_s + table
                + u".ServiceType=? AND "_s + table + u".ChannelNo=o.OldNo"_s,
            {serviceType});
    // The scratch rows are cleared inside the same transaction.
    run(u"DELETE FROM tmpChannelOrder"_s);
    // A failure returns before the commit.
    if (failed)
        return failed;
    if (!transaction.commit())
        return SqlError{u"0"_s, u"The changes could not be committed."_s};
    return std::nullopt;
}

SqlStatus MoveChannelsTo(Store &store, int serviceType, const QList<int> &chosen, int first, QList<int> *placed)
{
    // placed is computed from the proposed order before ApplyOrder runs, and it is set whether or
    // not the order is then written.
    const QList<int> order = PlaceBlock(channelCount(store, serviceType), chosen, first);
    if (placed)
        *placed = NumbersAfter(order, chosen);
    return ApplyOrder(store, serviceType, order);
}

SqlStatus StepChannels(Store &store, int serviceType, const QList<int> &chosen, int step, QList<int> *placed)
{
    // Same pattern as MoveChannelsTo, with StepOrder's one-place move.
    const QList<int> order = StepOrder(channelCount(store, serviceType), chosen, step);
    if (placed)
        *placed = NumbersAfter(order, chosen);
    return ApplyOrder(store, serviceType, order);
}

QList<int> FindDuplicates(Store &store, int serviceType)
{
    QSqlQuery query(store.database());
    query.setForwardOnly(true);
    // The LEFT JOIN keeps services with no matching transponder; their transponder values read as
    // 0. The ORDER BY makes the first channel met in each group the lowest-numbered one.
    query.prepare(u"SELECT s.ChannelNo, IFNULL(s.ServiceID,0), IFNULL(t.TPID,0), IFNULL(t.OrgNID,0), "
                  u"IFNULL(s.ServiceName,''), IFNULL(t.Frequency,0) FROM SatService s LEFT JOIN SatTransponder t "
                  u"ON t.Longitude=s.Longitude AND t.TransportNo=s.TransportNo WHERE s.ServiceType=? "
                  u"ORDER BY s.ChannelNo"_s);
    query.addBindValue(serviceType);
    QList<int> copies;
    if (!query.exec())
        return copies;
    QSet<QString> seen;
    while (query.next()) {
        const qint64 serviceID = query.value(1).toLongLong();
        // The name as the receiver shows it: trailing blanks are padding.
        const QString key = serviceID != 0
            ? u"I%1:%2:%3"_s.arg(serviceID).arg(query.value(2).toLongLong()).arg(query.value(3).toLongLong())
            : u"N%1:"_s.arg(query.value(5).toLongLong()) + query.value(4).toString().trimmed();
        // The first channel with a key is kept; every later one with the same key is a copy.
        if (seen.contains(key))
            copies.append(query.value(0).toInt());
        else
            seen.insert(key);
    }
    return copies;
}

} // namespace channel
