// SPDX-License-Identifier: GPL-3.0-or-later
#include "scriptedfilechooser.h"
#include "scriptedprompt.h"
#include "state/documentstate.h"
#include "shell/commandtable.h"
#include "link/linksession.h"
#include "shell/ui/frmmdimain.h"
#include "testsupport.h"

#include "pictures/ui/frmwpaper.h"

#include <QAction>
#include <QToolBar>
#include <QToolButton>
#include <QCloseEvent>
#include <QMenu>
#include <QTabBar>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Registers commands::State so that it can be used as a QTest data column.
Q_DECLARE_METATYPE(commands::State)

class TestFrmMdiMain : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Clears the shared prompt, so each test sees only the messages it caused.
    void init();
    void captionCarriesVersion();
    void startsWithNoDocument();
    void toolbarInOrder();
    void viewRules_data();
    void viewRules();
    void enablingRules_data();
    void enablingRules();
    void setModified_data();
    void setModified();
    void tabSwitchAsksAboutUnsaved_data();
    void tabSwitchAsksAboutUnsaved();
    void arrowKeysDoNotSwitchTabs();
    void closeDownAsksAboutFirstUnsaved_data();
    void closeDownAsksAboutFirstUnsaved();
    void closeRefusedWhileBusy();
    void fileDialog();
    void bankCount();

private:
    // Shared by every window the tests build; init clears it between tests.
    ScriptedPrompt m_prompt;
    ScriptedFileChooser m_chooser;
};

namespace {

// Object names of the visible toolbar buttons in toolbar order, with separators left out.
QStringList visibleButtons(frmMDIMain &w)
{
    QStringList keys;
    auto *toolbar = w.findChild<QToolBar *>(u"Toolbar1"_s);
    for (QAction *a : toolbar->actions())
        if (a->isVisible() && !a->isSeparator())
            keys << toolbar->widgetForAction(a)->objectName();
    return keys;
}

// A menu counts as shown when its menu action is visible in the menu bar.
bool menuShown(frmMDIMain &w, const QString &name)
{
    return w.findChild<QMenu *>(name)->menuAction()->isVisible();
}

} // namespace

void TestFrmMdiMain::init()
{
    m_prompt.clear();
}

// The title is the program name with the version; the link session must report that same title,
// and the version must have three dot-separated parts.
void TestFrmMdiMain::captionCarriesVersion()
{
    frmMDIMain window(m_prompt, m_chooser);
    QCOMPARE(window.windowTitle(), u"Quillmar DB Tool - v"_s + QStringLiteral(DORVIK_VERSION));
    QCOMPARE(window.linkSession().appTitle(), window.windowTitle());
    QVERIFY(QStringLiteral(DORVIK_VERSION).count(u'.') == 2); // major.minor.revision
}

// The earlier window is left modified and busy while the second one is built; the second must
// still start with no document and idle, so this state is kept per window. The earlier window is
// set back to idle at the end.
void TestFrmMdiMain::startsWithNoDocument()
{
    // Whatever an earlier window left: a new one has no document, nothing
    // unsaved, and is idle.
    frmMDIMain earlier(m_prompt, m_chooser);
    earlier.SetModified(4);
    earlier.DisplayProcessingMsg(true);
    frmMDIMain window(m_prompt, m_chooser);
    const DocumentState &doc = window.documentState();
    QVERIFY(doc.docs.m_strWPActiveFile.isEmpty() && doc.CurFileType == 0);
    QVERIFY(!doc.bWPModified && !doc.bLGModified && !doc.bDBModified && doc.bIdle && !doc.bExiting);
    earlier.DisplayProcessingMsg(false);
}

// Separators are listed by their object names (SEP1 to SEP10), so their place between groups is
// checked too. Every real button must have an icon. The tab bar has four tabs; tab 3's text and
// tab 1's data are checked, as are two shortcuts.
void TestFrmMdiMain::toolbarInOrder()
{
    frmMDIMain window(m_prompt, m_chooser);
    QStringList keys;
    auto *toolbar = window.findChild<QToolBar *>(u"Toolbar1"_s);
    for (QAction *a : toolbar->actions()) {
        keys << toolbar->widgetForAction(a)->objectName();
        if (!a->isSeparator())
            QVERIFY2(!qobject_cast<QToolButton *>(toolbar->widgetForAction(a))->icon().isNull(),
                     qPrintable(a->objectName()));
    }
    QCOMPARE(keys.join(u','),
             u"NEW,OPEN,SAVE,SAVEAS,SEP1,CONNECT,DISCONNECT,SEP2,SEND,RECV,SEP3,SORT,SEP4,MOVEUP,MOVEDOWN,SEP5,"
             u"ADD,REMOVE,CLEAR,SEP6,MOVETO,SEP7,CHANNELMANAGER,SEP8,CONFIG,SEP9,FLASHLAYOUT,SEP10,HELP"_s);
    QCOMPARE(window.button(u"NEW"_s)->toolTip(), u"Create a FLASH bank file"_s);
    QCOMPARE(window.button(u"SAVEAS"_s)->toolTip(), u"Save as an another file..."_s);
    QCOMPARE(window.button(u"FLASHLAYOUT"_s)->toolTip(), u"Set/View the flash layout"_s);
    const auto tabs = window.findChild<QTabBar *>(u"tabDvbs"_s);
    QCOMPARE(tabs->count(), 4);
    QCOMPARE(tabs->tabText(3), u"Database"_s);
    QCOMPARE(tabs->tabData(1).toString(), u"WALLPAPER"_s);
    QCOMPARE(window.menuItem(u"mnuEdit_MoveTo"_s)->shortcut(), QKeySequence(u"Ctrl+M"_s));
    QCOMPARE(window.menuItem(u"mnuView_Refresh"_s)->shortcut(), QKeySequence(Qt::Key_F5));
}

// Each row gives the tab, whether a receiver is linked, the visible buttons in order, whether the
// Edit and View menus show, and the Save tooltip; an empty tooltip means Save is not shown on that
// tab.
void TestFrmMdiMain::viewRules_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<QString>("buttons"); // visible, in order
    QTest::addColumn<bool>("editMenus");
    QTest::addColumn<QString>("saveTooltip");

    // The buttons shown on the receiver information tab when not linked; linking adds DISCONNECT.
    const QString common = u"NEW,OPEN,CONNECT,SEND,RECV,CONFIG,FLASHLAYOUT,HELP"_s;
    QTest::newRow("receiver information") << int(frmMDIMain::StbInfoTab) << false << common << false << QString();
    QTest::newRow("receiver information, linked")
        << int(frmMDIMain::StbInfoTab) << true << u"NEW,OPEN,CONNECT,DISCONNECT,SEND,RECV,CONFIG,FLASHLAYOUT,HELP"_s
        << false << QString();
    QTest::newRow("wallpaper") << int(frmMDIMain::WallpaperTab) << false
                               << u"NEW,OPEN,SAVE,SAVEAS,CONNECT,SEND,RECV,CONFIG,FLASHLAYOUT,HELP"_s << false
                               << u"Save Wallpaper to a FLASH bank file..."_s;
    QTest::newRow("logo") << int(frmMDIMain::LogoTab) << false
                          << u"NEW,OPEN,SAVE,SAVEAS,CONNECT,SEND,RECV,CONFIG,FLASHLAYOUT,HELP"_s << false
                          << u"Save Logo to a FLASH bank file..."_s;
    QTest::newRow("database") << int(frmMDIMain::DatabaseTab) << false
                              << u"NEW,OPEN,SAVE,SAVEAS,CONNECT,SEND,RECV,SORT,MOVEUP,MOVEDOWN,ADD,REMOVE,CLEAR,MOVETO,"
                                 u"CONFIG,FLASHLAYOUT,HELP"_s
                              << true << u"Save database to a FLASH bank file..."_s;
}

// Another tab is selected first (tab 1 when the target is 0, else tab 0), so that selecting the
// target tab is always a real change. With nothing open, Save and Save As must be disabled
// wherever they are shown. OPEN has a different tooltip on the database tab, where Add reads "Add
// New Network" and Channel Manager is hidden.
void TestFrmMdiMain::viewRules()
{
    QFETCH(int, tab);
    QFETCH(bool, linked);
    QFETCH(QString, buttons);
    QFETCH(bool, editMenus);
    QFETCH(QString, saveTooltip);
    frmMDIMain window(m_prompt, m_chooser);
    window.linkSession().state().bLinked = linked;
    window.selectTab(tab == 0 ? 1 : 0); // come from another tab
    window.selectTab(tab);
    QCOMPARE(visibleButtons(window).join(u','), buttons);
    QCOMPARE(menuShown(window, u"mnuEdit"_s), editMenus);
    QCOMPARE(menuShown(window, u"mnuView"_s), editMenus);
    QCOMPARE(window.menuItem(u"mnuFile_Save"_s)->isVisible(), !saveTooltip.isEmpty());
    QCOMPARE(window.menuItem(u"mnuOpt_DisConnect"_s)->isVisible(), linked);
    if (!saveTooltip.isEmpty()) {
        QCOMPARE(window.button(u"SAVE"_s)->toolTip(), saveTooltip);
        // Nothing open and nothing changed: neither Save nor Save As.
        QVERIFY(!window.button(u"SAVE"_s)->isEnabled());
        QVERIFY(!window.button(u"SAVEAS"_s)->isEnabled());
    }
    if (tab == frmMDIMain::DatabaseTab) {
        QCOMPARE(window.button(u"OPEN"_s)->toolTip(), u"Open file"_s);
        QCOMPARE(window.menuItem(u"mnuEdit_Add"_s)->text(), u"Add &New Network"_s);
        QVERIFY(!window.menuItem(u"mnuEdit_ChannelManager"_s)->isVisible());
    } else {
        QCOMPARE(window.button(u"OPEN"_s)->toolTip(), u"Open File..."_s);
    }
}

// Each row is a State plus the commands expected on beyond the always-on set, in Command order.
// "-" marks the busy case, where nothing at all may be on.
void TestFrmMdiMain::enablingRules_data()
{
    using commands::View;
    QTest::addColumn<commands::State>("state");
    QTest::addColumn<QString>("enabled"); // beside the commands always on (below)

    // Builds a State for a view by setting each listed flag to true through its pointer to member;
    // the flags not listed keep their defaults.
    const auto state = [](View view, std::initializer_list<bool commands::State::*> set) {
        commands::State s;
        s.view = view;
        for (bool commands::State::*flag : set)
            s.*flag = true;
        return s;
    };
    using S = commands::State;
    // With nothing open and no link, Configuration and Connect are the only commands on beyond the
    // always-on set.
    QTest::newRow("nothing open") << state(View::StbInfo, {}) << u"Configuration,Connect"_s;
    QTest::newRow("linked") << state(View::StbInfo, {&S::linked}) << QString();
    // Busy is set together with an open, modified database that has rows, so busy must win over
    // all of them.
    QTest::newRow("busy") << state(View::Network, {&S::busy, &S::documentOpen, &S::databaseModified, &S::rows}) << u"-"_s;
    QTest::newRow("undo and redo") << state(View::StbInfo, {&S::linked, &S::canUndo, &S::canRedo})
                                   << u"Undo,Redo"_s;
    QTest::newRow("wallpaper, empty") << state(View::Wallpaper, {&S::linked}) << QString();
    QTest::newRow("wallpaper, picture") << state(View::Wallpaper, {&S::linked, &S::pictureReady}) << u"SaveAs"_s;
    QTest::newRow("logo, modified") << state(View::Logo, {&S::linked, &S::logoModified}) << u"Save,SaveAs"_s;
    QTest::newRow("logo, another document modified")
        << state(View::Logo, {&S::linked, &S::databaseModified, &S::wallpaperModified}) << QString();
    QTest::newRow("database, picture modified") << state(View::Network, {&S::linked, &S::wallpaperModified})
                                                << u"Save,SaveAs"_s;
    QTest::newRow("database closed") << state(View::Network, {&S::linked, &S::networks, &S::rows})
                                     << u"Remove,RemoveAll,MoveDown,MoveUp,MoveTo,ChannelManager,FindDuplicates,"
                                        u"RenumberFrom"_s;
    QTest::newRow("new database") << state(View::Network, {&S::linked, &S::documentOpen, &S::databaseModified})
                                  << u"Save,SaveAs,Add,FieldOrder,Refresh,CheckDatabase"_s;
    QTest::newRow("saved database") << state(View::Network, {&S::linked, &S::documentOpen})
                                    << u"SaveAs,Add,FieldOrder,Refresh,CheckDatabase"_s;
    QTest::newRow("transponders, root") << state(View::Transponder, {&S::linked, &S::documentOpen, &S::networks,
                                                                     &S::rows})
                                        << u"SaveAs,Remove,MoveDown,MoveUp,MoveTo,ChannelManager,FindDuplicates,"
                                           u"RenumberFrom,FieldOrder,Refresh,CheckDatabase"_s;
    QTest::newRow("transponders, satellite")
        << state(View::Transponder, {&S::linked, &S::documentOpen, &S::networks, &S::satelliteSelected})
        << u"SaveAs,Add,FieldOrder,Refresh,CheckDatabase"_s;
    QTest::newRow("channels, no satellites") << state(View::Channel, {&S::linked, &S::documentOpen})
                                             << u"SaveAs,FieldOrder,Refresh,CheckDatabase"_s;
    QTest::newRow("channels") << state(View::Channel, {&S::linked, &S::documentOpen, &S::networks, &S::rows})
                              << u"SaveAs,Add,Remove,RemoveAll,MoveDown,MoveUp,MoveTo,ChannelManager,"
                                 u"FindDuplicates,RenumberFrom,FieldOrder,Refresh,CheckDatabase"_s;
}

// names is indexed by the integer value of Command, so it must list the commands in the enum's
// order; commands past its 30 entries are not checked. Each always-on command must be on; any
// other command that is on is collected. Because got is built in Command order, it can be compared
// as a single joined string. For "nothing open" this gives "Configuration,Connect".
void TestFrmMdiMain::enablingRules()
{
    QFETCH(commands::State, state);
    QFETCH(QString, enabled);
    const QSet<commands::Command> on = commands::Enabled(state);
    // Named in the order of Command, the commands always there left out.
    const QStringList always = {u"New"_s,      u"Open"_s,       u"Exit"_s,          u"Send"_s,
                                u"Receive"_s,  u"FlashLayout"_s, u"Disconnect"_s,   u"About"_s,
                                u"Verify"_s,   u"Backup"_s,     u"Restore"_s,       u"TransferLog"_s};
    static const QStringList names = {u"New"_s, u"Open"_s, u"Save"_s, u"SaveAs"_s, u"Configuration"_s, u"Exit"_s,
                                      u"Connect"_s, u"Disconnect"_s, u"Send"_s, u"Receive"_s, u"FlashLayout"_s,
                                      u"Undo"_s, u"Redo"_s, u"Add"_s, u"Remove"_s, u"RemoveAll"_s, u"MoveDown"_s,
                                      u"MoveUp"_s, u"MoveTo"_s, u"ChannelManager"_s, u"FindDuplicates"_s,
                                      u"RenumberFrom"_s, u"FieldOrder"_s, u"Refresh"_s, u"About"_s,
                                      u"Verify"_s, u"Backup"_s, u"Restore"_s, u"TransferLog"_s,
                                      u"CheckDatabase"_s};
    QStringList got;
    bool allAlways = true;
    for (int i = 0; i < names.size(); ++i) {
        const bool isOn = on.contains(commands::Command(i));
        if (always.contains(names[i]))
            allAlways = allAlways && isOn;
        else if (isOn)
            got << names[i];
    }
    // In the busy case the always-on set is not checked, since the whole set must be empty.
    if (enabled == u"-"_s) { // busy: nothing at all
        QVERIFY(on.isEmpty());
        return;
    }
    QVERIFY(allAlways);
    QCOMPARE(got.join(u','), enabled);
}

// File type codes, named by row: 13 database, 8 default database, 4 wallpaper, 6 TV logo, 9 system
// parameter.
void TestFrmMdiMain::setModified_data()
{
    QTest::addColumn<int>("fileType");
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("saveAs");
    QTest::newRow("database") << 13 << true << false;
    QTest::newRow("default database") << 8 << true << false;
    QTest::newRow("wallpaper") << 4 << true << true;
    QTest::newRow("TV logo") << 6 << true << true;
    QTest::newRow("system parameter: nothing") << 9 << false << false;
}

// The window is put on the database tab and DB_Initialize(false) is called before the type is
// marked. Save follows whether any modified flag got set; Save As is enabled here only for the
// wallpaper and logo types. Type 9 sets no flag and enables nothing.
void TestFrmMdiMain::setModified()
{
    QFETCH(int, fileType);
    QFETCH(bool, save);
    QFETCH(bool, saveAs);
    frmMDIMain window(m_prompt, m_chooser);
    window.selectTab(frmMDIMain::DatabaseTab);
    window.DB_Initialize(false);
    window.SetModified(fileType);
    QCOMPARE(window.button(u"SAVE"_s)->isEnabled(), save);
    QCOMPARE(window.menuItem(u"mnuFile_Save"_s)->isEnabled(), save);
    QCOMPARE(window.button(u"SAVEAS"_s)->isEnabled(), saveAs);
    const DocumentState &doc = window.documentState();
    QCOMPARE(doc.bDBModified || doc.bWPModified || doc.bLGModified, save);
}

// Each row gives the answer, the tab that must be shown afterwards, whether the database is still
// modified, whether a save was tried, and whether that save succeeds.
void TestFrmMdiMain::tabSwitchAsksAboutUnsaved_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("shownTab");
    QTest::addColumn<bool>("stillModified");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("saveWorks");
    QTest::newRow("Yes saves") << int(prompt::Answer::Yes) << int(frmMDIMain::WallpaperTab) << false << true << true;
    // A tab change leaves the document open: No goes on and keeps it.
    QTest::newRow("No keeps") << int(prompt::Answer::No) << int(frmMDIMain::WallpaperTab) << true << false << true;
    QTest::newRow("Cancel stays") << int(prompt::Answer::Cancel) << int(frmMDIMain::DatabaseTab) << true << false
                                  << true;
    QTest::newRow("Yes, the save fails") << int(prompt::Answer::Yes) << int(frmMDIMain::DatabaseTab) << true << true
                                         << false;
}

// Save_Database is replaced by a lambda that records the call and returns the row's result, so no
// file is needed. Selecting the tab already shown must ask nothing. Changing the tab bar's index
// directly, as a click would, must ask one Yes/No/Cancel question with a question icon and no
// title. Yes followed by a failed save leaves the database tab shown, like Cancel does, and leaves
// the data modified.
void TestFrmMdiMain::tabSwitchAsksAboutUnsaved()
{
    QFETCH(int, answer);
    QFETCH(int, shownTab);
    QFETCH(bool, stillModified);
    QFETCH(bool, saved);
    QFETCH(bool, saveWorks);
    frmMDIMain window(m_prompt, m_chooser);
    bool savedNow = false;
    window.Save_Database = [&savedNow, saveWorks] {
        savedNow = true;
        return saveWorks;
    };
    window.selectTab(frmMDIMain::DatabaseTab);
    window.SetModified(13);

    window.selectTab(frmMDIMain::DatabaseTab); // the tab already shown: no question
    QVERIFY(m_prompt.messages().isEmpty());

    m_prompt.answerNext(prompt::Answer(answer));
    window.findChild<QTabBar *>(u"tabDvbs"_s)->setCurrentIndex(frmMDIMain::WallpaperTab);
    QCOMPARE(m_prompt.texts(), QStringList{u"The database data has not been saved!\n Do you want to save it?"_s});
    QCOMPARE(m_prompt.messages().first().icon, prompt::Icon::Question);
    QCOMPARE(m_prompt.messages().first().buttons, prompt::Buttons::YesNoCancel);
    QVERIFY(m_prompt.messages().first().title.isEmpty());
    QCOMPARE(window.shownTab(), shownTab);
    QCOMPARE(window.findChild<QTabBar *>(u"tabDvbs"_s)->currentIndex(), shownTab);
    QCOMPARE(window.documentState().bDBModified, stillModified);
    QCOMPARE(savedNow, saved);
}

// Right and then Left on the tab bar must leave tab 0 current.
void TestFrmMdiMain::arrowKeysDoNotSwitchTabs()
{
    frmMDIMain window(m_prompt, m_chooser);
    auto *tabs = window.findChild<QTabBar *>(u"tabDvbs"_s);
    QTest::keyClick(tabs, Qt::Key_Right);
    QTest::keyClick(tabs, Qt::Key_Left);
    QCOMPARE(tabs->currentIndex(), 0);
}

// Each row gives the answer and whether the window closes and whether it saves.
void TestFrmMdiMain::closeDownAsksAboutFirstUnsaved_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("saved");
    QTest::newRow("No closes without saving") << int(prompt::Answer::No) << true << false;
    QTest::newRow("Yes saves, then closes") << int(prompt::Answer::Yes) << true << true;
    QTest::newRow("Cancel keeps it open") << int(prompt::Answer::Cancel) << false << false;
}

// fileSave is replaced by a lambda that only records the call. Both the database (13) and the
// wallpaper (4) are modified, yet only the wallpaper question is asked. Whether the close event is
// accepted and bExiting is set must follow the answer; Cancel leaves both false.
void TestFrmMdiMain::closeDownAsksAboutFirstUnsaved()
{
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(bool, saved);
    frmMDIMain window(m_prompt, m_chooser);
    bool savedNow = false;
    window.fileSave = [&savedNow] { savedNow = true; };
    window.SetModified(13);
    window.SetModified(4); // the wallpaper comes first
    m_prompt.answerNext(prompt::Answer(answer));
    QCloseEvent event;
    QApplication::sendEvent(&window, &event);
    QCOMPARE(m_prompt.texts(), QStringList{u"Do you want to save wallpaper before exit?"_s});
    QCOMPARE(m_prompt.messages().first().title, u"Exit Quillmar DB Tool"_s);
    QCOMPARE(event.isAccepted(), closes);
    QCOMPARE(window.documentState().bExiting, closes);
    QCOMPARE(savedNow, saved);
}

// While processing, the document is not idle and the tab bar is disabled; a close event is ignored
// without any question, and turning processing off restores both.
void TestFrmMdiMain::closeRefusedWhileBusy()
{
    frmMDIMain window(m_prompt, m_chooser);
    window.DisplayProcessingMsg(true);
    QVERIFY(!window.documentState().bIdle);
    QVERIFY(!window.findChild<QTabBar *>(u"tabDvbs"_s)->isEnabled());
    QCloseEvent event;
    QApplication::sendEvent(&window, &event);
    QVERIFY(!event.isAccepted());
    QVERIFY(m_prompt.messages().isEmpty());
    window.DisplayProcessingMsg(false);
    QVERIFY(window.documentState().bIdle);
    QVERIFY(window.findChild<QTabBar *>(u"tabDvbs"_s)->isEnabled());
}

// The chooser records each request. The first dialog starts in the program folder with the SSU
// filter in Open mode. The second starts in the folder of the file chosen before, with no filter,
// the given name and an overwrite prompt, and returns empty because nothing is queued. The third
// still starts in that folder, since the cancelled dialog did not change it, and NEW uses Save
// mode without an overwrite prompt.
void TestFrmMdiMain::fileDialog()
{
    AppFolders folders;
    folders.strAppPath = u"/program/"_s;
    frmMDIMain window(m_prompt, m_chooser, CommSettings{}, nullptr, folders);
    m_chooser.chooseNext(u"/data/files/db.ssu"_s);
    QCOMPARE(window.ShowFileDialog(u"OPEN"_s, QString(), u"SSU"_s), u"/data/files/db.ssu"_s);
    QCOMPARE(window.ShowFileDialog(u"SAVEAS"_s, u"new"_s, u"ini"_s), QString()); // cancelled
    m_chooser.chooseNext(u"/elsewhere/x.ssu"_s);
    window.ShowFileDialog(u"NEW"_s, QString(), u"ssu"_s);

    const auto &r = m_chooser.requests();
    QCOMPARE(r.size(), 3);
    QCOMPARE(r[0].folder, u"/program/"_s);
    QCOMPARE(r[0].filter, u"Received Flash Data Files (*.ssu)|*.ssu"_s);
    QCOMPARE(r[0].mode, FileDialogRequest::Mode::Open);
    QCOMPARE(r[1].folder, u"/data/files/"_s);
    QCOMPARE(r[1].filter, QString());
    QCOMPARE(r[1].fileName, u"new"_s);
    QVERIFY(r[1].overwritePrompt);
    QCOMPARE(r[2].folder, u"/data/files/"_s); // a cancelled dialog leaves the folder
    QCOMPARE(r[2].mode, FileDialogRequest::Mode::Save);
    QVERIFY(!r[2].overwritePrompt);
    QVERIFY(m_prompt.messages().isEmpty());
}

// The bank count is worked out from the file size: 64 + 3 × 65536 gives 3 and 64 + 255 × 65536
// gives 255, while a missing file gives 0.
void TestFrmMdiMain::bankCount()
{
    TempAppPaths dir;
    testsupport::writeFile(dir.folder() + u"three.ssu"_s, QByteArray(64 + 3 * 65536, '\0'));
    QCOMPARE(BankCountOfFile(dir.folder() + u"three.ssu"_s), 3);
    testsupport::writeFile(dir.folder() + u"big.ssu"_s, QByteArray(64 + 255 * 65536, '\0'));
    QCOMPARE(BankCountOfFile(dir.folder() + u"big.ssu"_s), 255);
    QCOMPARE(BankCountOfFile(dir.folder() + u"missing.ssu"_s), 0);
}

// A full QApplication is built, since the tests create windows and send events.
QTEST_MAIN(TestFrmMdiMain)
#include "test_frmmdimain.moc"
