// SPDX-License-Identifier: GPL-3.0-or-later
// Compare With and its merge on the largest database (255 satellites,
// 10,000 transponders, 20,000 services): two of them compared, one merged
// into itself with every entry ticked, and the harder merges, every tenth
// channel brought back after the one it follows and a whole database into
// an empty one. Each time is what Apply costs: the store read, the
// comparison made again, the merge written. Best of several runs.
//
// Usage: bench_merge
#include "benchsupport.h"
#include "interchange/databasediff.h"
#include "interchange/databasemerge.h"
#include "interchange/databasesnapshot.h"
#include "platform/consoleprompt.h"
#include "store/recordsfile.h"
#include "store/store.h"
#include "store/valuetables.h"
#include "syntheticdb.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using namespace interchange;

namespace {

// A store holding the records; empty records leave it empty.
std::unique_ptr<Store> storeWith(Prompt &prompt, const QTemporaryDir &dir, const QString &name,
                                 const QByteArray &records)
{
    std::unique_ptr<Store> store = CreateStore(prompt, dir.filePath(name + u".db"_s));
    if (!store || records.isEmpty())
        return store;
    QFile file(dir.filePath(name + u".bin"_s));
    bench::check(file.open(QIODevice::WriteOnly) && file.write(records) == records.size(), "writing the records");
    file.close();
    bench::check(!LoadRecordsFile(prompt, file.fileName(), *store).isEmpty(), "loading the records");
    return store;
}

// What Apply does with every entry ticked: the store read, compared with
// other, and everything merged.
MergeOutcome applyAll(Store &store, const DatabaseSnapshot &other, bool afterPrevious)
{
    const DatabaseSnapshot ours = ReadSnapshot(store);
    const DatabaseDiff diff = CompareDatabases(ours, other);
    MergeChoice choice;
    choice.afterPrevious = afterPrevious;
    for (qsizetype i = 0; i < diff.rows.size(); ++i)
        choice.rows << int(i);
    MergeOutcome outcome;
    bench::check(!Merge(store, ours, other, diff, choice, LimitsForBanks(16), &outcome), "the merge");
    bench::check(outcome.refused.isEmpty(), "a merge that fits");
    return outcome;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    ConsolePrompt prompt;
    BuildValueTables();
    QTemporaryDir dir;
    const QByteArray largest = testsupport::largestRecords();
    const DatabaseSnapshot a = SnapshotFromRecords(largest);

    // The second as after a service visit: the first channel gone, every
    // hundredth renamed with new PIDs.
    DatabaseSnapshot b = a;
    b.channels.removeFirst();
    for (qsizetype i = 0; i < b.channels.size(); ++i) {
        ChannelRow &c = b.channels[i];
        if (c.serviceType == 0)
            --c.channelNo;
        if (i % 100 == 0) {
            c.name = u"Renamed %1"_s.arg(i);
            c.vidPid += 1;
        }
    }
    int rows = 0;
    const double compareMs = bench::bestOf(5, [] {}, [&] { rows = int(CompareDatabases(a, b).rows.size()); });
    std::printf("Largest databases (%lld satellites, %lld transponders, %lld services), best of 5 runs\n",
                static_cast<long long>(a.satellites.size()), static_cast<long long>(a.transponders.size()),
                static_cast<long long>(a.channels.size()));
    std::printf("  compare two of them                         %8.1f ms  (%d rows)\n", compareMs, rows);

    std::unique_ptr<Store> store;
    int run = 0;
    MergeOutcome outcome;
    const double selfMs = bench::bestOf(
        3, [&] { store = storeWith(prompt, dir, u"self%1"_s.arg(run++), largest); },
        [&] { outcome = applyAll(*store, a, true); });
    std::printf("  Apply, itself with everything ticked        %8.1f ms  (%s)\n", selfMs,
                qPrintable(outcome.summary().join(u' ')));

    // Every tenth channel missing from the store, brought back in place.
    DatabaseSnapshot thinned = a;
    for (qsizetype i = thinned.channels.size() - 1; i >= 0; --i)
        if (i % 10 == 0)
            thinned.channels.removeAt(i);
    const double backMs = bench::bestOf(
        3,
        [&] {
            store = storeWith(prompt, dir, u"thin%1"_s.arg(run++), largest);
            // The store less every tenth channel, as a merge removing them makes it.
            MergeOutcome removed = applyAll(*store, thinned, false);
            Q_UNUSED(removed);
        },
        [&] { outcome = applyAll(*store, a, true); });
    std::printf("  Apply, 2,000 channels back in place         %8.1f ms  (%s)\n", backMs,
                qPrintable(outcome.summary().join(u' ')));

    const double emptyMs = bench::bestOf(
        3, [&] { store = storeWith(prompt, dir, u"empty%1"_s.arg(run++), {}); },
        [&] { outcome = applyAll(*store, a, false); });
    std::printf("  Apply, all of it into an empty database     %8.1f ms  (%s)\n", emptyMs,
                qPrintable(outcome.summary().join(u' ')));
    return 0;
}
