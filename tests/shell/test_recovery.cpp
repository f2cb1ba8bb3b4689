// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/serialsettings.h"
#include "scriptedprompt.h"
#include "shell/startup.h"
#include "state/appfolders.h"
#include "store/recovery.h"
#include "store/store.h"
#include "store/storelock.h"
#include "store/undohistory.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// What a store left behind by a program that did not close holds, and what
// the next start does with it.
class TestRecovery : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void leftoverIsJudged_data();
    void leftoverIsJudged();
    void historyIsTakenUp();
    void deadStoresOfferedInTurn();
    void unusableLeftoversSetAside();
    void noQuestionsNothingEmptied();
};

namespace {

// Used both to leave a recognisable row in a leftover store and to make the edits in the undo
// tests.
const QString kSatellite = u"INSERT INTO SatNetwork (SatNo, Longitude, SatName) VALUES (?, ?, ?)"_s;

// A store as a program that ended without closing leaves it: the database
// document on file, with unsaved changes when modified.
bool leaveStore(const QString &storePath, const QString &file, bool modified, const QDateTime &edited = {})
{
    ScriptedPrompt quiet;
    std::unique_ptr<Store> store = CreateStore(quiet, storePath);
    if (!store || store->exec(kSatellite, {1, 192, QFileInfo(storePath).fileName()}))
        return false;
    recovery::Note note;
    note.path = file;
    note.fileType = 13;
    note.banks = 8;
    note.backupBanks = 1;
    note.mark = recovery::markOf(file);
    note.modified = modified;
    // An invalid time defaults to now. deadStoresOfferedInTurn passes times an hour apart to fix
    // the order in which leftovers are offered.
    note.edited = edited.isValid() ? edited : QDateTime::currentDateTime();
    return !recovery::write(*store, note);
}

// Members are destroyed in reverse order, so the store goes before the lock when a Started is
// reset or leaves scope.
struct Started {
    std::unique_ptr<StoreLock> lock;
    std::unique_ptr<Store> store;
    AppFolders folders;
    QList<recovery::Note> recovered;
};

// With offer false, StartUp gets nullptr for the recovered list. noQuestionsNothingEmptied shows
// that no questions are then asked.
Started startUp(ScriptedPrompt &prompt, const AppPaths &paths, bool offer = true)
{
    Started started;
    CommSettings comm;
    started.lock = StartUp(prompt, paths, started.folders, comm, started.store, {},
                           offer ? &started.recovered : nullptr);
    return started;
}

// Gives an empty string when the store has no satellite row.
QString nameIn(Store &store)
{
    return store.scalar(u"SELECT SatName FROM SatNetwork"_s).value_or(QVariant()).toString();
}

} // namespace

// Maps each kind of leftover store to the state recovery::inspect must report.
void TestRecovery::leftoverIsJudged_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<int>("state");
    using State = recovery::Leftover::State;
    QTest::newRow("saved") << u"saved"_s << int(State::Nothing);
    QTest::newRow("unsaved") << u"unsaved"_s << int(State::Unsaved);
    // The edit reached the store, the note did not follow before the end.
    QTest::newRow("edit not yet noted") << u"edit-only"_s << int(State::Unsaved);
    QTest::newRow("file gone") << u"gone"_s << int(State::FileGone);
    QTest::newRow("not a store") << u"garbage"_s << int(State::Damaged);
    QTest::newRow("another version") << u"version"_s << int(State::OtherVersion);
}

void TestRecovery::leftoverIsJudged()
{
    QFETCH(QString, left);
    QFETCH(int, state);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"db.ssu"_s);
    testsupport::writeFile(file, "the file"_ba);
    const QString storePath = dir.filePath(u"dur32.db"_s);
    // 4096 'x' bytes are not a database at all, so they must be judged Damaged.
    if (left == u"garbage"_s) {
        testsupport::writeFile(storePath, QByteArray(4096, 'x'));
    } else {
        // Only "unsaved" and "gone" write the note as modified. "gone" then deletes the document,
        // so it reports FileGone even though it has unsaved changes.
        QVERIFY(leaveStore(storePath, file, left == u"unsaved"_s || left == u"gone"_s));
        ScriptedPrompt quiet;
        std::unique_ptr<Store> store = Store::open(storePath);
        QVERIFY(store);
        if (left == u"version"_s)
            QVERIFY(!store->exec(u"PRAGMA user_version = 99"_s));
        // The note says saved, but an edit is made under a started history and never checkpointed.
        // inspect must still find it Unsaved.
        if (left == u"edit-only"_s) {
            UndoHistory history(*store);
            QVERIFY(!history.start());
            QVERIFY(!store->exec(kSatellite, {2, 130, u"Hot Bird"_s}));
            history.forgetWithoutDropping();
        }
    }
    if (left == u"gone"_s)
        QFile::remove(file);
    const recovery::Leftover leftover = recovery::inspect(storePath);
    QCOMPARE(int(leftover.state), state);
    // For Unsaved, the note read back must match what leaveStore wrote: path, 8 banks and the mark
    // of the file.
    if (leftover.state == recovery::Leftover::State::Unsaved) {
        QCOMPARE(leftover.unsaved.size(), 1);
        QCOMPARE(leftover.unsaved.first().path, file);
        QCOMPARE(leftover.unsaved.first().banks, 8);
        QCOMPARE(leftover.unsaved.first().mark, recovery::markOf(file));
    }
}

// Three inserts are each checkpointed, then one is undone, which removes Sat 3 and leaves two
// rows. A rename follows without a checkpoint, and the history is forgotten as if the program
// died.
void TestRecovery::historyIsTakenUp()
{
    QTemporaryDir dir;
    const QString storePath = dir.filePath(u"dur32.db"_s);
    ScriptedPrompt quiet;
    QStringList states;
    {
        std::unique_ptr<Store> store = CreateStore(quiet, storePath);
        QVERIFY(store);
        UndoHistory history(*store);
        QVERIFY(!history.start());
        for (int n = 1; n <= 3; ++n) {
            QVERIFY(!store->exec(kSatellite, {n, n * 10, u"Sat "_s + QString::number(n)}));
            history.checkpoint();
        }
        QVERIFY(!history.undo());
        // A fourth edit whose step was never closed; the redo goes with it
        // once it is.
        QVERIFY(!store->exec(u"UPDATE SatNetwork SET SatName = 'renamed' WHERE SatNo = 1"_s));
        history.forgetWithoutDropping(); // the program ends here
    }
    std::unique_ptr<Store> store = Store::open(storePath);
    QVERIFY(store);
    UndoHistory history(*store);
    // Resuming closes the open rename step, so it can be undone. The pending redo of Sat 3 is
    // dropped, so canRedo is false.
    QVERIFY(!history.resume());
    QVERIFY(history.canUndo() && !history.canRedo());
    QVERIFY(!history.matchesFile());
    const auto count = [&store] { return store->scalar(u"SELECT COUNT(*) FROM SatNetwork"_s)->toInt(); };
    const auto first = [&store] {
        return store->scalar(u"SELECT SatName FROM SatNetwork WHERE SatNo = 1"_s).value_or(QVariant()).toString();
    };
    QCOMPARE(first(), u"renamed"_s);
    // Trace: the undo restores "Sat 1" with 2 rows. Two more undos leave 0 rows, the saved state,
    // with nothing left to undo. A redo brings back 1 row.
    QVERIFY(!history.undo());
    QCOMPARE(first(), u"Sat 1"_s);
    QCOMPARE(count(), 2);
    QVERIFY(!history.undo());
    QVERIFY(!history.undo());
    QCOMPARE(count(), 0);
    QVERIFY(history.matchesFile() && !history.canUndo());
    QVERIFY(!history.redo());
    QCOMPARE(count(), 1);

    // A store with no history to take up says so.
    std::unique_ptr<Store> fresh = CreateStore(quiet, dir.filePath(u"fresh.db"_s));
    UndoHistory none(*fresh);
    // resume returns a failure status on a store with no history, and the history is not running.
    QVERIFY(none.resume());
    QVERIFY(!none.running());
}

// Two leftovers each hold unsaved changes. The one edited an hour earlier (dur32-2.db, older.ssu)
// is offered first and answered Later; newer.ssu is then answered Recover.
void TestRecovery::deadStoresOfferedInTurn()
{
    TempAppPaths dir;
    const AppPaths &paths = dir.paths();
    QVERIFY(paths.createFolders());
    const QString older = dir.folder() + u"older.ssu"_s;
    const QString newer = dir.folder() + u"newer.ssu"_s;
    testsupport::writeFile(older, "older"_ba);
    testsupport::writeFile(newer, "newer"_ba);
    const QDateTime now = QDateTime::currentDateTime();
    // dur32.db holds the later edits, dur32-2.db the earlier ones.
    QVERIFY(leaveStore(paths.tempFolder() + u"dur32.db"_s, newer, true, now));
    QVERIFY(leaveStore(paths.tempFolder() + u"dur32-2.db"_s, older, true, now.addSecs(-3600)));
    // A file in dur32.work must follow the recovered store into this instance's work folder.
    QDir().mkpath(paths.tempFolder() + u"dur32.work"_s);
    testsupport::writeFile(paths.tempFolder() + u"dur32.work/recover-1-0.png"_s, "picture"_ba);

    ScriptedPrompt prompt;
    prompt.answerNext(prompt::Answer::Later);
    prompt.answerNext(prompt::Answer::Recover);
    Started first = startUp(prompt, paths);
    QVERIFY(first.lock);
    QCOMPARE(prompt.messages().size(), 2);
    QCOMPARE(prompt.messages()[0].buttons, prompt::Buttons::RecoverDiscardLater);
    QVERIFY2(prompt.texts()[0].startsWith(u"Recover unsaved changes to "_s + older + u" (edited "_s),
             qPrintable(prompt.texts()[0]));
    QVERIFY(prompt.texts()[0].endsWith(u")?"_s));
    QVERIFY(prompt.texts()[1].startsWith(u"Recover unsaved changes to "_s + newer));
    // The recovered store is this instance's now, with its work folder.
    QCOMPARE(first.folders.strStorePath, paths.tempFolder() + u"dur32.db"_s);
    // The recovered store is used in place, so it still holds its row named dur32.db.
    QCOMPARE(nameIn(*first.store), u"dur32.db"_s);
    QCOMPARE(first.recovered.size(), 1);
    QCOMPARE(first.recovered.first().path, newer);
    QVERIFY(QFile::exists(first.folders.WorkFolder() + u"recover-1-0.png"_s));

    // Another start while the first runs: the one kept for later is offered
    // again; Discard deletes it, and its name is free for a new store.
    ScriptedPrompt second;
    second.answerNext(prompt::Answer::Discard);
    Started other = startUp(second, paths);
    QVERIFY(other.lock);
    QCOMPARE(second.texts().size(), 1);
    QVERIFY(second.texts().first().contains(older));
    QVERIFY(other.recovered.isEmpty());
    QCOMPARE(other.folders.strStorePath, paths.tempFolder() + u"dur32-2.db"_s);
    QCOMPARE(nameIn(*other.store), QString());
}

// One leftover points at a deleted file and another is 8192 bytes of one repeated byte. Both are
// reported and renamed aside with file-gone and damaged suffixes. This frees dur32.db for the new
// store, which starts with no recovered notes.
void TestRecovery::unusableLeftoversSetAside()
{
    TempAppPaths dir;
    const AppPaths &paths = dir.paths();
    QVERIFY(paths.createFolders());
    const QString gone = dir.folder() + u"gone.ssu"_s;
    testsupport::writeFile(gone, "x"_ba);
    QVERIFY(leaveStore(paths.tempFolder() + u"dur32.db"_s, gone, true));
    QFile::remove(gone);
    testsupport::writeFile(paths.tempFolder() + u"dur32-2.db"_s, QByteArray(8192, '\x5a'));

    ScriptedPrompt prompt;
    Started started = startUp(prompt, paths);
    QVERIFY(started.lock);
    QCOMPARE(prompt.messages().size(), 2);
    QVERIFY(prompt.texts()[0].contains(gone + u", which is no longer there"_s));
    QVERIFY(prompt.texts()[1].contains(u"cannot be read"_s));
    const QDir temp(paths.tempFolder());
    QCOMPARE(temp.entryList({u"dur32.db.file-gone-*"_s}, QDir::Files).size(), 1);
    QCOMPARE(temp.entryList({u"dur32-2.db.damaged-*"_s}, QDir::Files).size(), 1);
    QCOMPARE(started.folders.strStorePath, paths.tempFolder() + u"dur32.db"_s);
    QVERIFY(started.recovered.isEmpty());
}

// With offer false, nothing is asked. dur32-2.db, whose note says saved, is replaced by an empty
// store, while dur32.db with unsaved changes is kept.
void TestRecovery::noQuestionsNothingEmptied()
{
    TempAppPaths dir;
    const AppPaths &paths = dir.paths();
    QVERIFY(paths.createFolders());
    const QString file = dir.folder() + u"db.ssu"_s;
    testsupport::writeFile(file, "x"_ba);
    QVERIFY(leaveStore(paths.tempFolder() + u"dur32.db"_s, file, true));
    QVERIFY(leaveStore(paths.tempFolder() + u"dur32-2.db"_s, file, false));
    ScriptedPrompt prompt;
    Started started = startUp(prompt, paths, false);
    QVERIFY(started.lock);
    QVERIFY(prompt.messages().isEmpty());
    // The saved one is made anew; the unsaved one is left as it was.
    QCOMPARE(started.folders.strStorePath, paths.tempFolder() + u"dur32-2.db"_s);
    QCOMPARE(nameIn(*started.store), QString());
    // Releases this instance's store and lock before dur32.db is opened directly to check that its
    // row survived.
    started = {};
    std::unique_ptr<Store> kept = Store::open(paths.tempFolder() + u"dur32.db"_s);
    QCOMPARE(nameIn(*kept), u"dur32.db"_s);
}

QTEST_GUILESS_MAIN(TestRecovery)
#include "test_recovery.moc"
