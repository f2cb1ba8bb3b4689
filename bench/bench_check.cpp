// SPDX-License-Identifier: GPL-3.0-or-later
// Check Database on the largest database (255 satellites, 10,000
// transponders, 20,000 services) loaded into the store: the check alone,
// the check with every kind of problem in it, and Fix All Safe on a
// database whose TV list has a gap after every channel. The mark is the
// check of the largest database under 200 ms; the run fails when it is
// missed.
//
// Usage: bench_check [--write FILE]  with --write, also puts the largest
// database into the database file FILE (16 banks and a backup bank) for a
// look at it in the window.
#include "benchsupport.h"
#include "lamedb.h"
#include "syntheticdb.h"

#include "check/checkdata.h"
#include "check/checkfixes.h"
#include "check/databasecheck.h"
#include "platform/consoleprompt.h"
#include "state/stbinfo.h"
#include "store/recordsfile.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr double kMarkMs = 200;

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    ConsolePrompt prompt(stderr, stderr);
    std::unique_ptr<Store> store = CreateStore(prompt, dir.filePath(u"store.db"_s));
    const QString records = dir.filePath(u"largest.bin"_s);
    QFile file(records);
    const QByteArray largest = testsupport::largestRecords();
    if (argc > 2 && QByteArray(argv[1]) == "--write")
        bench::check(testsupport::writeRecordsDatabase(QString::fromLocal8Bit(argv[2]), largest, 16, 1),
                     "writing the database file");
    bench::check(store && file.open(QIODevice::WriteOnly) && file.write(largest) == largest.size(), "writing");
    file.close();
    bench::check(!LoadRecordsFile(prompt, records, *store).isEmpty(), "loading the records");

    const STBInfo receiver = defaultReceiver();
    dbcheck::Context context;
    context.dataBanks = 16;
    context.receiver = &receiver;
    SqlError error;
    const double reading = bench::bestOf(5, [] {}, [&] { bench::check(dbcheck::ReadDatabase(*store, &error).has_value(), "reading"); });
    std::printf("reading the store for the check:         %8.1f ms\n", reading);
    dbcheck::Report report;
    const double clean = bench::bestOf(5, [] {}, [&] { report = dbcheck::Check(*store, context); });
    std::printf("check, largest database:                 %8.1f ms (%d errors, %d warnings)\n", clean,
                report.errors(), report.warnings());

    // Every channel moved one number up past the next: 20,000 gaps listed.
    bench::check(!store->exec(u"UPDATE SatService SET ChannelNo=ChannelNo*2"_s), "making gaps");
    const double gaps = bench::bestOf(3, [] {}, [&] { report = dbcheck::Check(*store, context); });
    std::printf("check, a gap before every channel:       %8.1f ms (%d problems)\n", gaps,
                int(report.problems.size()));
    dbcheck::FixOutcome outcome;
    const double fixing = bench::bestOf(1, [] {}, [&] { outcome = dbcheck::FixAllSafe(*store, context); });
    bench::check(!outcome.status, "Fix All Safe");
    std::printf("Fix All Safe of those gaps:              %8.1f ms (%d changes)\n", fixing,
                int(outcome.changes.size()));

    const bool met = clean < kMarkMs;
    std::printf("mark: the check under %.0f ms: %s\n", kMarkMs, met ? "met" : "MISSED");
    return met ? 0 : 1;
}
