// SPDX-License-Identifier: GPL-3.0-or-later
// Importing the field data into an empty database: the whole public
// satellite list and the whole enigma2 service list, then writing the
// records file a save makes. Then the field service list exported for
// Linux receivers and imported back with its bouquets, and two of the
// largest databases compared as "dorvik diff" does. Best of several runs.
//
// Usage: bench_interchange [FOLDER]  where FOLDER holds satellites.xml and
// lamedb (default: $DORVIK_SHARED_DATA, else ../shared/data beside the
// source tree).
#include "benchsupport.h"
#include "container/qmrdb.h"
#include "interchange/databasediff.h"
#include "interchange/databasesnapshot.h"
#include "interchange/enigma2export.h"
#include "interchange/importer.h"
#include "interchange/servicelistimport.h"
#include "document/databasedocument.h"
#include "ssu/ssuheader.h"
#include "platform/consoleprompt.h"
#include "store/maintenance.h"
#include "store/recordsfile.h"
#include "store/store.h"
#include "store/valuetables.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// The largest database the limits allow, filled through SQL: 255
// satellites, 10,000 transponders, 20,000 services (one in eight radio),
// every tenth one a favourite. shift changes one service in a hundred (a
// new name, PIDs, a move) so that the two differ as after a service visit.
void fillLargest(Store &store, int shift)
{
    // All rows go in under one transaction, committed at the end; a failed commit is only
    // reported, so the caller goes on with whatever the store then holds.
    Store::Transaction transaction(store);
    const int satellites = QMRGetMaximumNetworks();
    const int transponders = QMRGetMaximumTransports();
    const int services = QMRGetMaximumServices();
    // Each prepared query is built once and run once per row, with its positional values bound
    // again before each exec.
    QSqlQuery sat(store.database());
    sat.prepare(u"INSERT INTO SatNetwork (SatNo,Longitude,SatName,LNBPower,LNBType,LNB,LNB_Hi,\"22KTone\",DiSEqC,"
                u"Control12V,MotorPosition,DiSEqC_Toneburst,ToneBurst) VALUES (?,?,?,1,2,9750,10600,0,0,0,0,0,0)"_s);
    QSqlQuery tp(store.database());
    tp.prepare(u"INSERT INTO SatTransponder VALUES (?,?,?,?,?,0,0,0,0,0,?,?,9750)"_s);
    QSqlQuery sv(store.database());
    sv.prepare(u"INSERT INTO SatService VALUES (?,?,?,?,?,?,?,?,?,?,0,0,0,0,0,0,0,0,0,0,0,0,NULL)"_s);
    QSqlQuery fav(store.database());
    fav.prepare(u"INSERT INTO FavoriteListMember VALUES (?,0,?,?)"_s);
    // Running channel numbers, one per service type (index 0 and 1), so TV and radio are each
    // numbered from 1 on their own.
    int channel[2] = {0, 0};
    int service = 0;
    // Transponder t belongs to satellite t % satellites, so they are dealt out in turn over all
    // satellites.
    for (int t = 0; t < transponders; ++t) {
        const int s = t % satellites;
        // With 255 satellites this gives 0, 14, 28 … 3556, so each satellite gets a longitude of
        // its own.
        const int longitude = (s * 14) % 3600;
        // The first pass over the satellites (t below satellites, so s equals t) also writes each
        // satellite row, once, before any transponder that refers to it.
        if (t < satellites) {
            sat.addBindValue(s + 1);
            sat.addBindValue(longitude);
            sat.addBindValue(u"Sat %1"_s.arg(s + 1));
            sat.exec();
        }
        tp.addBindValue(longitude);
        // Transport numbers count up per satellite: with 255 satellites, t = 300 lands on
        // satellite 45 as its transponder 2.
        tp.addBindValue(t / satellites + 1);
        tp.addBindValue(10700 + (t * 37) % 2050);
        tp.addBindValue(27500);
        tp.addBindValue(t % 2);
        tp.addBindValue(1 + t % 200);
        tp.addBindValue(t + 1);
        tp.exec();
        // services / transponders is 2 at the limits; integer division drops any remainder, and
        // service counts across all transponders.
        for (int k = 0; k < services / transponders; ++k, ++service) {
            const int type = service % 8 == 7 ? 1 : 0;
            // Only services 0, 100, 200 … change, and only when shift is set: 200 of 20,000. A
            // multiple of 100 leaves 0 or 4 modulo 8, so every changed service is TV.
            const bool changed = shift && service % 100 == 0;
            // The counter advances for changed services too, so only the moved ones differ in
            // number between the two databases.
            const int number = ++channel[type];
            sv.addBindValue(longitude);
            sv.addBindValue(t / satellites + 1);
            sv.addBindValue(type);
            // A changed TV service is moved far past the last number, e.g. channel 51 becomes
            // 100051.
            sv.addBindValue(changed && type == 0 ? number + 100000 : number);
            sv.addBindValue(changed ? u"Renamed %1"_s.arg(service) : u"Channel %1"_s.arg(service));
            sv.addBindValue(k + 1);
            sv.addBindValue(0x100 + k);
            sv.addBindValue(0x200 + k);
            // vidPID: changed services get one shared value in place of their usual 0x200 + k.
            sv.addBindValue(changed ? 0x300 : 0x200 + k);
            sv.addBindValue(0x210 + k);
            // A failed insert is printed and the loop goes on, leaving that service out.
            if (!sv.exec())
                std::fprintf(stderr, "%s\n", qPrintable(sv.lastError().text()));
            // service % 10 == 0 makes service even, so it is never radio (type 1 needs % 8 == 7)
            // and its list is 1, 3, 5 or 7. The member is recorded under the number before any
            // move.
            if (service % 10 == 0) {
                fav.addBindValue(1 + service % 8);
                fav.addBindValue(type);
                fav.addBindValue(number);
                fav.exec();
            }
        }
    }
    if (!transaction.commit())
        std::fprintf(stderr, "the largest database could not be committed\n");
}

// Writes name.db, name.bin and name.ssu into folder. Returns false if the records file cannot be
// saved, else the result of writing the .ssu file.
bool writeLargestFile(Prompt &prompt, const QString &folder, const QString &name, int shift)
{
    std::unique_ptr<Store> store = CreateStore(prompt, QDir(folder).filePath(name + u".db"_s));
    fillLargest(*store, shift);
    const QString records = QDir(folder).filePath(name + u".bin"_s);
    if (!SaveRecordsFile(prompt, records, *store))
        return false;
    // The header fields are filled in, then BuildSSUHeader turns them into the header written in
    // front of the records.
    ssu::PendingHeader pending;
    pending.vendorName = u"quillmar"_s;
    pending.chipName = u"731"_s;
    pending.productModel = u"pelorine"_s;
    pending.softwareVersion = u"0.01a"_s;
    pending.fileType = ssu::Database;
    pending.startBank = 43;
    pending.dbVersion = 1;
    ssu::Header header;
    ssu::BuildSSUHeader(pending, header);
    return QMRWriteToDbFile(prompt, header, records, QDir(folder).filePath(name + u".ssu"_s), 16, 1);
}

// "dorvik diff" without the printing: both files checked, their records
// read, compared.
int diffFiles(Prompt &prompt, const QString &folder)
{
    // Expects first.ssu and second.ssu in folder, as writeLargestFile leaves them. Each is
    // unpacked into its own subfolder of a temporary folder that goes away on return.
    QTemporaryDir work;
    interchange::DatabaseSnapshot snapshots[2];
    const QString names[2] = {u"first"_s, u"second"_s};
    for (int i = 0; i < 2; ++i) {
        QDir().mkpath(work.filePath(names[i]));
        const auto read = document::Snapshot(prompt, QDir(folder).filePath(names[i] + u".ssu"_s), work.filePath(names[i]));
        // -1 when either file cannot be read, so the caller's row count shows the failure.
        if (!read)
            return -1;
        snapshots[i] = *read;
    }
    return int(interchange::CompareDatabases(snapshots[0], snapshots[1]).rows.size());
}

void roundTripAndDiff(Prompt &prompt, const QString &lamedbPath)
{
    // Every file of this function lives here and is removed when it returns.
    QTemporaryDir dir;
    // The field service list as a database, with a favourite list.
    std::unique_ptr<Store> source = CreateStore(prompt, dir.filePath(u"source.db"_s));
    QString error;
    const auto files = interchange::ReadServiceListFiles(lamedbPath, &error);
    interchange::ImportServiceList(*source, *files);
    // SqlStatus is set only on failure; list 1 gets every service whose number divides by 7, of
    // both types.
    if (const SqlStatus status = source->exec(u"INSERT INTO FavoriteListMember SELECT 1,0,ServiceType,ChannelNo "
                                              u"FROM SatService WHERE ChannelNo%7=0"_s);
        status)
        std::fprintf(stderr, "favourites not filled\n");
    // run names a new folder per export, receiver0 … receiver4; the import below reads receiver0,
    // from the first run.
    int run = 0;
    const double exportMs = bench::bestOf(5, [] {}, [&] {
        const auto result = interchange::BuildEnigma2Export(interchange::ReadSnapshot(*source));
        interchange::WriteFilesTogether(dir.filePath(u"receiver%1"_s.arg(run++)), result.files, &error);
    });
    std::unique_ptr<Store> target;
    int imported = 0;
    const double importMs = bench::bestOf(
        5, [&] { target = CreateStore(prompt, dir.filePath(u"target.db"_s)); },
        [&] {
            const auto back = interchange::ReadServiceListFiles(dir.filePath(u"receiver0/lamedb"_s), &error);
            imported = interchange::ImportServiceList(*target, *back).servicesAdded;
        });
    std::printf("Field service list for Linux receivers, best of 5 runs\n");
    std::printf("  export (lamedb, bouquets, satellites.xml)  %8.1f ms\n", exportMs);
    std::printf("  import with the bouquets                   %8.1f ms  (%d services)\n", importMs, imported);

    // The second file, filled with shift 1, differs from the first in the changed services; if
    // either cannot be written the comparison is skipped.
    if (!writeLargestFile(prompt, dir.path(), u"first"_s, 0) || !writeLargestFile(prompt, dir.path(), u"second"_s, 1)) {
        std::fprintf(stderr, "bench_interchange: the largest databases could not be written\n");
        return;
    }
    std::unique_ptr<Store> a = CreateStore(prompt, dir.filePath(u"sa.db"_s));
    std::unique_ptr<Store> b = CreateStore(prompt, dir.filePath(u"sb.db"_s));
    // The same two databases again, as stores, to time reading and comparing apart from the file
    // handling that diffFiles adds.
    fillLargest(*a, 0);
    fillLargest(*b, 1);
    interchange::DatabaseSnapshot sa, sb;
    const double readMs = bench::bestOf(3, [] {}, [&] {
        sa = interchange::ReadSnapshot(*a);
        sb = interchange::ReadSnapshot(*b);
    });
    int rows = 0;
    const double compareMs = bench::bestOf(3, [] {}, [&] { rows = int(interchange::CompareDatabases(sa, sb).rows.size()); });
    int fileRows = 0;
    // Each run checks, unpacks and reads both .ssu files before comparing, so this includes the
    // two steps timed above.
    const double wholeMs = bench::bestOf(3, [] {}, [&] { fileRows = diffFiles(prompt, dir.path()); });
    std::printf("Two of the largest databases (%d satellites, %d transponders, %lld services), best of 3 runs\n",
                QMRGetMaximumNetworks(), QMRGetMaximumTransports(), static_cast<long long>(sa.channels.size()));
    std::printf("  read both stores (the window's Compare)    %8.1f ms\n", readMs);
    std::printf("  compare                                    %8.1f ms  (%d rows)\n", compareMs, rows);
    std::printf("  dorvik diff: check, parse, read, compare   %8.1f ms  (%d rows)\n", wholeMs, fileRows);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Folder order: the first argument, then DORVIK_SHARED_DATA, then ../shared/data beside the
    // source tree.
    QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1])
                              : QProcessEnvironment::systemEnvironment().value(u"DORVIK_SHARED_DATA"_s);
    if (folder.isEmpty())
        folder = QStringLiteral(DORVIK_SOURCE_DIR) + u"/../shared/data"_s;
    QFile xml(QDir(folder).filePath(u"satellites.xml"_s));
    QFile lame(QDir(folder).filePath(u"lamedb"_s));
    if (!xml.open(QIODevice::ReadOnly) || !lame.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bench_interchange: no satellites.xml and lamedb in %s\n", qPrintable(folder));
        return 1;
    }
    const QByteArray xmlBytes = xml.readAll();
    const QString lameText = QString::fromUtf8(lame.readAll());
    ConsolePrompt prompt;
    BuildValueTables();

    // Started far above any real time so that the first run's times replace them through std::min.
    double best[4] = {1e12, 1e12, 1e12, 1e12};
    int satellites = 0, transponders = 0, services = 0;
    for (int run = 0; run < 5; ++run) {
        // A new temporary folder and store per run, so every import goes into an empty database.
        QTemporaryDir dir;
        std::unique_ptr<Store> store = CreateStore(prompt, dir.filePath(u"bench.db"_s));
        using Clock = std::chrono::steady_clock;
        const auto t0 = Clock::now();
        const auto sats = satellitesxml::parse(xmlBytes);
        const auto list = lamedb::parse(lameText);
        const auto t1 = Clock::now();
        interchange::ImportSatellites(*store, sats->satellites);
        const auto t2 = Clock::now();
        interchange::ImportServices(*store, *list);
        const auto t3 = Clock::now();
        bench::check(SaveRecordsFile(prompt, dir.filePath(u"records.bin"_s), *store), "saving the records");
        const auto t4 = Clock::now();
        const auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
        best[0] = std::min(best[0], ms(t0, t1));
        best[1] = std::min(best[1], ms(t1, t2));
        best[2] = std::min(best[2], ms(t2, t3));
        // The time from t3 to t4, which is the save alone.
        best[3] = std::min(best[3], ms(t0, t4) - ms(t0, t3) + 0.0);
        // Overwritten each run, so the counts printed are those of the last run.
        satellites = CountRows(*store, u"FROM SatNetwork"_s);
        transponders = CountRows(*store, u"FROM SatTransponder"_s);
        services = CountRows(*store, u"FROM SatService"_s);
    }
    std::printf("Import into an empty database, best of 5 runs\n");
    std::printf("  read satellites.xml and lamedb     %8.1f ms\n", best[0]);
    std::printf("  import satellites.xml               %8.1f ms\n", best[1]);
    std::printf("  import lamedb                       %8.1f ms\n", best[2]);
    std::printf("  write the records file (save)       %8.1f ms\n", best[3]);
    // The sum of each step's best, which can be lower than the total of any one run.
    std::printf("  total                               %8.1f ms\n", best[0] + best[1] + best[2] + best[3]);
    std::printf("  result: %d satellites, %d transponders, %d services\n", satellites, transponders, services);
    roundTripAndDiff(prompt, QDir(folder).filePath(u"lamedb"_s));
    return 0;
}
