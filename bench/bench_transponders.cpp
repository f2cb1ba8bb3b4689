// SPDX-License-Identifier: GPL-3.0-or-later
// The transponder page with the root selected: every transponder of the
// store at once. Refilling the display table and the grid for growing
// stores, up to the largest database (255 satellites, 10,000 transponders),
// to show that the cost grows linearly with the rows.
//
// Usage: bench_transponders
#include "container/qmrdb.h"
#include "editor/ui/displaygrid.h"
#include "editor/ui/transponderpage.h"
#include "platform/consoleprompt.h"
#include "store/store.h"
#include "store/valuetables.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// A step that failed makes the figures after it meaningless: said on
// standard error rather than measured on quietly.
void check(bool ok, const char *what)
{
    if (!ok)
        std::fprintf(stderr, "bench_transponders: %s failed\n", what);
}

void fill(Store &store, int satellites, int transponders)
{
    Store::Transaction transaction(store);
    for (int s = 0; s < satellites; ++s)
        check(!store.exec(u"INSERT INTO SatNetwork VALUES (?,?,?,1,0,9750,10600,0,0,0,0,0,0,NULL)"_s,
                                 {s + 1, s * 14, u"Sat %1"_s.arg(s + 1)}),
                     "adding a satellite");
    for (int t = 0; t < transponders; ++t) {
        const int satellite = t % satellites;
        check(!store.exec(u"INSERT INTO SatTransponder VALUES (?,?,?,27500,0,0,0,0,0,0,1,?,9750)"_s,
                                 {satellite * 14, t / satellites + 1, 10700 + t % 2000, t}),
                     "adding a transponder");
    }
    check(transaction.commit(), "filling the store");
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ConsolePrompt prompt;
    BuildValueTables();
    std::printf("Transponder page, root selected (every transponder shown), best of 5 runs\n");
    std::printf("%14s %12s %14s\n", "transponders", "refill ms", "us per row");
    const int largest = QMRGetMaximumTransports();
    for (const int rows : {largest / 8, largest / 4, largest / 2, largest}) {
        QTemporaryDir dir;
        std::unique_ptr<Store> store = CreateStore(prompt, dir.filePath(u"bench.db"_s));
        fill(*store, QMRGetMaximumNetworks(), rows);
        TransponderPage page(prompt, store.get());
        page.resize(1000, 600);
        page.show();
        page.BuildNetworkTree();
        auto *tree = page.findChild<QTreeWidget *>(u"tvwNetwork"_s);
        tree->setCurrentItem(tree->topLevelItem(0));
        double best = 1e12;
        int shown = 0;
        for (int run = 0; run < 5; ++run) {
            const auto start = std::chrono::steady_clock::now();
            page.refresh();
            QApplication::processEvents();
            best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                                      .count());
            shown = page.findChild<DisplayGrid *>()->displayModel()->rowCount();
        }
        std::printf("%14d %12.1f %14.2f%s\n", rows, best, 1000.0 * best / rows,
                    shown == rows ? "" : "  (not every row shown!)");
    }
    return 0;
}
