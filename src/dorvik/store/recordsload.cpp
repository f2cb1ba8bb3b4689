// SPDX-License-Identifier: GPL-3.0-or-later
#include "recordsfile.h"

#include "records.h"
#include "sqlitestatement.h"
#include "recordsfileerror.h"

#include "platform/prompt.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Titles under which warnings appear during a load; show() also keys its once-only reporting on
// them, so a failure under one title does not hide the same text under another.
const QString kLoadFileTitle = u"Load File to Database"_s;
const QString kLoadSatelliteTitle = u"Load Satellite List to Database"_s;
const QString kLoadChannelTitle = u"Load Channel to Database"_s;

// Favorite lists are bits 0 to 7 of a service's favoriteMask, list n being bit n-1.
constexpr int kFavoriteLists = 8;

using recordsfile::progress;


// The load runs on SQLite's own interface: bound through Qt SQL, a value
// costs a QVariant and a copy, which was half the time of opening the
// largest database.
class Loader {
public:
    // PastEnd when a read found fewer bytes than the next record needs; Complete otherwise, which
    // includes a file of another system type.
    enum class End { Complete, PastEnd };

    // Keeps references to bytes and status, not copies, so both must outlive the loader;
    // LoadRecordsFile keeps them on its stack for the whole run.
    Loader(Prompt &prompt, Store &store, const QByteArray &bytes, const StatusCallback &status)
        : m_prompt(prompt)
        , m_store(store)
        , m_bytes(bytes)
        , m_status(status)
    {
    }

    // Reads the information record, then each satellite it announces; each satellite reads its own
    // transponders and their services, so the cursor m_at only moves forward. Statements are
    // prepared and channel counts taken before the first satellite because every insert relies on
    // them.
    End run()
    {
        const char *info = read(records::kInfoSize, kLoadSatelliteTitle);
        if (!info)
            return m_end;
        const records::Info header = records::decodeInfo(info);
        // Any nonzero system type ends the load before a statement is prepared, so nothing is
        // inserted; the caller learns of it through otherSystem().
        if (header.systemType != 0) {
            m_prompt.warning(u"The file is not a DVB-S database file!"_s, kLoadSatelliteTitle);
            m_otherSystem = true;
            return End::Complete;
        }
        prepareAll();
        countChannels();
        // loadSatellite returns false only when the file ended, so the loop stops there; a failed
        // insert does not stop it.
        for (int i = 1; i <= header.satellites; ++i) {
            if (!loadSatellite(i, header.satellites))
                break;
        }
        // An empty text clears the progress shown during the load.
        setStatus(QString());
        return m_end;
    }

    bool otherSystem() const { return m_otherSystem; }
    const QList<int> &dropped() const { return m_dropped; }

private:
    // The next record, or null when the file ends before it (reported
    // here, once): the load stops there.
    const char *read(int size, const QString &title)
    {
        // Example: with 100 bytes and m_at at 90, a 16-byte record fails and m_at stays at 90.
        // Every caller gives up on null, so the warning appears once per load.
        if (m_at + size <= m_bytes.size()) {
            const char *record = m_bytes.constData() + m_at;
            m_at += size;
            return record;
        }
        m_end = End::PastEnd;
        m_prompt.warning(u"Error 62: Input past end of file"_s, title);
        return nullptr;
    }

    void setStatus(const QString &text)
    {
        if (m_status)
            m_status(text);
    }

    // A failing statement usually fails the same way for every row (a
    // missing table, a full disk): the user hears of each failure once, not
    // once per record.
    void show(const SqlError &error, const QString &title)
    {
        const QString text = error.text();
        // The key joins title and text, so the same error text is shown once per title.
        if (m_shown.contains(title + u'\n' + text))
            return;
        m_shown.insert(title + u'\n' + text);
        m_prompt.warning(text, title);
    }

    // The statement is returned even when preparing failed; that failure is shown here, and exec
    // then stays silent for it, so it is not shown again for each row.
    std::unique_ptr<SqliteStatement> prepare(const QString &sql, const QString &title)
    {
        auto statement = std::make_unique<SqliteStatement>(m_db, sql);
        if (!statement->ready())
            show(statement->failure(), title);
        return statement;
    }

    // Returns whether the statement ran. A statement that never became ready fails without a
    // message here, its error having been shown by prepare.
    bool exec(SqliteStatement &statement, const QString &title)
    {
        if (statement.run())
            return true;
        if (statement.ready())
            show(statement.failure(), title);
        return false;
    }

    void prepareAll()
    {
        // The raw SQLite handle is borrowed from the store; the statements built on it are owned
        // by this loader and released with it.
        m_db = SqliteHandleOf(m_store);
        m_satelliteExists = prepare(u"SELECT 1 FROM SatNetwork WHERE Longitude=? LIMIT 1"_s, kLoadSatelliteTitle);
        m_insertSatellite = prepare(
            u"INSERT INTO SatNetwork (SatNo, Longitude, SatName, LNBPower, LNBType, LNB, LNB_Hi, \"22KTone\", "
            u"DiSEqC, Control12V, MotorPosition, DiSEqC_Toneburst, ToneBurst, SatNameBytes) "
            u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
            kLoadSatelliteTitle);
        m_insertTransponder = prepare(
            u"INSERT INTO SatTransponder (Longitude, TransportNo, Frequency, SymbolRate, Polarization, "
            u"Control12V, Tone22K, DiSEqC, DiSEqC_Toneburst, ToneBurst, OrgNID, TPID, LocalFrequency) "
            u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
            kLoadSatelliteTitle);
        m_insertService = prepare(
            u"INSERT INTO SatService (Longitude, TransportNo, ServiceType, ChannelNo, ServiceName, ServiceID, "
            u"pmtPID, pcrPID, vidPID, audPID, ttxPID, ParentLock, Scramble, Skip, AC3Flag, MultiAudio, HDTV, "
            u"audio_channel, audio_mode, AudioVol, CASystemID, PCN, ServiceNameBytes) "
            u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
            kLoadChannelTitle);
        m_insertFavorite = prepare(
            u"INSERT INTO FavoriteListMember (ListNo, SystemType, ServiceType, ChannelNo) VALUES (?, ?, ?, ?)"_s,
            kLoadChannelTitle);
    }

    // A service without a number goes after the services of its type, so
    // the counts are taken once here and kept up to date by every insert.
    void countChannels()
    {
        // One grouped count over the services already in the store; rows with a NULL service type
        // are left out, since an inserted service always has an integer type.
        QSqlQuery query(m_store.database());
        query.setForwardOnly(true);
        if (!query.exec(u"SELECT ServiceType, COUNT(*) FROM SatService GROUP BY ServiceType"_s)) {
            show(Store::errorOf(query.lastError()), kLoadChannelTitle);
            return;
        }
        while (query.next()) {
            if (!query.isNull(0))
                m_channels.insert(query.value(0).toLongLong(), query.value(1).toInt());
        }
    }

    bool satelliteExists(int longitude)
    {
        // A statement that failed to prepare finds no satellite, so every satellite is then kept.
        SqliteStatement &q = *m_satelliteExists;
        if (!q.ready())
            return false;
        q.bind(1, longitude);
        // An empty result means the query failed; that is shown and the satellite is treated as
        // absent.
        const std::optional<bool> found = q.hasRow();
        if (!found)
            show(q.failure(), kLoadSatelliteTitle);
        return found.value_or(false);
    }

    bool loadSatellite(int i, int count)
    {
        setStatus(u"Load satellite "_s + progress(i, count) + u"..."_s);
        const char *bytes = read(records::kSatelliteSize, kLoadSatelliteTitle);
        if (!bytes)
            return false;
        const records::Satellite s = records::decodeSatellite(bytes);
        // A satellite whose position is already in the store keeps the one
        // there; its records are still read to reach the next satellite.
        const bool keep = !satelliteExists(s.longitude);
        // One entry per dropped satellite, so two dropped satellites at one longitude count twice.
        if (!keep)
            m_dropped.append(s.longitude);
        if (keep) {
            SqliteStatement &q = *m_insertSatellite;
            const QString name = records::satelliteName(s.name);
            // A satellite number of zero is replaced by its position in the file: the third
            // satellite read, stored with 0, is inserted as number 3.
            const int values[] = {s.satNo == 0 ? i : s.satNo, s.longitude};
            q.bind(1, values[0]);
            q.bind(2, values[1]);
            q.bind(3, name);
            // These ten values fill parameters 4 to 13 in the column order of the insert; the raw
            // name bytes go to parameter 14 beside the decoded name in parameter 3.
            const int rest[] = {s.lnbPower, s.lnbType, s.lnb, s.lnbHi, s.tone22K, s.diseqc, s.control12V,
                                s.motorPosition, s.diseqcToneburst, s.toneBurst};
            bindFrom(q, 4, rest);
            q.bind(14, s.name);
            exec(q, kLoadSatelliteTitle);
        }
        // Transponders of a dropped satellite are still read, to move past their bytes to the next
        // satellite; nothing of them is inserted.
        for (int j = 1; j <= s.transponderCount; ++j) {
            // The progress text is built only when there is a callback to show it and the
            // satellite is kept.
            if (keep && m_status)
                setStatus(u"Load satellite "_s + progress(i, count) + u", TP "_s + progress(j, s.transponderCount)
                          + u"..."_s);
            // A false from the transponder means the file ended, which ends the satellite loop in
            // run() as well.
            if (!loadTransponder(s.longitude, j, keep))
                return false;
        }
        return true;
    }

    // Binds N consecutive parameters starting at first, which is 1-based as SQLite counts them:
    // with first 4 and ten values, parameters 4 to 13.
    template <std::size_t N>
    static void bindFrom(SqliteStatement &q, int first, const int (&values)[N])
    {
        for (std::size_t k = 0; k < N; ++k)
            q.bind(first + int(k), values[k]);
    }

    bool loadTransponder(int longitude, int position, bool keep)
    {
        const char *bytes = read(records::kTransponderSize, kLoadSatelliteTitle);
        if (!bytes)
            return false;
        const records::Transponder t = records::decodeTransponder(bytes);
        // A transport number of zero becomes the transponder's position under its satellite, and
        // the same number goes to its services so they stay linked to it in SatService.
        const int transportNo = t.transportNo == 0 ? position : t.transportNo;
        if (keep) {
            const int values[] = {longitude, transportNo, t.frequency, t.symbolRate, t.polarization, t.control12V,
                                  t.tone22K, t.diseqc, t.diseqcToneburst, t.toneBurst, t.orgNid, t.tpid,
                                  t.localFrequency};
            bindFrom(*m_insertTransponder, 1, values);
            exec(*m_insertTransponder, kLoadSatelliteTitle);
        }
        // Services are read even when the transponder is not kept, so the cursor reaches the next
        // transponder.
        for (int k = 0; k < t.serviceCount; ++k) {
            const char *service = read(records::kServiceSize, kLoadChannelTitle);
            if (!service)
                return false;
            if (keep)
                loadService(longitude, transportNo, records::decodeService(service));
        }
        return true;
    }

    void loadService(int longitude, int transportNo, const records::Service &s)
    {
        // The reference creates a zero count for a type not yet in the store. Example: with 5
        // services of type 1 stored, a type-1 service numbered 0 gets channel 6, and the count
        // becomes 6 only if its insert succeeds; a numbered service raises the count too.
        int &ofType = m_channels[s.serviceType];
        const int channelNo = s.channelNo == 0 ? ofType + 1 : s.channelNo;
        SqliteStatement &q = *m_insertService;
        const QString name = records::serviceName(s.name);
        const int head[] = {longitude, transportNo, s.serviceType, channelNo};
        bindFrom(q, 1, head);
        q.bind(5, name);
        const int values[] = {s.serviceId, s.pmtPid,   s.pcrPid,     s.vidPid,       s.audPid,    s.ttxPid,
                              s.parentLock, s.scramble, s.skip,       s.ac3Flag,      s.multiAudio, s.hdtv,
                              s.audioChannel, s.audioMode, s.audioVol, s.caSystemId, s.pcn};
        bindFrom(q, 6, values);
        q.bind(23, s.name);
        if (exec(q, kLoadChannelTitle))
            ++ofType;
        // Each set bit adds one membership under system type 0, with the channel number as
        // possibly assigned above: a mask of 5 (bits 0 and 2) puts the service in lists 1 and 3.
        for (int list = 1; list <= kFavoriteLists; ++list) {
            if (s.favoriteMask & (1 << (list - 1))) {
                const int member[] = {list, 0, s.serviceType, channelNo};
                bindFrom(*m_insertFavorite, 1, member);
                exec(*m_insertFavorite, kLoadChannelTitle);
            }
        }
    }

    Prompt &m_prompt;
    Store &m_store;
    // Borrowed from the caller; m_at is the offset of the next unread byte in it.
    const QByteArray &m_bytes;
    qsizetype m_at = 0;
    const StatusCallback &m_status;
    End m_end = End::Complete;
    bool m_otherSystem = false;
    QList<int> m_dropped; // longitudes of satellites not loaded: already there
    // Title and text pairs already shown, read and filled by show().
    QSet<QString> m_shown;
    QHash<qint64, int> m_channels; // service type -> services of that type in the store
    // Borrowed from the store and never closed here.
    sqlite3 *m_db = nullptr;
    std::unique_ptr<SqliteStatement> m_satelliteExists;
    std::unique_ptr<SqliteStatement> m_insertSatellite;
    std::unique_ptr<SqliteStatement> m_insertTransponder;
    std::unique_ptr<SqliteStatement> m_insertService;
    std::unique_ptr<SqliteStatement> m_insertFavorite;
};

} // namespace

namespace {

// Longitude in tenths of a degree as text: 192 becomes "19.2E".
QString longitudeText(int longitude)
{
    return QString::number(longitude / 10) + u'.' + QString::number(longitude % 10) + u'E';
}

// Told once after the load, since the user would otherwise not know that
// part of the file is missing from the store.
void reportDropped(Prompt &prompt, const QList<int> &longitudes)
{
    // n counts every dropped satellite while the list shows each longitude once: two satellites at
    // 130 give "2 satellites were..." with "(13.0E)".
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
    // whole starts false, so every early return leaves the outcome saying the load was incomplete,
    // with nothing dropped.
    if (outcome)
        *outcome = RecordsLoadOutcome{false, 0, {}};
    // Checked before opening so a missing file gets its own message rather than a file error text.
    if (!QFile::exists(path)) {
        prompt.warning(u"The file, "_s + path + u", is not exist."_s, kLoadFileTitle);
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        prompt.warning(recordsfile::fileErrorText(file), kLoadFileTitle);
        return {};
    }
    // The whole file at once: the data of a database's banks, a megabyte
    // for the largest, read in one go instead of a call per record.
    const QByteArray bytes = file.readAll();
    // readAll gives no failure result of its own, so the device's error is checked after it.
    if (file.error() != QFileDevice::NoError) {
        // A file that cannot be read is no load at all.
        prompt.warning(recordsfile::fileErrorText(file), kLoadFileTitle);
        return {};
    }
    // One transaction: the load is thousands of small inserts.
    QSqlDatabase db = store.database();
    // If no transaction can begin, the load still runs, each insert then committing on its own.
    const bool inTransaction = db.transaction();
    Loader loader(prompt, store, bytes, status);
    const Loader::End end = loader.run();
    // A failed commit is rolled back, so the store keeps none of the load; dropped satellites are
    // then not reported and the outcome stays as preset.
    if (inTransaction && !db.commit()) {
        prompt.warning(Store::errorOf(db.lastError()).text(), kLoadFileTitle);
        db.rollback();
        return {};
    }
    reportDropped(prompt, loader.dropped());
    if (outcome) {
        // A file of another system type counts as not whole even though its End is Complete.
        outcome->whole = end == Loader::End::Complete && !loader.otherSystem();
        outcome->droppedSatellites = int(loader.dropped().size());
        outcome->droppedLongitudes = loader.dropped();
    }
    return path;
}

