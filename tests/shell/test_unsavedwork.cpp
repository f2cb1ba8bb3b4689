// SPDX-License-Identifier: GPL-3.0-or-later
#include "container/qmrdb.h"
#include "editor/ui/displaygrid.h"
#include "editor/ui/frmdatabase.h"
#include "editor/ui/networkpage.h"
#include "lamedb.h"
#include "link/ui/transfercommands.h"
#include "scriptedfilechooser.h"
#include "scriptedprompt.h"
#include "shell/ui/documentcommands.h"
#include "shell/ui/frmmdimain.h"
#include "state/documentstate.h"
#include "store/maintenance.h"
#include "store/store.h"
#include "testdata.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

// The question about unsaved work, answered in the main window: what No
// keeps and what it throws away, and that the window's title, Save and
// pages still tell the same story afterwards.
class TestUnsavedWork : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void noBeforeWorkKeepsTheDocument_data();
    void noBeforeWorkKeepsTheDocument();
    void noBeforeOpenDiscardsWholly();
    void failedSaveStopsTheReplacement();
    void lookingIsNoChange();
    void keyboardStaysAfterSave();

private:
    QString path(const QString &name) const { return m_dir->folder() + name; }
    const DocumentState &doc() const { return m_main->documentState(); }
    Store &store() const { return *m_main->store(); }
    NetworkPage *satellites() const { return m_main->databaseView()->networkPage(); }
    QString satelliteCounter() const
    {
        return testsupport::child<QLabel>(m_main.get(), u"DataNetwork"_s)->text();
    }
    // Opens a database of the test lamedb (three satellites) and removes one
    // satellite as an edit of the user's.
    QString openAndEdit();

    std::unique_ptr<TempAppPaths> m_dir;
    ScriptedPrompt m_prompt;
    ScriptedFileChooser m_chooser;
    std::unique_ptr<frmMDIMain> m_main;
    DocumentCommands *m_commands = nullptr;
    QTimer m_closeDialogs;
};

void TestUnsavedWork::init()
{
    // Nothing of this reaches for a file without a name (Save after the
    // database was thrown away did).
    QTest::failOnWarning(QRegularExpression(u"No file name specified"_s));
    m_dir = std::make_unique<TempAppPaths>();
    std::unique_ptr<Store> oStore = testsupport::startProgramState(*m_dir, m_prompt);
    QVERIFY(oStore);
    m_main = std::make_unique<frmMDIMain>(m_prompt, m_chooser, CommSettings{}, std::move(oStore),
                                          AppFolders::of(m_dir->paths()));
    m_commands = new DocumentCommands(*m_main, m_prompt);
    new TransferCommands(*m_main, m_prompt);
    m_prompt.clear();
    testsupport::acceptModalDialogs(m_closeDialogs);
}

void TestUnsavedWork::cleanup()
{
    m_closeDialogs.stop();
    m_main.reset();
}

QString TestUnsavedWork::openAndEdit()
{
    testsupport::writeFile(path(u"records.bin"_s), testsupport::lamedbRecords(testsupport::lamedbPath()));
    ssu::PendingHeader p;
    p.vendorName = u"quillmar"_s;
    p.chipName = u"731"_s;
    p.productModel = u"pelorine"_s;
    p.softwareVersion = u"0.01a"_s;
    p.fileType = ssu::Database;
    p.startBank = 43;
    p.dbVersion = 1;
    ssu::Header header;
    ssu::BuildSSUHeader(p, header);
    ScriptedPrompt quiet;
    const QString file = path(u"db.ssu"_s);
    if (!QMRWriteToDbFile(quiet, header, path(u"records.bin"_s), file, 4, 1))
        return {};
    m_commands->OpenFile(file);
    if (CountRows(store(), u"FROM SatNetwork"_s) != 3)
        return {};
    // The user removes the first satellite with the page's own command.
    satellites()->grid()->setCurrentCell(0, 2);
    m_prompt.answerNext(prompt::Answer::Yes);
    satellites()->remove();
    m_prompt.clear();
    return doc().bDBModified && CountRows(store(), u"FROM SatNetwork"_s) == 2 ? file : QString();
}

void TestUnsavedWork::noBeforeWorkKeepsTheDocument_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("Send File") << u"SEND"_s;
    QTest::newRow("tab change") << u"tab"_s;
}

void TestUnsavedWork::noBeforeWorkKeepsTheDocument()
{
    QFETCH(QString, command);
    const QString file = openAndEdit();
    QVERIFY(!file.isEmpty());
    const QByteArray onDisk = testsupport::readFile(file);

    m_prompt.answerNext(prompt::Answer::No);
    if (command == u"tab"_s)
        m_main->selectTab(frmMDIMain::StbInfoTab);
    else
        m_main->button(command)->trigger();
    QVERIFY(!m_prompt.messages().isEmpty());
    QCOMPARE(m_prompt.messages().front().text, u"The database data has not been saved!\n Do you want to save it?"_s);
    if (command == u"tab"_s)
        QCOMPARE(m_main->shownTab(), int(frmMDIMain::StbInfoTab));

    // Nothing was written, nothing was thrown away, and the mark stays.
    QCOMPARE(testsupport::readFile(file), onDisk);
    QCOMPARE(CountRows(store(), u"FROM SatNetwork"_s), 2);
    QVERIFY(doc().bDBModified);
    QCOMPARE(doc().docs.m_strDBActiveFile, file);

    // Back on the database: the same rows, the file in the title, Save on.
    if (command == u"tab"_s)
        m_prompt.answerNext(prompt::Answer::No); // the question comes again
    m_main->selectTab(frmMDIMain::DatabaseTab);
    QCOMPARE(m_main->shownTab(), int(frmMDIMain::DatabaseTab));
    QCOMPARE(satellites()->grid()->displayModel()->rowCount(), 2);
    QVERIFY(satelliteCounter().endsWith(u" / 2"_s));
    QVERIFY(m_main->windowTitle().endsWith(u" - ["_s + file + u"]"_s));
    QVERIFY(m_main->button(u"SAVE"_s)->isEnabled());

    // And Save writes the edited database.
    m_prompt.clear();
    m_main->button(u"SAVE"_s)->trigger();
    QVERIFY2(m_prompt.messages().isEmpty(), qPrintable(m_prompt.texts().join(u'|')));
    QVERIFY(!doc().bDBModified);
    QVERIFY(!m_main->button(u"SAVE"_s)->isEnabled());
    m_commands->OpenFile(file);
    QCOMPARE(CountRows(store(), u"FROM SatNetwork"_s), 2);
}

void TestUnsavedWork::noBeforeOpenDiscardsWholly()
{
    const QString file = openAndEdit();
    QVERIFY(!file.isEmpty());
    m_prompt.answerNext(prompt::Answer::No);
    m_chooser.chooseNext(QString()); // the Open dialog is cancelled after the question
    m_main->button(u"OPEN"_s)->trigger();
    QCOMPARE(m_prompt.messages().size(), 1);

    // The document is gone, all of it: rows, mark, file name and Save.
    QCOMPARE(CountRows(store(), u"FROM SatNetwork"_s), 0);
    QVERIFY(!doc().bDBModified);
    QVERIFY(doc().docs.m_strDBActiveFile.isEmpty());
    QVERIFY(!m_main->windowTitle().contains(file));
    QVERIFY(!m_main->button(u"SAVE"_s)->isEnabled());
    QVERIFY(!m_main->button(u"SAVEAS"_s)->isEnabled());
    QCOMPARE(satellites()->grid()->displayModel()->rowCount(), 0);
    QCOMPARE(satelliteCounter(), u"0 / 0"_s);
}

void TestUnsavedWork::failedSaveStopsTheReplacement()
{
    const QString file = openAndEdit();
    QVERIFY(!file.isEmpty());
    // The file went away under the program: Yes cannot save it.
    const QString other = path(u"other.ssu"_s);
    QVERIFY(QFile::copy(file, other));
    QVERIFY(QFile::remove(file));
    m_prompt.answerNext(prompt::Answer::Yes);
    m_chooser.chooseNext(other);
    m_main->button(u"OPEN"_s)->trigger();

    QVERIFY(m_prompt.texts().contains(u"Save Database Failed!"_s));
    // Open did not go on over the unsaved edits.
    QCOMPARE(CountRows(store(), u"FROM SatNetwork"_s), 2);
    QVERIFY(doc().bDBModified);
    QCOMPARE(doc().docs.m_strDBActiveFile, file);
    QVERIFY(m_main->button(u"SAVE"_s)->isEnabled());
}

void TestUnsavedWork::lookingIsNoChange()
{
    const QString file = openAndEdit();
    QVERIFY(!file.isEmpty());
    m_main->button(u"SAVE"_s)->trigger();
    QVERIFY(!doc().bDBModified);

    // Sorting by a column only shows the rows in another order.
    DisplayGrid *grid = satellites()->grid();
    const int before = grid->displayModel()->rowCount();
    Q_EMIT grid->horizontalHeader()->sectionClicked(2);
    Q_EMIT grid->horizontalHeader()->sectionClicked(2);
    QCOMPARE(grid->displayModel()->rowCount(), before);
    QVERIFY(!doc().bDBModified);
    QVERIFY(!m_main->button(u"SAVE"_s)->isEnabled());

    // The channel manager opened and cancelled changes nothing either.
    m_closeDialogs.stop();
    m_main->databaseView()->selectPage(2);
    QTimer::singleShot(0, this, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    QVERIFY(m_main->button(u"CHANNELMANAGER"_s)->isEnabled());
    m_main->button(u"CHANNELMANAGER"_s)->trigger();
    QVERIFY(!doc().bDBModified);
    QVERIFY(!m_main->button(u"SAVE"_s)->isEnabled());
}

void TestUnsavedWork::keyboardStaysAfterSave()
{
    const QString file = openAndEdit();
    QVERIFY(!file.isEmpty());
    m_main->show();
    m_main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
    DisplayGrid *grid = satellites()->grid();
    grid->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), grid);

    QTest::keyClick(grid, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!doc().bDBModified);
    QCOMPARE(QApplication::focusWidget(), grid);
    // Ctrl+F reaches the page's filter box at once.
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
}

QTEST_MAIN(TestUnsavedWork)
#include "test_unsavedwork.moc"
