// SPDX-License-Identifier: GPL-3.0-or-later
// The TV channel page under load: filling the list of the root (every TV
// service) from the store into the grid, moving one channel across the
// whole list, and removing every tenth channel at once, each with
// the refill that follows it. The field data's service list is measured as
// it is and copied five times over, so that the growth with the row count
// shows.
//
// Usage: bench_channels [FOLDER]  where FOLDER holds the field data's lamedb
// (default: $DORVIK_SHARED_DATA, else ../shared/data beside the source tree).
#include "benchsupport.h"
#include "lamedb.h"

#include "editor/channeledits.h"
#include "editor/ui/channelpage.h"
#include "editor/ui/displaygrid.h"
#include "platform/consoleprompt.h"
#include "store/maintenance.h"
#include "store/recordsfile.h"
#include "store/store.h"
#include "store/valuetables.h"

#include <QApplication>
#include <QLineEdit>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

using bench::bestOf;

void row(const char *label, const char *what, double value, const char *unit, const char *note = "")
{
    std::printf("  %-40s %-18s %10.1f %-3s %s\n", label, what, value, unit, note);
}

void ratioRow(const char *label, double ratio, double target)
{
    char note[64];
    std::snprintf(note, sizeof note, "(target <= %.0fx%s)", target, ratio <= target ? "" : ", MISSED");
    std::printf("  %-40s %-18s %10.2f x   %s\n", label, "", ratio, note);
}

struct Bench {
    ConsolePrompt &prompt;
    Store &store;
    QString records;
    int copies = 1;

    // The field data again, its services copied so that the store holds
    // copies times as many, numbered on per type.
    void reload()
    {
        bench::check(!DeleteAll(store), "emptying the store");
        bench::check(!LoadRecordsFile(prompt, records, store).isEmpty(), "loading the records");
        for (int type : {0, 1}) {
            const int highest = channel::GetMaxChannelNo(store, -1, type);
            for (int copy = 1; copy < copies; ++copy)
                if (SqlStatus failed = store.exec(u"INSERT INTO SatService SELECT Longitude,TransportNo,ServiceType,ChannelNo+?,"
                               u"ServiceName,ServiceID,pmtPID,pcrPID,vidPID,audPID,ttxPID,ParentLock,Scramble,Skip,"
                               u"AC3Flag,MultiAudio,HDTV,audio_channel,audio_mode,AudioVol,CASystemID,PCN,ServiceNameBytes "
                               u"FROM SatService WHERE ServiceType=? AND ChannelNo<=?"_s,
                               {highest * copy, type, highest}))
                    std::fprintf(stderr, "bench_channels: %s\n", qPrintable(failed->text()));
        }
    }
};

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString lamedb = bench::sharedDataFolder(argc, argv) + u"/lamedb"_s;
    const QByteArray fieldRecords = testsupport::lamedbRecords(lamedb);
    if (fieldRecords.isEmpty()) {
        std::fprintf(stderr, "bench_channels: no field data at %s (pass its folder)\n", qPrintable(lamedb));
        return 1;
    }
    QTemporaryDir dir;
    ConsolePrompt prompt;
    BuildValueTables();
    std::unique_ptr<Store> store = CreateStore(prompt, dir.path() + u"/bench.db"_s);
    if (!store)
        return 1;
    const QString records = dir.path() + u"/lamedb.bin"_s;
    {
        QFile file(records);
        if (!file.open(QIODevice::WriteOnly) || file.write(fieldRecords) != fieldRecords.size())
            return 1;
    }

    ChannelPage page(prompt, store.get(), channel::kTV);
    page.resize(1200, 700);
    page.show();
    Bench bench{prompt, *store, records};
    std::printf("TV channel page (grid over tmpChannel), best of runs\n");
    double fills[2] = {0, 0};
    double removes[2] = {0, 0};
    for (int pass = 0; pass < 2; ++pass) {
        bench.copies = pass == 0 ? 1 : 5;
        bench.reload();
        const int tv = CountRows(*store, u"FROM SatService WHERE ServiceType=0"_s);
        char what[32];
        std::snprintf(what, sizeof what, "%d TV services", tv);

        fills[pass] = bestOf(5, [] {}, [&] { page.FillChannelList(-1, -1); });
        row(pass == 0 ? "Fill the root's list (refill + grid)" : "", what, fills[pass], "ms",
            fills[pass] <= 50 ? "(target <= 50 ms at 16080)" : "(target <= 50 ms at 16080, over)");
        // Its parts: the display table written, and read back for the grid.
        const double refill = bestOf(5, [] {}, [&] {
            bench::check(!channel::RefillDisplay(*store, channel::kTV, std::nullopt, std::nullopt), "refill");
        });
        row("  of it: refill the display table", "", refill, "ms");
        const double read = bestOf(5, [] {}, [&] {
            bench::check(channel::ReadDisplay(*store, channel::kTV, u" ORDER BY ChannelNo"_s).has_value(), "read");
        });
        row("  of it: read the rows for the grid", "", read, "ms");

        const double paint = bestOf(5, [] {}, [&] { page.grab(); });
        row("  paint the page once", "", paint, "ms");

        // Typing "cherie" into the filter box and clearing it: each keystroke
        // hides or shows rows, renumbers the row header and repaints.
        const QString typed = u"cherie"_s;
        const double typing = bestOf(3, [&] { page.filterBox()->clear(); }, [&] {
            for (qsizetype n = 1; n <= typed.size(); ++n) {
                page.filterBox()->setText(typed.left(n));
                page.grab();
            }
            page.filterBox()->clear();
            page.grab();
        });
        const double keystroke = typing / double(typed.size() + 1);
        row("  filter keystroke (filter, label, paint)", "", keystroke, "ms",
            keystroke <= 16 ? "(target <= 16 ms at 16080)" : "(target <= 16 ms at 16080, over)");

        const double move = bestOf(
            5, [] {},
            [&] {
                bench::check(!channel::MoveChannelTo(*store, channel::kTV, 1, tv, tv), "moving a channel");
                page.refresh();
            });
        row("  move channel 1 to the last, refill", "", move, "ms");

        // Every tenth channel selected: the same share of a list of any size.
        QList<int> numbers;
        for (int n = 10; n <= tv; n += 10)
            numbers.append(n);
        removes[pass] = bestOf(
            3, [&] { bench.reload(); },
            [&] {
                bench::check(!channel::Remove(*store, channel::kTV, numbers), "removing channels");
                page.refresh();
            });
        row("  remove every 10th selected, refill", "", removes[pass], "ms");
    }
    ratioRow("  fill ratio 5x rows / 1x rows", fills[1] / fills[0], 6);
    ratioRow("  remove ratio 5x rows / 1x rows", removes[1] / removes[0], 6);
    return 0;
}
