// SPDX-License-Identifier: GPL-3.0-or-later
// The working store under load: reading records files of growing size into
// it, writing them back, renumbering the channels after deletions, and the
// real service list of the field data. The largest database is set beside a
// plain bulk insert of the same rows (prepared statements, one transaction),
// the least any loader through SQLite can cost.
//
// Usage: bench_store [FOLDER]  where FOLDER holds the field data's lamedb
// (default: $DORVIK_SHARED_DATA, else ../shared/data beside the source tree).
#include "benchsupport.h"
#include "lamedb.h"
#include "syntheticdb.h"

#include "container/qmrdb.h"
#include "platform/consoleprompt.h"
#include "store/maintenance.h"
#include "store/records.h"
#include "store/recordsfile.h"
#include "store/store.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

using bench::bestOf;

// The three counts a synthetic records file is built with; main copies each Shape into a Counts so
// the same numbers later serve as the expected contents of the store.
struct Shape {
    int satellites;
    int transponders;
    int services;
};

QByteArray syntheticRecords(const Shape &shape)
{
    return testsupport::syntheticRecords(shape.satellites, shape.transponders, shape.services);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Gives an empty array when the file cannot be opened, so callers see it as a file too short to
// hold the info block rather than as a separate error.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Counts {
    int satellites = 0;
    int transponders = 0;
    int services = 0;
};

// The counts come from the info block's declared totals, not from the records that follow; a file
// shorter than that block yields all zeros instead of a read past its end.
Counts countsOf(const QByteArray &recordsFile)
{
    if (recordsFile.size() < records::kInfoSize)
        return {};
    const records::Info info = records::decodeInfo(recordsFile.constData());
    return {info.satellites, info.transponders, info.services};
}

// Rows actually in the three tables, for comparison with the counts a file declares: a load that
// drops any satellite, transponder or service shows up as a mismatch here.
Counts storedCounts(Store &store)
{
    return {CountRows(store, u"FROM SatNetwork"_s), CountRows(store, u"FROM SatTransponder"_s),
            CountRows(store, u"FROM SatService"_s)};
}

// A figure is only worth printing when the work really happened.
void check(bool ok, const char *what)
{
    // Only prints a warning and carries on, so the timing is still printed next to the warning
    // line.
    if (!ok)
        std::printf("  !! %s\n", what);
}

bool sameCounts(const Counts &a, const Counts &b)
{
    return a.satellites == b.satellites && a.transponders == b.transponders && a.services == b.services;
}

// A non-empty SqlStatus means failure. Every measurement calls this in its prepare step, so each
// run starts from an empty store and emptying stays outside the clock.
void emptyStore(Store &store)
{
    if (const SqlStatus failed = DeleteAll(store))
        std::printf("  !! emptying the store: %s\n", qPrintable(failed->text()));
}

// The baseline: the rows the loader makes of a records file, put in with one
// prepared INSERT per table inside one transaction. Reading and decoding the
// file is included, since the loader has to do that too.
bool bulkInsert(Store &store, const QString &path)
{
    // The file is read and decoded inside the timed work, so the baseline pays the same file cost
    // as LoadRecordsFile.
    const QByteArray bytes = readFile(path);
    if (bytes.size() < records::kInfoSize)
        return false;
    // The transaction is opened before the statements are prepared; if any prepare fails, ok is
    // false, the loops never run and the rollback below ends the transaction.
    QSqlDatabase db = store.database();
    if (!db.transaction())
        return false;
    QSqlQuery sat(db);
    QSqlQuery tp(db);
    QSqlQuery sv(db);
    bool ok = sat.prepare(u"INSERT INTO SatNetwork (SatNo, Longitude, SatName, LNBPower, LNBType, LNB, LNB_Hi, "
                          u"\"22KTone\", DiSEqC, Control12V, MotorPosition, DiSEqC_Toneburst, ToneBurst) "
                          u"VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)"_s)
        && tp.prepare(u"INSERT INTO SatTransponder (Longitude, TransportNo, Frequency, SymbolRate, Polarization, "
                      u"Control12V, Tone22K, DiSEqC, DiSEqC_Toneburst, ToneBurst, OrgNID, TPID, LocalFrequency) "
                      u"VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)"_s)
        && sv.prepare(u"INSERT INTO SatService (Longitude, TransportNo, ServiceType, ChannelNo, ServiceName, "
                      u"ServiceID, pmtPID, pcrPID, vidPID, audPID, ttxPID, ParentLock, Scramble, Skip, AC3Flag, "
                      u"MultiAudio, HDTV, audio_channel, audio_mode, AudioVol, CASystemID, PCN) "
                      u"VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"_s);
    // Binds the values by position in list order, so each list must follow its INSERT's column
    // order exactly: the satellite statement has 13 placeholders and takes 13 values. Returns
    // whether the statement ran.
    const auto bindAll = [](QSqlQuery &query, std::initializer_list<QVariant> values) {
        int i = 0;
        for (const QVariant &value : values)
            query.bindValue(i++, value);
        return query.exec();
    };
    // Records are nested depth first after the info block: a satellite, then each of its
    // transponders followed by that transponder's services. A satellite with 2 transponders of 3
    // services each spans kSatelliteSize + 2 × kTransponderSize + 6 × kServiceSize bytes.
    const records::Info info = records::decodeInfo(bytes.constData());
    qsizetype at = records::kInfoSize;
    // The bounds test stops a truncated file from being read past its end. The loop then simply
    // ends with ok still true, so the rows read so far are committed, and the count check in
    // baseline reports the shortfall.
    for (int s = 0; ok && s < info.satellites && at + records::kSatelliteSize <= bytes.size(); ++s) {
        const records::Satellite r = records::decodeSatellite(bytes.constData() + at);
        at += records::kSatelliteSize;
        ok = bindAll(sat, {r.satNo, r.longitude, records::satelliteName(r.name), r.lnbPower, r.lnbType, r.lnb,
                           r.lnbHi, r.tone22K, r.diseqc, r.control12V, r.motorPosition, r.diseqcToneburst,
                           r.toneBurst});
        for (int t = 0; ok && t < r.transponderCount && at + records::kTransponderSize <= bytes.size(); ++t) {
            const records::Transponder p = records::decodeTransponder(bytes.constData() + at);
            at += records::kTransponderSize;
            ok = bindAll(tp, {r.longitude, p.transportNo, p.frequency, p.symbolRate, p.polarization, p.control12V,
                              p.tone22K, p.diseqc, p.diseqcToneburst, p.toneBurst, p.orgNid, p.tpid,
                              p.localFrequency});
            for (int v = 0; ok && v < p.serviceCount && at + records::kServiceSize <= bytes.size(); ++v) {
                const records::Service c = records::decodeService(bytes.constData() + at);
                at += records::kServiceSize;
                ok = bindAll(sv, {r.longitude, p.transportNo, c.serviceType, c.channelNo,
                                  records::serviceName(c.name), c.serviceId, c.pmtPid, c.pcrPid, c.vidPid, c.audPid,
                                  c.ttxPid, c.parentLock, c.scramble, c.skip, c.ac3Flag, c.multiAudio, c.hdtv,
                                  c.audioChannel, c.audioMode, c.audioVol, c.caSystemId, c.pcn});
            }
        }
    }
    // Rolling back on failure keeps a half-done run out of the store, so the row counts afterwards
    // match either all or none of that run.
    if (!ok) {
        db.rollback();
        return false;
    }
    return db.commit();
}

// Every tenth channel of each type goes, leaving gaps for the renumbering.
void deleteEveryTenth(Store &store)
{
    // Removes channel numbers 10, 20, 30 and so on across all service types, about a tenth of the
    // rows, leaving gaps that RenumberChannels has to close.
    if (const SqlStatus failed = store.exec(u"DELETE FROM SatService WHERE ChannelNo % 10 = 0"_s))
        std::printf("  !! deleting channels: %s\n", qPrintable(failed->text()));
}

// After renumbering, each type runs 1..n without gaps.
bool channelsDense(Store &store)
{
    // Only service types 0 and 1 are checked. For each type, the highest number equals the row
    // count and the distinct numbers equal the row count: numbers 1, 2, 4 fail on the maximum (4 ≠
    // 3), and 1, 2, 2 fail on distinctness (2 ≠ 3).
    for (int type : {0, 1}) {
        const QString clause = u"FROM SatService WHERE ServiceType=?"_s;
        const int count = CountRows(store, clause, {type});
        if (MaxValue(store, u"ChannelNo"_s, clause, {type}) != count
            || CountRows(store, u"FROM (SELECT DISTINCT ChannelNo "_s + clause + u")"_s, {type}) != count)
            return false;
    }
    return true;
}

// Every measurement shares one store file in the temporary folder. Each measurement refills the
// store before it times anything, so the measurements can be run in any order.
class Bench {
public:
    Bench(Prompt &prompt, const QString &folder)
        : m_prompt(prompt)
        , m_folder(folder)
        , m_store(CreateStore(prompt, folder + u"/store.db"_s))
    {
    }
    bool ready() const { return m_store != nullptr; }

    // Returns the path even when writing fails; the failure is only printed, and the later load
    // then shows up through its own checks.
    QString file(const QString &name, const QByteArray &bytes) const
    {
        const QString path = m_folder + u'/' + name;
        if (!writeFile(path, bytes))
            std::printf("  !! cannot write %s\n", qPrintable(path));
        return path;
    }

    // LoadRecordsFile returns the path on success. The flag is ANDed over all runs so one failing
    // run still shows, and the counts are checked against expected after the last run.
    double load(const QString &path, const Counts &expected, int runs)
    {
        bool loaded = true;
        const double ms = bestOf(
            runs, [&] { emptyStore(*m_store); },
            [&] { loaded = LoadRecordsFile(m_prompt, path, *m_store) == path && loaded; });
        check(loaded, "LoadRecordsFile failed");
        check(sameCounts(storedCounts(*m_store), expected), "the store does not hold what the file holds");
        return ms;
    }

    // Same pattern as load, with bulkInsert in place of the loader, so the two figures differ only
    // in how the rows get into the store.
    double baseline(const QString &path, const Counts &expected, int runs)
    {
        bool inserted = true;
        const double ms = bestOf(
            runs, [&] { emptyStore(*m_store); }, [&] { inserted = bulkInsert(*m_store, path) && inserted; });
        check(inserted, "the bulk insert failed");
        check(sameCounts(storedCounts(*m_store), expected), "the bulk insert did not store every row");
        return ms;
    }

    // Saving the store as it stands after a load of source.
    double save(const QString &source, int runs)
    {
        emptyStore(*m_store);
        // Loaded once, outside the clock: saving leaves the store unchanged, so every run writes
        // the same rows over the same output file.
        const bool loaded = LoadRecordsFile(m_prompt, source, *m_store) == source;
        const QString out = m_folder + u"/saved.bin"_s;
        bool saved = true;
        const double ms = bestOf(
            runs, [] {}, [&] { saved = SaveRecordsFile(m_prompt, out, *m_store) && saved; });
        check(loaded && saved, "SaveRecordsFile failed");
        const QByteArray in = readFile(source);
        // Overwritten by every save call, so the caller must read lastSaveIdentical right after
        // the save it concerns, as main does. A differing size gets a warning; differing bytes of
        // the same size are only shown in the note.
        m_lastSaveIdentical = readFile(out) == in;
        check(readFile(out).size() == in.size(), "the saved file differs in size from the loaded one");
        return ms;
    }
    bool lastSaveIdentical() const { return m_lastSaveIdentical; }

    // Renumbering rewrites the channel numbers, so each run's prepare step reloads the file and
    // deletes every tenth channel again. RenumberChannels returns a falsy status on success, hence
    // the negation.
    double renumber(const QString &source, int runs)
    {
        bool done = true;
        const double ms = bestOf(
            runs,
            [&] {
                emptyStore(*m_store);
                bench::check(!LoadRecordsFile(m_prompt, source, *m_store).isEmpty(), "loading the records");
                deleteEveryTenth(*m_store);
            },
            [&] { done = !RenumberChannels(*m_store) && done; });
        check(done, "RenumberChannels failed");
        check(channelsDense(*m_store), "the channels are not numbered 1..n after renumbering");
        return ms;
    }

private:
    Prompt &m_prompt;
    QString m_folder;
    std::unique_ptr<Store> m_store;
    bool m_lastSaveIdentical = false;
};

// Fixed field widths keep the label, shape, value and unit in columns across all rows.
void row(const char *label, const char *what, double value, const char *unit, const char *note = "")
{
    std::printf("  %-38s %-28s %10.1f %-3s %s\n", label, what, value, unit, note);
}

// Adds MISSED when the ratio is above the target: a ratio of 12.3 against a target of 10 prints
// "(target <= 10x, MISSED)". Since the large sizes hold ten times the rows, a target of 10 means
// growth no worse than linear.
void ratioRow(const char *label, double ratio, double target)
{
    char note[64];
    std::snprintf(note, sizeof note, "(target <= %.0fx%s)", target, ratio <= target ? "" : ", MISSED");
    std::printf("  %-38s %-28s %10.2f x   %s\n", label, "", ratio, note);
}

// Looks first at the first argument, then DORVIK_SHARED_DATA if it is set and not empty, then a
// folder derived from the source location; any further arguments are ignored.
QString sharedDataFolder(int argc, char *argv[])
{
    if (argc > 1)
        return QString::fromLocal8Bit(argv[1]);
    const QString fromEnvironment = QProcessEnvironment::systemEnvironment().value(u"DORVIK_SHARED_DATA"_s);
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
#ifdef DORVIK_SOURCE_DIR
    return QDir::cleanPath(QString::fromUtf8(DORVIK_SOURCE_DIR) + u"/../shared/data"_s);
#else
    // This file lives in <source>/bench; the compiler names it in full.
    return QDir::cleanPath(QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + u"/../../shared/data"_s);
#endif
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString dataFolder = sharedDataFolder(argc, argv);

    QTemporaryDir dir;
    ConsolePrompt prompt;
    Bench bench(prompt, dir.path());
    // Both are needed: the store file lives in the temporary folder, and without a store no
    // measurement can run.
    if (!dir.isValid() || !bench.ready()) {
        std::fprintf(stderr, "bench_store: no working store could be made\n");
        return 1;
    }

    const Shape small{10, 80, 800};
    const Shape large{10, 800, 8000};
    // The largest shape is the most networks, transports and services that QMR accepts.
    const Shape largest{QMRGetMaximumNetworks(), QMRGetMaximumTransports(), QMRGetMaximumServices()};
    const QString smallFile = bench.file(u"small.bin"_s, syntheticRecords(small));
    const QString largeFile = bench.file(u"large.bin"_s, syntheticRecords(large));
    const QString largestFile = bench.file(u"largest.bin"_s, syntheticRecords(largest));
    // The expected counts are the shapes themselves, which assumes that syntheticRecords produces
    // exactly the requested numbers of each record.
    const Counts smallCounts{small.satellites, small.transponders, small.services};
    const Counts largeCounts{large.satellites, large.transponders, large.services};
    const Counts largestCounts{largest.satellites, largest.transponders, largest.services};

    std::printf("Working store (SQLite), best of runs\n");

    const double load800 = bench.load(smallFile, smallCounts, 7);
    const double load8000 = bench.load(largeFile, largeCounts, 5);
    row("LoadRecordsFile", "10 sat, 80 tp, 800 sv", load800, "ms");
    row("", "10 sat, 800 tp, 8000 sv", load8000, "ms");
    ratioRow("  ratio 8000 / 800", load8000 / load800, 10);
    // The indexes make even the bare inserts grow a little faster than the
    // row count: the baseline's own ratio shows how much of that is SQLite.
    const double bulk800 = bench.baseline(smallFile, smallCounts, 7);
    const double bulk8000 = bench.baseline(largeFile, largeCounts, 5);
    row("  plain bulk insert", "800 sv", bulk800, "ms");
    row("", "8000 sv", bulk8000, "ms");
    std::printf("  %-38s %-28s %10.2f x\n", "  ratio 8000 / 800", "", bulk8000 / bulk800);

    // Fewer runs for the largest file, since each run loads tens of thousands of rows.
    const double loadMax = bench.load(largestFile, largestCounts, 3);
    const double bulkMax = bench.baseline(largestFile, largestCounts, 3);
    row("LoadRecordsFile, largest database", "255 sat, 10000 tp, 20000 sv", loadMax, "ms");
    row("  plain bulk insert of the same rows", "", bulkMax, "ms", "(prepared, one transaction)");
    // The loader may take at most three times as long as the plain insert of the same rows.
    ratioRow("  ratio load / bulk insert", loadMax / bulkMax, 3);

    const double save800 = bench.save(smallFile, 7);
    const double save8000 = bench.save(largeFile, 5);
    row("SaveRecordsFile", "800 sv", save800, "ms");
    row("", "8000 sv", save8000, "ms");
    ratioRow("  ratio 8000 / 800", save8000 / save800, 10);
    const double saveMax = bench.save(largestFile, 3);
    row("SaveRecordsFile, largest database", "20000 sv", saveMax, "ms",
        bench.lastSaveIdentical() ? "(file identical to the loaded one)" : "(file differs from the loaded one)");

    const double renumber800 = bench.renumber(smallFile, 7);
    const double renumber8000 = bench.renumber(largeFile, 5);
    row("RenumberChannels, every 10th deleted", "800 sv", renumber800, "ms");
    row("", "8000 sv", renumber8000, "ms");
    ratioRow("  ratio 8000 / 800", renumber8000 / renumber800, 10);
    // Renumber is called inline here, since this figure gets no ratio.
    row("RenumberChannels, largest database", "20000 sv", bench.renumber(largestFile, 3), "ms");

    const QString lamedb = dataFolder + u"/lamedb"_s;
    const QByteArray fieldRecords = testsupport::lamedbRecords(lamedb);
    // Missing field data is not an error: the synthetic figures have already been printed, so the
    // program still exits with 0.
    if (fieldRecords.isEmpty()) {
        std::printf("  (no field data at %s: pass its folder as the argument)\n", qPrintable(lamedb));
        return 0;
    }
    // The field file's own declared totals become the expected counts, since its shape is not
    // known ahead of time.
    const Counts field = countsOf(fieldRecords);
    const QString fieldFile = bench.file(u"lamedb.bin"_s, fieldRecords);
    char shape[64];
    std::snprintf(shape, sizeof shape, "%d sat, %d tp, %d sv", field.satellites, field.transponders, field.services);
    row("LoadRecordsFile, field data (lamedb)", shape, bench.load(fieldFile, field, 7), "ms");
    const double saveField = bench.save(fieldFile, 7);
    row("SaveRecordsFile, field data (lamedb)", "", saveField, "ms",
        bench.lastSaveIdentical() ? "(file identical to the loaded one)" : "(file differs from the loaded one)");
    return 0;
}
