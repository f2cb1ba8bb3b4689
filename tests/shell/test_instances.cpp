// SPDX-License-Identifier: GPL-3.0-or-later
#include "container/qmrdb.h"
#include "platform/apppaths.h"
#include "scriptedfilechooser.h"
#include "scriptedprompt.h"
#include "shell/ui/documentcommands.h"
#include "state/documentstate.h"
#include "shell/ui/frmmdimain.h"
#include "shell/startup.h"
#include "store/records.h"
#include "store/store.h"
#include "store/storelock.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTest>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

// Two running Dorviks in one program folder: each must keep to its own work
// files. The test starts itself twice as an "instance" that opens and saves
// its own database again and again, and checks after every open that the
// store holds its database, not the other one's.
class TestInstances : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eachInstanceHasItsOwnWorkFolder();
    void twoInstancesOpenAndSaveAtOnce();
};

namespace {

// Each instance runs this many open, edit and save rounds. The parent then expects the satellite
// name from the last round in each file, for example "Alpha80".
constexpr int kRounds = 80;
// Each round counts the services whose names begin with the instance's tag and needs exactly this
// many. A store holding the other instance's database, or a mix of both, fails the count.
constexpr int kServices = 300;

// Builds the raw record stream for one database: an info record, one satellite named by the tag,
// one transponder, then kServices services. The counts set in info and in the transponder match
// the records that follow.
QByteArray recordsNamed(const QString &tag)
{
    records::Info info;
    info.satellites = 1;
    info.transponders = 1;
    info.services = kServices;
    QByteArray out = records::encode(info);
    records::Satellite s;
    s.satNo = 1;
    s.longitude = 192;
    s.name = records::nameBytes(tag, records::kSatelliteNameSize);
    s.transponderCount = 1;
    out += records::encode(s);
    records::Transponder t;
    t.transportNo = 1;
    t.serviceCount = kServices;
    out += records::encode(t);
    for (int k = 1; k <= kServices; ++k) {
        records::Service v;
        v.channelNo = k;
        // Service names are the tag plus a number (Alpha1 to Alpha300), which is what the LIKE
        // 'tag%' count in runInstance relies on.
        v.name = records::nameBytes(tag + QString::number(k), records::kServiceNameSize);
        out += records::encode(v);
    }
    return out;
}

// Writes the records to file.records, builds an SSU database header, and wraps the records into
// file. Returns whether that write succeeded; the .records file is left beside the database.
bool makeDatabase(const QString &file, const QString &tag)
{
    testsupport::writeFile(file + u".records"_s, recordsNamed(tag));
    ssu::PendingHeader pending;
    pending.vendorName = u"quillmar"_s;
    pending.chipName = u"731"_s;
    pending.productModel = u"pelorine"_s;
    pending.softwareVersion = u"1"_s;
    pending.fileType = ssu::Database;
    ssu::Header h;
    ssu::BuildSSUHeader(pending, h);
    ScriptedPrompt quiet;
    return QMRWriteToDbFile(quiet, h, file + u".records"_s, file, 4, 1);
}

// Returns the single value of a query as text, or an empty string when the query gives no value. A
// failed query therefore shows up as a mismatch in the round check.
QString storeValue(Store &store, const QString &sql)
{
    const std::optional<QVariant> value = store.scalar(sql);
    return value ? value->toString() : QString();
}

// One instance: opens and saves file kRounds times, renaming its satellite
// each time. Exit 0 when every open gave its own database.
int runInstance(int argc, char *argv[])
{
    // Runs in a child process started by twoInstancesOpenAndSaveAtOnce. argv[2] is the program
    // folder, argv[3] the database and argv[4] the tag; main checks that there are enough
    // arguments.
    QApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const QString file = QString::fromLocal8Bit(argv[3]);
    const QString tag = QString::fromLocal8Bit(argv[4]);
    ScriptedPrompt prompt;
    ScriptedFileChooser chooser;
    CommSettings comm;
    AppFolders folders;
    std::unique_ptr<Store> oStore;
    // Both children use the same program folder, so the second StartUp must come out with a
    // different store and work folder than the first. Exit code 2 marks a failed start, kept apart
    // from 1 for wrong data or a failed save.
    const std::unique_ptr<StoreLock> lock = StartUp(prompt, AppPaths(folder), folders, comm, oStore, {});
    if (!lock) {
        std::fprintf(stderr, "no store\n");
        return 2;
    }
    // The timer is handed to acceptModalDialogs and lives until the function returns, so it
    // outlasts every round.
    QTimer closeDialogs;
    testsupport::acceptModalDialogs(closeDialogs);
    int result = 0;
    {
        // The window takes the store by move. The inner scope ends before the lock is destroyed,
        // so the window and its store go away while the lock is still held.
        frmMDIMain main(prompt, chooser, comm, std::move(oStore), folders);
        DocumentCommands commands(main, prompt);
        // The work folder is the only thing printed to stdout. The parent reads it back to check
        // that the two instances used different folders.
        std::printf("%s\n", qPrintable(main.folders().WorkFolder()));
        // The loop stops at the first failing round, since result then becomes nonzero.
        for (int round = 1; round <= kRounds && result == 0; ++round) {
            commands.OpenFile(file);
            Store &store = *main.store();
            const QString name = storeValue(store, u"SELECT SatName FROM SatNetwork"_s);
            const QString services = storeValue(
                store, u"SELECT COUNT(*) FROM SatService WHERE ServiceName LIKE '"_s + tag + u"%'"_s);
            // After round 1 the satellite is named tag plus the previous round (Alpha1, Alpha2,
            // ...), so startsWith(tag) still holds for this instance's own file.
            if (!name.startsWith(tag) || services != QString::number(kServices)) {
                std::fprintf(stderr, "round %d: %s opened %s with %s of its services\n", round, qPrintable(tag),
                             qPrintable(name), qPrintable(services));
                result = 1;
                break;
            }
            // SqlStatus converts to true only on failure, and then carries the error text.
            if (SqlStatus failed = store.exec(u"UPDATE SatNetwork SET SatName=?"_s, {tag + QString::number(round)})) {
                std::fprintf(stderr, "round %d: %s\n", round, qPrintable(failed->text()));
                result = 1;
                break;
            }
            // The rename went straight into the store, so the window is told the database changed
            // before Save_Database is called.
            main.SetModified(ssu::Database);
            if (!commands.Save_Database()) {
                // On a failed save, every text the prompt collected is reported, joined by '|'.
                std::fprintf(stderr, "round %d: %s\n", round, qPrintable(prompt.texts().join(u'|')));
                result = 1;
            }
        }
        // The store is dropped while the window still exists and before the lock leaves scope.
        main.dropStore();
    }
    return result;
}

} // namespace

// Both locks are taken on the same temp folder and the first is still held. The second must take
// the next name, dur32-2.work/, rather than share dur32.work/.
void TestInstances::eachInstanceHasItsOwnWorkFolder()
{
    TempAppPaths dir;
    QVERIFY(dir.paths().createFolders());
    const std::unique_ptr<StoreLock> first = StoreLock::acquire(dir.paths().tempFolder());
    const std::unique_ptr<StoreLock> second = StoreLock::acquire(dir.paths().tempFolder());
    QVERIFY(first && second);
    QCOMPARE(first->workFolder(), dir.paths().tempFolder() + u"dur32.work/"_s);
    QCOMPARE(second->workFolder(), dir.paths().tempFolder() + u"dur32-2.work/"_s);
}

void TestInstances::twoInstancesOpenAndSaveAtOnce()
{
    TempAppPaths dir;
    QVERIFY(dir.paths().createFolders());
    const QString a = dir.folder() + u"a.ssu"_s;
    const QString b = dir.folder() + u"b.ssu"_s;
    QVERIFY(makeDatabase(a, u"Alpha"_s));
    QVERIFY(makeDatabase(b, u"Beta"_s));

    QProcess first;
    QProcess second;
    // Both children are started before either is waited on, so their rounds overlap. "-platform
    // offscreen" lets their windows run with no display.
    for (auto [process, file, tag] : {std::tuple{&first, a, u"Alpha"_s}, std::tuple{&second, b, u"Beta"_s}})
        process->start(QCoreApplication::applicationFilePath(),
                       {u"--instance"_s, QDir(dir.folder()).absolutePath(), file, tag, u"-platform"_s,
                        u"offscreen"_s});
    for (QProcess *process : {&first, &second}) {
        // Each child gets up to 240000 ms (4 minutes). On failure, its stderr becomes the failure
        // message.
        QVERIFY(process->waitForFinished(240000));
        QVERIFY2(process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0,
                 process->readAllStandardError().constData());
    }
    // Each kept to a folder of its own.
    const QString firstFolder = QString::fromLocal8Bit(first.readAllStandardOutput()).trimmed();
    const QString secondFolder = QString::fromLocal8Bit(second.readAllStandardOutput()).trimmed();
    QVERIFY2(firstFolder.endsWith(u".work/"_s), qPrintable(firstFolder));
    QVERIFY2(secondFolder.endsWith(u".work/"_s), qPrintable(secondFolder));
    QVERIFY(firstFolder != secondFolder);
    // And each file holds its own last save.
    ScriptedPrompt prompt;
    for (auto [file, tag] : {std::pair{a, u"Alpha"_s}, std::pair{b, u"Beta"_s}}) {
        // Each saved file is parsed back into check.bin. The satellite record follows the info
        // record, so its name starts at kInfoSize and must read as the tag plus kRounds.
        QVERIFY(QMRParseDbFile(prompt, file, dir.folder() + u"check.bin"_s));
        const QByteArray saved = testsupport::readFile(dir.folder() + u"check.bin"_s);
        QCOMPARE(records::satelliteName(saved.mid(records::kInfoSize, records::kSatelliteNameSize)),
                 tag + QString::number(kRounds));
    }
}

int main(int argc, char *argv[])
{
    // Child mode needs at least five arguments: program, --instance, folder, file and tag.
    // Anything else runs as the QtTest suite.
    if (argc >= 5 && qstrcmp(argv[1], "--instance") == 0)
        return runInstance(argc, argv);
    QApplication app(argc, argv);
    TestInstances test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_instances.moc"
