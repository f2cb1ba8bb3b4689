// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the channel list CSV back and updating transponders from a newer
// satellite list, on the largest database: the field data's service list
// with its services copied five times over and every satellite and
// transponder of the public satellite list.
//   - import-csv of the whole list with every TV number reversed and every
//     tenth channel renamed;
//   - planning and applying an update from the satellite list with every
//     symbol rate changed.
//
// Usage: bench_csvin [FOLDER]  where FOLDER holds lamedb and satellites.xml
// (default: $DORVIK_SHARED_DATA, else ../shared/data beside the source tree).
#include "benchsupport.h"
#include "lamedb.h"

#include "editor/channeledits.h"
#include "interchange/channelcsv.h"
#include "interchange/channelcsvimport.h"
#include "interchange/csvreader.h"
#include "interchange/importer.h"
#include "interchange/satellitesxml.h"
#include "interchange/transponderupdate.h"
#include "platform/consoleprompt.h"
#include "store/maintenance.h"
#include "store/recordsfile.h"
#include "store/store.h"
#include "store/valuetables.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

void reload(ConsolePrompt &prompt, const QString &records, const QList<satellitesxml::Satellite> &satellites,
            Store &store)
{
    bench::check(!DeleteAll(store), "emptying the store");
    bench::check(!LoadRecordsFile(prompt, records, store).isEmpty(), "loading the records");
    for (int type : {0, 1}) {
        const int highest = channel::GetMaxChannelNo(store, -1, type);
        for (int copy = 1; copy < 5; ++copy)
            bench::check(!store.exec(u"INSERT INTO SatService SELECT Longitude,TransportNo,ServiceType,ChannelNo+?,"
                                     u"ServiceName,ServiceID,pmtPID,pcrPID,vidPID,audPID,ttxPID,ParentLock,"
                                     u"Scramble,Skip,AC3Flag,MultiAudio,HDTV,audio_channel,audio_mode,AudioVol,"
                                     u"CASystemID,PCN,ServiceNameBytes "
                                     u"FROM SatService WHERE ServiceType=? AND ChannelNo<=?"_s,
                                     {highest * copy, type, highest}),
                         "copying the services");
    }
    bench::check(!interchange::ImportSatellites(store, satellites).failed, "importing the satellites");
}

// The export with every TV number reversed and every tenth name changed.
QByteArray edited(const QByteArray &exported, int tv)
{
    QList<csv::Record> records = csv::read(csv::decode(exported), u',').value_or(QList<csv::Record>{});
    QStringList lines;
    for (qsizetype r = 0; r < records.size(); ++r) {
        QStringList &f = records[r].fields;
        if (r > 0 && f[0] == u"TV"_s) {
            f[1] = QString::number(tv + 1 - f[1].toInt());
            if (r % 10 == 0)
                f[2] = u"Renamed %1"_s.arg(r);
        }
        for (QString &field : f)
            if (field.contains(u',') || field.contains(u'"'))
                field = u'"' + field.replace(u"\""_s, u"\"\""_s) + u'"';
        lines << f.join(u',');
    }
    return lines.join(u"\r\n"_s).toUtf8();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString folder = bench::sharedDataFolder(argc, argv);
    const QByteArray fieldRecords = testsupport::lamedbRecords(folder + u"/lamedb"_s);
    QFile xml(folder + u"/satellites.xml"_s);
    if (fieldRecords.isEmpty() || !xml.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bench_csvin: no field data in %s (pass its folder)\n", qPrintable(folder));
        return 1;
    }
    const QList<satellitesxml::Satellite> satellites = satellitesxml::parse(xml.readAll())->satellites;
    QTemporaryDir dir;
    ConsolePrompt prompt;
    BuildValueTables();
    std::unique_ptr<Store> store = CreateStore(prompt, dir.path() + u"/bench.db"_s);
    if (!store)
        return 1;
    const QString records = dir.path() + u"/records.bin"_s;
    {
        QFile file(records);
        if (!file.open(QIODevice::WriteOnly) || file.write(fieldRecords) != fieldRecords.size())
            return 1;
    }
    reload(prompt, records, satellites, *store);
    const int tv = CountRows(*store, u"FROM SatService WHERE ServiceType=0"_s);
    std::printf("Largest database: %d satellites, %d transponders, %d services (%d TV)\n",
                CountRows(*store, u"FROM SatNetwork"_s), CountRows(*store, u"FROM SatTransponder"_s),
                CountRows(*store, u"FROM SatService"_s), tv);

    const auto prepare = [&] { reload(prompt, records, satellites, *store); };
    QByteArray csv;
    const double exportMs = bench::bestOf(3, [] {}, [&] { csv = interchange::ChannelListCsv(*store, std::nullopt); });
    const QByteArray changed = edited(csv, tv);
    interchange::CsvImportReport report;
    const double importMs = bench::bestOf(3, prepare, [&] { report = interchange::ImportChannelCsv(*store, changed); });
    bench::check(report.changed() && report.unmatched.isEmpty(), "importing the CSV");
    std::printf("  export-csv                          %8.1f ms\n", exportMs);
    std::printf("  import-csv, TV reversed, %4d renamed %7.1f ms  (%d rows, %d renumbered)\n", report.renamed,
                importMs, report.rows, report.renumbered);

    QList<satellitesxml::Satellite> newer = satellites;
    for (satellitesxml::Satellite &s : newer)
        for (satellitesxml::Transponder &t : s.transponders)
            t.symbolRate += 1;
    interchange::TransponderPlan plan;
    const double planMs
        = bench::bestOf(3, [] {}, [&] { plan = interchange::PlanTransponderUpdate(*store, newer, {}); });
    interchange::TransponderUpdateReport applied;
    // Applied again, the same plan writes the same values: the same work.
    const double applyMs
        = bench::bestOf(3, [] {}, [&] { applied = interchange::ApplyTransponderUpdate(*store, plan.changes); });
    bench::check(applied.ok(), "applying the update");
    std::printf("  update-transponders: plan           %8.1f ms  (%lld changes over %d satellites)\n", planMs,
                static_cast<long long>(plan.changes.size()), plan.satellitesCompared);
    std::printf("  update-transponders: apply          %8.1f ms\n", applyMs);
    return 0;
}
