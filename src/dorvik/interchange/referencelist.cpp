// SPDX-License-Identifier: GPL-3.0-or-later
#include "referencelist.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace interchange {

namespace {

quint64 idsKey(int onid, int tsid, int sid)
{
    // 16 bits each, onid at bits 32-47, tsid at 16-31, sid at 0-15; onid 1, tsid 2, sid 3 gives
    // 0x100020003.
    return (quint64(onid & 0xFFFF) << 32) | (quint64(tsid & 0xFFFF) << 16) | quint64(sid & 0xFFFF);
}

QString nameKey(const QString &name)
{
    // Runs of whitespace become one blank and case is folded, so "Das  Erste" and "das erste"
    // match.
    return name.simplified().toCaseFolded();
}

struct Channel {
    int channelNo;
    quint64 ids;
    QString name;
};

} // namespace

// A line needs a number of at least 1 in its first field and a second field; the third field, when
// it reads as three hex groups, gives the ids, and a line with neither ids nor a name is skipped.
// "5;News;1-A-2" gives onid 1, tsid 10, sid 2.
ReferenceList ParseReferenceList(const QString &text)
{
    static const QRegularExpression idsPattern(u"^([0-9A-Fa-f]{1,4})-([0-9A-Fa-f]{1,4})-([0-9A-Fa-f]{1,4})$"_s);
    ReferenceList list;
    bool first = true;
    for (QString line : text.split(u'\n')) {
        line = line.trimmed();
        // A byte-order mark left at the start of the text would keep the first number from
        // reading.
        if (line.startsWith(u'\xFEFF'))
            line.remove(0, 1);
        if (line.isEmpty())
            continue;
        // ";" wins whenever the line holds one, so a line split on "," cannot have a comma in its
        // name.
        const QStringList fields = line.split(line.contains(u';') ? u';' : u',');
        bool ok = false;
        const int number = fields.value(0).trimmed().toInt(&ok);
        // A header row, the first line without a number, is no fault.
        const bool header = first && !ok;
        first = false;
        if (!ok || number < 1 || fields.size() < 2) {
            if (!header)
                ++list.skipped;
            continue;
        }
        ReferenceEntry entry;
        entry.number = number;
        entry.name = fields.value(1).trimmed();
        const QRegularExpressionMatch ids = idsPattern.match(fields.value(2).trimmed());
        if (ids.hasMatch()) {
            entry.hasIds = true;
            entry.onid = ids.captured(1).toInt(nullptr, 16);
            entry.tsid = ids.captured(2).toInt(nullptr, 16);
            entry.sid = ids.captured(3).toInt(nullptr, 16);
        } else if (entry.name.isEmpty()) {
            ++list.skipped;
            continue;
        }
        list.entries.append(entry);
    }
    // Stable, so entries with the same number keep their order in the file.
    std::stable_sort(list.entries.begin(), list.entries.end(),
                     [](const ReferenceEntry &a, const ReferenceEntry &b) { return a.number < b.number; });
    return list;
}

QString ReorderReport::summary() const
{
    if (failed)
        return u"The channels were not reordered: "_s + failed->text();
    return u"%1 channel(s) matched by their ids, %2 by name; %3 without a match follow in their old order."_s
        .arg(matchedByIds)
        .arg(matchedByName)
        .arg(unmatched);
}

ReorderReport ApplyReferenceList(Store &store, int serviceType, const ReferenceList &list)
{
    ReorderReport report;
    QList<Channel> channels;
    {
        QSqlQuery query(store.database());
        query.setForwardOnly(true);
        // Channels on no transponder of the store get onid and tsid 0 from the LEFT JOIN and
        // IFNULL, so only an entry with those ids can match them by ids.
        query.prepare(u"SELECT s.ChannelNo, IFNULL(t.OrgNID,0), IFNULL(t.TPID,0), IFNULL(s.ServiceID,0), s.ServiceName "
                      u"FROM SatService s LEFT JOIN SatTransponder t ON t.Longitude=s.Longitude "
                      u"AND t.TransportNo=s.TransportNo WHERE s.ServiceType=? ORDER BY s.ChannelNo"_s);
        query.addBindValue(serviceType);
        if (!query.exec()) {
            report.failed = SqlError{u"0"_s, query.lastError().text()};
            return report;
        }
        while (query.next())
            channels.append({query.value(0).toInt(),
                             idsKey(query.value(1).toInt(), query.value(2).toInt(), query.value(3).toInt()),
                             nameKey(query.value(4).toString())});
    }

    // Each channel is taken once: by ids first, over the whole list, and
    // then by name for the entries still open.
    QMultiHash<quint64, qsizetype> byIds;
    QMultiHash<QString, qsizetype> byName;
    // Inserted from the last channel to the first, because a QMultiHash yields the most recently
    // inserted value of a key first; find then starts at the lowest channel number.
    for (qsizetype i = channels.size() - 1; i >= 0; --i) {
        byIds.insert(channels[i].ids, i);
        byName.insert(channels[i].name, i);
    }
    QList<bool> taken(channels.size(), false);
    QList<qsizetype> matchOf(list.entries.size(), -1);
    // The first channel of the key not yet taken is marked and returned, so entries that repeat a
    // key each take a different channel; -1 when none is left.
    const auto takeFirst = [&](auto &hash, const auto &key) -> qsizetype {
        for (auto it = hash.find(key); it != hash.end() && it.key() == key; ++it)
            if (!taken[*it]) {
                taken[*it] = true;
                return *it;
            }
        return -1;
    };
    // The ids pass runs over all entries before the name pass, so a name match earlier in the list
    // can never take a channel that a later entry names by its ids.
    for (qsizetype e = 0; e < list.entries.size(); ++e) {
        const ReferenceEntry &entry = list.entries[e];
        if (entry.hasIds && (matchOf[e] = takeFirst(byIds, idsKey(entry.onid, entry.tsid, entry.sid))) >= 0)
            ++report.matchedByIds;
    }
    for (qsizetype e = 0; e < list.entries.size(); ++e) {
        const ReferenceEntry &entry = list.entries[e];
        if (matchOf[e] < 0 && !entry.name.isEmpty()
            && (matchOf[e] = takeFirst(byName, nameKey(entry.name))) >= 0)
            ++report.matchedByName;
    }

    // Matched channels in the reference's order, then the unmatched ones in their old number
    // order; the new number is the position plus 1.
    QList<qsizetype> order;
    for (qsizetype m : matchOf)
        if (m >= 0)
            order.append(m);
    for (qsizetype i = 0; i < channels.size(); ++i)
        if (!taken[i]) {
            order.append(i);
            ++report.unmatched;
        }

    // Old number to new through a scratch table, services and favourite
    // memberships in the same statements, in one transaction.
    Store::Transaction transaction(store);
    // After the first failure the remaining statements are not run and that error is the report's.
    const auto run = [&](const QString &sql, const QVariantList &values = {}) {
        if (!report.failed)
            report.failed = store.exec(sql, values);
    };
    // All old-to-new pairs are collected first so that one UPDATE per table sets every number at
    // once; renumbering row by row could make two channels share a number midway.
    run(u"CREATE TEMP TABLE IF NOT EXISTS tmpRenumber (OldNo INTEGER PRIMARY KEY, NewNo INTEGER)"_s);
    run(u"DELETE FROM tmpRenumber"_s);
    for (qsizetype n = 0; n < order.size() && !report.failed; ++n)
        run(u"INSERT INTO tmpRenumber VALUES (?,?)"_s, {channels[order[n]].channelNo, int(n + 1)});
    // Favourite memberships are renumbered with the same mapping and service type, so they follow
    // their services.
    for (const QString &table : {u"SatService"_s, u"FavoriteListMember"_s})
        run(u"UPDATE "_s + table
                + u" SET ChannelNo=(SELECT NewNo FROM tmpRenumber WHERE OldNo="_s + table
                + u".ChannelNo) WHERE ServiceType=? AND ChannelNo IN (SELECT OldNo FROM tmpRenumber)"_s,
            {serviceType});
    run(u"DROP TABLE tmpRenumber"_s);
    // Commits only when every statement succeeded.
    if (!report.failed && !transaction.commit())
        report.failed = SqlError{u"0"_s, u"The changes could not be committed."_s};
    return report;
}

} // namespace interchange
