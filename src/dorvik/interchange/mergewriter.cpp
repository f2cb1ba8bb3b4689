// SPDX-License-Identifier: GPL-3.0-or-later
#include "mergewriter.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace interchange::merging {

namespace {

// The statements a merge writes with, prepared once.
struct Statements {
    // Each query is bound to the store's database here and prepared once in the body, then reused
    // for every row of the merge, with new values bound by position each time.
    explicit Statements(Store &store)
        : deleteSatellite(store.database())
        , updateSatellite(store.database())
        , insertSatellite(store.database())
        , deleteTransponder(store.database())
        , updateTransponder(store.database())
        , insertTransponder(store.database())
        , deleteChannel(store.database())
        , updateChannel(store.database())
        , insertChannel(store.database())
        , deleteFavorite(store.database())
        , insertFavorite(store.database())
        , renumberChannel(store.database())
    {
        // These column lists fix the positional order of the values that WriteMerge builds, both
        // for inserts and for the SET part of updates, so a column added here needs its value at
        // the same place there; "22KTone" is quoted because an SQL identifier that starts with a
        // digit must be.
        const QString satellite = u"SatNo, Longitude, SatName, LNBPower, LNBType, LNB, LNB_Hi, \"22KTone\", DiSEqC, "
                                  u"Control12V, MotorPosition, DiSEqC_Toneburst, ToneBurst, SatNameBytes"_s;
        const QString transponder = u"Longitude, TransportNo, Frequency, SymbolRate, Polarization, Control12V, "
                                    u"Tone22K, DiSEqC, DiSEqC_Toneburst, ToneBurst, OrgNID, TPID, LocalFrequency"_s;
        const QString channel = u"Longitude, TransportNo, ServiceType, ChannelNo, ServiceName, ServiceID, pmtPID, "
                                u"pcrPID, vidPID, audPID, ttxPID, ParentLock, Scramble, Skip, AC3Flag, MultiAudio, "
                                u"HDTV, audio_channel, audio_mode, AudioVol, CASystemID, PCN, ServiceNameBytes"_s;
        prepare(deleteSatellite, updateSatellite, insertSatellite, u"SatNetwork"_s, satellite);
        prepare(deleteTransponder, updateTransponder, insertTransponder, u"SatTransponder"_s, transponder);
        prepare(deleteChannel, updateChannel, insertChannel, u"SatService"_s, channel);
        renumberChannel.prepare(u"UPDATE SatService SET ChannelNo=? WHERE rowid=?"_s);
        deleteFavorite.prepare(u"DELETE FROM FavoriteListMember WHERE rowid=?"_s);
        insertFavorite.prepare(
            u"INSERT INTO FavoriteListMember (ListNo, SystemType, ServiceType, ChannelNo) VALUES (?, 0, ?, ?)"_s);
    }

    // Builds three statements from one column list: a DELETE by rowid, an UPDATE with one "=?" per
    // column and a last placeholder for the rowid, and an INSERT with as many marks as columns;
    // for "A, B" on T that gives "UPDATE T SET A=?, B=? WHERE rowid=?" and "INSERT INTO T (A, B)
    // VALUES (?, ?)". The split needs exactly ", " between names.
    static void prepare(QSqlQuery &remove, QSqlQuery &update, QSqlQuery &insert, const QString &table,
                        const QString &columns)
    {
        const QStringList names = columns.split(u", "_s);
        remove.prepare(u"DELETE FROM "_s + table + u" WHERE rowid=?"_s);
        update.prepare(u"UPDATE "_s + table + u" SET "_s + names.join(u"=?, "_s) + u"=? WHERE rowid=?"_s);
        QStringList marks;
        for (qsizetype k = 0; k < names.size(); ++k)
            marks << u"?"_s;
        insert.prepare(u"INSERT INTO "_s + table + u" ("_s + columns + u") VALUES ("_s + marks.join(u", "_s) + u')');
    }

    // Binds values[k] to placeholder k, so the list must cover every placeholder in order, the
    // rowid last for updates; returns the store's error on failure, nothing on success.
    SqlStatus run(QSqlQuery &query, const QVariantList &values)
    {
        for (qsizetype k = 0; k < values.size(); ++k)
            query.bindValue(int(k), values[k]);
        if (!query.exec())
            return Store::errorOf(query.lastError());
        return std::nullopt;
    }

    QSqlQuery deleteSatellite, updateSatellite, insertSatellite;
    QSqlQuery deleteTransponder, updateTransponder, insertTransponder;
    QSqlQuery deleteChannel, updateChannel, insertChannel;
    QSqlQuery deleteFavorite, insertFavorite;
    QSqlQuery renumberChannel;
};

// The favourite entries follow the channels: those of the store's
// channels that no longer hold go, the missing ones come. Entries that
// point at no channel of the store are left alone.
SqlStatus writeFavorites(Store &store, Statements &q, const MergeModel &model, const DatabaseSnapshot &base)
{
    // Packs a favourite entry into one number: the list from bit 40 up, the low 8 bits of the type
    // at bits 32-39, the number as 32 unsigned bits; list 2, type 1, number 5 gives
    // (2<<40)|(1<<32)|5. List 0 stands for the store's own channel set.
    const auto key = [](int list, int type, int number) {
        return (qint64(list) << 40) | (qint64(type & 0xff) << 32) | quint32(number);
    };
    // Keyed by the base's old numbers, so only favourite rows that pointed at a channel of the
    // base are considered below.
    QSet<qint64> stored; // type and number of the store's channels
    for (const ChannelRow &c : base.channels)
        stored.insert(key(0, c.serviceType, c.channelNo));
    QSet<qint64> wanted;
    // One key per favourite bit of each surviving channel, bit list-1 meaning list number list,
    // keyed by the channel's new number.
    for (const Channel &c : model.channels)
        if (!c.gone)
            for (int list = 1; list <= kFavoriteLists; ++list)
                if (c.row.favorites & (1 << (list - 1)))
                    wanted.insert(key(list, c.row.serviceType, c.newNo));
    QSqlQuery read(store.database());
    read.setForwardOnly(true);
    if (!read.exec(u"SELECT rowid, ListNo, ServiceType, ChannelNo FROM FavoriteListMember WHERE SystemType=0"_s))
        return Store::errorOf(read.lastError());
    QList<qint64> drop;
    while (read.next()) {
        const int list = read.value(1).toInt();
        const int type = read.value(2).toInt();
        const int number = read.value(3).toInt();
        // Rows of unknown lists or of numbers no base channel held are left as they are.
        if (list < 1 || list > kFavoriteLists || !stored.contains(key(0, type, number)))
            continue;
        // A row already wanted is kept and taken out of wanted, so it is not inserted again; a
        // second identical row finds its key gone and is deleted. A channel whose number changed
        // loses its old row here and gets a new one below.
        if (!wanted.remove(key(list, type, number)))
            drop.append(read.value(0).toLongLong());
    }
    // Ends the read before the deletes run on the same database.
    read.finish();
    for (const qint64 rowid : std::as_const(drop))
        if (SqlStatus failed = q.run(q.deleteFavorite, {rowid}))
            return failed;
    // What is left in wanted is missing; sorted so the inserts go by list, type and number, the
    // same each run.
    QList<qint64> add(wanted.cbegin(), wanted.cend());
    std::sort(add.begin(), add.end());
    for (const qint64 k : std::as_const(add))
        if (SqlStatus failed
            = q.run(q.insertFavorite, {int(k >> 40), int((k >> 32) & 0xff), int(quint32(k & 0xffffffff))}))
            return failed;
    return std::nullopt;
}

} // namespace

// Writes satellites, then transponders, then channels, then favourites; each existing row is
// addressed by its rowid from the base, and the first failing statement ends the write with its
// error.
SqlStatus WriteMerge(Store &store, const MergeModel &model, const DatabaseSnapshot &base)
{
    Statements q(store);
    for (const Satellite &s : model.satellites) {
        // A row removed that was in the store is deleted; one that was both brought over and
        // removed never reached the store, so nothing is written for it.
        if (s.gone && !s.fresh) {
            if (SqlStatus failed = q.run(q.deleteSatellite, {s.row.rowid}))
                return failed;
            continue;
        }
        if (s.gone)
            continue;
        // The same order as the satellite column list, newNo going into SatNo.
        const QVariantList values{s.newNo, s.row.longitude, s.row.name, s.row.lnbPower, s.row.lnbType, s.row.lnb,
                                  s.row.lnbHi, s.row.tone22k, s.row.diseqc, s.row.control12v,
                                  s.row.motorPosition, s.row.diseqcToneburst, s.row.toneBurst,
                                  s.row.nameBytes};
        if (s.fresh) {
            if (SqlStatus failed = q.run(q.insertSatellite, values))
                return failed;
        } else if (s.dirty || s.newNo != s.row.satNo) {
            // Rows neither changed nor renumbered are not written at all; the rowid goes last for
            // the WHERE.
            if (SqlStatus failed = q.run(q.updateSatellite, values + QVariantList{s.row.rowid}))
                return failed;
        }
    }
    for (const Transponder &t : model.transponders) {
        if (t.gone) {
            if (!t.fresh)
                if (SqlStatus failed = q.run(q.deleteTransponder, {t.row.rowid}))
                    return failed;
            continue;
        }
        // newNo goes into TransportNo, in the order of the transponder column list.
        const QVariantList values{t.row.longitude, t.newNo, t.row.frequency, t.row.symbolRate,
                                  t.row.polarization, t.row.control12v, t.row.tone22k, t.row.diseqc,
                                  t.row.diseqcToneburst, t.row.toneBurst, t.row.orgNid, t.row.tpid,
                                  t.row.localFrequency};
        if (t.fresh) {
            if (SqlStatus failed = q.run(q.insertTransponder, values))
                return failed;
        } else if (t.dirty || t.newNo != t.row.transportNo) {
            if (SqlStatus failed = q.run(q.updateTransponder, values + QVariantList{t.row.rowid}))
                return failed;
        }
    }
    for (const Channel &c : model.channels) {
        if (c.gone) {
            if (!c.fresh)
                if (SqlStatus failed = q.run(q.deleteChannel, {c.row.rowid}))
                    return failed;
            continue;
        }
        const ChannelRow &r = c.row;
        // A channel on a model transponder takes that transponder's longitude and new number, so a
        // renumbered or new transponder carries its channels along; with -1 the row keeps its own.
        const int longitude = c.transponder >= 0 ? model.transponders[c.transponder].row.longitude : r.longitude;
        const int transportNo = c.transponder >= 0 ? model.transponders[c.transponder].newNo : r.transportNo;
        const QVariantList values{longitude, transportNo, r.serviceType, c.newNo, r.name, r.serviceId, r.pmtPid,
                                  r.pcrPid, r.vidPid, r.audPid, r.ttxPid, r.parentLock, r.scramble, r.skip,
                                  r.ac3, r.multiAudio, r.hdtv, r.audioChannel, r.audioMode, r.audioVolume,
                                  r.caSystemId, r.pcn, r.nameBytes};
        if (c.fresh) {
            if (SqlStatus failed = q.run(q.insertChannel, values))
                return failed;
        } else if (c.dirty || longitude != r.longitude || transportNo != r.transportNo) {
            // A full update when the channel changed or its transponder moved or was renumbered.
            if (SqlStatus failed = q.run(q.updateChannel, values + QVariantList{r.rowid}))
                return failed;
        } else if (c.newNo != r.channelNo) {
            // Only shifted: the number alone, which is most rows of a
            // merge that adds or removes near the top of a long list.
            if (SqlStatus failed = q.run(q.renumberChannel, {c.newNo, r.rowid}))
                return failed;
        }
    }
    // Last, so the model's new channel numbers are final when the favourite entries are matched
    // against them.
    return writeFavorites(store, q, model, base);
}

} // namespace interchange::merging
