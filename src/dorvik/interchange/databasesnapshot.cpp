// SPDX-License-Identifier: GPL-3.0-or-later
#include "databasesnapshot.h"

#include "store/records.h"
#include "store/store.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <climits>
#include <tuple>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace interchange {

namespace {

// Each row's values as whole numbers from the given first column on; a NULL
// (a column an edit never set) reads as 0.
template <typename Row, typename Fill>
QList<Row> rows(Store &store, const QString &sql, Fill fill)
{
    // Any query failure, including a failed exec, ends with the rows read so far (none if exec
    // fails), and nothing reports the error to the caller.
    QList<Row> out;
    QSqlQuery query(store.database());
    query.setForwardOnly(true);
    if (!query.exec(sql))
        return out;
    while (query.next()) {
        Row row;
        // fill gets an accessor that reads a column as int, so NULL becomes 0, and the query
        // itself for the text and byte columns.
        fill(row, [&query](int column) { return query.value(column).toInt(); }, query);
        out.append(row);
    }
    return out;
}

} // namespace

// Reads the store's satellites, transponders, channels, favourite memberships and favourite list
// names into one snapshot, in the order SnapshotFromRecords also produces.
DatabaseSnapshot ReadSnapshot(Store &store)
{
    DatabaseSnapshot db;
    db.satellites = rows<SatelliteRow>(
        store,
        u"SELECT SatNo, Longitude, SatName, LNBPower, LNBType, LNB, LNB_Hi, \"22KTone\", DiSEqC, Control12V, "
        u"MotorPosition, DiSEqC_Toneburst, ToneBurst, SatNameBytes, rowid FROM SatNetwork ORDER BY SatNo, Longitude"_s,
        [](SatelliteRow &r, auto v, const QSqlQuery &q) {
            r.satNo = v(0);
            r.longitude = v(1);
            r.name = q.value(2).toString();
            r.lnbPower = v(3);
            r.lnbType = v(4);
            r.lnb = v(5);
            r.lnbHi = v(6);
            r.tone22k = v(7);
            r.diseqc = v(8);
            r.control12v = v(9);
            r.motorPosition = v(10);
            r.diseqcToneburst = v(11);
            r.toneBurst = v(12);
            r.nameBytes = q.value(13).toByteArray();
            r.rowid = q.value(14).toLongLong();
        });

    // Transponders follow their satellite's number; those of a satellite the
    // store does not hold come last, by longitude.
    QHash<int, int> satelliteOrder;
    // Maps each longitude to its satellite number; if two satellites share a longitude, the later
    // row's number wins, because insert replaces the earlier one.
    for (const SatelliteRow &s : std::as_const(db.satellites))
        satelliteOrder.insert(s.longitude, s.satNo);
    db.transponders = rows<TransponderRow>(
        store,
        u"SELECT Longitude, TransportNo, Frequency, SymbolRate, Polarization, Control12V, Tone22K, DiSEqC, "
        u"DiSEqC_Toneburst, ToneBurst, OrgNID, TPID, LocalFrequency, rowid FROM SatTransponder "
        u"ORDER BY Longitude, TransportNo"_s,
        [](TransponderRow &r, auto v, const QSqlQuery &q) {
            r.longitude = v(0);
            r.transportNo = v(1);
            r.frequency = v(2);
            r.symbolRate = v(3);
            r.polarization = v(4);
            r.control12v = v(5);
            r.tone22k = v(6);
            r.diseqc = v(7);
            r.diseqcToneburst = v(8);
            r.toneBurst = v(9);
            r.orgNid = v(10);
            r.tpid = v(11);
            r.localFrequency = v(12);
            r.rowid = q.value(13).toLongLong();
        });
    // The sort is stable, so the SQL order by longitude then transport number still holds within
    // each satellite. Longitudes with no satellite get INT_MAX and end up after all the others,
    // still by longitude.
    std::stable_sort(db.transponders.begin(), db.transponders.end(),
                     [&satelliteOrder](const TransponderRow &a, const TransponderRow &b) {
                         const int sa = satelliteOrder.value(a.longitude, INT_MAX);
                         const int sb = satelliteOrder.value(b.longitude, INT_MAX);
                         return sa < sb;
                     });

    db.channels = rows<ChannelRow>(
        store,
        u"SELECT Longitude, TransportNo, ServiceType, ChannelNo, ServiceName, ServiceID, pmtPID, pcrPID, vidPID, "
        u"audPID, ttxPID, ParentLock, Scramble, Skip, AC3Flag, MultiAudio, HDTV, audio_channel, audio_mode, AudioVol, "
        u"CASystemID, PCN, ServiceNameBytes, rowid FROM SatService ORDER BY ServiceType, ChannelNo"_s,
        [](ChannelRow &r, auto v, const QSqlQuery &q) {
            r.longitude = v(0);
            r.transportNo = v(1);
            r.serviceType = v(2);
            r.channelNo = v(3);
            r.name = q.value(4).toString();
            r.serviceId = v(5);
            r.pmtPid = v(6);
            r.pcrPid = v(7);
            r.vidPid = v(8);
            r.audPid = v(9);
            r.ttxPid = v(10);
            r.parentLock = v(11);
            r.scramble = v(12);
            r.skip = v(13);
            r.ac3 = v(14);
            r.multiAudio = v(15);
            r.hdtv = v(16);
            r.audioChannel = v(17);
            r.audioMode = v(18);
            r.audioVolume = v(19);
            r.caSystemId = v(20);
            r.pcn = v(21);
            r.nameBytes = q.value(22).toByteArray();
            r.rowid = q.value(23).toLongLong();
        });

    // Packs type and number into one 64-bit key, e.g. type 1, channel 5 gives 0x100000005. The
    // number goes through quint32 so a negative value cannot sign-extend into the type bits.
    QHash<qint64, int> byNumber; // type << 32 | channel number -> index
    for (qsizetype i = 0; i < db.channels.size(); ++i)
        byNumber.insert((qint64(db.channels[i].serviceType) << 32) | quint32(db.channels[i].channelNo), int(i));
    QSqlQuery query(store.database());
    query.setForwardOnly(true);
    // Each membership sets bit list-1 in the channel's mask, so list 1 is bit 0. Lists outside
    // 1..kFavoriteLists and members with no matching channel are ignored.
    if (query.exec(u"SELECT ListNo, ServiceType, ChannelNo FROM FavoriteListMember WHERE SystemType=0"_s))
        while (query.next()) {
            const int list = query.value(0).toInt();
            const auto found = byNumber.constFind((qint64(query.value(1).toInt()) << 32)
                                                  | quint32(query.value(2).toInt()));
            if (list >= 1 && list <= kFavoriteLists && found != byNumber.constEnd())
                db.channels[*found].favorites |= 1 << (list - 1);
        }

    // Pre-filled with one empty name per list, so index list-1 is always valid and lists without a
    // row keep an empty name.
    for (int n = 0; n < kFavoriteLists; ++n)
        db.favoriteNames << QString();
    // The same query object is reused here, and exec starts a new result set.
    if (query.exec(u"SELECT ListNo, ListName FROM FavoriteList"_s))
        while (query.next()) {
            const int list = query.value(0).toInt();
            if (list >= 1 && list <= kFavoriteLists)
                db.favoriteNames[list - 1] = query.value(1).toString();
        }
    return db;
}

// Decodes a records image laid out as an info block and then, for each satellite, its record, then
// its transponders, each followed by its services. A truncated image keeps everything read before
// the cut and sets *whole to false.
DatabaseSnapshot SnapshotFromRecords(const QByteArray &bytes, bool *whole)
{
    DatabaseSnapshot db;
    for (int n = 0; n < kFavoriteLists; ++n)
        db.favoriteNames << QString();
    if (whole)
        *whole = true;
    qsizetype at = 0;
    // Returns the next size bytes and advances at. If they would run past the end, it returns
    // nullptr and leaves at unchanged, so every later take also fails.
    const auto take = [&](int size) -> const char * {
        if (at + size > bytes.size()) {
            if (whole)
                *whole = false;
            return nullptr;
        }
        const char *p = bytes.constData() + at;
        at += size;
        return p;
    };
    const char *infoBytes = take(records::kInfoSize);
    if (!infoBytes)
        return db;
    const records::Info info = records::decodeInfo(infoBytes);
    // *whole stays true here: the image was complete, it just yields an empty snapshot.
    if (info.systemType != 0)
        return db; // another system's file loads nothing
    QSet<int> longitudes;
    QHash<int, int> channels; // service type -> services of it read
    // i is the 1-based position of the record, used as the satellite number when the record stores
    // 0.
    for (int i = 1; i <= info.satellites; ++i) {
        const char *satBytes = take(records::kSatelliteSize);
        if (!satBytes)
            break;
        const records::Satellite s = records::decodeSatellite(satBytes);
        // A repeated longitude keeps the first satellite; the records of
        // the other are read past.
        const bool keep = !longitudes.contains(s.longitude);
        if (keep) {
            longitudes.insert(s.longitude);
            SatelliteRow row;
            row.satNo = s.satNo == 0 ? i : s.satNo;
            row.longitude = s.longitude;
            row.name = records::satelliteName(s.name);
            row.nameBytes = s.name;
            row.lnbPower = s.lnbPower;
            row.lnbType = s.lnbType;
            row.lnb = s.lnb;
            row.lnbHi = s.lnbHi;
            row.tone22k = s.tone22K;
            row.diseqc = s.diseqc;
            row.control12v = s.control12V;
            row.motorPosition = s.motorPosition;
            row.diseqcToneburst = s.diseqcToneburst;
            row.toneBurst = s.toneBurst;
            db.satellites.append(row);
        }
        bool ended = false;
        // j is the 1-based position within the satellite and stands in for a transport number of
        // 0.
        for (int j = 1; j <= s.transponderCount && !ended; ++j) {
            const char *tpBytes = take(records::kTransponderSize);
            if (!tpBytes) {
                ended = true;
                break;
            }
            const records::Transponder t = records::decodeTransponder(tpBytes);
            const int transportNo = t.transportNo == 0 ? j : t.transportNo;
            if (keep)
                db.transponders.append({s.longitude, transportNo, t.frequency, t.symbolRate, t.polarization,
                                        t.control12V, t.tone22K, t.diseqc, t.diseqcToneburst, t.toneBurst, t.orgNid,
                                        t.tpid, t.localFrequency});
            for (int k = 0; k < t.serviceCount; ++k) {
                const char *svBytes = take(records::kServiceSize);
                // ended breaks out of this loop, stops the transponder loop through its condition,
                // and then the satellite loop at the bottom, so one short read ends all parsing.
                if (!svBytes) {
                    ended = true;
                    break;
                }
                // Services of a skipped satellite are consumed but never decoded, and they do not
                // count toward ofType.
                if (!keep)
                    continue;
                const records::Service v = records::decodeService(svBytes);
                int &ofType = channels[v.serviceType];
                ChannelRow c;
                c.longitude = s.longitude;
                c.transportNo = transportNo;
                c.serviceType = v.serviceType;
                // ofType counts the kept services of this type read so far, numbered or not. If
                // the first two type-1 services carry 10 and 11, a third one with 0 gets 3.
                c.channelNo = v.channelNo == 0 ? ofType + 1 : v.channelNo;
                ++ofType;
                c.name = records::serviceName(v.name);
                c.nameBytes = v.name;
                c.serviceId = v.serviceId;
                c.pmtPid = v.pmtPid;
                c.pcrPid = v.pcrPid;
                c.vidPid = v.vidPid;
                c.audPid = v.audPid;
                c.ttxPid = v.ttxPid;
                c.parentLock = v.parentLock;
                c.scramble = v.scramble;
                c.skip = v.skip;
                c.ac3 = v.ac3Flag;
                c.multiAudio = v.multiAudio;
                c.hdtv = v.hdtv;
                c.audioChannel = v.audioChannel;
                c.audioMode = v.audioMode;
                c.audioVolume = v.audioVol;
                c.caSystemId = v.caSystemId;
                c.pcn = v.pcn;
                // Only the low kFavoriteLists bits are kept, matching the masks ReadSnapshot
                // builds from list numbers.
                c.favorites = v.favoriteMask & ((1 << kFavoriteLists) - 1);
                db.channels.append(c);
            }
        }
        if (ended)
            break;
    }

    // The order ReadSnapshot gives.
    std::stable_sort(db.satellites.begin(), db.satellites.end(), [](const SatelliteRow &a, const SatelliteRow &b) {
        // Same key as ReadSnapshot's ORDER BY SatNo, Longitude, so snapshots from both sources
        // line up row for row.
        return std::pair(a.satNo, a.longitude) < std::pair(b.satNo, b.longitude);
    });
    // Longitudes are unique here, and every kept transponder belongs to a kept satellite, so each
    // lookup below finds its satellite number.
    QHash<int, int> satelliteOrder;
    for (const SatelliteRow &s : std::as_const(db.satellites))
        satelliteOrder.insert(s.longitude, s.satNo);
    std::stable_sort(db.transponders.begin(), db.transponders.end(),
                     [&satelliteOrder](const TransponderRow &a, const TransponderRow &b) {
                         // Orders by satellite number, then longitude and transport number. This
                         // matches ReadSnapshot's SQL order followed by its stable sort on
                         // satellite number.
                         return std::tuple(satelliteOrder.value(a.longitude), a.longitude, a.transportNo)
                             < std::tuple(satelliteOrder.value(b.longitude), b.longitude, b.transportNo);
                     });
    // Same order as ReadSnapshot's ORDER BY ServiceType, ChannelNo. Equal pairs keep their record
    // order.
    std::stable_sort(db.channels.begin(), db.channels.end(), [](const ChannelRow &a, const ChannelRow &b) {
        return std::pair(a.serviceType, a.channelNo) < std::pair(b.serviceType, b.channelNo);
    });
    return db;
}

} // namespace interchange
