// SPDX-License-Identifier: GPL-3.0-or-later
#include "recordsfile.h"

#include "records.h"
#include "recordsfileerror.h"

#include "platform/prompt.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>

#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// The title of every warning shown during a save.
const QString kSaveTitle = u"Save Database to File"_s;

// Only favorite lists 1 to this number are read, which keeps each shift in readFavorites between 0
// and 7.
constexpr int kFavoriteLists = 8;

using recordsfile::progress;


using ServiceKey = std::pair<qint64, qint64>; // (service type, channel) or (longitude, transport)

// A transponder as it will be written, with its stored transport number kept apart so NULL can be
// told from 0.
struct TransponderRow {
    records::Transponder record;
    std::optional<qint64> transportNo; // none for NULL, which no service matches
};

// Builds the whole file in memory: favorites, transponders and services are first read into maps,
// then satellites are written in order, each followed by its transponders and each transponder by
// its encoded services.
class Composer {
public:
    Composer(Prompt &prompt, Store &store, const StatusCallback &status)
        : m_prompt(prompt)
        , m_store(store)
        , m_status(status)
    {
    }

    // The header is first written from table counts, which size the buffer, and at the end
    // replaced by the counts of what was actually written.
    QByteArray compose()
    {
        records::Info info;
        info.satellites = count(u"SELECT COUNT(*) FROM SatNetwork"_s);
        info.transponders = count(u"SELECT COUNT(*) FROM SatTransponder"_s);
        info.services = count(u"SELECT COUNT(*) FROM SatService"_s);
        // Example: 2 satellites, 10 transponders and 300 services reserve kInfoSize plus each
        // count times its record size, so the appends fit the reserved space.
        m_out.reserve(records::kInfoSize + qsizetype(info.satellites) * records::kSatelliteSize
                      + qsizetype(info.transponders) * records::kTransponderSize
                      + qsizetype(info.services) * records::kServiceSize);
        m_out += records::encode(info);

        // This order is needed: services look up their favorite mask as they are read, and
        // writeSatellites draws on the transponder and service maps.
        readFavorites();
        readTransponders();
        readServices();
        writeSatellites();
        // A transponder or channel whose satellite or transponder is gone has
        // no place in the file: the counts say what was written, and the
        // user hears what was left out.
        m_out.replace(0, records::kInfoSize, records::encode(m_written));
        // Example: 120 transponders in the table and 118 written leave 2 reported; rows skipped
        // for a NULL longitude or transport number are counted here too.
        const int transpondersLeft = info.transponders - m_written.transponders;
        const int servicesLeft = info.services - m_written.services;
        if (transpondersLeft > 0 || servicesLeft > 0)
            m_prompt.warning(QString::number(transpondersLeft) + u" transponder(s) without their satellite and "_s
                                 + QString::number(servicesLeft)
                                 + u" channel(s) without their transponder were left out of the file."_s,
                             kSaveTitle);
        return m_out;
    }

private:
    void setStatus(const QString &text)
    {
        if (m_status)
            m_status(text);
    }

    void show(const QSqlError &error) { m_prompt.warning(Store::errorOf(error).text(), kSaveTitle); }

    // Binds values by position; a failure in prepare or exec is shown and false returned.
    bool run(QSqlQuery &query, const QString &sql, const QVariantList &values = {})
    {
        query.setForwardOnly(true);
        bool ok = query.prepare(sql);
        if (ok) {
            for (int i = 0; i < values.size(); ++i)
                query.bindValue(i, values[i]);
            ok = query.exec();
        }
        if (!ok)
            show(query.lastError());
        return ok;
    }

    // Zero when the query fails or returns no row.
    int count(const QString &sql)
    {
        QSqlQuery query(m_store.database());
        if (!run(query, sql) || !query.next())
            return 0;
        return query.value(0).toInt();
    }

    // Each list sets its own bit: a service entered twice in one list still
    // has that list's bit once, never the next list's.
    void readFavorites()
    {
        QSqlQuery query(m_store.database());
        // Only system type 0 and lists 1 to kFavoriteLists are read.
        if (!run(query,
                 u"SELECT ServiceType, ChannelNo, ListNo FROM FavoriteListMember "
                 u"WHERE SystemType=? AND ListNo BETWEEN ? AND ?"_s,
                 {0, 1, kFavoriteLists}))
            return;
        while (query.next()) {
            if (query.isNull(0) || query.isNull(1))
                continue;
            // Example: a service in lists 2 and 5 gets mask 2 | 16 = 18.
            m_favorites[{query.value(0).toLongLong(), query.value(1).toLongLong()}] |= 1 << (query.value(2).toInt() - 1);
        }
    }

    void readTransponders()
    {
        QSqlQuery query(m_store.database());
        if (!run(query,
                 u"SELECT Longitude, TransportNo, Frequency, SymbolRate, Polarization, Control12V, Tone22K, DiSEqC, "
                 u"DiSEqC_Toneburst, ToneBurst, OrgNID, TPID, LocalFrequency FROM SatTransponder "
                 u"ORDER BY TransportNo, rowid"_s))
            return;
        // Rows arrive in TransportNo order and are appended in that order, so each longitude's
        // list is in transport order, ties kept in rowid order.
        while (query.next()) {
            if (query.isNull(0))
                continue; // belongs to no satellite
            TransponderRow row;
            records::Transponder &t = row.record;
            if (!query.isNull(1))
                row.transportNo = query.value(1).toLongLong();
            // A NULL TransportNo is written as 0 while row.transportNo stays empty, so no service
            // is attached to that transponder.
            t.transportNo = query.value(1).toInt();
            t.frequency = query.value(2).toInt();
            t.symbolRate = query.value(3).toInt();
            t.polarization = query.value(4).toInt();
            t.control12V = query.value(5).toInt();
            t.tone22K = query.value(6).toInt();
            t.diseqc = query.value(7).toInt();
            t.diseqcToneburst = query.value(8).toInt();
            t.toneBurst = query.value(9).toInt();
            t.orgNid = query.value(10).toInt();
            t.tpid = query.value(11).toInt();
            t.localFrequency = query.value(12).toInt();
            m_transponders[query.value(0).toLongLong()].append(row);
        }
    }

    void readServices()
    {
        QSqlQuery query(m_store.database());
        if (!run(query,
                 u"SELECT Longitude, TransportNo, ServiceType, ChannelNo, ServiceName, ServiceID, pmtPID, pcrPID, "
                 u"vidPID, audPID, ttxPID, ParentLock, Scramble, Skip, AC3Flag, MultiAudio, HDTV, audio_channel, "
                 u"audio_mode, AudioVol, CASystemID, PCN, ServiceNameBytes FROM SatService "
                 u"ORDER BY ServiceType, ChannelNo, rowid"_s))
            return;
        while (query.next()) {
            // Such a service could never be looked up by (longitude, transport), so it is skipped
            // here and counted among those left out.
            if (query.isNull(0) || query.isNull(1))
                continue; // belongs to no transponder
            records::Service s;
            s.serviceType = query.value(2).toInt();
            s.channelNo = query.value(3).toInt();
            // The name is built from both the text column and the raw byte column.
            s.name = records::savedServiceName(query.value(4).toString(), query.value(22).toByteArray());
            s.serviceId = query.value(5).toInt();
            s.pmtPid = query.value(6).toInt();
            s.pcrPid = query.value(7).toInt();
            s.vidPid = query.value(8).toInt();
            s.audPid = query.value(9).toInt();
            s.ttxPid = query.value(10).toInt();
            s.parentLock = query.value(11).toInt();
            s.scramble = query.value(12).toInt();
            s.skip = query.value(13).toInt();
            s.ac3Flag = query.value(14).toInt();
            s.multiAudio = query.value(15).toInt();
            s.hdtv = query.value(16).toInt();
            s.audioChannel = query.value(17).toInt();
            s.audioMode = query.value(18).toInt();
            s.audioVol = query.value(19).toInt();
            s.caSystemId = query.value(20).toInt();
            s.pcn = query.value(21).toInt();
            // A service with a NULL type or channel gets no favorites.
            if (!query.isNull(2) && !query.isNull(3))
                s.favoriteMask = m_favorites.value({query.value(2).toLongLong(), query.value(3).toLongLong()});
            // favoriteBit is 1 when the service is in any list.
            s.favoriteBit = s.favoriteMask != 0 ? 1 : 0;
            // Encoded here, so writing only appends bytes; the ORDER BY type, channel, rowid sets
            // each transponder's service order.
            m_services[{query.value(0).toLongLong(), query.value(1).toLongLong()}].append(records::encode(s));
        }
    }

    void writeSatellites()
    {
        QSqlQuery query(m_store.database());
        if (!run(query,
                 u"SELECT SatNo, Longitude, SatName, LNBPower, LNBType, LNB, LNB_Hi, \"22KTone\", DiSEqC, Control12V, "
                 u"MotorPosition, DiSEqC_Toneburst, ToneBurst, SatNameBytes FROM SatNetwork ORDER BY SatNo, rowid"_s))
            return;
        // All satellites are read before writing, each with its longitude, which stays empty for
        // NULL.
        QList<std::pair<records::Satellite, std::optional<qint64>>> satellites;
        while (query.next()) {
            records::Satellite s;
            s.satNo = query.value(0).toInt();
            s.longitude = query.value(1).toInt();
            s.name = records::savedSatelliteName(query.value(2).toString(), query.value(13).toByteArray());
            s.lnbPower = query.value(3).toInt();
            s.lnbType = query.value(4).toInt();
            s.lnb = query.value(5).toInt();
            s.lnbHi = query.value(6).toInt();
            s.tone22K = query.value(7).toInt();
            s.diseqc = query.value(8).toInt();
            s.control12V = query.value(9).toInt();
            s.motorPosition = query.value(10).toInt();
            s.diseqcToneburst = query.value(11).toInt();
            s.toneBurst = query.value(12).toInt();
            satellites.append({s, query.isNull(1) ? std::nullopt : std::optional(query.value(1).toLongLong())});
        }
        // Empty list for a satellite with NULL longitude, which is then written with no
        // transponders.
        const QList<TransponderRow> none;
        const int total = int(satellites.size());
        for (int i = 0; i < total; ++i) {
            setStatus(u"Saving satellite "_s + progress(i + 1, total) + u"..."_s);
            auto &[satellite, longitude] = satellites[i];
            const QList<TransponderRow> &transponders =
                longitude ? m_transponders.value(*longitude) : none;
            // The count comes from the transponders found under its longitude, not from any stored
            // value.
            satellite.transponderCount = int(transponders.size());
            m_out += records::encode(satellite);
            ++m_written.satellites;
            m_written.transponders += int(transponders.size());
            for (int j = 0; j < transponders.size(); ++j) {
                setStatus(u"Saving satellite "_s + progress(i + 1, total) + u", TP "_s
                          + progress(j + 1, int(transponders.size())) + u"..."_s);
                // Only reached when the list is not empty, which means the satellite has a
                // longitude.
                writeTransponder(*longitude, transponders[j]);
            }
        }
    }

    void writeTransponder(qint64 longitude, const TransponderRow &row)
    {
        // Services are keyed by the satellite's longitude and the transponder's number; a NULL
        // number gets none.
        const QList<QByteArray> services =
            row.transportNo ? m_services.value({longitude, *row.transportNo}) : QList<QByteArray>();
        records::Transponder t = row.record;
        t.serviceCount = int(services.size());
        m_out += records::encode(t);
        m_written.services += int(services.size());
        for (int k = 0; k < services.size(); ++k) {
            setStatus(u"Saving service "_s + progress(k + 1, int(services.size())) + u"..."_s);
            m_out += services[k];
        }
    }

    Prompt &m_prompt;
    Store &m_store;
    const StatusCallback &m_status;
    // The file being built; compose returns it.
    QByteArray m_out;
    records::Info m_written; // what went into m_out
    QHash<ServiceKey, int> m_favorites; // (service type, channel) -> list mask
    QHash<qint64, QList<TransponderRow>> m_transponders; // by longitude, in TransportNo order
    QHash<ServiceKey, QList<QByteArray>> m_services; // by (longitude, transport), encoded, in channel order
};

// Where the old file waits while the new one is written ("" when there was
// none), and the permissions it gets back should the save fail.
struct ParkedFile {
    QString path;
    QFileDevice::Permissions permissions;
};

// The old file leaves its name before the new one is written, and one that
// cannot is what the user is told about. It is only deleted once the new
// file is complete, though, so a save that fails halfway keeps it. Nothing
// when it cannot be moved.
std::optional<ParkedFile> parkOldFile(const QString &path)
{
    // No old file: an empty ParkedFile, which unparkOldFile ignores.
    if (!QFile::exists(path))
        return ParkedFile{};
    // A directory at path cannot be moved aside, so the save is refused.
    if (QFileInfo(path).isDir())
        return std::nullopt;
    // The "user" bits say what this process may do (root may write
    // anything); setting them would set the owner's bits.
    const QFileDevice::Permissions permissions =
        QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    // The file is made owner-writable for the move, and set back to permissions if no move
    // happens.
    QFile::setPermissions(path, permissions | QFileDevice::WriteOwner);
    // Names path.old1 to path.old100 are looked at; isSymLink catches a link whose target is gone,
    // which exists() reports as absent. Example: with "bank.dat.old1" taken, the file goes to
    // "bank.dat.old2".
    for (int n = 1; n <= 100; ++n) {
        const QString parked = path + u".old"_s + QString::number(n);
        const QFileInfo at(parked);
        if (at.exists() || at.isSymLink())
            continue;
        // Only the first free name is tried: a rename that fails, or leaves a file at path, ends
        // the search. The check on path confirms the name is free for the new file.
        if (QFile::rename(path, parked) && !QFile::exists(path))
            return ParkedFile{parked, permissions};
        break;
    }
    QFile::setPermissions(path, permissions);
    return std::nullopt;
}

// After the save, a complete new file lets the parked one be deleted; otherwise the parked file
// takes its name back along with its permissions.
void unparkOldFile(const ParkedFile &parked, const QString &path, bool saved)
{
    if (parked.path.isEmpty())
        return;
    if (saved) {
        QFile::remove(parked.path);
    } else if (QFile::rename(parked.path, path)) {
        QFile::setPermissions(path, parked.permissions);
    }
}

} // namespace

bool SaveRecordsFile(Prompt &prompt, const QString &path, Store &store, const StatusCallback &status)
{
    // Parking comes before QSaveFile opens, so a name that cannot be freed stops the save before
    // anything is composed.
    const std::optional<ParkedFile> parked = parkOldFile(path);
    if (!parked) {
        prompt.warning(u"Access denided!!"_s + u"\n"_s
                           + u"The Application Directory is read only, please change its attribute."_s,
                       kSaveTitle);
        return false;
    }
    QSaveFile file(path);
    bool saved = false;
    // On a failed open nothing is composed and the old file goes back.
    if (!file.open(QIODevice::WriteOnly)) {
        prompt.warning(recordsfile::fileErrorText(file), kSaveTitle);
    } else {
        const QByteArray bytes = Composer(prompt, store, status).compose();
        // The explicit flush matters: QSaveFile's commit overlooks a write
        // that fails while its buffer is flushed (a full disk) and would
        // rename the cut-off file into place.
        if (file.write(bytes) == bytes.size() && file.flush() && file.commit())
            saved = true;
        else
            prompt.warning(recordsfile::fileErrorText(file), kSaveTitle);
        // Clears the progress text left by the composer.
        if (status)
            status(QString());
    }
    // Runs on every path past parking, restoring the old file unless the save completed.
    unparkOldFile(*parked, path, saved);
    return saved;
}
