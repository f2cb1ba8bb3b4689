// SPDX-License-Identifier: GPL-3.0-or-later
// What Undo and Redo cost on the largest database: the field data's service
// list with its services copied five times over (about 18,500 services) and
// every satellite and transponder of the public satellite list. For each
// kind of edit: the edit without and with the history running (the cost of
// noting the rows), closing it into a step, Undo and Redo.
//
// Usage: bench_undo [FOLDER]  where FOLDER holds lamedb and satellites.xml
// (default: $DORVIK_SHARED_DATA, else ../shared/data beside the source tree).
#include "benchsupport.h"
#include "lamedb.h"

#include "editor/channeledits.h"
#include "editor/channelorder.h"
#include "interchange/importer.h"
#include "interchange/satellitesxml.h"
#include "platform/consoleprompt.h"
#include "store/maintenance.h"
#include "store/recordsfile.h"
#include "store/store.h"
#include "store/undohistory.h"
#include "store/valuetables.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Database {
    ConsolePrompt &prompt;
    QString records;
    QByteArray satellitesXml;

    // Brings the store back to the same starting state before every timed run, outside the clock:
    // empty it, load the records file, copy the services, then import every satellite and
    // transponder from the XML.
    void reload(Store &store)
    {
        bench::check(!DeleteAll(store), "emptying the store");
        bench::check(!LoadRecordsFile(prompt, records, store).isEmpty(), "loading the records");
        for (int type : {0, 1}) {
            const int highest = channel::GetMaxChannelNo(store, -1, type);
            // Four more copies of each service type, each shifted by highest*copy so the numbers
            // never collide; with a highest of 100 the copies start at 101, 201, 301 and 401.
            // ChannelNo<=highest keeps the copies from being copied again.
            for (int copy = 1; copy < 5; ++copy)
                bench::check(!store.exec(u"INSERT INTO SatService SELECT Longitude,TransportNo,ServiceType,ChannelNo+?,"
                                         u"ServiceName,ServiceID,pmtPID,pcrPID,vidPID,audPID,ttxPID,ParentLock,"
                                         u"Scramble,Skip,AC3Flag,MultiAudio,HDTV,audio_channel,audio_mode,AudioVol,"
                                         u"CASystemID,PCN,ServiceNameBytes "
                                         u"FROM SatService WHERE ServiceType=? AND ChannelNo<=?"_s,
                                         {highest * copy, type, highest}),
                             "copying the services");
        }
        interchange::ImportSatellites(store, satellitesxml::parse(satellitesXml)->satellites);
    }
};

// One row of the table: its label and the edit it makes on the store.
struct Edit {
    const char *name;
    std::function<void(Store &)> run;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString folder = bench::sharedDataFolder(argc, argv);
    const QByteArray fieldRecords = testsupport::lamedbRecords(folder + u"/lamedb"_s);
    QFile xml(folder + u"/satellites.xml"_s);
    if (fieldRecords.isEmpty() || !xml.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bench_undo: no field data in %s (pass its folder)\n", qPrintable(folder));
        return 1;
    }
    QTemporaryDir dir;
    ConsolePrompt prompt;
    BuildValueTables();
    std::unique_ptr<Store> store = CreateStore(prompt, dir.path() + u"/bench.db"_s);
    if (!store)
        return 1;
    // The records are written to a file in the temporary folder once, so that each reload can read
    // them back from there.
    Database database{prompt, dir.path() + u"/records.bin"_s, xml.readAll()};
    {
        QFile file(database.records);
        if (!file.open(QIODevice::WriteOnly) || file.write(fieldRecords) != fieldRecords.size())
            return 1;
    }
    database.reload(*store);
    std::printf("Undo history on the largest database: %d satellites, %d transponders, %d services\n",
                CountRows(*store, u"FROM SatNetwork"_s), CountRows(*store, u"FROM SatTransponder"_s),
                CountRows(*store, u"FROM SatService"_s));
    std::printf("  %-34s %9s %9s %9s %9s %9s   (ms, best of 3)\n", "edit", "plain", "noted", "step", "undo",
                "redo");

    // Counted after the copies, so it is the number of TV channels the edits below work on.
    const int tv = CountRows(*store, u"FROM SatService WHERE ServiceType=0"_s);
    // Channel numbers 10, 20, 30 and so on up to tv; a tv of 25 gives 10 and 20.
    QList<int> everyTenth;
    for (int n = 10; n <= tv; n += 10)
        everyTenth.append(n);
    // Every TV channel number from tv down to 1, used as the new order.
    QList<int> reversed;
    for (int n = tv; n >= 1; --n)
        reversed.append(n);
    const QList<Edit> edits{
        {"type one channel name", [](Store &s) { bench::check(!channel::UpdateCell(s, 0, 7, channel::ServiceName, u"Bench"_s), "edit"); }},
        {"move channel 1 to the last",
         [tv](Store &s) { bench::check(!channel::MoveChannelTo(s, channel::kTV, 1, tv, tv), "move"); }},
        {"remove every 10th TV channel", [&](Store &s) { bench::check(!channel::Remove(s, channel::kTV, everyTenth), "remove"); }},
        {"reverse the whole TV order", [&](Store &s) { bench::check(!channel::ApplyOrder(s, channel::kTV, reversed), "reorder"); }},
        {"remove everything", [](Store &s) { bench::check(!DeleteAll(s), "remove all"); }},
    };

    UndoHistory history(*store);
    double worst = 0;
    for (const Edit &edit : edits) {
        // The plain column: the history is stopped and the store reloaded before each run, so only
        // the edit itself is timed, with no rows noted.
        const double plain = bench::bestOf(3, [&] { history.stop(); database.reload(*store); }, [&] { edit.run(*store); });
        double noted = 1e12, step = 1e12, undo = 1e12, redo = 1e12;
        // Each round starts again from a reloaded store with the history running, then times the
        // edit, its checkpoint, the Undo and the Redo once each, keeping the smallest of each. The
        // order matters: the Undo acts on the step the checkpoint just closed, and the Redo acts
        // on that Undo.
        for (int i = 0; i < 3; ++i) {
            history.stop();
            database.reload(*store);
            bench::check(!history.start(), "starting the history");
            noted = std::min(noted, bench::bestOf(1, [] {}, [&] { edit.run(*store); }));
            step = std::min(step, bench::bestOf(1, [] {}, [&] { history.checkpoint(); }));
            undo = std::min(undo, bench::bestOf(1, [] {}, [&] { bench::check(!history.undo(), "undo"); }));
            redo = std::min(redo, bench::bestOf(1, [] {}, [&] { bench::check(!history.redo(), "redo"); }));
        }
        // Closing a step is counted with the Undo or Redo that follows it, and the largest such
        // sum over all the edits is kept.
        worst = std::max({worst, step + undo, step + redo});
        std::printf("  %-34s %9.1f %9.1f %9.1f %9.1f %9.1f\n", edit.name, plain, noted, step, undo, redo);
    }
    // MISSED is printed when even the worst sum reaches 100 ms.
    std::printf("  slowest Undo or Redo (with its step): %.1f ms (target < 100 ms%s)\n", worst,
                worst < 100 ? "" : ", MISSED");
    return 0;
}
