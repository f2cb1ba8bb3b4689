// SPDX-License-Identifier: GPL-3.0-or-later
// The channel manager over the field data's service list: the time to open
// it (copying the flags and memberships, filling four tabs) and to move
// 1000 or 2000 entries across at once, best of several runs.
//
// Usage: bench_manager [FOLDER] [--shots DIR]  FOLDER holds the field data's
// lamedb (default: $DORVIK_SHARED_DATA, else ../shared/data beside the
// source tree); with --shots every tab and the rename dialog are saved as
// PNG pictures into DIR.
#include "benchsupport.h"
#include "lamedb.h"

#include "editor/ui/frmchannelmanager.h"
#include "editor/ui/frmfavoriterename.h"
#include "platform/consoleprompt.h"
#include "store/favoritelists.h"
#include "store/recordsfile.h"
#include "store/store.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace channelmanager;

namespace {

using bench::bestOf;

// Takes the first argument that is neither --shots nor the word right after it, so "bench_manager
// --shots out data" gives "data". Without one it falls back to the environment variable, then to
// the folder beside the source tree.
QString dataFolder(const QStringList &args)
{
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == u"--shots"_s) {
            ++i;
            continue;
        }
        return args[i];
    }
    const QString fromEnvironment = QProcessEnvironment::systemEnvironment().value(u"DORVIK_SHARED_DATA"_s);
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QDir::cleanPath(QString::fromUtf8(DORVIK_SOURCE_DIR) + u"/../shared/data"_s);
}

// Gives an empty string when --shots is missing or is the last argument, and the caller then saves
// no pictures.
QString shotsFolder(const QStringList &args)
{
    const qsizetype at = args.indexOf(u"--shots"_s);
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
}

// Searches the whole widget tree below parent by object name. On a miss it prints a note and
// returns null, so every caller must check the result.
template<typename T>
T *child(QWidget *parent, const QString &name)
{
    T *found = parent->findChild<T *>(name);
    if (!found)
        std::printf("  !! no child %s\n", qPrintable(name));
    return found;
}

// Selects the first count entries of a list, as a shift-click would.
void selectFirst(QListWidget *list, int count)
{
    // Cleared first so that only the new range stays selected.
    list->clearSelection();
    // The count is clamped to the list's size: 2000 on a list of 1500 gives last = 1499. An empty
    // list or a count of 0 gives -1 and selects nothing.
    const int last = std::min(count, list->count()) - 1;
    if (last < 0)
        return;
    list->selectionModel()->select(QItemSelection(list->model()->index(0, 0), list->model()->index(last, 0)),
                                   QItemSelectionModel::Select);
}

void row(const char *label, double ms)
{
    std::printf("  %-52s %8.1f ms\n", label, ms);
}

// Each tab is made current and events are processed before the grab, so the picture shows that tab
// painted. Files are numbered from manager-tab0.png, and the rename dialog is shown for favourite
// 3.
void saveShots(frmChannelManager &manager, Store &store, Prompt &prompt, const QString &folder)
{
    QDir().mkpath(folder);
    auto *tabs = child<QTabWidget>(&manager, u"tabManager"_s);
    for (int tab = 0; tabs && tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        QApplication::processEvents();
        manager.grab().save(folder + u"/manager-tab%1.png"_s.arg(tab));
    }
    frmFavoriteRename rename(store, prompt, &manager);
    rename.setFavoriteNo(3);
    rename.show();
    QApplication::processEvents();
    rename.grab().save(folder + u"/rename.png"_s);
}

} // namespace

int main(int argc, char *argv[])
{
    // Draws offscreen so the bench runs without a display, unless the caller chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const QString lamedb = dataFolder(args) + u"/lamedb"_s;
    const QByteArray records = testsupport::lamedbRecords(lamedb);
    // Empty records mean the lamedb gave nothing to load, so there is nothing to time.
    if (records.isEmpty()) {
        std::fprintf(stderr, "bench_manager: no field data at %s\n", qPrintable(lamedb));
        return 1;
    }
    QTemporaryDir dir;
    ConsolePrompt prompt;
    std::unique_ptr<Store> store = CreateStore(prompt, dir.path() + u"/store.db"_s);
    QFile file(dir.path() + u"/records.bin"_s);
    // A short write counts as a failure, the same as a failed open.
    if (!store || !file.open(QIODevice::WriteOnly) || file.write(records) != records.size())
        return 1;
    file.close();
    // Any return other than the records file's own name is treated as a failed load. Favourite
    // names come from a dur32.ini in the temporary folder.
    if (LoadRecordsFile(prompt, file.fileName(), *store) != file.fileName()
        || !FillFavoriteLists(prompt, *store, ReadFavoriteNames(dir.path() + u"/dur32.ini"_s)))
        return 1;
    const auto tv = store->scalar(u"SELECT COUNT(*) FROM SatService WHERE ServiceType=0"_s);
    const auto radio = store->scalar(u"SELECT COUNT(*) FROM SatService WHERE ServiceType=1"_s);
    // A count query that yields no value is printed as 0.
    std::printf("Channel manager over the field data: %d TV and %d radio services\n",
                tv ? tv->toInt() : 0, radio ? radio->toInt() : 0);

    std::unique_ptr<frmChannelManager> manager;
    // The first lambda drops the previous window so each run builds a new one. The timed one
    // covers construction, show, and the event pass that paints the tabs.
    row("open (load, fill the four tabs, show)", bestOf(5, [&] { manager.reset(); }, [&] {
            manager = std::make_unique<frmChannelManager>(*store, prompt);
            manager->show();
            QApplication::processEvents();
        }));

    // Widget names carry the tab's number as a suffix, so the same lookups serve both tabs.
    for (int tab : {int(ParentLockTab), int(FavoriteTab)}) {
        QListWidget *unset = child<QListWidget>(manager.get(), u"lstUnset%1"_s.arg(tab));
        QListWidget *set = child<QListWidget>(manager.get(), u"lstSet%1"_s.arg(tab));
        auto *toRight = child<QPushButton>(manager.get(), u"cmdToRight%1"_s.arg(tab));
        auto *toLeft = child<QPushButton>(manager.get(), u"cmdToLeft%1"_s.arg(tab));
        if (!unset || !set || !toRight || !toLeft)
            return 1;
        for (int count : {1000, 2000}) {
            // Each run starts with every entry on the left.
            const auto allLeft = [&] {
                // Moving every entry back to the left means each timed run moves the same first
                // count entries.
                selectFirst(set, set->count());
                toLeft->click();
                selectFirst(unset, count);
                QApplication::processEvents();
            };
            // The repaint of both lists counts too.
            const double ms = bestOf(5, allLeft, [&] {
                toRight->click();
                QApplication::processEvents();
            });
            // The right list must hold count entries, or all of them when fewer exist: with 1500
            // entries in all and a count of 2000, 1500 are expected.
            if (set->count() != std::min(count, unset->count() + set->count()))
                std::printf("  !! %d entries did not all move\n", count);
            // Kept in a QByteArray so the pointer passed to row stays valid while it prints.
            const QByteArray label = (u"move %1 entries \">>\", "_s.arg(count)
                                      + (tab == FavoriteTab ? u"favourite tab"_s : u"lock tab"_s))
                                         .toLocal8Bit();
            row(label.constData(), ms);
        }
    }
    row("Apply (both service types, all flags and memberships)", bestOf(5, [] {}, [&] {
            // A failing status is printed, but its time is still reported.
            if (const SqlStatus failed = Apply(*store))
                std::printf("  !! %s\n", qPrintable(failed->text()));
        }));

    const QString shots = shotsFolder(args);
    if (!shots.isEmpty()) {
        // The pictures come from a new window built after Apply has run.
        manager = std::make_unique<frmChannelManager>(*store, prompt);
        manager->show();
        saveShots(*manager, *store, prompt, shots);
        std::printf("  pictures in %s\n", qPrintable(shots));
    }
    return 0;
}
