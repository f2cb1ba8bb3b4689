// SPDX-License-Identifier: GPL-3.0-or-later
#include "receiverheader.h"
#include "container/qmrdb.h"
#include "editor/ui/frmdatabase.h"
#include "lamedb.h"
#include "scriptedfilechooser.h"
#include "scriptedprompt.h"
#include "shell/ui/documentcommands.h"
#include "state/documentstate.h"
#include "shell/dump.h"
#include "link/linksession.h"
#include "shell/ui/frmmdimain.h"
#include "shell/ui/frmsaveas.h"
#include "shell/wizardrules.h"
#include "state/stbinfo.h"
#include "store/maintenance.h"
#include "store/recordsfile.h"
#include "store/store.h"
#include "store/valuetables.h"
#include "testdata.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QAbstractItemView>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

// Open, Save and the round trips of databases through the main window, with
// the modal header dialog answered as a user would.
class TestDocuments : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function: builds a fresh folder, store and main window, so no test
    // sees the documents or prompts of another.
    void init();
    // Runs after every test function and tears down what init built.
    void cleanup();
    // Opens a database through the OPEN button and the scripted file chooser, then checks the
    // store, the document state and the window.
    void opensRealDatabase();
    // Supplies the files that Open must refuse, each with the single message it must give.
    void refusesOtherFiles_data();
    // Each row's file must leave no active document and must be read only, never rewritten.
    void refusesOtherFiles();
    // Saving over an opened database must keep the first file as a .bak and keep the file's
    // header.
    void saveKeepsBackupAndHeader();
    // A save that cannot fit the rows must fail without touching the file on disk.
    void failedSaveLeavesFileIntact();
    // File > New writes the empty file at once, and that file then saves and reopens with the rows
    // put in.
    void newDatabaseSavedAndOpened();
    // The database commands must be enabled straight after File > New.
    void newDatabaseCommandsAtOnce();
    // Save As with No to the header question copies the header and bank count of the opened file.
    void saveAsKeepsHeaderWithNo();
    // Save As with Yes, driven through the wizard to a default database sized by the receiver's
    // share banks.
    void saveAsDefaultDatabaseWithYes();
    // Supplies the header page values expected with and without a receiver.
    void saveAsHeaderPagePrefill_data();
    // The Save As wizard's header page must offer the receiver's values when there is a receiver,
    // and the open file's otherwise.
    void saveAsHeaderPagePrefill();
    // Goes from Open to Save using only keys sent to the focused widget.
    void keyboardOnlyFlow();

private:
    // Plain concatenation: no separator is added, so name must be a bare file name within the test
    // folder.
    QString path(const QString &name) const { return m_dir->folder() + name; }
    // The document state of the window under test, read after each command.
    const DocumentState &doc() const { return m_main->documentState(); }
    // Writes a database file from the lamedb test records into the test folder and returns its
    // path.
    QString makeDatabase(const QString &name, int type = ssu::Database, int systemType = 0);

    // The store the window owns.
    Store &store() const { return *m_main->store(); }

    // The temporary application folders; test files and the settings file live in them.
    std::unique_ptr<TempAppPaths> m_dir;
    // Answers questions and records every message the window and the commands show.
    ScriptedPrompt m_prompt;
    // Returns the scripted path to the next file dialog, or nothing when no path is queued.
    ScriptedFileChooser m_chooser;
    // The window under test; it takes ownership of the store made in init.
    std::unique_ptr<frmMDIMain> m_main;
    // Created in init against the current window; the tests call Open, Save and Save As through
    // it.
    DocumentCommands *m_commands = nullptr;
    // Accepts modal dialogs on a timer, so that header dialogs do not block a test; tests that
    // drive dialogs themselves stop it first.
    QTimer m_closeDialogs;
};

namespace {

// Header of the given file and system type for the test receiver, used both to write database
// files and to hand-build other files.
ssu::Header header(int type, int systemType = 0)
{
    return testsupport::receiverHeader(type, systemType);
}

} // namespace

// The order matters: the store is made from the folders and the prompt, then moved into the
// window, and the commands are bound to that window. The prompt is cleared only after all of this,
// so each test's message checks count only what the test itself caused.
void TestDocuments::init()
{
    m_dir = std::make_unique<TempAppPaths>();
    std::unique_ptr<Store> oStore = testsupport::startProgramState(*m_dir, m_prompt);
    QVERIFY(oStore);
    m_main = std::make_unique<frmMDIMain>(m_prompt, m_chooser, CommSettings{}, std::move(oStore),
                                          AppFolders::of(m_dir->paths()));
    m_commands = new DocumentCommands(*m_main, m_prompt);
    m_prompt.clear();
    testsupport::acceptModalDialogs(m_closeDialogs);
}

// The dialog timer is stopped before the window is destroyed, so it is not running while the
// window is torn down.
void TestDocuments::cleanup()
{
    m_closeDialogs.stop();
    m_main.reset();
}

// A database is written with four banks and one backup bank, which are the values
// opensRealDatabase reads back as m_SaveDBBankNum and m_SaveDBBackupNum. Any other type goes
// through the default-database writer with four banks. A local prompt takes the writer's messages,
// so they never reach m_prompt. SETUP_VERIFY stops the test when the file cannot be made.
QString TestDocuments::makeDatabase(const QString &name, int type, int systemType)
{
    const QByteArray records = testsupport::lamedbRecords(testsupport::lamedbPath());
    testsupport::writeFile(path(u"records.bin"_s), records);
    ScriptedPrompt quiet;
    const bool made = type == ssu::Database
        ? QMRWriteToDbFile(quiet, header(type, systemType), path(u"records.bin"_s), path(name), 4, 1)
        : QMRWriteToDefDbFile(quiet, header(type, systemType), path(u"records.bin"_s), path(name), 4);
    SETUP_VERIFY(made);
    return path(name);
}

// The OPEN button takes the path from the scripted chooser, so this covers the whole route from
// toolbar to store. A freshly opened file must be unmodified with Save disabled, and the records
// file the open used must already be gone from the temp folder.
void TestDocuments::opensRealDatabase()
{
    const QString file = makeDatabase(u"real.ssu"_s);
    m_chooser.chooseNext(file);
    m_main->button(u"OPEN"_s)->trigger();
    QVERIFY2(m_prompt.messages().isEmpty(), qPrintable(m_prompt.texts().join(u'|')));
    QCOMPARE(CountRows(store(), u"FROM SatService"_s), 44); // all of tests/data/lamedb
    QCOMPARE(CountRows(store(), u"FROM SatNetwork"_s), 3);
    QCOMPARE(doc().docs.m_strDBActiveFile, file);
    QCOMPARE(doc().docs.m_DBActiveType, 13);
    QCOMPARE(doc().docs.m_SaveDBBankNum, 4);
    QCOMPARE(doc().docs.m_SaveDBBackupNum, 1);
    QCOMPARE(m_main->shownTab(), int(frmMDIMain::DatabaseTab));
    QVERIFY(m_main->windowTitle().endsWith(u" - ["_s + file + u"]"_s));
    QVERIFY(!doc().bDBModified);
    QVERIFY(!m_main->button(u"SAVE"_s)->isEnabled());
    QVERIFY(!QFile::exists(m_dir->paths().tempFolder() + u"db.bin"_s)); // a database's records file is removed
}

// The DVB-T row is a real database file with systemType 1, so it passes as a database and is
// refused only for its system type; the remote control row is refused for its file type alone.
void TestDocuments::refusesOtherFiles_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("systemType");
    QTest::addColumn<QString>("message");
    QTest::newRow("DVB-T database") << int(ssu::Database) << 1
                                    << u"The file is a database file! But it is not a DVB-S database file!"_s;
    QTest::newRow("remote control keys") << int(ssu::RemoteControlKey) << 0
                                         << u"The file type is not supported by this tool!"_s;
}

// A database row is built through makeDatabase. Any other row is built by hand: a 60-byte header
// followed by 65540 zero bytes gives 65600 bytes, that is 64 + 1 × 65536, one bank. The total size
// is then written big-endian at offset 49 and the CRC is set. Comparing the bytes before and after
// OpenFile shows that a refused open never writes to the file.
void TestDocuments::refusesOtherFiles()
{
    QFETCH(int, type);
    QFETCH(int, systemType);
    QFETCH(QString, message);
    QString file;
    if (type == ssu::Database) {
        file = makeDatabase(u"x.ssu"_s, type, systemType);
    } else {
        const ssu::Header h = header(type);
        QByteArray bytes(reinterpret_cast<const char *>(h.data()), 60);
        bytes += QByteArray(65536 + 4, '\0');
        ssu::writeBigEndian32(reinterpret_cast<std::uint8_t *>(bytes.data()) + 49, static_cast<std::uint32_t>(bytes.size()));
        ssu::writeCrc(bytes);
        file = path(u"x.ssu"_s);
        testsupport::writeFile(file, bytes);
    }
    const QByteArray before = testsupport::readFile(file);
    m_commands->OpenFile(file);
    // Exactly one message is expected, and its text must match the row.
    QCOMPARE(m_prompt.texts(), QStringList{message});
    QVERIFY(doc().docs.m_strDBActiveFile.isEmpty());
    QCOMPARE(testsupport::readFile(file), before);
}

// DeleteSatellite with 130 is expected to return a false or empty result. SetModified(13) marks
// the database as modified (setModified_data pairs 13 with the database), which Save_Database
// needs before it writes. The saved file keeps its first 49 bytes and its size. Reopening then
// gives the rows that were in the store. After a second save the .bak still equals the file as
// made, so the backup is never overwritten by later saves.
void TestDocuments::saveKeepsBackupAndHeader()
{
    const QString file = makeDatabase(u"db.ssu"_s);
    const QByteArray original = testsupport::readFile(file);
    m_commands->OpenFile(file);
    QVERIFY(!DeleteSatellite(store(), 130, true));
    m_main->SetModified(13);
    QVERIFY(m_commands->Save_Database());
    QVERIFY(!doc().bDBModified);
    QCOMPARE(testsupport::readFile(file + u".bak"_s), original);
    const QByteArray saved = testsupport::readFile(file);
    QCOMPARE(saved.left(49), original.left(49)); // the header is kept
    QCOMPARE(saved.size(), original.size());

    // Opening it again gives the edited rows.
    const QStringList rows = dump::storeRows(store(), false);
    m_commands->OpenFile(file);
    QCOMPARE(dump::storeRows(store(), false), rows);
    // A second save does not touch the backup of the first.
    m_main->SetModified(13);
    QVERIFY(m_commands->Save_Database());
    QCOMPARE(testsupport::readFile(file + u".bak"_s), original);
}

// The recursive query makes 8000 filler services on the first service's transponder, with channel
// numbers 5001 to 8000 and above, which is more than four banks hold. store().exec is expected to
// return a false or empty result on success. The prompt is cleared just before saving, so the
// check covers only the messages of the save; the first of these is not compared. Afterwards the
// folder must hold only db.ssu and its backup besides the records file and the settings file, so a
// failed write must leave no temporary file behind.
void TestDocuments::failedSaveLeavesFileIntact()
{
    const QString file = makeDatabase(u"db.ssu"_s);
    const QByteArray original = testsupport::readFile(file);
    m_commands->OpenFile(file);
    // Far more services than four banks hold: the write must fail.
    QVERIFY(!store().exec(u"INSERT INTO SatService (Longitude, TransportNo, ServiceType, ChannelNo, ServiceName) "
                            u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 8000) "
                            u"SELECT t.Longitude, t.TransportNo, 0, 5000 + i, 'Filler ' || i FROM n, "
                            u"(SELECT Longitude, TransportNo FROM SatService LIMIT 1) t"_s));
    m_main->SetModified(13);
    m_prompt.clear();
    QVERIFY(!m_commands->Save_Database());
    QVERIFY(doc().bDBModified);
    QCOMPARE(m_prompt.texts().mid(1), QStringList({u"Write to database failed!"_s, u"Save Database Failed!"_s}));
    QCOMPARE(testsupport::readFile(file), original);
    QStringList left = QDir(m_dir->folder()).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(u"records.bin"_s);
    left.removeAll(u"dur32.ini"_s); // the settings file, with the file opened in its list
    QCOMPARE(left, QStringList({u"db.ssu"_s, u"db.ssu.bak"_s}));
}

namespace {

// What the Create Wizard's pages answer for a database of four banks and a
// backup bank on our virtual receiver.
NewFileInfo newDatabaseAnswers()
{
    // startBank, dbVersion, bankCount and backupFlag are what the wizard returns; bankCount 4 with
    // backupFlag 1 is what the reopened file reports as 4 and 1.
    NewFileInfo info;
    info.fileType = ssu::Database;
    info.vendorName = u"quillmar"_s;
    info.chipName = u"731"_s;
    info.productModel = u"pelorine"_s;
    info.softwareVersion = u"0.01a"_s;
    info.startBank = 43;
    info.dbVersion = 1;
    info.bankCount = 4;
    info.backupFlag = 1;
    return info;
}

} // namespace

// Four banks plus one backup bank give 64 + 5 × 65536 = 327744 bytes straight after CreateNewFile,
// before anything has been saved. The records are then loaded into the store with LoadRecordsFile,
// whose result must be non-empty. Saving and opening the file again must give back the same rows
// and bank counts.
void TestDocuments::newDatabaseSavedAndOpened()
{
    const QString file = path(u"new.ssu"_s);
    m_commands->CreateNewFile(file, newDatabaseAnswers());
    QVERIFY2(m_prompt.messages().isEmpty(), qPrintable(m_prompt.texts().join(u'|')));
    QCOMPARE(QFileInfo(file).size(), 64 + 5 * 65536);
    QVERIFY(doc().bDBModified); // a new database starts modified
    QVERIFY(m_main->button(u"SAVE"_s)->isEnabled());
    QCOMPARE(doc().docs.m_strDBActiveFile, file);

    // Fill it with the real service list, save, and open it again.
    const QByteArray records = testsupport::lamedbRecords(testsupport::lamedbPath());
    testsupport::writeFile(path(u"records.bin"_s), records);
    QVERIFY(!LoadRecordsFile(m_prompt, path(u"records.bin"_s), store()).isEmpty());
    const QStringList rows = dump::storeRows(store(), false);
    QVERIFY(m_commands->Save_Database());
    m_commands->OpenFile(file);
    QCOMPARE(dump::storeRows(store(), false), rows);
    QCOMPARE(doc().docs.m_SaveDBBankNum, 4);
    QCOMPARE(doc().docs.m_SaveDBBackupNum, 1);
}

// Right after File > New the empty database takes satellites: Add, Field
// Order and Refresh are there at once, not only after another page was shown.
void TestDocuments::newDatabaseCommandsAtOnce()
{
    // The window is shown and exposed first, so the enabled state of the actions is checked on a
    // visible window.
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    m_commands->CreateNewFile(path(u"new.ssu"_s), newDatabaseAnswers());
    QVERIFY2(m_prompt.messages().isEmpty(), qPrintable(m_prompt.texts().join(u'|')));
    QCOMPARE(m_main->shownTab(), int(frmMDIMain::DatabaseTab));
    // Save and Save As are enabled because a new database starts modified; Add, Field Order and
    // Refresh are enabled because the database tab is shown.
    for (const QString &key : {u"SAVE"_s, u"SAVEAS"_s, u"ADD"_s, u"mnuEdit_Add"_s, u"SORT"_s, u"mnuView_FieldOrder"_s,
                               u"mnuView_Refresh"_s})
        QVERIFY2(m_main->commandAction(key)->isEnabled(), qPrintable(key));
    QCOMPARE(m_main->menuItem(u"mnuEdit_Add"_s)->text(), u"Add &New Network"_s);
    // Nothing in the list yet: nothing to remove or move.
    for (const QString &key : {u"REMOVE"_s, u"CLEAR"_s, u"MOVEUP"_s, u"MOVEDOWN"_s, u"MOVETO"_s})
        QVERIFY2(!m_main->commandAction(key)->isEnabled(), qPrintable(key));
}

// No to the header question keeps the header of the opened file, so the copy has the same size.
// Bytes 0 to 48 and 53 to 59 must match; bytes 49 to 52 are left out of the comparison. After Save
// As the copy becomes the active file and the title shows it.
void TestDocuments::saveAsKeepsHeaderWithNo()
{
    const QString file = makeDatabase(u"db.ssu"_s);
    m_commands->OpenFile(file);
    m_main->selectTab(frmMDIMain::DatabaseTab);
    m_prompt.answerNext(prompt::Answer::No);
    m_chooser.chooseNext(path(u"copy.ssu"_s));
    m_commands->SaveAs();
    QCOMPARE(m_prompt.texts(), QStringList{u"Do you want to modify the SSU header of the new SaveAs file?"_s});
    const QByteArray original = testsupport::readFile(file);
    const QByteArray copy = testsupport::readFile(path(u"copy.ssu"_s));
    QCOMPARE(copy.size(), original.size()); // the bank counts of the opened file
    QCOMPARE(copy.left(49), original.left(49));
    QCOMPARE(copy.mid(53, 7), original.mid(53, 7));
    QCOMPARE(doc().docs.m_strDBActiveFile, path(u"copy.ssu"_s));
    QVERIFY(m_main->windowTitle().endsWith(u"copy.ssu]"_s));
}

// With 4 share banks the receiver has room for the real list. m_closeDialogs is stopped so that it
// does not accept the wizard before the driver has made its choice. Every 20 ms the driver accepts
// any other modal dialog, or ticks "Save as Default Database" once the wizard shows it and presses
// cmdOK, which steps the wizard from page to page. The prompt answers Yes to the header question,
// and the chooser gives the target. The saved file must read back as a default database of 64 + 4
// × 65536 = 262208 bytes and reopen with the same rows.
void TestDocuments::saveAsDefaultDatabaseWithYes()
{
    m_main->linkSession().state().stbInfo = defaultReceiver();
    m_main->linkSession().state().stbInfo.shareBanks = 4; // the real list takes 166 KB: more than two banks
    const QString file = makeDatabase(u"db.ssu"_s);
    m_commands->OpenFile(file);
    const QStringList rows = dump::storeRows(store(), false);
    m_main->selectTab(frmMDIMain::DatabaseTab);

    // The wizard, answered as a user would: next past the header, "Save as
    // Default Database", next, finish.
    m_closeDialogs.stop();
    QTimer driver;
    connect(&driver, &QTimer::timeout, this, [] {
        auto *wizard = qobject_cast<frmSaveAs *>(QApplication::activeModalWidget());
        if (!wizard) {
            if (auto *other = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                other->accept();
            return;
        }
        auto *defaultDb = wizard->findChild<QRadioButton *>(u"optSaveDefDb"_s);
        if (defaultDb && defaultDb->isVisible() && !defaultDb->isChecked())
            defaultDb->setChecked(true);
        wizard->findChild<QPushButton *>(u"cmdOK"_s)->click();
    });
    driver.start(20);
    m_prompt.answerNext(prompt::Answer::Yes);
    m_chooser.chooseNext(path(u"default.ssu"_s));
    m_commands->SaveAs();
    driver.stop();
    m_closeDialogs.start(20);
    QVERIFY2(m_prompt.texts().size() == 1, qPrintable(m_prompt.texts().join(u'|')));

    ssu::Header h;
    QVERIFY(ssu::ReadSSUHeader(path(u"default.ssu"_s), h));
    QCOMPARE(ssu::fileType(h), int(ssu::DefaultDatabase));
    QCOMPARE(doc().docs.m_DBActiveType, int(ssu::DefaultDatabase));
    QCOMPARE(QFileInfo(path(u"default.ssu"_s)).size(), 64 + 4 * 65536); // the share banks of the receiver

    m_commands->OpenFile(path(u"default.ssu"_s));
    QCOMPARE(dump::storeRows(store(), false), rows);
    QCOMPARE(doc().docs.m_DBActiveType, int(ssu::DefaultDatabase));
}

// Without a receiver the expected values are those of the header written by makeDatabase; with a
// receiver they are the four fields set in the test.
void TestDocuments::saveAsHeaderPagePrefill_data()
{
    QTest::addColumn<bool>("receiver");
    QTest::addColumn<QStringList>("shown");
    // Without a receiver the open file's header is what there is to offer.
    QTest::newRow("no receiver") << false
                                 << QStringList{u"quillmar"_s, u"731"_s, u"pelorine"_s, u"0.01a"_s};
    QTest::newRow("receiver") << true << QStringList{u"norvane"_s, u"820"_s, u"tessaly"_s, u"2.10"_s};
}

// A default STBInfo stands for no receiver; otherwise four text fields of defaultReceiver() are
// overwritten. The single-shot timer fires once the wizard's modal loop runs, reads the four
// header boxes and rejects the wizard. Yes to the header question is what brings up the wizard.
// Because the wizard is rejected, the active file must stay db.ssu.
void TestDocuments::saveAsHeaderPagePrefill()
{
    QFETCH(bool, receiver);
    QFETCH(QStringList, shown);
    m_main->linkSession().state().stbInfo = receiver ? defaultReceiver() : STBInfo();
    if (receiver) {
        m_main->linkSession().state().stbInfo.vendorName = u"norvane"_s;
        m_main->linkSession().state().stbInfo.chipName = u"820"_s;
        m_main->linkSession().state().stbInfo.productModel = u"tessaly"_s;
        m_main->linkSession().state().stbInfo.softwareVersion = u"2.10"_s;
    }
    m_commands->OpenFile(makeDatabase(u"db.ssu"_s));
    m_main->selectTab(frmMDIMain::DatabaseTab);
    m_closeDialogs.stop();
    QStringList seen;
    QTimer::singleShot(0, this, [&seen] {
        auto *wizard = qobject_cast<frmSaveAs *>(QApplication::activeModalWidget());
        QVERIFY(wizard);
        for (const QString &box : {u"txtVenderName"_s, u"txtChipType"_s, u"txtProductModel"_s, u"txtVersion"_s})
            seen << wizard->findChild<QLineEdit *>(box)->text();
        wizard->reject();
    });
    m_prompt.answerNext(prompt::Answer::Yes);
    m_commands->SaveAs();
    m_closeDialogs.start(20);
    QCOMPARE(seen, shown);
    QCOMPARE(doc().docs.m_strDBActiveFile, path(u"db.ssu"_s)); // cancelled: nothing written
}

namespace {

// Keys go where a user's keys go: to the widget with the focus.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // A QVERIFY failure here records the failure and returns from the helper only, so callers go
    // on; later checks then fail in their turn.
    QWidget *target = QApplication::focusWidget();
    QVERIFY(target);
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

void type(const QString &text)
{
    // Each character goes to whichever widget has the focus at that moment, so a focus change
    // halfway through typing is followed.
    for (QChar c : text) {
        QWidget *target = QApplication::focusWidget();
        QVERIFY(target);
        QTest::keyClicks(target, QString(c));
    }
}

// The desktop gives the main window the keyboard back once a dialog is gone.
void backTo(QWidget *window)
{
    // Waits until no modal dialog is left, then activates the window and waits until it is active
    // and some widget has the focus, so the next key press has a target.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTRY_VERIFY(QApplication::focusWidget());
}

// The next modal dialog gets these keys once it shows.
void whenDialogShows(QObject *context, std::function<void()> keys)
{
    // The timer is a child of context, so it goes away with context. Every 10 ms it checks whether
    // a modal dialog holds the keyboard focus; once it does, the timer is stopped and deleted
    // later, and keys runs exactly once.
    auto *poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, context, [poll, keys] {
        if (QWidget *dialog = QApplication::activeModalWidget(); dialog && QApplication::focusWidget()
            && dialog->isAncestorOf(QApplication::focusWidget())) {
            poll->deleteLater();
            poll->stop();
            keys();
        }
    });
    poll->start(10);
}

} // namespace

// The dialog timer is off for the whole run, so every dialog must be closed by the keys
// themselves.
void TestDocuments::keyboardOnlyFlow()
{
    const QString file = makeDatabase(u"db.ssu"_s);
    m_closeDialogs.stop();
    m_main->resize(1100, 700);
    m_main->show();
    QVERIFY(QTest::qWaitForWindowActive(m_main.get()));

    // Open: Ctrl+O, the file, Enter on the header dialog.
    m_chooser.chooseNext(file);
    // The callback is armed before Ctrl+O, so Return reaches the header dialog as soon as that
    // dialog holds the focus.
    whenDialogShows(this, [] { press(Qt::Key_Return); });
    QTest::keyClick(m_main.get(), Qt::Key_O, Qt::ControlModifier);
    QTRY_COMPARE(doc().docs.m_strDBActiveFile, file);
    QVERIFY2(m_prompt.messages().isEmpty(), qPrintable(m_prompt.texts().join(u'|')));
    backTo(m_main.get());

    // To the TV channels: two pages on, through the transponders' rows.
    press(Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget()->objectName(), u"gridTransport"_s);
    press(Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(m_main->databaseView()->currentPage(), 2);

    // Find a channel: Ctrl+F, its name, Enter to the rows found.
    press(Qt::Key_F, Qt::ControlModifier);
    type(u"Amsel"_s);
    press(Qt::Key_Return);
    auto *grid = qobject_cast<QAbstractItemView *>(QApplication::focusWidget());
    QVERIFY(grid);
    QCOMPARE(grid->currentIndex().data().toString(), u"Kanal Amsel"_s);

    // Edit it: type over the name, Enter.
    press(Qt::Key_F2);
    press(Qt::Key_End);
    type(u" HD"_s);
    press(Qt::Key_Return);
    QTRY_COMPARE(grid->currentIndex().data().toString(), u"Kanal Amsel HD"_s);

    // Move it to number 1: Ctrl+M, the number, Enter.
    whenDialogShows(this, [] {
        press(Qt::Key_A, Qt::ControlModifier);
        type(u"1"_s);
        press(Qt::Key_Return);
    });
    press(Qt::Key_M, Qt::ControlModifier);
    // The move is checked in the store itself: exactly one TV service (ServiceType 0) with the new
    // name and channel number 1.
    QTRY_COMPARE(CountRows(store(), u"FROM SatService WHERE ChannelNo=1 AND ServiceType=0 AND "
                                      u"ServiceName='Kanal Amsel HD'"_s),
                 1);
    backTo(m_main.get());

    // Save: Ctrl+S writes the file.
    QVERIFY(doc().bDBModified);
    press(Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY(!doc().bDBModified);
    QVERIFY2(m_prompt.messages().isEmpty(), qPrintable(m_prompt.texts().join(u'|')));
    // The dialog timer is started again before the reopen, so any header dialog the open shows is
    // answered.
    m_closeDialogs.start(20);
    m_commands->OpenFile(file);
    QCOMPARE(CountRows(store(), u"FROM SatService WHERE ChannelNo=1 AND ServiceType=0 AND "
                                  u"ServiceName='Kanal Amsel HD'"_s),
             1);
}

// A full QApplication is built, since these tests create windows and send key events.
QTEST_MAIN(TestDocuments)
#include "test_documents.moc"
