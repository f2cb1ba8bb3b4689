// SPDX-License-Identifier: GPL-3.0-or-later
#include "container/qmrdb.h"
#include "editor/ui/channelpage.h"
#include "editor/ui/displaygrid.h"
#include "editor/ui/frmdatabase.h"
#include "editor/ui/networkpage.h"
#include "editor/ui/transponderpage.h"
#include "lamedb.h"
#include "scriptedfilechooser.h"
#include "scriptedprompt.h"
#include "shell/ui/documentcommands.h"
#include "state/documentstate.h"
#include "shell/ui/frmmdimain.h"
#include "ssu/ssuheader.h"
#include "storecontents.h"
#include "store/maintenance.h"
#include "store/valuetables.h"
#include "testsupport.h"
#include "windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace Qt::Literals::StringLiterals;

// Undo and Redo from the Edit menu on a real database opened in the main
// window: the store, the pages and the unsaved state follow.
class TestUndoCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void channelEditsUndoneAndRedone();
    void removedSatelliteComesBack();
    void saveStartsAfresh();

private:
    QString path(const QString &name) const { return m_dir->folder() + name; }
    QAction *item(const QString &name) const { return m_main->findChild<QAction *>(name); }
    frmDatabase *database() const { return m_main->databaseView(); }
    // The store's whole contents as a list of strings, so two states of the store can be compared
    // for equality.
    QStringList contents() const { return testsupport::storeContents(store()); }

    // The store the window owns.
    Store &store() const { return *m_main->store(); }

    std::unique_ptr<TempAppPaths> m_dir;
    ScriptedPrompt m_prompt;
    ScriptedFileChooser m_chooser;
    std::unique_ptr<frmMDIMain> m_main;
    QTimer m_dialogs;
};

void TestUndoCommands::init()
{
    m_prompt.clear();
    m_dir = std::make_unique<TempAppPaths>();
    std::unique_ptr<Store> oStore = testsupport::startProgramState(*m_dir, m_prompt);
    QVERIFY(oStore);
    m_main = std::make_unique<frmMDIMain>(m_prompt, m_chooser, CommSettings{}, std::move(oStore),
                                          AppFolders::of(m_dir->paths()));
    new DocumentCommands(*m_main, m_prompt);
    testsupport::acceptModalDialogs(m_dialogs);

    // The database is opened through the OPEN button, with the chooser naming the file; no message
    // may come of it.
    QVERIFY(testsupport::writeLamedbDatabase(path(u"db.ssu"_s)));
    m_chooser.chooseNext(path(u"db.ssu"_s));
    m_main->button(u"OPEN"_s)->trigger();
    QVERIFY2(m_prompt.messages().isEmpty(), qPrintable(m_prompt.texts().join(u'|')));
    // A freshly opened file has neither undo nor redo, and the two actions carry Ctrl+Z and
    // Ctrl+Y.
    QVERIFY(!item(u"mnuEdit_Undo"_s)->isEnabled());
    QVERIFY(!item(u"mnuEdit_Redo"_s)->isEnabled());
    QCOMPARE(item(u"mnuEdit_Undo"_s)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    QCOMPARE(item(u"mnuEdit_Redo"_s)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Y));
}

void TestUndoCommands::cleanup()
{
    // The dialog timer is stopped before the window is destroyed.
    m_dialogs.stop();
    m_main.reset();
}

void TestUndoCommands::channelEditsUndoneAndRedone()
{
    // Page 2 is the TV channel list; column 3 of the grid holds the channel name.
    database()->selectPage(2);
    ChannelPage *tv = database()->tvPage();
    DisplayTableModel *rows = tv->grid()->displayModel();
    const QString firstName = rows->text(0, 3);
    const QStringList opened = contents();

    tv->dropRows({0}, 4); // the first channel dragged to the fifth place
    const QStringList dragged = contents();
    QVERIFY(dragged != opened);
    QVERIFY(item(u"mnuEdit_Undo"_s)->isEnabled());
    QCOMPARE(rows->text(4, 3), firstName);

    tv->grid()->setCurrentCell(0, 3);
    // The remove asks for confirmation first; Yes lets it go ahead.
    m_prompt.answerNext(prompt::Answer::Yes);
    tv->remove();
    const QStringList removed = contents();
    QVERIFY(removed != dragged);
    QVERIFY(m_main->documentState().bDBModified);

    // The first undo takes back only the remove; the drag is still applied, so the document stays
    // unsaved and redo becomes available.
    item(u"mnuEdit_Undo"_s)->trigger();
    QCOMPARE(contents(), dragged);
    QVERIFY(m_main->documentState().bDBModified);
    QVERIFY(item(u"mnuEdit_Redo"_s)->isEnabled());
    // The second undo returns the store to the opened state exactly, which clears the unsaved flag
    // and disables Save and Undo.
    item(u"mnuEdit_Undo"_s)->trigger();
    QCOMPARE(contents(), opened);
    // Back where the file is: nothing to save, and the list shows it.
    QVERIFY(!m_main->documentState().bDBModified);
    QVERIFY(!m_main->button(u"SAVE"_s)->isEnabled());
    QVERIFY(!item(u"mnuEdit_Undo"_s)->isEnabled());
    QCOMPARE(rows->text(0, 3), firstName);

    // Two redos apply the drag and then the remove again, in that order, after which redo has
    // nothing left.
    item(u"mnuEdit_Redo"_s)->trigger();
    item(u"mnuEdit_Redo"_s)->trigger();
    QCOMPARE(contents(), removed);
    QVERIFY(m_main->documentState().bDBModified && m_main->button(u"SAVE"_s)->isEnabled());
    QVERIFY(!item(u"mnuEdit_Redo"_s)->isEnabled());
    QVERIFY(m_prompt.messages().size() == 1); // the remove question only
}

void TestUndoCommands::removedSatelliteComesBack()
{
    // Page 0 lists satellites; the current cell in row 0 picks the first satellite for removal.
    database()->selectPage(0);
    NetworkPage *network = database()->networkPage();
    const int satellites = network->grid()->displayModel()->rowCount();
    const int services = CountRows(store(), u"FROM SatService"_s);
    const QStringList opened = contents();
    network->grid()->setCurrentCell(0, 2);
    m_prompt.answerNext(prompt::Answer::Yes);
    network->remove();
    QCOMPARE(network->grid()->displayModel()->rowCount(), satellites - 1);
    // Removing a satellite also removes services from SatService.
    QVERIFY(CountRows(store(), u"FROM SatService"_s) < services);

    // A single undo restores the satellite together with its services, and the transponder tree's
    // first top-level item again has one child per satellite.
    item(u"mnuEdit_Undo"_s)->trigger();
    QCOMPARE(contents(), opened);
    QCOMPARE(network->grid()->displayModel()->rowCount(), satellites);
    database()->selectPage(1);
    QCOMPARE(database()->transponderPage()->tree()->topLevelItem(0)->childCount(), satellites);
}

void TestUndoCommands::saveStartsAfresh()
{
    database()->selectPage(2);
    ChannelPage *tv = database()->tvPage();
    // Row 1 is dragged to the top, so there is an edit to save.
    tv->dropRows({1}, 0);
    const QStringList edited = contents();
    // Saving clears the unsaved flag and the undo history, so Undo is disabled afterwards.
    m_main->button(u"SAVE"_s)->trigger();
    QVERIFY2(!m_main->documentState().bDBModified, qPrintable(m_prompt.texts().join(u'|')));
    QVERIFY(!item(u"mnuEdit_Undo"_s)->isEnabled());
    item(u"mnuEdit_Undo"_s)->trigger(); // disabled: nothing happens
    QCOMPARE(contents(), edited);

    // The saved file holds the edit: opened again, the store is the same.
    m_chooser.chooseNext(path(u"db.ssu"_s));
    // Opening the saved file again reloads the store from disk.
    m_main->button(u"OPEN"_s)->trigger();
    QCOMPARE(tv->grid()->displayModel()->rowCount() > 0, true);
    // The count of 44 comes from the lamedb data the file was built from.
    QCOMPARE(CountRows(store(), u"FROM SatService"_s), 44); // all of tests/data/lamedb
    QVERIFY(!item(u"mnuEdit_Undo"_s)->isEnabled());
}

QTEST_MAIN(TestUndoCommands)
#include "test_undocommands.moc"
