// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/ui/pagehost.h"
#include "interchange/ui/interchangehost.h"
#include "link/serialsettings.h"
#include "link/ui/linkhost.h"
#include "pictures/ui/picturehost.h"
#include "state/appfolders.h"
#include "state/documentstate.h"
#include "store/recovery.h"
#include "store/store.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class FileChooser;
class LinkSession;
class Prompt;
class QAction;
class QLabel;
class QMenu;
class QStackedWidget;
class QTabBar;
class QToolBar;
class UndoHistory;
class frmDatabase;
class frmLogo;
class frmSTBInfoS;
class frmWPaper;

// Dorvik's main window: the tab strip brings up one document view at a time
// (receiver information, wallpaper, logo, database); the toolbar and menus
// act on the view shown, and their visibility and enabling follow it.
// Commands of later parts plug in through the hooks below.
class frmMDIMain final : public QMainWindow,
                         public LinkHost,
                         public InterchangeHost,
                         public PictureHost,
                         private PageHost {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmMDIMain)

public:
    enum Tab { StbInfoTab = 0, WallpaperTab = 1, LogoTab = 2, DatabaseTab = 3 };

    // comm: the serial settings read at start; oStore: the store start-up
    // made. The window owns both from here on. folders: where the program's
    // files are; a window made without them (a test of its looks) works in
    // the current folder.
    frmMDIMain(Prompt &prompt, FileChooser &chooser, CommSettings comm = {}, std::unique_ptr<Store> oStore = {},
               AppFolders folders = {},
               QWidget *parent = nullptr);
    ~frmMDIMain() override;

    // The saves of each document kind and the disconnect of the link; the
    // documents and link code set them.
    std::function<bool()> Save_Wallpaper, Save_Logo, Save_Database;
    std::function<void()> fileSave, disconnectLink;
    // The disconnect of the close-down: then closes the window once the
    // receiver has been told (the exchange runs on the link thread).
    std::function<void(std::function<void()> then)> disconnectForClose;
    // Opens a file picked from the File menu's recent files.
    std::function<void(const QString &)> openRecentFile;

    // The recent files of the File menu, newest first; a file opened goes
    // to the top and the list is kept in the settings file.
    QStringList recentFiles() const { return m_recentFiles; }
    void noteOpenedFile(const QString &file);
    // Size, position and tab as the last run left them (maximized the first
    // time); written when the window closes.
    void showAsLastTime();

    // Document state operations.
    void SetModified(int fileType);
    // Before a document is replaced or closed (Open, New): No discards the
    // unsaved document. False when the user cancels or the save failed.
    bool ConfirmSaveChanges();
    // Before work that leaves the documents open (a link command, a tab
    // change): No goes on without saving and keeps the document, its edits
    // and its modified mark.
    bool OfferToSaveChanges() override;
    void ClearWallpaperDoc();
    void ClearLogoDoc();
    void ClearDatabaseDoc();
    void PrepareWallpaperDoc();
    void PrepareLogoDoc(int kind);
    void PrepareDatabaseDoc();
    void AbandonDatabaseDoc();

    // Undo and Redo of the database document's edits. The history starts
    // when the document is opened, created or saved (matchesFile: the store
    // then holds what the file holds) and stops while it is cleared or
    // loaded; each SetModified of the database closes one undo step.
    void startUndoHistory(bool matchesFile);
    void stopUndoHistory();
    void undoEdit();
    void redoEdit();
    // Takes up the undo history the store holds from the run that left it;
    // fileChanged: the file is no longer what the history started from.
    void resumeUndoHistory(bool fileChanged);

    // What a later start needs to recover the open documents is kept in the
    // store beside the data (the file of each, how it was when opened or
    // saved, whether it has unsaved changes, a wallpaper's or logo's chosen
    // pictures). Written whenever the document state changes (with
    // updateCommands), when nothing has changed nothing is written.
    void noteRecovery();
    // The file was written anew (saved): its mark is taken again.
    void noteFileWritten(const QString &file);
    // A recovered document goes on with the note it had.
    void keepRecoveryNote(const recovery::Note &note);
    // mode "OPEN", "NEW" or "SAVEAS"; "" when the user cancels.
    QString ShowFileDialog(const QString &mode, const QString &name, const QString &extension) override;

    void DisplayProcessingMsg(bool bShow);
    void HandleWallpaper();
    void HandleLogo();
    void HandleDB();
    void STBInfo_Initialize();
    void WP_Initialize();
    void Logo_Initialize();
    void DB_Initialize(bool bSaveEnable);

    void setStatusText(const QString &text) override;
    CommSettings &commSettings() override { return m_comm; }
    const AppFolders &folders() const override { return m_folders; }
    // The open documents and their unsaved changes; the window owns them,
    // and its pages and commands reach them through their hosts.
    DocumentState &documentState() override { return m_doc; }
    const DocumentState &documentState() const override { return m_doc; }
    // The link session the window owns; its caption is the window's base
    // caption.
    LinkSession &linkSession() override { return *m_link; }
    // The program's store, which the database document is loaded into; null
    // for a window made without one.
    Store *store() const override { return m_oStore.get(); }
    // Closes the store and deletes its file as the program ends.
    void dropStore();
    // Enables the commands as the command table says for the state the
    // window and its documents are in now; whatever changes that state calls
    // it (the pages and the link through their hosts).
    void updateCommands() override;
    commands::State commandState() const;
    // What the link and transfer commands ask of the window.
    QMainWindow &hostWindow() override { return *this; }
    void showReceiverInformation(bool select) override;
    void setDisconnect(std::function<void()> plain,
                       std::function<void(std::function<void()> then)> forClose) override
    {
        disconnectLink = std::move(plain);
        disconnectForClose = std::move(forClose);
    }
    QAction *commandAction(const QString &key) const override;
    void selectTab(int tab);
    int shownTab() const { return m_lastTab; }

    // A command's one action, by its toolbar key ("SAVE", or a separator's
    // "SEP1") or by its menu item's name ("mnuFile_Save").
    QAction *button(const QString &key) const { return m_buttons.value(key); }
    QAction *menuItem(const QString &name) const { return m_menuItems.value(name); }
    frmSTBInfoS *stbInfoView() const { return m_stbInfo; }
    frmWPaper *wallpaperView() const override { return m_wallpaper; }
    frmLogo *logoView() const override { return m_logo; }
    frmDatabase *databaseView() const override { return m_database; }
    bool wallpaperShown() const override { return m_lastTab == WallpaperTab; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // What the database pages and the interchange commands ask of the
    // window (with commandAction above).
    void setModified(int fileType) override { SetModified(fileType); }
    // Shows and hides the commands as view shows them.
    void showCommandsFor(commands::View view) override;

private:
    void createActions();
    void createToolbar();
    void createMenus();
    void addRecentFileItems(QMenu *file);
    void createTabStrip();
    void createStatusBar();
    void connectCommands();
    void tabClicked(int index);
    void showView(int tab);
    // The caption for the tab shown: the open file of its kind, if any.
    void showTitle();
    enum class OnNo { Discard, Keep };
    bool askToSave(OnNo onNo);
    void showAbout();
    void showConfiguration();
    void showRecentFiles();
    void keepPlacement();
    UndoHistory *undoHistory();
    void replayEdit(bool back);
    // back: an edit to undo; else one to redo.
    bool canUndo(bool back) const;
    QString settingsNotWritten() const;

    Prompt &m_prompt;
    FileChooser &m_chooser;
    CommSettings m_comm;
    AppFolders m_folders;
    DocumentState m_doc;
    LinkSession *m_link; // a child of the window, made before the views that show it
    // Before m_history, which writes to it as it stops.
    std::unique_ptr<Store> m_oStore;
    QToolBar *m_toolbar;
    QTabBar *m_tabDvbs;
    QStackedWidget *m_views;
    frmSTBInfoS *m_stbInfo;
    frmWPaper *m_wallpaper;
    frmLogo *m_logo;
    frmDatabase *m_database;
    QHash<QString, QAction *> m_buttons;
    QHash<QString, QAction *> m_menuItems;
    QHash<QString, QMenu *> m_menus;
    QHash<QString, QLabel *> m_panels;
    QWidget *m_processing = nullptr;
    // Where the keyboard was before the processing message locked the
    // window; it goes back there when the work is done.
    QPointer<QWidget> m_focusBeforeProcessing;
    QString m_lastDialogFolder;
    int m_lastTab = -1;
    bool m_closingAfterDisconnect = false;
    bool m_recentFilesUnwritten = false; // the last write of the recent files failed and was reported
    QStringList m_recentFiles;
    QList<QAction *> m_recentActions;
    QAction *m_recentSeparator = nullptr;
    std::unique_ptr<UndoHistory> m_history;
    recovery::Note currentNote(recovery::Document document) const;
    QStringList pictureCopies(recovery::Document document, const std::optional<recovery::Note> &before);
    std::array<std::optional<recovery::Note>, 3> m_noted;
    std::array<bool, 3> m_remark{};
    std::array<bool, 3> m_edited{};
    std::array<QStringList, 3> m_copiedFrom; // the chosen pictures the copies were made of
};
