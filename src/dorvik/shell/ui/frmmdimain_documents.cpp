// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's document rules: the tab switch, the toolbar and menu
// rules of each view, the questions about unsaved documents, and the
// operations that discard and prepare documents.
#include "frmmdimain.h"

#include "state/documentstate.h"
#include "frmprocessing.h"
#include "shell/commandtable.h"

#include "editor/ui/frmdatabase.h"
#include "link/linksession.h"
#include "link/ui/frmstbinfos.h"
#include "pictures/ui/frmlogo.h"
#include "pictures/ui/frmwpaper.h"
#include "platform/filechooser.h"
#include "platform/prompt.h"
#include "store/maintenance.h"
#include "store/undohistory.h"
#include "widgets/waitcursor.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolBar>

using namespace Qt::Literals::StringLiterals;

namespace {

// Shown after "Exit " in the caption of the question asked when the window closes.
const QString kProgramTitle = u"Quillmar DB Tool"_s;

} // namespace

// Collects what commands::Enabled decides on. The three modified flags and the undo and redo
// answers hold whatever tab is shown. The view, the open document and the picture fields are read
// only for the page on the stacked widget.
commands::State frmMDIMain::commandState() const
{
    commands::State state;
    // The processing message's lock; the link's own lock leaves the
    // commands as they are and locks the toolbar and menus instead.
    state.busy = m_processing != nullptr;
    state.linked = m_link->linked();
    // The true argument asks about undo and the false argument asks about redo, on the store's
    // current history only.
    state.canUndo = canUndo(true);
    state.canRedo = canUndo(false);
    state.wallpaperModified = m_doc.bWPModified;
    state.logoModified = m_doc.bLGModified;
    state.databaseModified = m_doc.bDBModified;
    // The view coming up, also while it is being set up.
    switch (m_views->currentIndex()) {
    case WallpaperTab:
        state.view = commands::View::Wallpaper;
        state.documentOpen = !m_doc.docs.m_strWPActiveFile.isEmpty();
        // An open wallpaper counts as ready only while its preview is visible. A newly chosen
        // picture counts even with no file open.
        state.pictureReady = m_wallpaper->hasChosenPicture() || (m_wallpaper->previewVisible() && state.documentOpen);
        break;
    case LogoTab:
        state.view = commands::View::Logo;
        state.documentOpen = !m_doc.docs.m_strLGActiveFile.isEmpty();
        state.pictureReady = state.documentOpen && m_logo->shownTabHasPicture();
        break;
    case DatabaseTab:
        // This case does not set state.view itself: the database form fills its own fields of the
        // state.
        m_database->fillCommandState(state);
        state.documentOpen = !m_doc.docs.m_strDBActiveFile.isEmpty();
        break;
    default:
        break;
    }
    return state;
}

// Every command refresh first runs noteRecovery, so the recovery notes follow each change the
// commands react to. Then each table entry enables its toolbar button, or its menu item when it
// names no button. An entry whose action is not registered is skipped.
void frmMDIMain::updateCommands()
{
    noteRecovery();
    const QSet<commands::Command> enabled = commands::Enabled(commandState());
    for (const commands::CommandEntry &entry : commands::table())
        if (QAction *action = entry.button.isEmpty() ? m_menuItems.value(entry.menuItem) : m_buttons.value(entry.button))
            action->setEnabled(enabled.contains(entry.command));
}

void frmMDIMain::selectTab(int tab)
{
    // Changing the bar's index emits the signal that reaches tabClicked. When the bar already
    // shows the tab but tabClicked has not taken it (m_lastTab differs, for example while it is
    // still negative), tabClicked is called directly so the view is still set up.
    if (m_tabDvbs->currentIndex() != tab)
        m_tabDvbs->setCurrentIndex(tab);
    else if (m_lastTab != tab)
        tabClicked(tab);
}

// Switching to the tab already taken does nothing, so a repeated signal neither asks again nor
// rebuilds the view.
void frmMDIMain::tabClicked(int index)
{
    if (index == m_lastTab)
        return;
    // A negative m_lastTab means no tab was taken yet, so the first switch asks nothing. Cancel,
    // or a save that fails, keeps the old tab.
    if (m_lastTab >= 0 && !OfferToSaveChanges()) {
        // Blocking the bar's signals while moving it back keeps this method from being entered
        // again for the old index.
        const QSignalBlocker blocker(m_tabDvbs);
        m_tabDvbs->setCurrentIndex(m_lastTab);
        return;
    }
    showView(index);
    // m_lastTab moves only after the view is set up, and DisplayProcessingMsg and closeEvent's
    // helpers rely on it naming the view on show.
    m_lastTab = index;
}

// Brings a view up and resets its toolbar and menus through its _Initialize method. When that view
// holds an open file, its type becomes both the active and the current file type. The title then
// names that file.
void frmMDIMain::showView(int tab)
{
    m_views->setCurrentIndex(tab);
    switch (tab) {
    case StbInfoTab:
        STBInfo_Initialize();
        break;
    case WallpaperTab:
        WP_Initialize();
        if (!m_doc.docs.m_strWPActiveFile.isEmpty()) {
            // This is the same type 4 that SetModified treats as wallpaper.
            m_doc.docs.m_ActiveType = m_doc.CurFileType = 4;
        }
        break;
    case LogoTab:
        Logo_Initialize();
        if (!m_doc.docs.m_strLGActiveFile.isEmpty()) {
            m_doc.docs.m_ActiveType = m_doc.CurFileType = m_doc.docs.m_LGActiveType;
        }
        break;
    case DatabaseTab:
        DB_Initialize(true);
        // The database view always comes up on its first page, with its network list read again
        // from the store.
        m_database->selectPage(0);
        m_database->RefreshNetworkData();
        if (!m_doc.docs.m_strDBActiveFile.isEmpty()) {
            m_doc.docs.m_ActiveType = m_doc.CurFileType = m_doc.docs.m_DBActiveType;
        }
        break;
    default:
        break;
    }
    showTitle();
}

// Titles the window with the link's caption, adding " - [file]" when the shown view has an open
// file. For example, a logo at a.ssu gives "caption - [a.ssu]"; the STB info view never has a
// file.
void frmMDIMain::showTitle()
{
    QString file;
    switch (m_views->currentIndex()) {
    case WallpaperTab:
        file = m_doc.docs.m_strWPActiveFile;
        break;
    case LogoTab:
        file = m_doc.docs.m_strLGActiveFile;
        break;
    case DatabaseTab:
        file = m_doc.docs.m_strDBActiveFile;
        break;
    default:
        break;
    }
    setWindowTitle(file.isEmpty() ? m_link->caption() : m_link->caption() + u" - ["_s + file + u"]"_s);
}

// Shows or hides each action named by a view rule, by whether the rule allows it for this view and
// the current link state. A key naming a menu hides the whole menu. An EDITSEP key takes the Edit
// menu's separator at its last digit, so EDITSEP0 is the first one. Other keys starting with mnu
// are menu items, and the rest are toolbar buttons.
void frmMDIMain::showCommandsFor(commands::View view)
{
    // The Edit menu's separators have no names: found by their place.
    QList<QAction *> editSeparators;
    if (QMenu *edit = m_menus.value(u"mnuEdit"_s))
        for (QAction *action : edit->actions())
            if (action->isSeparator())
                editSeparators.append(action);
    for (const commands::ViewRule &rule : commands::viewRules()) {
        const bool shown = commands::Shown(rule, view, m_link->linked());
        QAction *action = nullptr;
        if (QMenu *menu = m_menus.value(rule.key))
            action = menu->menuAction();
        else if (rule.key.startsWith(u"EDITSEP"_s))
            action = editSeparators.value(rule.key.back().digitValue());
        else
            action = rule.key.startsWith(u"mnu"_s) ? m_menuItems.value(rule.key) : m_buttons.value(rule.key);
        // An unknown key, or an EDITSEP digit beyond the separators (QList::value then gives
        // nullptr), is skipped.
        if (action)
            action->setVisible(shown);
    }
}

void frmMDIMain::STBInfo_Initialize()
{
    // The view's actions are shown first so the refresh that follows enables the right set.
    showCommandsFor(commands::View::StbInfo);
    m_buttons.value(u"OPEN"_s)->setToolTip(u"Open File..."_s);
    updateCommands();
}

void frmMDIMain::WP_Initialize()
{
    showCommandsFor(commands::View::Wallpaper);
    m_buttons.value(u"OPEN"_s)->setToolTip(u"Open File..."_s);
    m_buttons.value(u"SAVE"_s)->setToolTip(u"Save Wallpaper to a FLASH bank file..."_s);
    updateCommands();
}

void frmMDIMain::Logo_Initialize()
{
    showCommandsFor(commands::View::Logo);
    m_buttons.value(u"OPEN"_s)->setToolTip(u"Open File..."_s);
    m_buttons.value(u"SAVE"_s)->setToolTip(u"Save Logo to a FLASH bank file..."_s);
    updateCommands();
}

void frmMDIMain::DB_Initialize(bool bSaveEnable)
{
    // The database view comes up on its first page.
    showCommandsFor(commands::View::Network);
    // The OPEN and SAVE buttons must be registered: their lookups are used without a null check,
    // here and in the other _Initialize methods.
    m_buttons.value(u"SAVE"_s)->setToolTip(u"Save database to a FLASH bank file..."_s);
    m_buttons.value(u"OPEN"_s)->setToolTip(u"Open file"_s);
    // On this view the Edit menu's add and remove entries speak of networks.
    m_menuItems.value(u"mnuEdit_Add"_s)->setText(u"Add &New Network"_s);
    m_menuItems.value(u"mnuEdit_Remove"_s)->setText(u"&Remove Network(s)"_s);
    m_menuItems.value(u"mnuEdit_RemoveAll"_s)->setText(u"&Clear Networks"_s);
    // Save and Save As follow the document (bSaveEnable false: it is being
    // cleared, and they go off with it).
    Q_UNUSED(bSaveEnable);
    updateCommands();
}

// Marks a document as modified and as edited for recovery: types 13 and 8 mark the database, 4 the
// wallpaper, and 5 to 7 the logo. Any other type returns at once and refreshes nothing.
void frmMDIMain::SetModified(int fileType)
{
    switch (fileType) {
    case 13:
    case 8:
        m_doc.bDBModified = true;
        // Each database edit also sets an undo checkpoint, when a store exists.
        if (UndoHistory *history = undoHistory())
            history->checkpoint();
        m_edited[int(recovery::Document::Database)] = true;
        break;
    case 4:
        m_doc.bWPModified = true;
        m_edited[int(recovery::Document::Wallpaper)] = true;
        break;
    case 5:
    case 6:
    case 7:
        m_doc.bLGModified = true;
        m_edited[int(recovery::Document::Logo)] = true;
        break;
    default:
        return;
    }
    updateCommands();
}

bool frmMDIMain::ConfirmSaveChanges()
{
    // "No" clears the document, so the caller may go on to replace it.
    return askToSave(OnNo::Discard);
}

bool frmMDIMain::OfferToSaveChanges()
{
    // "No" leaves the document and its modified mark as they are. This is used when only the view
    // is changing.
    return askToSave(OnNo::Keep);
}

// Asks about one document only: the first that FirstUnsavedDocument reports. Returns false on
// Cancel or on a failed save, and true when nothing is unsaved, when the save succeeds, or when No
// is answered.
bool frmMDIMain::askToSave(OnNo onNo)
{
    // Ties each document's question to its modified flag, its save hook and the method that
    // discards it, so one path below serves all three.
    struct Question {
        QString text;
        bool *flag;
        std::function<bool()> *save;
        void (frmMDIMain::*discard)();
    };
    std::optional<Question> q;
    switch (FirstUnsavedDocument(m_doc)) {
    case UnsavedDocument::Wallpaper:
        q = Question{u"The wallpaper data has not been saved!\nDo you want to save it?"_s, &m_doc.bWPModified,
                     &Save_Wallpaper, &frmMDIMain::ClearWallpaperDoc};
        break;
    case UnsavedDocument::Logo:
        q = Question{u"The logo data has not been saved!\n Do you want to save it?"_s, &m_doc.bLGModified, &Save_Logo,
                     &frmMDIMain::ClearLogoDoc};
        break;
    case UnsavedDocument::Database:
        q = Question{u"The database data has not been saved!\n Do you want to save it?"_s, &m_doc.bDBModified,
                     &Save_Database, &frmMDIMain::ClearDatabaseDoc};
        break;
    case UnsavedDocument::None:
        return true;
    }
    // The answer is one of Yes, No or Cancel.
    const prompt::Answer answer =
        m_prompt.ask({q->text, QString(), prompt::Icon::Question, prompt::Buttons::YesNoCancel, {}});
    if (answer == prompt::Answer::Cancel)
        return false;
    if (answer == prompt::Answer::Yes) {
        // A save that failed has said why; the edits stay, and so does the
        // mark, and what was to follow does not happen over them.
        if (*q->save && !(*q->save)()) {
            updateCommands();
            return false;
        }
    } else if (onNo == OnNo::Keep) {
        // "Not now": the document stays open, edits and mark included.
        return true;
    } else {
        (this->*q->discard)();
    }
    *q->flag = false;
    // A successful save and a discard both end with the mark cleared and the commands refreshed.
    updateCommands();
    return true;
}

// Empties the wallpaper view and forgets its file. The empty path makes the noteRecovery run by
// updateCommands remove the wallpaper's recovery note, and the title loses the file name.
void frmMDIMain::ClearWallpaperDoc()
{
    m_wallpaper->clearDocument();
    m_doc.docs.m_strWPActiveFile.clear();
    m_doc.bWPModified = false;
    updateCommands();
    showTitle();
}

void frmMDIMain::ClearLogoDoc()
{
    m_logo->clearDocument();
    m_doc.docs.m_strLGActiveFile.clear();
    m_doc.bLGModified = false;
    updateCommands();
    showTitle();
}

// Stops undo, then deletes every row of the store, if there is one. A failed delete is shown as a
// warning, but clearing still goes on: the file name and the modified mark are dropped either way.
void frmMDIMain::ClearDatabaseDoc()
{
    stopUndoHistory();
    {
        const WaitCursor wait;
        if (m_oStore)
            if (SqlStatus failed = DeleteAll(*m_oStore))
                m_prompt.warning(failed->text(), u"WARNING!!"_s);
        m_database->RefreshNetworkData();
        // With no database open, adding networks is turned off.
        m_database->setAddEnabled(false);
        // The commands of another tab on show stay as they are.
        if (m_lastTab == DatabaseTab)
            DB_Initialize(false);
    }
    m_database->selectPage(0);
    m_doc.docs.m_strDBActiveFile.clear();
    m_doc.bDBModified = false;
    updateCommands();
    showTitle();
}

void frmMDIMain::PrepareWallpaperDoc()
{
    m_wallpaper->prepareDocument();
}

void frmMDIMain::PrepareLogoDoc(int kind)
{
    m_logo->prepareDocument(kind);
}

// Empties the store for a new database and turns adding on. Unlike ClearDatabaseDoc, it keeps the
// file name, the modified mark and the page.
void frmMDIMain::PrepareDatabaseDoc()
{
    stopUndoHistory();
    if (m_oStore) {
        const WaitCursor wait;
        if (SqlStatus failed = DeleteAll(*m_oStore))
            m_prompt.warning(failed->text(), u"WARNING!!"_s);
    }
    m_database->setAddEnabled(true);
    updateCommands();
}

// Forgets the database's file name and turns adding off. The store's rows and the modified mark
// are left as they are.
void frmMDIMain::AbandonDatabaseDoc()
{
    m_database->setAddEnabled(false);
    m_doc.docs.m_strDBActiveFile.clear();
    updateCommands();
    showTitle();
}

// Opens the chooser in the folder last chosen. The .ssu filter is added only for that extension,
// in any letter case. Mode "OPEN" opens a file and any other mode saves one, with only "SAVEAS"
// asking before overwriting.
QString frmMDIMain::ShowFileDialog(const QString &mode, const QString &name, const QString &extension)
{
    FileDialogRequest request;
    request.folder = m_lastDialogFolder;
    request.fileName = name;
    if (extension.toLower() == u"ssu"_s)
        request.filter = u"Received Flash Data Files (*.ssu)|*.ssu"_s;
    request.defaultExtension = extension;
    // A new file is named in a dialog that does not ask for an existing one.
    request.mode = mode == u"OPEN"_s ? FileDialogRequest::Mode::Open : FileDialogRequest::Mode::Save;
    request.overwritePrompt = mode == u"SAVEAS"_s;
    const QString chosen = m_chooser.choose(request);
    if (!chosen.isEmpty())
        m_lastDialogFolder = QFileInfo(chosen).absolutePath() + u'/';
    return chosen;
}

// Locks or unlocks the window around a long operation: the shown view's own controls, every menu,
// the toolbar and the tab bar. It also shows a processing window and the wait cursor.
void frmMDIMain::DisplayProcessingMsg(bool bShow)
{
    // Focus is saved only when the message first appears, so a second show call keeps the widget
    // that had focus before the first.
    if (bShow && !m_processing)
        m_focusBeforeProcessing = QApplication::focusWidget();
    // While bIdle is false, closeEvent refuses to close and undo and redo do nothing.
    m_doc.bIdle = !bShow;
    switch (m_lastTab) {
    case WallpaperTab:
        m_wallpaper->setSelectEnabled(!bShow);
        break;
    case LogoTab:
        m_logo->setTabsEnabled(!bShow);
        break;
    case DatabaseTab:
        m_database->setPagesEnabled(!bShow);
        break;
    default:
        break;
    }
    // At most one processing window exists: a repeated show makes no second one, and hiding
    // deletes it.
    if (bShow && !m_processing) {
        m_processing = new frmProcessing(this);
        m_processing->show();
    } else if (!bShow && m_processing) {
        delete m_processing;
        m_processing = nullptr;
    }
    for (QMenu *menu : std::as_const(m_menus))
        menu->setEnabled(!bShow);
    m_toolbar->setEnabled(!bShow);
    m_tabDvbs->setEnabled(!bShow);
    // This runs after m_processing is set or cleared, because commandState reads its presence as
    // busy.
    updateCommands();
    if (bShow)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    // Disabling the view took the keyboard from it: after Ctrl+S the page's
    // own keys (Ctrl+F, the arrows) work again at once.
    if (!bShow && m_focusBeforeProcessing) {
        // Focus goes back only to a widget still visible and enabled. The saved widget is
        // forgotten either way.
        if (m_focusBeforeProcessing->isVisible() && m_focusBeforeProcessing->isEnabled())
            m_focusBeforeProcessing->setFocus(Qt::OtherFocusReason);
        m_focusBeforeProcessing.clear();
    }
}

void frmMDIMain::HandleWallpaper()
{
    // Each of these routes through selectTab, so moving to a tab from here also offers to save.
    selectTab(WallpaperTab);
}

void frmMDIMain::HandleLogo()
{
    selectTab(LogoTab);
}

void frmMDIMain::HandleDB()
{
    selectTab(DatabaseTab);
}

// Closing is refused while an operation runs. The user is asked about the first unsaved document
// only. When linked and the answer is not Yes, the window either waits for the disconnect or
// disconnects at once before closing.
void frmMDIMain::closeEvent(QCloseEvent *event)
{
    if (!m_doc.bIdle) {
        event->ignore();
        return;
    }
    // This is the second close, made by the disconnect callback. The link is already told, so the
    // window closes without asking again.
    if (m_closingAfterDisconnect) {
        keepPlacement();
        event->accept();
        return;
    }
    m_doc.bExiting = true;
    QString question;
    switch (FirstUnsavedDocument(m_doc)) {
    case UnsavedDocument::Wallpaper:
        question = u"Do you want to save wallpaper before exit?"_s;
        break;
    case UnsavedDocument::Logo:
        question = u"Do you want to save logo before exit?"_s;
        break;
    case UnsavedDocument::Database:
        question = u"Do you want to save database before exit?"_s;
        break;
    case UnsavedDocument::None:
        break;
    }
    // With nothing unsaved, the answer counts as No so that the link is still let go below.
    prompt::Answer answer = prompt::Answer::No;
    if (!question.isEmpty())
        answer = m_prompt.ask(
            {question, u"Exit "_s + kProgramTitle, prompt::Icon::Question, prompt::Buttons::YesNoCancel, {}});
    if (answer == prompt::Answer::Cancel) {
        m_doc.bExiting = false;
        event->ignore();
        return;
    }
    if (answer == prompt::Answer::Yes) {
        // Yes runs the save hook and closes without disconnecting. The close goes ahead whatever
        // the save did.
        if (fileSave)
            fileSave();
    } else if (m_link->linked() && disconnectForClose) {
        // The window closes once the receiver has been told.
        event->ignore();
        // The callback sets the flag before calling close() again, so that call passes through the
        // early exit above.
        disconnectForClose([this] {
            m_closingAfterDisconnect = true;
            close();
        });
        return;
    } else if (m_link->linked() && disconnectLink) {
        disconnectLink();
    }
    keepPlacement();
    event->accept();
}
