// SPDX-License-Identifier: GPL-3.0-or-later
// The Edit menu's commands on many channels, on a database opened in the
// main window: each acts on the rows selected (and shown) only, asks with
// the count, and is one step that one Undo takes back whole.
#include "editor/channeledits.h"
#include "editor/ui/channelpage.h"
#include "editor/ui/displaygrid.h"
#include "editor/ui/frmdatabase.h"
#include "lamedb.h"
#include "scriptedfilechooser.h"
#include "scriptedprompt.h"
#include "shell/ui/documentcommands.h"
#include "shell/ui/frmmdimain.h"
#include "state/documentstate.h"
#include "store/favoritelists.h"
#include "storecontents.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

// Answers the next modal dialog: a list choice takes answer, Move To takes
// it as the number. What the dialog said is kept in *label.
void answerDialog(const QString &answer, QString *label)
{
    // The answer is queued on a zero-delay timer before the command is triggered, so it fires
    // inside the dialog's own event loop once the dialog is up. answer is copied into the lambda;
    // label must still point at live storage when that loop runs.
    QTimer::singleShot(0, [answer, label] {
        // With no modal widget up, modal is null and neither branch runs, so *label keeps whatever
        // it held.
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *choice = qobject_cast<QInputDialog *>(modal)) {
            *label = choice->labelText();
            // The answer is set in the input dialog before accept() closes it, so the command
            // reads this text as the chosen list.
            choice->setTextValue(answer);
            choice->accept();
        } else if (auto *current = modal ? modal->findChild<QLabel *>(u"lblCurrentChannel"_s) : nullptr) {
            *label = current->text();
            // The Move To dialog is recognised by its lblCurrentChannel label; its number field
            // and OK button are then looked up by object name, and clicking OK closes it.
            modal->findChild<QLineEdit *>(u"txtMoveTo"_s)->setText(answer);
            modal->findChild<QPushButton *>(u"cmdOk"_s)->click();
        }
    });
}

} // namespace

// Every test function runs on a fresh main window: init() builds one around a newly written
// database and cleanup() destroys it, so no selection, undo history or change carries over.
class TestBulkCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void eachCommandIsOneStep_data();
    void eachCommandIsOneStep();
    void selectAllShownTakesTheFilteredRows();

private:
    // Menu commands are found by object name anywhere under the main window; the result is null
    // when no action has that name.
    QAction *item(const QString &name) const { return m_main->findChild<QAction *>(name); }
    ChannelPage *tv() const { return m_main->databaseView()->tvPage(); }
    QStringList contents() const { return testsupport::storeContents(*m_main->store()); }
    // Reads the first column of the first row of sql from the open store, as text; a query that
    // fails or returns no row gives "(failed)".
    QString value(const QString &sql) const
    {
        QSqlQuery query(m_main->store()->database());
        return query.exec(sql) && query.next() ? query.value(0).toString() : u"(failed)"_s;
    }
    // Runs the menu command, answering its question or dialog.
    void run(const QString &command, const QString &answer, QString *asked);

    // Recreated in each init(), so every test gets its own application folders and database file.
    std::unique_ptr<TempAppPaths> m_dir;
    // Holds the scripted answers to questions and records every message shown, which run() counts
    // to find the one a command asked.
    ScriptedPrompt m_prompt;
    // Supplies the file name the Open command asks for, set with chooseNext() before OPEN is
    // triggered.
    ScriptedFileChooser m_chooser;
    std::unique_ptr<frmMDIMain> m_main;
    // Drives testsupport::acceptModalDialogs while the database opens; it is stopped right after,
    // and again in cleanup().
    QTimer m_dialogs;
};

void TestBulkCommands::init()
{
    m_prompt.clear();
    m_dir = std::make_unique<TempAppPaths>();
    // The store is built first and then moved into the main window.
    std::unique_ptr<Store> oStore = testsupport::startProgramState(*m_dir, m_prompt);
    QVERIFY(oStore);
    // The favorite lists are filled from none.ini in the temporary folder, a file this test never
    // writes.
    QVERIFY(FillFavoriteLists(m_prompt, *oStore, ReadFavoriteNames(m_dir->folder() + u"none.ini"_s)));
    m_main = std::make_unique<frmMDIMain>(m_prompt, m_chooser, CommSettings{}, std::move(oStore),
                                          AppFolders::of(m_dir->paths()));
    new DocumentCommands(*m_main, m_prompt);
    testsupport::acceptModalDialogs(m_dialogs);
    const QString file = m_dir->folder() + u"db.ssu"_s;
    QVERIFY(testsupport::writeLamedbDatabase(file));
    // Queued before OPEN so the file dialog the command opens gets this path.
    m_chooser.chooseNext(file);
    m_main->button(u"OPEN"_s)->trigger();
    m_dialogs.stop();
    // An empty message list shows the database opened without any warning; on failure every
    // recorded text is shown joined by '|'.
    QVERIFY2(m_prompt.messages().isEmpty(), qPrintable(m_prompt.texts().join(u'|')));
    // Page index 2 is selected before tv() is used; the page must then show at least eight rows,
    // enough to hold channels 3 to 6 that the data rows select.
    m_main->databaseView()->selectPage(2);
    QVERIFY(tv()->grid()->displayModel()->rowCount() >= 8);
}

void TestBulkCommands::cleanup()
{
    // The timer is stopped before the window is destroyed, so no pending dialog accept runs
    // against a window that is gone.
    m_dialogs.stop();
    m_main.reset();
}

void TestBulkCommands::run(const QString &command, const QString &answer, QString *asked)
{
    // The message count taken before the command lets the check below prove that the command asked
    // exactly one question.
    const qsizetype before = m_prompt.messages().size();
    // An empty answer means the command asks a Yes/No question, answered through the scripted
    // prompt; otherwise a dialog is expected and answered by answerDialog, which fills *asked
    // itself.
    if (answer.isEmpty())
        m_prompt.answerNext(prompt::Answer::Yes);
    else
        answerDialog(answer, asked);
    QAction *action = item(command);
    // The command must exist and be both enabled and visible with the current selection.
    QVERIFY2(action && action->isEnabled() && action->isVisible(), qPrintable(command));
    // trigger() returns only after the command, including any modal dialog it opens and the queued
    // answer, has finished.
    action->trigger();
    // The dialog came and went with the command.
    QVERIFY(!QApplication::activeModalWidget());
    // Lets events posted by the command be handled before its results are read.
    QTest::qWait(0);
    if (answer.isEmpty()) {
        // Only the question path sets *asked here, from the newest recorded message.
        QCOMPARE(m_prompt.messages().size(), before + 1);
        *asked = m_prompt.messages().last().text;
    }
}

void TestBulkCommands::eachCommandIsOneStep_data()
{
    QTest::addColumn<QString>("prepare"); // a command run first, its own step
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("answer"); // "" for Yes to the question
    QTest::addColumn<QString>("asks");   // the start of what the command asks
    QTest::addColumn<QString>("probe");  // after the command,
    QTest::addColumn<QString>("expect"); // equals this, read before it

    // The rows of channels 3-6 are selected.
    const QString tv = u"SELECT COUNT(*) FROM SatService WHERE ServiceType=0 AND ChannelNo BETWEEN 3 AND 6 AND "_s;
    // expect is evaluated before the command and probe after it, so a constant query such as
    // "SELECT 4" simply gives the number the probe must reach: here all four rows of channels 3 to
    // 6 must end with Skip=1.
    QTest::newRow("set skip") << QString() << u"mnuEdit_SetSkip"_s << QString()
                              << u"Set Skip on the 4 selected channels?\n\n4 channels:\n3  "_s << tv + u"Skip=1"_s
                              << u"SELECT 4"_s;
    // Each clear row first sets the flag with its prepare command, so the clear has something to
    // change; "SELECT 0" then demands that none of the four keep it.
    QTest::newRow("clear skip") << u"mnuEdit_SetSkip"_s << u"mnuEdit_ClearSkip"_s << QString()
                                << u"Clear Skip on the 4 selected channels?"_s << tv + u"Skip=1"_s << u"SELECT 0"_s;
    QTest::newRow("set parental lock") << QString() << u"mnuEdit_SetParentalLock"_s << QString()
                                       << u"Set Parental Lock on the 4 selected channels?"_s
                                       << tv + u"ParentLock=1"_s << u"SELECT 4"_s;
    QTest::newRow("clear parental lock") << u"mnuEdit_SetParentalLock"_s << u"mnuEdit_ClearParentalLock"_s
                                         << QString() << u"Clear Parental Lock on the 4 selected channels?"_s
                                         << tv + u"ParentLock=1"_s << u"SELECT 0"_s;
    QTest::newRow("set scramble") << QString() << u"mnuEdit_SetScramble"_s << QString()
                                  << u"Set Scramble on the 4 selected channels?"_s << tv + u"Scramble=1"_s
                                  << u"SELECT 4"_s;
    QTest::newRow("clear scramble") << u"mnuEdit_SetScramble"_s << u"mnuEdit_ClearScramble"_s << QString()
                                    << u"Clear Scramble on the 4 selected channels?"_s << tv + u"Scramble=1"_s
                                    << u"SELECT 0"_s;
    const QString inList2 = u"SELECT COUNT(*) FROM FavoriteListMember WHERE ListNo=2 AND ServiceType=0 AND "
                            u"ChannelNo BETWEEN 3 AND 6"_s;
    // "2-FAV2" answers the list dialog, whose label must start with the count; the probe counts
    // members of list 2 among channels 3 to 6.
    QTest::newRow("add to favorite") << QString() << u"mnuEdit_AddToFavorite"_s << u"2-FAV2"_s
                                     << u"Add the 4 selected channels to the favorite list:\n\n4 channels:"_s
                                     << inList2 << u"SELECT 4"_s;
    // The same answer serves the prepare command and the removal, so list 2 first holds the four
    // channels and then none of them.
    QTest::newRow("remove from favorite")
        << u"mnuEdit_AddToFavorite"_s << u"mnuEdit_RemoveFromFavorite"_s << u"2-FAV2"_s
        << u"Remove the 4 selected channels from the favorite list:"_s << inList2 << u"SELECT 0"_s;
    // The block of 3-6 moves to start at 1: the names of 3-6 come first.
    const QString names = u"SELECT group_concat(ServiceName, '|') FROM (SELECT ServiceName FROM SatService WHERE "
                          u"ServiceType=0 AND ChannelNo BETWEEN %1 AND %2 ORDER BY ChannelNo)"_s;
    // Traced: expect reads the names of channels 3..6 before the move; after the block moves to 1,
    // the probe reads channels 1..4 and must give the same names in the same order. The text
    // checked is the dialog's current-channel label.
    QTest::newRow("move to") << QString() << u"mnuEdit_MoveTo"_s << u"1"_s
                             << u"3 (the first of 4 selected channels)"_s << names.arg(1).arg(4)
                             << names.arg(3).arg(6);
    // Removal is checked by count: expect takes the TV channel count minus 4 before the command,
    // and the probe's count afterwards must equal it.
    QTest::newRow("remove") << QString() << u"mnuEdit_Remove"_s << QString()
                            << u"Are you sure to remove the selected channel(s)?\n\n4 channels:\n3  "_s
                            << u"SELECT COUNT(*) FROM SatService WHERE ServiceType=0"_s
                            << u"SELECT COUNT(*) - 4 FROM SatService WHERE ServiceType=0"_s;
}

void TestBulkCommands::eachCommandIsOneStep()
{
    QFETCH(QString, prepare);
    QFETCH(QString, command);
    QFETCH(QString, answer);
    QFETCH(QString, asks);
    QFETCH(QString, probe);
    QFETCH(QString, expect);
    DisplayGrid *grid = tv()->grid();
    // Rows are found by their channel number, so the selection holds the same four channels in
    // whatever order the grid shows them.
    const auto selectChannels = [grid] {
        QList<int> rows;
        for (int n = 3; n <= 6; ++n)
            rows << grid->displayModel()->find(channel::ChannelNo, QString::number(n));
        grid->selectRows(rows, channel::ServiceName);
    };
    selectChannels();
    QString asked;
    if (!prepare.isEmpty()) {
        run(prepare, answer, &asked);
        // The four channels are selected again after the prepare command, so the command under
        // test acts on exactly the same rows.
        selectChannels();
    }
    // before is taken after prepare, so the Undo below must take back only the command under test
    // and leave the prepare step in place.
    const QStringList before = contents();
    const QString expected = value(expect);

    run(command, answer, &asked);
    QVERIFY2(asked.startsWith(asks), qPrintable(u"asked: "_s + asked));
    QCOMPARE(value(probe), expected);
    const QStringList after = contents();
    // The contents must really differ, or the Undo and Redo checks below would pass without
    // proving anything.
    QVERIFY(after != before);
    QVERIFY(m_main->documentState().bDBModified);

    // One Undo takes all four channels back, one Redo brings them again.
    item(u"mnuEdit_Undo"_s)->trigger();
    QCOMPARE(contents(), before);
    item(u"mnuEdit_Redo"_s)->trigger();
    QCOMPARE(contents(), after);
}

void TestBulkCommands::selectAllShownTakesTheFilteredRows()
{
    ChannelPage *page = tv();
    DisplayGrid *grid = page->grid();
    // The skipped channels at open are kept so that the Undo at the end can be checked against
    // them.
    const QString opened = value(u"SELECT group_concat(ChannelNo) FROM SatService WHERE ServiceType=0 AND Skip=1"_s);
    page->filterBox()->setText(u"Ostrel"_s);
    const int shown = grid->shownRowCount();
    // The filter must leave at least two rows shown but fewer than the whole list, so acting on
    // the shown rows differs from acting on all rows.
    QVERIFY(shown >= 2 && shown < grid->displayModel()->rowCount());
    QCOMPARE(item(u"mnuEdit_SelectAllShown"_s)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
    item(u"mnuEdit_SelectAllShown"_s)->trigger();
    // Select All Shown picks exactly the filtered rows, and those are the rows the commands act
    // on.
    QCOMPARE(grid->rowsToActOn().size(), shown);

    QString asked;
    run(u"mnuEdit_SetSkip"_s, QString(), &asked);
    QVERIFY2(asked.startsWith(u"Set Skip on the %1 selected channels?"_s.arg(shown)), qPrintable(asked));
    // Every channel with the name, and no other.
    QCOMPARE(value(u"SELECT COUNT(*) FROM SatService WHERE ServiceType=0 AND Skip=1"_s), QString::number(shown));
    QCOMPARE(value(u"SELECT COUNT(*) FROM SatService WHERE ServiceType=0 AND Skip=1 AND ServiceName NOT LIKE "
                   u"'%Ostrel%'"_s),
             u"0"_s);
    item(u"mnuEdit_Undo"_s)->trigger();
    // The total Skip=1 count above equals shown only when no TV channel was skipped at open; one
    // Undo must then restore exactly the skipped set read at open.
    QCOMPARE(value(u"SELECT group_concat(ChannelNo) FROM SatService WHERE ServiceType=0 AND Skip=1"_s), opened);
}

QTEST_MAIN(TestBulkCommands)
#include "test_bulkcommands.moc"
