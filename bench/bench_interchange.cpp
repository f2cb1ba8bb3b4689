// SPDX-License-Identifier: GPL-3.0-or-later
// Importing the field data into an empty database: the whole public
// satellite list and the whole enigma2 service list, then writing the
// records file a save makes. Best of several runs.
//
// Usage: bench_interchange [FOLDER]  where FOLDER holds satellites.xml and
// lamedb (default: $DORVIK_SHARED_DATA, else ../shared/data beside the
// source tree).
#include "benchsupport.h"

#include "interchange/importer.h"
#include "platform/consoleprompt.h"
#include "store/maintenance.h"
#include "store/recordsfile.h"
#include "store/store.h"
#include "store/valuetables.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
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

    double best[4] = {1e12, 1e12, 1e12, 1e12};
    int satellites = 0, transponders = 0, services = 0;
    for (int run = 0; run < 5; ++run) {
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
        best[3] = std::min(best[3], ms(t0, t4) - ms(t0, t3) + 0.0);
        satellites = CountRows(*store, u"FROM SatNetwork"_s);
        transponders = CountRows(*store, u"FROM SatTransponder"_s);
        services = CountRows(*store, u"FROM SatService"_s);
    }
    std::printf("Import into an empty database, best of 5 runs\n");
    std::printf("  read satellites.xml and lamedb     %8.1f ms\n", best[0]);
    std::printf("  import satellites.xml               %8.1f ms\n", best[1]);
    std::printf("  import lamedb                       %8.1f ms\n", best[2]);
    std::printf("  write the records file (save)       %8.1f ms\n", best[3]);
    std::printf("  total                               %8.1f ms\n", best[0] + best[1] + best[2] + best[3]);
    std::printf("  result: %d satellites, %d transponders, %d services\n", satellites, transponders, services);
    return 0;
}
