// SPDX-License-Identifier: GPL-3.0-or-later
#include "receiverheader.h"
#include "container/qmrdb.h"
#include "document/databasedocument.h"
#include "lamedb.h"
#include "scriptedfilechooser.h"
#include "scriptedprompt.h"
#include "shell/dump.h"
#include "shell/ui/documentcommands.h"
#include "shell/ui/frmmdimain.h"
#include "ssu/ssuheader.h"
#include "state/documentstate.h"
#include "store/maintenance.h"
#include "store/records.h"
#include "store/recordsfile.h"
#include "store/store.h"
#include "syntheticdb.h"
#include "testdata.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

// The database document: the window and the command line open and save
// through it, so they must agree with each other and with what the program
// always did.
class TestDatabaseDocument : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each test gets fresh application folders from init(), and cleanup() drops them.
    void init();
    void cleanup();
    void sameResults_data();
    void sameResults();
    void namesKeepTheirNulls();
    void badInput_data();
    void badInput();
    void failedBackupStopsTheSave();

private:
    // A file name inside the current test's temporary folder; valid only between init() and
    // cleanup().
    QString path(const QString &name) const { return m_dir->folder() + name; }
    // A database file in folder holding records.
    static QString writeDatabase(const QString &folder, const QString &name, const QByteArray &records, int banks = 4,
                                 int backupBanks = 1, int type = ssu::Database, int systemType = 0);

    // Created anew in init() and reset in cleanup(), so no test sees files left by another.
    std::unique_ptr<TempAppPaths> m_dir;
    // Where the data tables make their files: they run before init().
    QTemporaryDir m_data;
};

namespace {

// The test receiver's header for a file type and system type.
ssu::Header header(int type, int systemType = 0)
{
    return testsupport::receiverHeader(type, systemType);
}

// Dumps are compared as SHA-256 hex digests, so the expected values fit in the data table.
QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The dump as "dorvik dump" prints it.
QByteArray printed(const QStringList &rows)
{
    // Rows joined with newlines plus a final newline, as printed output ends.
    return (rows.join(u'\n') + u'\n').toUtf8();
}

void recomputeCrc(QByteArray &file)
{
    ssu::writeCrc(file);
}

} // namespace

void TestDatabaseDocument::init()
{
    m_dir = std::make_unique<TempAppPaths>();
    QVERIFY(m_dir->paths().createFolders());
}

void TestDatabaseDocument::cleanup()
{
    m_dir.reset();
}

// The records go to a scratch file that the writer reads back. Database files get banks and backup
// banks. Other types go through QMRWriteToDefDbFile, which takes no backup-bank count, so
// backupBanks is unused for them.
QString TestDatabaseDocument::writeDatabase(const QString &folder, const QString &name, const QByteArray &records,
                                            int banks, int backupBanks, int type, int systemType)
{
    const QString scratch = QDir(folder).filePath(u"records.bin"_s);
    const QString file = QDir(folder).filePath(name);
    testsupport::writeFile(scratch, records);
    ScriptedPrompt quiet;
    const bool made = type == ssu::Database
        ? QMRWriteToDbFile(quiet, header(type, systemType), scratch, file, banks, backupBanks)
        : QMRWriteToDefDbFile(quiet, header(type, systemType), scratch, file, banks);
    // The scratch file is removed before the check, so it is gone even when writing failed.
    QFile::remove(scratch);
    SETUP_VERIFY(made);
    return file;
}

void TestDatabaseDocument::sameResults_data()
{
    QTest::addColumn<bool>("field");
    QTest::addColumn<int>("banks");
    // What the program printed for these files before the document was one
    // module and the load ran on SQLite's own interface.
    QTest::addColumn<QByteArray>("dumpBefore");
    QTest::newRow("largest") << false << 16 << "e80b69fa0c2aa133ca4edd353e6d258951550b129e46a40da4b687e366ec362e"_ba;
    // Needs the lamedb field data file; the row is skipped when that file is absent.
    QTest::newRow("field list") << true << 8 << "8279319d39f8e9d8c75100bd897684c3f116e5a14351fc94af7b58fcf291b80d"_ba;
}

// Opened, saved and opened again, a database gives the same file byte for
// byte and the same rows, and those rows are what they always were.
void TestDatabaseDocument::sameResults()
{
    QFETCH(bool, field);
    QFETCH(int, banks);
    QFETCH(QByteArray, dumpBefore);
    QByteArray records;
    if (field) {
        const QString lamedb = testsupport::fieldDataFile(u"lamedb"_s);
        if (lamedb.isEmpty())
            QSKIP(testsupport::noFieldData(u"lamedb"_s).constData());
        records = testsupport::lamedbRecords(lamedb);
    } else {
        records = testsupport::largestRecords();
    }
    // One backup bank is written, which the opened document must report back.
    const QString file = writeDatabase(m_dir->folder(), u"db.ssu"_s, records, banks, 1);
    const QByteArray original = testsupport::readFile(file);

    ScriptedPrompt prompt;
    // The dump reads the file directly, without a store, and gives the reference rows.
    const std::optional<QStringList> dumped = dump::databaseFile(prompt, file, false);
    QVERIFY(dumped);
    QCOMPARE(sha256(printed(*dumped)), dumpBefore);

    std::unique_ptr<Store> store = CreateStore(prompt, path(u"store.db"_s));
    QVERIFY(store);
    // Opening loads the records into the store and reports the layout it found.
    const std::optional<document::DatabaseFile> opened = document::OpenFile(prompt, file, *store, m_dir->folder());
    QVERIFY(opened);
    QCOMPARE(opened->banks, banks);
    QCOMPARE(opened->backupBanks, 1);
    // whole and not fromBackup: the data banks were read as they are, not recovered from the
    // backup.
    QVERIFY(opened->whole && !opened->fromBackup);
    QCOMPARE(dump::storeRows(*store, false), *dumped);
    // With the backup flag set, the old file is copied to ".bak" before saving. The rewritten file
    // must equal the original byte for byte.
    QCOMPARE(document::Save(prompt, *opened, *store, file, path(u"save.bin"_s), true), document::Failure::None);
    QCOMPARE(testsupport::readFile(file), original);
    QCOMPARE(testsupport::readFile(file + u".bak"_s), original);

    // The store is emptied and the file reopened into it; the rows must match the dump again.
    QVERIFY(!DeleteAll(*store));
    QVERIFY(document::OpenFile(prompt, file, *store, m_dir->folder()));
    QCOMPARE(dump::storeRows(*store, false), *dumped);
    // A good file opens, saves and reopens without any message.
    QCOMPARE(prompt.texts(), QStringList());
}

// An empty service name was always stored as NULL and an empty satellite
// name as an empty text (what the store's queries and the grids see); names
// of blanks and of two-byte characters read as before.
void TestDatabaseDocument::namesKeepTheirNulls()
{
    // One satellite at longitude 130 has no name and one transponder with three services. A second
    // satellite at 192 follows with no transponders.
    QByteArray bytes = records::encode(records::Info{0, 2, 1, 3});
    records::Satellite sat;
    sat.longitude = 130;
    sat.transponderCount = 1;
    bytes += records::encode(sat); // no name at all
    records::Transponder tp;
    tp.serviceCount = 3;
    bytes += records::encode(tp);
    // Service names to test: none at all, three blanks, and non-ASCII bytes.
    const QByteArray names[] = {QByteArray(), "   "_ba, "\xC4\xE3 ab\x81"_ba};
    for (const QByteArray &name : names) {
        records::Service sv;
        // Each name is padded with NUL bytes to the full field size.
        sv.name = name.leftJustified(records::kServiceNameSize, '\0');
        bytes += records::encode(sv);
    }
    sat.longitude = 192;
    sat.transponderCount = 0;
    // The second satellite's name is two blanks.
    sat.name = "  "_ba.leftJustified(records::kSatelliteNameSize, '\0');
    bytes += records::encode(sat);
    testsupport::writeFile(path(u"in.bin"_s), bytes);

    ScriptedPrompt prompt;
    std::unique_ptr<Store> store = CreateStore(prompt, path(u"store.db"_s));
    QVERIFY(store);
    QCOMPARE(LoadRecordsFile(prompt, path(u"in.bin"_s), *store), path(u"in.bin"_s));
    QSqlQuery q(store->database());
    QVERIFY(q.exec(u"SELECT typeof(SatName), SatName FROM SatNetwork ORDER BY rowid"_s));
    QStringList seen;
    while (q.next())
        seen << q.value(0).toString() + u':' + q.value(1).toString();
    QVERIFY(q.exec(u"SELECT typeof(ServiceName), ServiceName FROM SatService ORDER BY rowid"_s));
    while (q.next())
        seen << q.value(0).toString() + u':' + q.value(1).toString();
    // Both satellite names come back as empty text. The nameless service becomes NULL, the blank
    // service becomes empty text, and the non-ASCII name reads "- ab-".
    QCOMPARE(seen, QStringList({u"text:"_s, u"text:"_s, u"null:"_s, u"text:"_s, u"text:- ab-"_s}));
}

// Data functions run before init(), so the files they build go in m_data, which lives as long as
// the test object.
void TestDatabaseDocument::badInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Loaded (as far as it goes) or refused.
    QTest::addColumn<bool>("read");
    // What both say, %1 standing for the file; then what the window adds.
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("windowAdds");

    const QByteArray lamedb = testsupport::lamedbRecords(testsupport::lamedbPath());
    const QString good = writeDatabase(m_data.path(), u"good.ssu"_s, lamedb);
    const QByteArray file = testsupport::readFile(good);
    // The same records with no backup bank, for the case where damaged banks cannot be recovered.
    const QString noBackup = writeDatabase(m_data.path(), u"nobackup.ssu"_s, lamedb, 4, 0);

    QTest::newRow("empty") << QByteArray() << false << QStringList{u"Bad SSU File,%1 File's CRC is Wrong!"_s} << QStringList();
    // 60 bytes is just a header, with no CRC, and is refused with the CRC message.
    QTest::newRow("header only") << file.left(60) << false << QStringList{u"Bad SSU File,%1 File's CRC is Wrong!"_s} << QStringList();
    QByteArray badCrc = file;
    badCrc[badCrc.size() - 1] = char(badCrc.back() ^ 0x55);
    QTest::newRow("bad CRC") << badCrc << false << QStringList{u"Bad SSU File,%1 File's CRC is Wrong!"_s} << QStringList();
    // Dropping the last 1000 bytes also takes away the CRC, so the CRC message is shown.
    QTest::newRow("cut short") << file.left(file.size() - 1000) << false << QStringList{u"Bad SSU File,%1 File's CRC is Wrong!"_s} << QStringList();

    QByteArray damaged = file;
    // Byte 160 lies in the first data bank, after the 60-byte header. The CRC is recomputed so the
    // damage passes the CRC check and the backup bank is read instead.
    damaged[60 + 100] = char(damaged[60 + 100] ^ 0x55);
    recomputeCrc(damaged);
    QTest::newRow("data banks damaged, backup read") << damaged << true << QStringList{u"The data banks of %1 are damaged (a damaged data block); the copy in its "
                                     u"backup bank was read instead. Save the database to write its banks anew."_s} << QStringList();
    QByteArray lost = testsupport::readFile(noBackup);
    lost[60 + 100] = char(lost[60 + 100] ^ 0x55);
    recomputeCrc(lost);
    // Without a backup the file is refused, and the window adds its own parsing message after the
    // shared one.
    QTest::newRow("data banks damaged, no backup")
        << lost << false << QStringList{u"The database data of %1 can not be read: a damaged data block!"_s} << QStringList{u"Parsing Database file failed!!"_s};

    const QByteArray bomb = testsupport::readFile(QStringLiteral(DORVIK_SOURCE_DIR)
                                                  + u"/fuzz/regressions/qmrparse/compressed-copy-bomb"_s);
    // The regression file is used without its first byte.
    QTest::newRow("compressed copy bomb") << bomb.mid(1) << false << QStringList{u"The database data of %1 can not be read: a data block of an unknown layout!"_s}
                                          << QStringList{u"Parsing Database file failed!!"_s};

    // Builds a good database around the given records and returns its bytes.
    const auto withRecords = [&](const QString &name, const QByteArray &records) {
        return testsupport::readFile(writeDatabase(m_data.path(), name, records));
    };
    // The file is read as far as its records go, with the end-of-input error reported.
    QTest::newRow("records end early") << withRecords(u"short.ssu"_s, lamedb.left(lamedb.size() - 10)) << true
                                       << QStringList{u"Error 62: Input past end of file"_s} << QStringList();
    QTest::newRow("no records at all") << withRecords(u"none.ssu"_s, QByteArray()) << true
                                       << QStringList{u"Error 62: Input past end of file"_s} << QStringList();
    QByteArray dvbt = lamedb;
    // The first record byte is set to 1; the file is still read, with a warning about another
    // system.
    dvbt[0] = 1;
    QTest::newRow("records of another system") << withRecords(u"dvbt.ssu"_s, dvbt) << true
                                               << QStringList{u"The file is not a DVB-S database file!"_s}
                                               << QStringList();
    QByteArray twice = records::encode(records::Info{0, 2, 0, 0});
    records::Satellite sat;
    sat.longitude = 192;
    // Two satellites share longitude 192, shown as 19.2E. The second is dropped with its
    // transponders and services, and the message counts one.
    twice += records::encode(sat) + records::encode(sat);
    QTest::newRow("longitude repeated")
        << withRecords(u"twice.ssu"_s, twice) << true
        << QStringList{u"1 satellite was not loaded because the longitude repeats an earlier satellite's (19.2E). "
                       u"The transponders and services of it were left out as well."_s}
        << QStringList();
    // A system type of 1 in the header makes the database refused as not DVB-S.
    QTest::newRow("DVB-T database") << testsupport::readFile(writeDatabase(m_data.path(), u"t.ssu"_s, lamedb, 4, 1, ssu::Database, 1))
                                    << false
                                    << QStringList{u"The file is a database file! But it is not a DVB-S database file!"_s}
                                    << QStringList();
    // A remote-control-key file with one zeroed bank, a correct length field and a correct CRC, so
    // only its type decides.
    const ssu::Header keys = header(ssu::RemoteControlKey);
    QByteArray keyFile(reinterpret_cast<const char *>(keys.data()), ssu::kHeaderSize);
    keyFile += QByteArray(ssu::kBankSize + ssu::kCrcSize, '\0');
    ssu::writeBigEndian32(reinterpret_cast<std::uint8_t *>(keyFile.data()) + ssu::field::kFileLength,
                          static_cast<std::uint32_t>(keyFile.size()));
    recomputeCrc(keyFile);
    QTest::newRow("remote control keys") << keyFile << false
                                         << QStringList{u"The file type is not supported by this tool!"_s}
                                         << QStringList();
}

// Every damaged file is refused or read alike by the window's Open and the
// command line's dump, with the messages they always gave.
void TestDatabaseDocument::badInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, read);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, windowAdds);
    const QString file = path(u"input.ssu"_s);
    testsupport::writeFile(file, bytes);
    QStringList expected;
    for (const QString &message : std::as_const(messages))
        expected << QString(message).replace(u"%1"_s, file);

    ScriptedPrompt cliPrompt;
    bool whole = true;
    // The dump and the window must agree on whether the file is read and on every message.
    const std::optional<QStringList> rows = dump::databaseFile(cliPrompt, file, false, &whole);
    QCOMPARE(rows.has_value(), read);
    QCOMPARE(cliPrompt.texts(), expected);

    ScriptedPrompt windowPrompt;
    ScriptedFileChooser chooser;
    std::unique_ptr<Store> store = testsupport::startProgramState(*m_dir, windowPrompt);
    QVERIFY(store);
    frmMDIMain main(windowPrompt, chooser, CommSettings{}, std::move(store), AppFolders::of(m_dir->paths()));
    DocumentCommands commands(main, windowPrompt);
    QTimer closeDialogs;
    // A timer accepts the modal dialogs that OpenFile raises, so the test does not block. It is
    // stopped once Open returns.
    testsupport::acceptModalDialogs(closeDialogs);
    commands.OpenFile(file);
    closeDialogs.stop();
    // The window shows the shared messages first, then its own additions.
    QCOMPARE(windowPrompt.texts(), expected + windowAdds);
    // An active database file is recorded only when the file was read.
    QCOMPARE(main.documentState().docs.m_strDBActiveFile.isEmpty(), !read);
    if (read)
        QCOMPARE(dump::storeRows(*main.store(), false), *rows);
    QCOMPARE(testsupport::readFile(file), bytes); // Open never writes
}

// A backup of the old file that cannot be made stops the save, and says so:
// the old file is all the user has if the new one turns out wrong.
void TestDatabaseDocument::failedBackupStopsTheSave()
{
    const QString file = writeDatabase(m_dir->folder(), u"db.ssu"_s, testsupport::lamedbRecords(testsupport::lamedbPath()));
    const QByteArray original = testsupport::readFile(file);
    // A folder stands where the backup file would go, so the backup copy cannot be made.
    QVERIFY(QDir().mkpath(file + u".bak/in the way"_s)); // a folder where the backup goes

    ScriptedPrompt prompt;
    std::unique_ptr<Store> store = CreateStore(prompt, path(u"store.db"_s));
    const auto opened = document::OpenFile(prompt, file, *store, m_dir->folder());
    QVERIFY(opened);
    // Deleting satellite 130 changes the store, so the save has something new to write.
    QVERIFY(!DeleteSatellite(*store, 130, true));
    // Save stops at the backup step with Failure::Backup. Its one message names the backup path,
    // and the file keeps its original bytes.
    QCOMPARE(document::Save(prompt, *opened, *store, file, path(u"save.bin"_s), true), document::Failure::Backup);
    QCOMPARE(prompt.texts().size(), 1);
    QVERIFY2(prompt.texts().first().startsWith(u"The backup copy "_s + file + u".bak can not be made"_s),
             qPrintable(prompt.texts().first()));
    QCOMPARE(testsupport::readFile(file), original);

    // The window says why its Save failed, and the document stays unsaved.
    ScriptedPrompt windowPrompt;
    ScriptedFileChooser chooser;
    std::unique_ptr<Store> windowStore = testsupport::startProgramState(*m_dir, windowPrompt);
    frmMDIMain main(windowPrompt, chooser, CommSettings{}, std::move(windowStore), AppFolders::of(m_dir->paths()));
    DocumentCommands commands(main, windowPrompt);
    QTimer closeDialogs;
    testsupport::acceptModalDialogs(closeDialogs);
    commands.OpenFile(file);
    closeDialogs.stop();
    // The database is marked modified so that Save_Database has a change to save. The prompt is
    // then cleared so only the save's messages are counted.
    main.SetModified(ssu::Database);
    windowPrompt.clear();
    QVERIFY(!commands.Save_Database());
    QCOMPARE(windowPrompt.texts().size(), 2);
    QVERIFY(windowPrompt.texts().first().startsWith(u"The backup copy "_s));
    // The window gives the backup message first and its own failure notice last.
    QCOMPARE(windowPrompt.texts().last(), u"Save Database Failed!"_s);
    // The document stays modified after the failed save.
    QVERIFY(main.documentState().bDBModified);
    QCOMPARE(testsupport::readFile(file), original);
}

// QTEST_MAIN rather than the GUI-less form, since the tests build the main window.
QTEST_MAIN(TestDatabaseDocument)
#include "test_databasedocument.moc"
