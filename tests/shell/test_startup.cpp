// SPDX-License-Identifier: GPL-3.0-or-later
#include "scriptedprompt.h"
#include "state/appfolders.h"
#include "shell/startup.h"
#include "store/store.h"
#include "store/storelock.h"
#include "store/valuetables.h"
#include "testsupport.h"

#include "link/serialsettings.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestStartUp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void preparesEverything();
    void endsWhenNoStoreCanBeMade();
};

void TestStartUp::preparesEverything()
{
    TempAppPaths dir;
    const AppPaths &paths = dir.paths();
    QVERIFY(paths.createFolders());
    // The temp and config folders are seeded with leftovers: a store file that is not a store,
    // .tmp files, a file to keep, and an ini file holding a COM port and one favourite name.
    testsupport::writeFile(paths.tempFolder() + u"dur32.db"_s, "left over"_ba);
    testsupport::writeFile(paths.tempFolder() + u"old.tmp"_s, "x"_ba);
    testsupport::writeFile(paths.tempFolder() + u"keep.bin"_s, "x"_ba);
    testsupport::writeFile(paths.configFolder() + u"half.tmp"_s, "x"_ba);
    testsupport::writeFile(paths.settingsFile(), "[RS232]\r\nCommPort=3\r\n[Favorite]\r\nFAV_1=News\r\n"_ba);

    ScriptedPrompt prompt;
    QStringList splash;
    CommSettings comm;
    AppFolders folders;
    std::unique_ptr<Store> store;
    // StartUp hands back a lock that converts to true on success; the callback gathers each status
    // text meant for the splash screen.
    const auto lock = StartUp(prompt, paths, folders, comm, store, [&splash](const QString &text) { splash << text; });
    QVERIFY(lock);
    // The leftover is no store at all: said, and set aside rather than lost.
    QCOMPARE(prompt.messages().size(), 1);
    QVERIFY2(prompt.texts().first().contains(u"set aside as "_s), qPrintable(prompt.texts().first()));
    // Exactly one file matching dur32.db.damaged-* is left, the leftover under a new name.
    QCOMPARE(QDir(paths.tempFolder()).entryList({u"dur32.db.damaged-*"_s}, QDir::Files).size(), 1);
    QCOMPARE(splash, QStringList{u"Loading..."_s});
    QCOMPARE(folders.strAppPath, dir.folder());
    QCOMPARE(folders.strIniPath, dir.folder() + u"dur32.ini"_s);
    QCOMPARE(folders.strStorePath, paths.tempFolder() + u"dur32.db"_s);
    // This instance's own work folder, inside Temp.
    QVERIFY(folders.WorkFolder().startsWith(paths.tempFolder()) && folders.WorkFolder() != paths.tempFolder());
    QVERIFY(QDir(folders.WorkFolder()).exists());
    QCOMPARE(comm.nCommPort, 3);
    // Every .tmp file is gone from both folders, while other files such as keep.bin stay.
    QCOMPARE(QDir(paths.tempFolder()).entryList({u"*.tmp"_s}, QDir::Files), QStringList());
    QCOMPARE(QDir(paths.configFolder()).entryList({u"*.tmp"_s}, QDir::Files), QStringList());
    QVERIFY(QFile::exists(paths.tempFolder() + u"keep.bin"_s));
    // The leftover store was replaced by a working one with its favourite lists.
    QVERIFY(store);
    // List 1 takes its name from FAV_1 in the ini file, and the new store holds 8 favourite lists.
    QCOMPARE(store->scalar(u"SELECT ListName FROM FavoriteList WHERE ListNo=1"_s).value_or(QVariant()).toString(),
             u"News"_s);
    QCOMPARE(store->scalar(u"SELECT COUNT(*) FROM FavoriteList"_s).value_or(QVariant()).toInt(), 8);
    // The value tables are loaded as well, with 3 LNB types.
    QCOMPARE(values::aLNBType().size(), 3);
}

void TestStartUp::endsWhenNoStoreCanBeMade()
{
    TempAppPaths dir;
    // Temp is a file, not a folder: nothing can be created in it.
    testsupport::writeFile(dir.folder() + u"Temp"_s, "not a folder"_ba);
    ScriptedPrompt prompt;
    CommSettings comm;
    AppFolders folders;
    std::unique_ptr<Store> store;
    // StartUp gives back no lock and no store, and reports the failure in a single message titled
    // Open Database.
    QVERIFY(!StartUp(prompt, dir.paths(), folders, comm, store));
    QVERIFY(!store);
    QCOMPARE(prompt.messages().size(), 1);
    QCOMPARE(prompt.messages().first().title, u"Open Database"_s);
    QVERIFY2(prompt.texts().first().startsWith(u"Error "_s), qPrintable(prompt.texts().first()));
}

QTEST_GUILESS_MAIN(TestStartUp)
#include "test_startup.moc"
