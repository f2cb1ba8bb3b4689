// SPDX-License-Identifier: GPL-3.0-or-later
#include "recordsfile.h"

#include "records.h"
#include "recordsfileerror.h"

#include "platform/prompt.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kLoadFileTitle = u"Load File to Database"_s;
const QString kLoadSatelliteTitle = u"Load Satellite List to Database"_s;
const QString kLoadChannelTitle = u"Load Channel to Database"_s;

constexpr int kFavoriteLists = 8;

using recordsfile::progress;


// One statement of the load, prepared once and bound again for every row.
struct Statement {
    QSqlQuery query;
    bool ready = false;
};

class Loader {
public:
    enum class End { Complete, PastEnd, ReadFailed };

    Loader(Prompt &prompt, Store &store, QFile &file, const StatusCallback &status)
        : m_prompt(prompt)
        , m_store(store)
        , m_file(file)
        , m_status(status)
    {
    }

    End run()
    {
        char info[records::kInfoSize];
        if (!read(info, records::kInfoSize, kLoadSatelliteTitle))
            return m_end;
        const records::Info header = records::decodeInfo(info);
        if (header.systemType != 0) {
            m_prompt.warning(u"The file is not a DVB-S database file!"_s, kLoadSatelliteTitle);
            m_otherSystem = true;
            return End::Complete;
        }
        prepareAll();
        countChannels();
        for (int i = 1; i <= header.satellites; ++i) {
            if (!loadSatellite(i, header.satellites))
                break;
        }
        setStatus(QString());
        return m_end;
    }

    bool otherSystem() const { return m_otherSystem; }
    const QList<int> &dropped() const { return m_dropped; }

private:
    // False when the load must stop: the file ended early (reported here,
    // once) or could not be read (reported by the caller).
    bool read(char *buffer, int size, const QString &title)
    {
        if (m_file.read(buffer, size) == size)
            return true;
        if (m_file.error() != QFileDevice::NoError) {
            m_end = End::ReadFailed;
        } else {
            m_end = End::PastEnd;
            m_prompt.warning(u"Error 62: Input past end of file"_s, title);
        }
        return false;
    }

    void setStatus(const QString &text)
    {
        if (m_status)
            m_status(text);
    }

    // A failing statement usually fails the same way for every row (a
    // missing table, a full disk): the user hears of each failure once, not
    // once per record.
    void show(const QSqlError &error, const QString &title)
    {
        const QString text = Store::errorOf(error).text();
        if (m_shown.contains(title + u'\n' + text))
            return;
        m_shown.insert(title + u'\n' + text);
        m_prompt.warning(text, title);
    }

    void prepare(Statement &statement, const QString &sql, const QString &title)
    {
        statement.query = QSqlQuery(m_store.database());
        statement.query.setForwardOnly(true);
        statement.ready = statement.query.prepare(sql);
        if (!statement.ready)
            show(statement.query.lastError(), title);
    }

    bool exec(Statement &statement, const QVariantList &values, const QString &title)
    {
        if (!statement.ready)
            return false;
        for (int i = 0; i < values.size(); ++i)
            statement.query.bindValue(i, values[i]);
        if (statement.query.exec())
            return true;
        show(statement.query.lastError(), title);
        return false;
    }

    void prepareAll()
    {
        prepare(m_satelliteExists, u"SELECT 1 FROM SatNetwork WHERE Longitude=? LIMIT 1"_s, kLoadSatelliteTitle);
        prepare(m_insertSatellite,
                u"INSERT INTO SatNetwork (SatNo, Longitude, SatName, LNBPower, LNBType, LNB, LNB_Hi, \"22KTone\", "
                u"DiSEqC, Control12V, MotorPosition, DiSEqC_Toneburst, ToneBurst, SatNameBytes) "
                u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                kLoadSatelliteTitle);
        prepare(m_insertTransponder,
                u"INSERT INTO SatTransponder (Longitude, TransportNo, Frequency, SymbolRate, Polarization, "
                u"Control12V, Tone22K, DiSEqC, DiSEqC_Toneburst, ToneBurst, OrgNID, TPID, LocalFrequency) "
                u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                kLoadSatelliteTitle);
        prepare(m_insertService,
                u"INSERT INTO SatService (Longitude, TransportNo, ServiceType, ChannelNo, ServiceName, ServiceID, "
                u"pmtPID, pcrPID, vidPID, audPID, ttxPID, ParentLock, Scramble, Skip, AC3Flag, MultiAudio, HDTV, "
                u"audio_channel, audio_mode, AudioVol, CASystemID, PCN, ServiceNameBytes) "
                u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                kLoadChannelTitle);
        prepare(m_insertFavorite,
                u"INSERT INTO FavoriteListMember (ListNo, SystemType, ServiceType, ChannelNo) VALUES (?, ?, ?, ?)"_s,
                kLoadChannelTitle);
    }

    // A service without a number goes after the services of its type, so
    // the counts are taken once here and kept up to date by every insert.
    void countChannels()
    {
        QSqlQuery query(m_store.database());
        query.setForwardOnly(true);
        if (!query.exec(u"SELECT ServiceType, COUNT(*) FROM SatService GROUP BY ServiceType"_s)) {
            show(query.lastError(), kLoadChannelTitle);
            return;
        }
        while (query.next()) {
            if (!query.isNull(0))
                m_channels.insert(query.value(0).toLongLong(), query.value(1).toInt());
        }
    }

    bool satelliteExists(int longitude)
    {
        if (!exec(m_satelliteExists, {longitude}, kLoadSatelliteTitle))
            return false;
        const bool found = m_satelliteExists.query.next();
        m_satelliteExists.query.finish();
        return found;
    }

    bool loadSatellite(int i, int count)
    {
        setStatus(u"Load satellite "_s + progress(i, count) + u"..."_s);
        char bytes[records::kSatelliteSize];
        if (!read(bytes, records::kSatelliteSize, kLoadSatelliteTitle))
            return false;
        const records::Satellite s = records::decodeSatellite(bytes);
        // A satellite whose position is already in the store keeps the one
        // there; its records are still read to reach the next satellite.
        const bool keep = !satelliteExists(s.longitude);
        if (!keep)
            m_dropped.append(s.longitude);
        if (keep) {
            exec(m_insertSatellite,
                 {s.satNo == 0 ? i : s.satNo, s.longitude, records::satelliteName(s.name), s.lnbPower, s.lnbType,
                  s.lnb, s.lnbHi, s.tone22K, s.diseqc, s.control12V, s.motorPosition, s.diseqcToneburst, s.toneBurst,
                  s.name},
                 kLoadSatelliteTitle);
        }
        for (int j = 1; j <= s.transponderCount; ++j) {
            if (keep)
                setStatus(u"Load satellite "_s + progress(i, count) + u", TP "_s + progress(j, s.transponderCount)
                          + u"..."_s);
            if (!loadTransponder(s.longitude, j, keep))
                return false;
        }
        return true;
    }

    bool loadTransponder(int longitude, int position, bool keep)
    {
        char bytes[records::kTransponderSize];
        if (!read(bytes, records::kTransponderSize, kLoadSatelliteTitle))
            return false;
        const records::Transponder t = records::decodeTransponder(bytes);
        const int transportNo = t.transportNo == 0 ? position : t.transportNo;
        if (keep) {
            exec(m_insertTransponder,
                 {longitude, transportNo, t.frequency, t.symbolRate, t.polarization, t.control12V, t.tone22K,
                  t.diseqc, t.diseqcToneburst, t.toneBurst, t.orgNid, t.tpid, t.localFrequency},
                 kLoadSatelliteTitle);
        }
        for (int k = 0; k < t.serviceCount; ++k) {
            char service[records::kServiceSize];
            if (!read(service, records::kServiceSize, kLoadChannelTitle))
                return false;
            if (keep)
                loadService(longitude, transportNo, records::decodeService(service));
        }
        return true;
    }

    void loadService(int longitude, int transportNo, const records::Service &s)
    {
        int &ofType = m_channels[s.serviceType];
        const int channelNo = s.channelNo == 0 ? ofType + 1 : s.channelNo;
        if (exec(m_insertService,
                 {longitude, transportNo, s.serviceType, channelNo, records::serviceName(s.name), s.serviceId,
                  s.pmtPid, s.pcrPid, s.vidPid, s.audPid, s.ttxPid, s.parentLock, s.scramble, s.skip, s.ac3Flag,
                  s.multiAudio, s.hdtv, s.audioChannel, s.audioMode, s.audioVol, s.caSystemId, s.pcn, s.name},
                 kLoadChannelTitle))
            ++ofType;
        for (int list = 1; list <= kFavoriteLists; ++list) {
            if (s.favoriteMask & (1 << (list - 1)))
                exec(m_insertFavorite, {list, 0, s.serviceType, channelNo}, kLoadChannelTitle);
        }
    }

    Prompt &m_prompt;
    Store &m_store;
    QFile &m_file;
    const StatusCallback &m_status;
    End m_end = End::Complete;
    bool m_otherSystem = false;
    QList<int> m_dropped; // longitudes of satellites not loaded: already there
    QSet<QString> m_shown;
    QHash<qint64, int> m_channels; // service type -> services of that type in the store
    Statement m_satelliteExists;
    Statement m_insertSatellite;
    Statement m_insertTransponder;
    Statement m_insertService;
    Statement m_insertFavorite;
};

} // namespace

namespace {

QString longitudeText(int longitude)
{
    return QString::number(longitude / 10) + u'.' + QString::number(longitude % 10) + u'E';
}

// Told once after the load, since the user would otherwise not know that
// part of the file is missing from the store.
void reportDropped(Prompt &prompt, const QList<int> &longitudes)
{
    if (longitudes.isEmpty())
        return;
    QStringList at;
    for (int longitude : longitudes)
        at << longitudeText(longitude);
    at.removeDuplicates();
    const int n = int(longitudes.size());
    prompt.warning(QString::number(n) + (n == 1 ? u" satellite was"_s : u" satellites were"_s)
                       + u" not loaded because the longitude repeats an earlier satellite's ("_s + at.join(u", "_s)
                       + u"). The transponders and services of "_s + (n == 1 ? u"it"_s : u"them"_s)
                       + u" were left out as well."_s,
                   kLoadSatelliteTitle);
}

} // namespace

QString LoadRecordsFile(Prompt &prompt, const QString &path, Store &store, const StatusCallback &status,
                        RecordsLoadOutcome *outcome)
{
    if (outcome)
        *outcome = RecordsLoadOutcome{false, 0, {}};
    if (!QFile::exists(path)) {
        prompt.warning(u"The file, "_s + path + u", is not exist."_s, kLoadFileTitle);
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        prompt.warning(recordsfile::fileErrorText(file), kLoadFileTitle);
        return {};
    }
    // One transaction: the load is thousands of small inserts.
    QSqlDatabase db = store.database();
    const bool inTransaction = db.transaction();
    Loader loader(prompt, store, file, status);
    const Loader::End end = loader.run();
    if (end == Loader::End::ReadFailed) {
        // A file that cannot be read is no load at all: nothing of it stays.
        if (inTransaction)
            db.rollback();
        if (status)
            status(QString());
        prompt.warning(recordsfile::fileErrorText(file), kLoadFileTitle);
        return {};
    }
    if (inTransaction && !db.commit()) {
        prompt.warning(Store::errorOf(db.lastError()).text(), kLoadFileTitle);
        db.rollback();
        return {};
    }
    reportDropped(prompt, loader.dropped());
    if (outcome) {
        outcome->whole = end == Loader::End::Complete && !loader.otherSystem();
        outcome->droppedSatellites = int(loader.dropped().size());
        outcome->droppedLongitudes = loader.dropped();
    }
    return path;
}

