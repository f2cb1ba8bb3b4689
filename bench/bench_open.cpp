// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a database, in one process and one run: (a) the file to the loaded
// store, beside SQLite's own C interface inserting the same rows into the
// same schema (prepared statements, one transaction); (b) the file to the
// first page of the TV list filled in the window (offscreen), after the
// header box and in all; (c) "dorvik dump" of the largest database as a
// whole process, its CPU time. The largest database the format holds (255
// satellites, 10,000 transponders, 20,000 services) and the field data's
// service list (skipped when absent) are measured.
//
// Usage: bench_open [FOLDER]  where FOLDER holds the field data's lamedb
// (default: $DORVIK_SHARED_DATA, else ../shared/data beside the source tree).
#include "benchsupport.h"
#include "lamedb.h"
#include "scriptedfilechooser.h"
#include "syntheticdb.h"

#include "container/qmrdb.h"
#include "document/databasedocument.h"
#include "editor/ui/channelpage.h"
#include "editor/ui/frmdatabase.h"
#include "platform/apppaths.h"
#include "platform/consoleprompt.h"
#include "shell/ui/documentcommands.h"
#include "shell/ui/frmmdimain.h"
#include "ssu/ssuheader.h"
#include "store/maintenance.h"
#include "store/records.h"
#include "store/sqlitestatement.h"
#include "store/store.h"
#include "store/valuetables.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The CPU time this process has used, in milliseconds. The machine the
// figures are taken on is shared: the CPU time a step takes is what it
// costs, the wall time adds whatever else ran meanwhile.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

struct Best {
    double cpu = 1e12;
    double wall = 1e12;
};

// Best of several runs, CPU and wall time each; prepare runs before each
// run, outside the clock.
Best bestRuns(int runs, const std::function<void()> &prepare, const std::function<void()> &work)
{
    Best best;
    for (int i = 0; i < runs; ++i) {
        prepare();
        const double cpu = cpuMs();
        const auto start = Clock::now();
        work();
        best.wall = std::min(best.wall, msSince(start));
        best.cpu = std::min(best.cpu, cpuMs() - cpu);
    }
    return best;
}

void row(const char *label, const char *what, const Best &value, const char *note = "")
{
    std::printf("  %-40s %-24s %8.1f ms CPU %8.1f ms wall  %s\n", label, what, value.cpu, value.wall, note);
}

const char *mark(double value, double goal)
{
    return value <= goal ? "" : ", MISSED";
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A database file holding records, with a "quillmar" receiver's header.
bool writeDatabase(Prompt &prompt, const QString &ssu, const QByteArray &recordsBytes, int banks)
{
    const QString scratch = ssu + u".records"_s;
    if (!writeFile(scratch, recordsBytes))
        return false;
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
    const bool written = QMRWriteToDbFile(prompt, header, scratch, ssu, banks, 1);
    QFile::remove(scratch);
    return written;
}

// The floor: the rows of the records, decoded and inserted through SQLite's
// C interface with one prepared statement per table in one transaction.
bool rawInsert(sqlite3 *db, const QByteArray &bytes)
{
    const auto prepare = [db](const char *sql) {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        return statement;
    };
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    sqlite3_stmt *sat = prepare("INSERT INTO SatNetwork (SatNo, Longitude, SatName, LNBPower, LNBType, LNB, LNB_Hi, "
                                "\"22KTone\", DiSEqC, Control12V, MotorPosition, DiSEqC_Toneburst, ToneBurst, "
                                "SatNameBytes) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    sqlite3_stmt *tp = prepare("INSERT INTO SatTransponder (Longitude, TransportNo, Frequency, SymbolRate, "
                               "Polarization, Control12V, Tone22K, DiSEqC, DiSEqC_Toneburst, ToneBurst, OrgNID, TPID, "
                               "LocalFrequency) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)");
    sqlite3_stmt *sv = prepare("INSERT INTO SatService (Longitude, TransportNo, ServiceType, ChannelNo, ServiceName, "
                               "ServiceID, pmtPID, pcrPID, vidPID, audPID, ttxPID, ParentLock, Scramble, Skip, "
                               "AC3Flag, MultiAudio, HDTV, audio_channel, audio_mode, AudioVol, CASystemID, PCN, "
                               "ServiceNameBytes) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    sqlite3_stmt *fav = prepare("INSERT INTO FavoriteListMember (ListNo, SystemType, ServiceType, ChannelNo) "
                                "VALUES (?,?,?,?)");
    const auto ints = [](sqlite3_stmt *s, int first, std::initializer_list<int> values) {
        for (int v : values)
            sqlite3_bind_int(s, first++, v);
    };
    const auto text = [](sqlite3_stmt *s, int i, const QString &t) {
        sqlite3_bind_text16(s, i, t.utf16(), int(t.size() * 2), SQLITE_STATIC);
    };
    const auto done = [](sqlite3_stmt *s) {
        const bool ok = sqlite3_step(s) == SQLITE_DONE;
        sqlite3_reset(s);
        return ok;
    };
    bool ok = sat && tp && sv && fav;
    const records::Info info = records::decodeInfo(bytes.constData());
    qsizetype at = records::kInfoSize;
    for (int s = 0; ok && s < info.satellites; ++s) {
        const records::Satellite r = records::decodeSatellite(bytes.constData() + at);
        at += records::kSatelliteSize;
        const QString satName = records::satelliteName(r.name);
        ints(sat, 1, {r.satNo, r.longitude});
        text(sat, 3, satName);
        ints(sat, 4, {r.lnbPower, r.lnbType, r.lnb, r.lnbHi, r.tone22K, r.diseqc, r.control12V, r.motorPosition,
                      r.diseqcToneburst, r.toneBurst});
        sqlite3_bind_blob(sat, 14, r.name.constData(), int(r.name.size()), SQLITE_STATIC);
        ok = done(sat);
        for (int t = 0; ok && t < r.transponderCount; ++t) {
            const records::Transponder p = records::decodeTransponder(bytes.constData() + at);
            at += records::kTransponderSize;
            ints(tp, 1, {r.longitude, p.transportNo, p.frequency, p.symbolRate, p.polarization, p.control12V,
                         p.tone22K, p.diseqc, p.diseqcToneburst, p.toneBurst, p.orgNid, p.tpid, p.localFrequency});
            ok = done(tp);
            for (int v = 0; ok && v < p.serviceCount; ++v) {
                const records::Service c = records::decodeService(bytes.constData() + at);
                at += records::kServiceSize;
                const QString name = records::serviceName(c.name);
                ints(sv, 1, {r.longitude, p.transportNo, c.serviceType, c.channelNo});
                text(sv, 5, name);
                ints(sv, 6, {c.serviceId, c.pmtPid, c.pcrPid, c.vidPid, c.audPid, c.ttxPid, c.parentLock, c.scramble,
                             c.skip, c.ac3Flag, c.multiAudio, c.hdtv, c.audioChannel, c.audioMode, c.audioVol,
                             c.caSystemId, c.pcn});
                sqlite3_bind_blob(sv, 23, c.name.constData(), int(c.name.size()), SQLITE_STATIC);
                ok = done(sv);
                for (int list = 1; ok && list <= 8; ++list)
                    if (c.favoriteMask & (1 << (list - 1))) {
                        ints(fav, 1, {list, 0, c.serviceType, c.channelNo});
                        ok = done(fav);
                    }
            }
        }
    }
    for (sqlite3_stmt *s : {sat, tp, sv, fav})
        sqlite3_finalize(s);
    return sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
}

int services(Store &store)
{
    return CountRows(store, u"FROM SatService"_s);
}

// (a): the document's open beside the raw insert, on a store of its own.
void fileToStore(Prompt &prompt, const QString &folder, const QString &ssu, const QByteArray &recordsBytes,
                 const char *what, int runs)
{
    std::unique_ptr<Store> store = CreateStore(prompt, folder + u"/a.db"_s);
    if (!store)
        return;
    const auto empty = [&] { bench::check(!DeleteAll(*store), "emptying the store"); };
    bool opened = true;
    const Best open = bestRuns(runs, empty, [&] {
        opened = document::OpenFile(prompt, ssu, *store, folder).has_value() && opened;
    });
    const int loaded = services(*store);
    bool inserted = true;
    sqlite3 *db = SqliteHandleOf(*store);
    const Best raw = bestRuns(runs, empty, [&] { inserted = rawInsert(db, recordsBytes) && inserted; });
    bench::check(opened && inserted && loaded == services(*store), "opening or the raw insert");
    char note[64];
    std::snprintf(note, sizeof note, "(goal < 100 ms for the largest)");
    row("(a) file to loaded store", what, open, note);
    row("    SQLite C interface, same rows", "", raw, "(prepared, one transaction)");
    std::snprintf(note, sizeof note, "(goal <= 1.5x%s)", mark(open.cpu / raw.cpu, 1.5));
    std::printf("  %-40s %-24s %8.2f x CPU  %8.2f x wall    %s\n", "    ratio open / raw insert", "", open.cpu / raw.cpu,
                open.wall / raw.wall, note);
}

// Accepts the header box of Open as soon as it shows, and notes when.
class HeaderBoxCloser final : public QObject {
public:
    Clock::time_point closed;
    double boxCpu = 0; // from the box's showing to its closing

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *dialog = qobject_cast<QDialog *>(watched); dialog && dialog->isModal()) {
                const double shown = cpuMs();
                QMetaObject::invokeMethod(
                    dialog,
                    [this, dialog, shown] {
                        dialog->accept();
                        closed = Clock::now();
                        boxCpu = cpuMs() - shown;
                    },
                    Qt::QueuedConnection);
            }
        return false;
    }
};

// (b): Open in the main window, then its TV page until its first rows are
// painted.
void fileToWindow(Prompt &prompt, const QString &folder, const QString &ssu, const char *what, double goal, int runs)
{
    const AppPaths paths(folder + u"/window/"_s);
    if (!paths.createFolders())
        return;
    std::unique_ptr<Store> store = CreateStore(prompt, paths.tempFolder() + u"dur32.db"_s);
    if (!store)
        return;
    ScriptedFileChooser chooser;
    frmMDIMain main(prompt, chooser, CommSettings{}, std::move(store), AppFolders::of(paths));
    DocumentCommands commands(main, prompt);
    main.resize(1280, 800);
    main.show();
    HeaderBoxCloser closer;
    qApp->installEventFilter(&closer);
    Best best;
    Best afterBox;
    int rows = 0;
    for (int i = 0; i < runs; ++i) {
        main.databaseView()->selectPage(0);
        QApplication::processEvents();
        const double cpu = cpuMs();
        const auto start = Clock::now();
        commands.OpenFile(ssu);
        const double cpuAfterBox = cpuMs();
        const auto afterBoxStart = closer.closed;
        main.databaseView()->selectPage(2);
        main.databaseView()->tvPage()->grab();
        const double cpuEnd = cpuMs();
        best.wall = std::min(best.wall, msSince(start));
        best.cpu = std::min(best.cpu, cpuEnd - cpu);
        afterBox.wall = std::min(afterBox.wall, msSince(afterBoxStart));
        // The header box's own CPU time is left out as well as can be:
        // Open's time is counted from its start, less the box's share.
        afterBox.cpu = std::min(afterBox.cpu, cpuEnd - cpu - closer.boxCpu);
        (void)cpuAfterBox;
        rows = CountRows(*main.store(), u"FROM tmpChannel"_s);
    }
    qApp->removeEventFilter(&closer);
    bench::check(rows > 0, "filling the TV list");
    char note[64];
    std::snprintf(note, sizeof note, "(goal < %.0f ms%s)", goal, mark(afterBox.cpu, goal));
    row("(b) file to the TV list's first page", what, afterBox, note);
    row("    the same with the header box", "", best);
}

// (c): the whole "dorvik dump" process, user and system CPU time.
double dumpCpuMs(const QString &dorvik, const QString &ssu)
{
    const QByteArray program = QFile::encodeName(dorvik);
    const QByteArray file = QFile::encodeName(ssu);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execl(program.constData(), program.constData(), "dump", file.constData(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void dumpProcess(const QString &ssu)
{
    const QString dorvik = QString::fromUtf8(DORVIK_PROGRAM);
    std::vector<double> times;
    for (int i = 0; i < 5; ++i)
        times.push_back(dumpCpuMs(dorvik, ssu));
    std::sort(times.begin(), times.end());
    if (times.front() < 0) {
        std::printf("  !! %s dump failed\n", qPrintable(dorvik));
        return;
    }
    char note[64];
    std::snprintf(note, sizeof note, "(median of 5; goal < 250 ms CPU%s)", mark(times[2], 250));
    std::printf("  %-40s %-24s %8.1f ms CPU                    %s\n", "(c) dorvik dump, whole process", "largest",
                times[2], note);
}

// The offscreen platform's notes on window calls it ignores would bury the
// figures.
void quietPlatform(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!message.startsWith(u"This plugin does not support"_s))
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(quietPlatform);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BuildValueTables();
    QTemporaryDir dir;
    ConsolePrompt prompt;
    const QString folder = dir.path();

    const QByteArray largest = testsupport::largestRecords();
    const QString largestFile = folder + u"/largest.ssu"_s;
    if (!writeDatabase(prompt, largestFile, largest, 16)) {
        std::fprintf(stderr, "bench_open: the largest database could not be made\n");
        return 1;
    }
    const QString lamedb = bench::sharedDataFolder(argc, argv) + u"/lamedb"_s;
    const QByteArray field = testsupport::lamedbRecords(lamedb);
    const QString fieldFile = folder + u"/field.ssu"_s;
    const bool haveField = !field.isEmpty() && writeDatabase(prompt, fieldFile, field, 8);
    char fieldShape[64] = "";
    if (haveField) {
        const records::Info info = records::decodeInfo(field.constData());
        std::snprintf(fieldShape, sizeof fieldShape, "%d sat, %d tp, %d sv", info.satellites, info.transponders,
                      info.services);
    }

    std::printf("Opening a database, best of runs\n");
    fileToStore(prompt, folder, largestFile, largest, "255 sat, 10000 tp, 20000 sv", 5);
    if (haveField)
        fileToStore(prompt, folder, fieldFile, field, fieldShape, 7);
    else
        std::printf("  (no field data at %s: pass its folder as the argument)\n", qPrintable(lamedb));
    fileToWindow(prompt, folder, largestFile, "largest", 150, 5);
    if (haveField)
        fileToWindow(prompt, folder, fieldFile, fieldShape, 50, 7);
    dumpProcess(largestFile);
    return 0;
}
