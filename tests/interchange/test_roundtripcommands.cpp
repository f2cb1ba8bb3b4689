// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ui/channelpage.h"
#include "editor/ui/displaygrid.h"
#include "editor/ui/frmdatabase.h"
#include "interchange/ui/frmcompare.h"
#include "interchange/ui/roundtripcommands.h"
#include "lamedb.h"
#include "scriptedfilechooser.h"
#include "scriptedprompt.h"
#include "shell/ui/documentcommands.h"
#include "state/documentstate.h"
#include "shell/ui/frmmdimain.h"
#include "store/maintenance.h"
#include "store/store.h"
#include "testdata.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// File > Export for Linux Receivers and File > Compare With on a database
// opened in the main window, with the file dialogs scripted.
class TestRoundTripCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    // Writes a lamedb export, then checks that a refused export leaves its target folder with
    // nothing added.
    void exportsBesideTheChosenLamedb();
    // Edits the open database and compares it with the unedited file on disk, checking the filters
    // and the double-click behaviour.
    void comparesWithAnotherFile();
    // Makes the same edits, then merges the file's entries back and checks that one Undo removes
    // the whole merge.
    void mergesTickedEntriesAsOneStep();

private:
    // Builds a path inside the temporary folder that init creates afresh for each test, so no test
    // sees another test's files.
    QString path(const QString &name) const { return m_dir->folder() + name; }
    // Looks the action up by its object name among the window's children and triggers it, so the
    // command runs before this returns.
    void trigger(const QString &name) { m_main->findChild<QAction *>(name)->trigger(); }

    // The store the window owns.
    Store &store() const { return *m_main->store(); }

    // Replaced in each init, so every test writes into a new folder.
    std::unique_ptr<TempAppPaths> m_dir;
    // Records the messages the window shows. It is cleared in init and again before each step
    // whose messages are counted.
    ScriptedPrompt m_prompt;
    // Holds the path that the next file dialog returns; each chooseNext call sets up one Open,
    // Export or Compare.
    ScriptedFileChooser m_chooser;
    std::unique_ptr<frmMDIMain> m_main;
    // Created in init against the window. The test never deletes it and uses it for the compare
    // window and the merged signal.
    RoundTripCommands *m_commands = nullptr;
    QTimer m_dialogs; // accepts the header dialog Open shows
};

void TestRoundTripCommands::init()
{
    // Messages from the previous test would otherwise make the empty-messages check at the end of
    // init fail.
    m_prompt.clear();
    m_dir = std::make_unique<TempAppPaths>();
    // The store is handed over to the window below, and store() reaches it through the window from
    // then on.
    std::unique_ptr<Store> oStore = testsupport::startProgramState(*m_dir, m_prompt);
    QVERIFY(oStore);
    m_main = std::make_unique<frmMDIMain>(m_prompt, m_chooser, CommSettings{}, std::move(oStore),
                                          AppFolders::of(m_dir->paths()));
    // The pointer is not kept; the object is built against the window before Open is triggered.
    new DocumentCommands(*m_main, m_prompt);
    m_commands = new RoundTripCommands(*m_main, m_prompt, m_chooser);
    // Every 20 ms, any modal dialog that is up is accepted, so a dialog the commands open with
    // their own event loop cannot stall the test.
    connect(&m_dialogs, &QTimer::timeout, this, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->accept();
    });
    m_dialogs.start(20);
    // This file is opened below and is also the file the compare tests read, so it keeps the
    // unedited data.
    QVERIFY(testsupport::writeLamedbDatabase(path(u"db.ssu"_s)));
    m_chooser.chooseNext(path(u"db.ssu"_s));
    m_main->button(u"OPEN"_s)->trigger();
    // An empty message list means Open succeeded; on failure, all texts are joined with '|' for
    // the log.
    QVERIFY2(m_prompt.messages().isEmpty(), qPrintable(m_prompt.texts().join(u'|')));
}

void TestRoundTripCommands::cleanup()
{
    // Stopped before the window is destroyed, so no timeout runs against widgets that are being
    // torn down.
    m_dialogs.stop();
    m_main.reset();
}

void TestRoundTripCommands::exportsBesideTheChosenLamedb()
{
    m_chooser.chooseNext(path(u"receiver/lamedb"_s));
    trigger(u"mnuFile_ExportEnigma2"_s);
    // A successful export reports exactly one message, the summary.
    QCOMPARE(m_prompt.messages().size(), 1);
    // The test database written in init holds three satellites, and the summary starts with that
    // count.
    QVERIFY2(m_prompt.texts().first().startsWith(u"Wrote 3 satellite(s)"_s), qPrintable(m_prompt.texts().first()));
    for (const QString &name : {u"lamedb"_s, u"bouquets.tv"_s, u"userbouquet.all.radio"_s, u"satellites.xml"_s})
        QVERIFY2(QFileInfo::exists(path(u"receiver/"_s + name)), qPrintable(name));
    // Exporting writes files but must not mark the open database as changed.
    QVERIFY(!m_main->documentState().bDBModified);

    // A folder where a file goes: refused, and nothing of the export lands.
    QVERIFY(QDir().mkpath(path(u"blocked/satellites.xml"_s)));
    m_prompt.clear();
    m_chooser.chooseNext(path(u"blocked/lamedb"_s));
    trigger(u"mnuFile_ExportEnigma2"_s);
    QCOMPARE(m_prompt.messages().size(), 1);
    QVERIFY(m_prompt.texts().first().endsWith(u"is a folder.\nNothing was exported."_s));
    // Only the blocking folder is left, so the check runs before any of the files, lamedb
    // included, is written.
    QCOMPARE(QDir(path(u"blocked"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{u"satellites.xml"_s});
}

void TestRoundTripCommands::comparesWithAnotherFile()
{
    // The open database edited: one TV channel renamed, one radio channel gone.
    QVERIFY(!store().exec(u"UPDATE SatService SET ServiceName='Renamed' WHERE ServiceType=0 AND ChannelNo=4"_s));
    QVERIFY(!store().exec(u"DELETE FROM SatService WHERE ServiceType=1 AND ChannelNo=2"_s));
    // The window is compared with the same file it was opened from, so only the two edits differ.
    m_chooser.chooseNext(path(u"db.ssu"_s));
    trigger(u"mnuFile_CompareWith"_s);
    QVERIFY2(m_prompt.messages().isEmpty(), qPrintable(m_prompt.texts().join(u'|')));
    frmCompare *compare = m_commands->compareWindow();
    QVERIFY(compare && compare->isVisible());
    QTableView *list = compare->list();
    // The deleted radio channel still exists in the file, so it shows up as added.
    QCOMPARE(compare->shownRows(), 2); // renamed, and added (only in the file)

    auto *kind = testsupport::child<QComboBox>(compare, u"cmbKind"_s);
    // Both differences are channels, so filtering for satellites leaves no rows.
    kind->setCurrentIndex(kind->findData(u"satellite"_s));
    QCOMPARE(compare->shownRows(), 0);
    kind->setCurrentIndex(0);
    testsupport::child<QLineEdit>(compare, u"txtFilter"_s)->setText(u"renamed"_s);
    QCOMPARE(compare->shownRows(), 1);

    // A double click shows the channel on its page, its row current.
    Q_EMIT list->doubleClicked(list->model()->index(0, 2));
    frmDatabase *database = m_main->databaseView();
    QCOMPARE(database->currentPage(), 2);
    DisplayGrid *grid = database->tvPage()->grid();
    const QModelIndex current = grid->currentIndex();
    QVERIFY(current.isValid());
    // The current row of the TV grid is the renamed channel.
    QVERIFY(grid->displayModel()->rowTexts(current.row()).contains(u"Renamed"_s));

    // The added one is only in the file: nothing to show, and it says so.
    testsupport::child<QLineEdit>(compare, u"txtFilter"_s)->setText(u"added"_s);
    QCOMPARE(compare->shownRows(), 1);
    // This row's channel exists only in the file, so there is no page to show it on, and a note
    // explains that instead.
    Q_EMIT list->doubleClicked(list->model()->index(0, 0));
    QCOMPARE(testsupport::child<QLabel>(compare, u"lblNote"_s)->text(), u"This one is only in the other file."_s);
}

// The switch turns the list round; ticked entries come in with Apply as
// one step that Undo takes back.
void TestRoundTripCommands::mergesTickedEntriesAsOneStep()
{
    QVERIFY(!store().exec(u"UPDATE SatService SET ServiceName='Renamed' WHERE ServiceType=0 AND ChannelNo=4"_s));
    QVERIFY(!store().exec(u"DELETE FROM SatService WHERE ServiceType=1 AND ChannelNo=2"_s));
    // Without its own undo step, Undo at the end would take back these edits together with the
    // merge.
    m_main->SetModified(13); // the edits, a step of their own
    m_chooser.chooseNext(path(u"db.ssu"_s));
    trigger(u"mnuFile_CompareWith"_s);
    frmCompare *compare = m_commands->compareWindow();
    QVERIFY(compare);
    auto *apply = testsupport::child<QPushButton>(compare, u"btnApply"_s);
    // Apply stays disabled until some row is ticked.
    QVERIFY(!apply->isEnabled()); // nothing ticked yet

    // The other way round, the deleted channel is what the open database lacks.
    auto *direction = testsupport::child<QComboBox>(compare, u"cmbDirection"_s);
    QCOMPARE(direction->itemText(0), u"What db.ssu has that the open database lacks"_s);
    direction->setCurrentIndex(1);
    // QComboBox emits activated only for user interaction, not for setCurrentIndex, so the test
    // emits it by hand.
    Q_EMIT direction->activated(1);
    QVERIFY(compare->reversed());
    // In the reversed direction, column 3 is headed by the file's name.
    QCOMPARE(compare->list()->model()->headerData(3, Qt::Horizontal).toString(), u"db.ssu"_s);
    QVERIFY(compare->diff().rows.size() == 2);
    QCOMPARE(compare->diff().rows[1].change, interchange::DiffRow::Removed);
    compare->tickShown(true);
    // In the reversed direction, ticking every shown row leaves none ticked, and Apply stays off.
    QVERIFY(compare->tickedRows().isEmpty() && !apply->isEnabled());
    direction->setCurrentIndex(0);
    Q_EMIT direction->activated(0);
    QVERIFY(!compare->reversed());

    compare->tickShown(true);
    // In the forward direction, both rows can be ticked.
    QCOMPARE(compare->tickedRows().size(), 2);
    QVERIFY(apply->isEnabled());
    // Set up before the click, because the signal is emitted while Apply runs.
    QSignalSpy merged(m_commands, &RoundTripCommands::merged);
    testsupport::child<QComboBox>(compare, u"cmbPlace"_s)->setCurrentIndex(1);
    apply->click();
    QVERIFY2(m_prompt.messages().isEmpty(), qPrintable(m_prompt.texts().join(u'|')));
    // The signal fires once per Apply, not once per entry.
    QCOMPARE(merged.size(), 1);
    // After the merge, the open database and the file no longer differ. On failure, the remaining
    // differences are printed line by line.
    QVERIFY2(compare->diff().equal(), qPrintable(interchange::DiffLines(compare->diff(), false).join(u'\n')));
    // The note counts satellites first, and no satellites were added by this merge.
    QVERIFY2(testsupport::child<QLabel>(compare, u"lblNote"_s)->text().startsWith(u"Added 0 satellite(s), 0 "_s),
             qPrintable(testsupport::child<QLabel>(compare, u"lblNote"_s)->text()));
    QVERIFY(m_main->documentState().bDBModified);

    // One Undo should take back the merge as a whole.
    m_main->findChild<QAction *>(u"mnuEdit_Undo"_s)->trigger();
    // The rename is back, which shows the undo stopped at the step that SetModified recorded.
    QCOMPARE(store().scalar(u"SELECT COUNT(*) FROM SatService WHERE ServiceName='Renamed'"_s)->toInt(), 1);
    // The deleted channel is still gone after Undo.
    QCOMPARE(store().scalar(u"SELECT COUNT(*) FROM SatService WHERE ServiceType=1 AND ChannelNo=2"_s)->toInt(), 0);
}

// QTEST_MAIN builds a QApplication, which the widgets, dialogs and modal-widget lookup need.
QTEST_MAIN(TestRoundTripCommands)
#include "test_roundtripcommands.moc"
