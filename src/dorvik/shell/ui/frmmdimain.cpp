// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmmdimain.h"

#include "shell/apptitle.h"
#include "shell/commandtable.h"
#include "state/documentstate.h"
#include "shell/recentfiles.h"
#include "frmabout.h"
#include "toolbaricons.h"

#include "editor/channeledits.h"
#include "editor/ui/frmdatabase.h"
#include "flashlayout/ui/frmflashlayout.h"
#include "link/ui/frmconfiguration.h"
#include "link/linksession.h"
#include "link/ui/frmstbinfos.h"
#include "pictures/ui/frmlogo.h"
#include "pictures/ui/frmwpaper.h"
#include "platform/prompt.h"
#include "store/undohistory.h"
#include "widgets/arrowkeyfilter.h"
#include "widgets/programicon.h"

#include <QAction>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

// Member order matters: m_link is made before m_stbInfo, which takes its state, and every view is
// a child of m_views. The body then wraps the views, builds the commands, tab strip and status
// bar, and shows the receiver information tab.
frmMDIMain::frmMDIMain(Prompt &prompt, FileChooser &chooser, CommSettings comm, std::unique_ptr<Store> oStore,
                       AppFolders folders,
                       QWidget *parent)
    : QMainWindow(parent)
    , m_prompt(prompt)
    , m_chooser(chooser)
    , m_comm(std::move(comm))
    , m_folders(std::move(folders))
    , m_link(new LinkSession(this, shell::appTitle()))
    , m_oStore(std::move(oStore))
    , m_toolbar(new QToolBar(u"Toolbar"_s, this))
    , m_tabDvbs(new QTabBar(this))
    , m_views(new QStackedWidget(this))
    , m_stbInfo(new frmSTBInfoS(m_link->state(), m_views))
    , m_wallpaper(new frmWPaper(m_views))
    , m_logo(new frmLogo(m_views))
    , m_database(nullptr)
{
    // Made here, once the window it reports to is whole.
    m_database = new frmDatabase(m_oStore.get(), this, m_views);
    m_database->setPrompt(prompt);
    setObjectName(u"frmMDIMain"_s);
    setWindowIcon(programIcon(ProgramIconKind::Dorvik));
    setWindowTitle(m_link->caption());
    // With no app folder the current one stands in, with a trailing '/' like the dialog folder
    // read from the settings.
    if (m_folders.strAppPath.isEmpty())
        m_folders.strAppPath = QDir::currentPath() + u'/';
    // File dialogs start here until the settings give a later folder; keepPlacement writes no
    // folder while it is still this one.
    m_lastDialogFolder = m_folders.strAppPath;

    // On a screen too small for a view (1366 x 768 with panels, or a
    // scaled one) the view scrolls; it never makes the window grow.
    for (QWidget *view : {static_cast<QWidget *>(m_stbInfo), static_cast<QWidget *>(m_wallpaper),
                          static_cast<QWidget *>(m_logo), static_cast<QWidget *>(m_database)}) {
        // One scroll area per view, added in the order of the Tab enum, so a tab's number is also
        // its page in m_views.
        auto *scroll = new QScrollArea(m_views);
        scroll->setObjectName(view->objectName() + u"Scroll"_s);
        scroll->setFrameShape(QFrame::NoFrame);
        // NoFocus keeps the keyboard focus off the scroll area itself.
        scroll->setFocusPolicy(Qt::NoFocus);
        // The view follows the area's size and scrolls only when the area is below the view's
        // minimum size.
        scroll->setWidgetResizable(true);
        scroll->setWidget(view);
        m_views->addWidget(scroll);
    }
    m_views->setObjectName(u"views"_s);
    setCentralWidget(m_views);

    // Actions come first: the menus, the toolbar and connectCommands all look them up by name.
    createActions();
    createMenus();
    createToolbar();
    createTabStrip();
    createStatusBar();
    // Nothing open yet: the commands of the receiver information.
    showCommandsFor(commands::View::StbInfo);
    connectCommands();
    connect(m_logo, &frmLogo::subTabChanged, this, &frmMDIMain::updateCommands);
    connect(m_wallpaper, &frmWPaper::modified, this, &frmMDIMain::SetModified);
    connect(m_logo, &frmLogo::modified, this, &frmMDIMain::SetModified);

    selectTab(StbInfoTab);
    // The size of a window not yet shown; showAsLastTime may restore another or maximize it.
    resize(1100, 760);
}

// Defaulted here, where UndoHistory is a complete type, as the unique_ptr member's deleter needs.
frmMDIMain::~frmMDIMain() = default;

void frmMDIMain::showReceiverInformation(bool select)
{
    m_stbInfo->Form_Refresh();
    if (select)
        selectTab(StbInfoTab);
}

// A key beginning with "mnu", as "mnuFile_Save", names a menu item; any other, as "SAVE", is a
// toolbar key.
QAction *frmMDIMain::commandAction(const QString &key) const
{
    return key.startsWith(u"mnu"_s) ? menuItem(key) : button(key);
}

void frmMDIMain::createActions()
{
    // One action per command, shared by its toolbar button and menu item.
    for (const commands::CommandEntry &entry : commands::table()) {
        // Named after the menu item when there is one, else after the button key.
        auto *action = new QAction(entry.caption, this);
        action->setObjectName(entry.menuItem.isEmpty() ? entry.button : entry.menuItem);
        // An entry with both a button and a menu item ends up as the same action in both maps.
        if (!entry.button.isEmpty()) {
            action->setToolTip(entry.toolTip);
            m_buttons.insert(entry.button, action);
        }
        QList<QKeySequence> keys;
        for (const QString &key : entry.shortcuts)
            keys.append(QKeySequence::fromString(key, QKeySequence::PortableText));
        action->setShortcuts(keys);
        if (!entry.menuItem.isEmpty())
            m_menuItems.insert(entry.menuItem, action);
    }
}

// Keys of toolbarOrder without an action become separators, kept in m_buttons under their own key
// so button("SEP1") finds them too.
void frmMDIMain::createToolbar()
{
    m_toolbar->setObjectName(u"Toolbar1"_s);
    m_toolbar->setMovable(false);
    m_toolbar->setIconSize(QSize(24, 24));
    for (const QString &key : commands::toolbarOrder()) {
        QAction *action = m_buttons.value(key);
        if (action) {
            m_toolbar->addAction(action);
        } else {
            action = m_toolbar->addSeparator();
            action->setObjectName(key);
            m_buttons.insert(key, action);
        }
        // The button carries the command's toolbar key as its name.
        QWidget *widget = m_toolbar->widgetForAction(action);
        // widgetForAction can give null; the name is then not set.
        if (widget)
            widget->setObjectName(key);
        // The picture is the button's alone: an icon on the action would
        // widen the menus by an icon column they do not show. The button
        // takes the action's (empty) icon again at every change of the
        // action, and its picture back right after.
        auto *button = qobject_cast<QToolButton *>(widget);
        // A key with no command entry gets no picture.
        const commands::CommandEntry *entry = commands::find(key);
        if (button && entry) {
            const QIcon picture = toolbarIcon(entry->image);
            button->setIcon(picture);
            // Bound to the button as context, so the connection ends when the button goes.
            connect(action, &QAction::changed, button, [button, picture] { button->setIcon(picture); });
        }
    }
    addToolBar(Qt::TopToolBarArea, m_toolbar);
}

// An empty item is a separator and "RECENT" the place of the recent file entries; any other item
// is that menu item's action. The recent list and the dialog folder are read from the settings
// only when there is a settings path.
void frmMDIMain::createMenus()
{
    for (const commands::MenuSpec &entry : commands::menuOrder()) {
        QMenu *menu = menuBar()->addMenu(entry.caption);
        menu->setObjectName(entry.name);
        m_menus.insert(entry.name, menu);
        for (const QString &item : entry.items) {
            if (item.isEmpty())
                menu->addSeparator();
            else if (item == u"RECENT"_s)
                addRecentFileItems(menu);
            else
                menu->addAction(m_menuItems.value(item));
        }
    }
    if (!m_folders.strIniPath.isEmpty()) {
        m_recentFiles = recentfiles::Read(m_folders.strIniPath);
        // The file dialogs start where the user last was, in an earlier run
        // too, as long as that folder is still there.
        const QString folder = recentfiles::ReadPlacement(m_folders.strIniPath).folder;
        // A folder that no longer exists leaves the dialog folder as it was.
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            m_lastDialogFolder = QDir(folder).absolutePath() + u'/';
    }
    showRecentFiles();
}

// Makes kMaxFiles entries once; showRecentFiles hides and labels them. Each looks up its position
// in the list when clicked, so it opens the file now at that place, and does nothing when the list
// has become shorter or the hook is unset.
void frmMDIMain::addRecentFileItems(QMenu *file)
{
    for (int i = 0; i < recentfiles::kMaxFiles; ++i) {
        QAction *recent = file->addAction(QString());
        recent->setObjectName(u"mnuFile_Recent"_s + QString::number(i + 1));
        connect(recent, &QAction::triggered, this, [this, i] {
            // A copy: opening the file reorders the list it comes from.
            if (openRecentFile && i < m_recentFiles.size())
                openRecentFile(QString(m_recentFiles.at(i)));
        });
        m_recentActions.append(recent);
    }
    // Closes the recent entries; shown only with at least one recent file.
    m_recentSeparator = file->addSeparator();
}

void frmMDIMain::showRecentFiles()
{
    for (int i = 0; i < m_recentActions.size(); ++i) {
        QAction *action = m_recentActions.at(i);
        const bool used = i < m_recentFiles.size();
        action->setVisible(used);
        if (used) {
            // '&' in a path would be taken for a shortcut mark.
            QString path = QDir::toNativeSeparators(m_recentFiles.at(i));
            // Example: entry 0 with "/d/A&B.db" reads "&1 /d/A&&B.db", so 1 is the mnemonic and
            // the path's & shows as it is; the tooltip keeps the bare path.
            action->setText(u"&"_s + QString::number(i + 1) + u" "_s + path.replace(u"&"_s, u"&&"_s));
            action->setToolTip(m_recentFiles.at(i));
        }
    }
    m_recentSeparator->setVisible(!m_recentFiles.isEmpty());
}

// The file goes to the list's top at once; without a settings path the list lives only as long as
// the window.
void frmMDIMain::noteOpenedFile(const QString &file)
{
    m_recentFiles = recentfiles::Added(m_recentFiles, file);
    showRecentFiles();
    if (m_folders.strIniPath.isEmpty())
        return;
    // Told once while the file stays unwritable, not at every file opened.
    const bool written = recentfiles::Write(m_folders.strIniPath, m_recentFiles);
    // Warns only when a failure follows a success: failed, failed, written, failed gives two
    // warnings.
    if (!written && !m_recentFilesUnwritten)
        m_prompt.warning(settingsNotWritten() + u" The list of recent files is not kept."_s);
    m_recentFilesUnwritten = !written;
}

QString frmMDIMain::settingsNotWritten() const
{
    return u"Can not write the settings file "_s + QDir::toNativeSeparators(m_folders.strIniPath) + u"!"_s;
}

void frmMDIMain::showAsLastTime()
{
    // No settings path gives an empty placement; missing geometry, or geometry restoreGeometry
    // rejects, shows the window maximized.
    const recentfiles::Placement placement =
        m_folders.strIniPath.isEmpty() ? recentfiles::Placement{} : recentfiles::ReadPlacement(m_folders.strIniPath);
    if (!placement.geometry.isEmpty() && restoreGeometry(placement.geometry))
        show();
    else
        showMaximized();
    // A tab outside StbInfoTab to DatabaseTab, as -1, leaves the tab as it was.
    if (placement.tab >= StbInfoTab && placement.tab <= DatabaseTab)
        selectTab(placement.tab);
}

void frmMDIMain::keepPlacement()
{
    const QString &settings = m_folders.strIniPath;
    // A dialog folder still at the app folder is written empty, so the next run keeps its default.
    const QString folder = m_lastDialogFolder == m_folders.strAppPath ? QString() : m_lastDialogFolder;
    // Without a settings path nothing is written and nothing said.
    if (settings.isEmpty() || recentfiles::WritePlacement(settings, {saveGeometry(), m_lastTab, folder}))
        return;
    // At close-down a message box would hold the exit up over something that
    // costs only the window's place next time: the status bar and the log
    // say it instead.
    const QString text = settingsNotWritten() + u" The window placement is not kept."_s;
    setStatusText(text);
    qWarning().noquote() << text;
}

void frmMDIMain::createTabStrip()
{
    m_tabDvbs->setObjectName(u"tabDvbs"_s);
    m_tabDvbs->setExpanding(false);
    m_tabDvbs->setDocumentMode(true);
    // In the order of the Tab enum and of the pages in m_views; the second of each pair is the
    // tab's data.
    const std::pair<QString, QString> tabs[] = {{u"STB Information"_s, u"STBINFO"_s},
                                                {u"STB Wallpaper"_s, u"WALLPAPER"_s},
                                                {u"STB Logo"_s, u"LOGO"_s},
                                                {u"Database"_s, u"Database"_s}};
    for (const auto &[caption, key] : tabs)
        m_tabDvbs->setTabData(m_tabDvbs->addTab(caption), key);
    m_tabDvbs->installEventFilter(new ArrowKeyFilter(this));
    // Connected after the tabs are added: adding the first one makes it current and signals
    // currentChanged, which tabClicked thus never sees.
    connect(m_tabDvbs, &QTabBar::currentChanged, this, &frmMDIMain::tabClicked);

    // The second band under the toolbar.
    addToolBarBreak(Qt::TopToolBarArea);
    auto *band = new QToolBar(u"Documents"_s, this);
    band->setObjectName(u"CoolBar1"_s);
    band->setMovable(false);
    band->addWidget(m_tabDvbs);
    addToolBar(Qt::TopToolBarArea, band);
}

void frmMDIMain::createStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(u"StatusBar1"_s);
    // STAT takes the spare width (stretch 1, at least 300 wide); the other three keep at least
    // 110.
    for (const QString &key : {u"STAT"_s, u"NET"_s, u"TP"_s, u"SRV"_s}) {
        auto *panel = new QLabel(bar);
        panel->setObjectName(key);
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setMinimumWidth(key == u"STAT"_s ? 300 : 110);
        bar->addWidget(panel, key == u"STAT"_s ? 1 : 0);
        m_panels.insert(key, panel);
    }
}

void frmMDIMain::setStatusText(const QString &text)
{
    // Relies on the STAT panel createStatusBar made.
    m_panels.value(u"STAT"_s)->setText(text);
}

void frmMDIMain::connectCommands()
{
    // Toolbar button and menu item are one action: one connection each.
    const auto both = [this](const QString &, const QString &menuName, auto slot) {
        connect(m_menuItems.value(menuName), &QAction::triggered, this, slot);
    };
    // The first argument, the toolbar key, is not used; QString() stands where a command has no
    // button.
    both(u"HELP"_s, u"mnuHelp_About"_s, [this] { showAbout(); });
    both(u"CONFIG"_s, u"mnuFile_cfg"_s, [this] { showConfiguration(); });
    both(u"FLASHLAYOUT"_s, u"mnuOpt_FlashLayout"_s, [this] {
        ShowFlashLayoutDialog(m_prompt, m_chooser, m_link->state(), m_folders.configFolder(), this);
        // The receiver information is refreshed after the flash layout dialog closes.
        m_stbInfo->Form_Refresh();
    });
    both(u"SAVE"_s, u"mnuFile_Save"_s, [this] {
        // An unset hook leaves the command without effect.
        if (fileSave)
            fileSave();
    });
    both(u"DISCONNECT"_s, u"mnuOpt_DisConnect"_s, [this] {
        if (disconnectLink)
            disconnectLink();
    });
    // Exit closes the window, which goes through closeEvent.
    connect(m_menuItems.value(u"mnuFile_Exit"_s), &QAction::triggered, this, &QWidget::close);

    // The Edit and View commands act on the database view's current page.
    frmDatabase *db = m_database;
    // The database view exists from the constructor, before connectCommands, so each lambda can
    // hold the plain pointer.
    both(u"ADD"_s, u"mnuEdit_Add"_s, [db] { db->addNew(); });
    both(u"REMOVE"_s, u"mnuEdit_Remove"_s, [db] { db->remove(); });
    both(u"CLEAR"_s, u"mnuEdit_RemoveAll"_s, [db] { db->removeAll(); });
    both(u"SORT"_s, u"mnuView_FieldOrder"_s, [db] { db->fieldOrder(); });
    both(QString(), u"mnuView_Refresh"_s, [db] { db->refresh(); });
    // Marks the current file type modified only while a database file is open; each move command
    // calls it after the move.
    const auto moved = [this] {
        if (!m_doc.docs.m_strDBActiveFile.isEmpty())
            SetModified(m_doc.CurFileType);
    };
    both(u"MOVEUP"_s, u"mnuEdit_MoveUp"_s, [db, moved] { db->moveUp(); moved(); });
    both(u"MOVEDOWN"_s, u"mnuEdit_MoveDown"_s, [db, moved] { db->moveDown(); moved(); });
    both(u"MOVETO"_s, u"mnuEdit_MoveTo"_s, [db, moved] { db->moveTo(); moved(); });
    both(u"CHANNELMANAGER"_s, u"mnuEdit_ChannelManager"_s, [db] { db->channelManager(); });
    both(QString(), u"mnuEdit_FindDuplicates"_s, [db] { db->findDuplicates(); });
    both(QString(), u"mnuEdit_RenumberFrom"_s, [db] { db->renumberFrom(); });
    both(QString(), u"mnuEdit_SelectAllShown"_s, [db] { db->selectAllShown(); });
    // One set and one clear per flag column, each bound to setChannelFlag with its column and on.
    struct FlagCommand {
        QString menuName;
        int column;
        bool on;
    };
    for (const FlagCommand &flag : {FlagCommand{u"mnuEdit_SetSkip"_s, channel::Skip, true},
                                    FlagCommand{u"mnuEdit_ClearSkip"_s, channel::Skip, false},
                                    FlagCommand{u"mnuEdit_SetParentalLock"_s, channel::ParentLock, true},
                                    FlagCommand{u"mnuEdit_ClearParentalLock"_s, channel::ParentLock, false},
                                    FlagCommand{u"mnuEdit_SetScramble"_s, channel::Scramble, true},
                                    FlagCommand{u"mnuEdit_ClearScramble"_s, channel::Scramble, false}})
        both(QString(), flag.menuName, [db, column = flag.column, on = flag.on] { db->setChannelFlag(column, on); });
    both(QString(), u"mnuEdit_AddToFavorite"_s, [db] { db->changeFavorite(true); });
    both(QString(), u"mnuEdit_RemoveFromFavorite"_s, [db] { db->changeFavorite(false); });
    both(QString(), u"mnuEdit_Undo"_s, [this] { undoEdit(); });
    both(QString(), u"mnuEdit_Redo"_s, [this] { redoEdit(); });
    // Once every command is connected, the enabling is brought in line with the start state.
    updateCommands();
}

void frmMDIMain::showAbout()
{
    // Modal, on the stack, and gone once exec returns.
    frmAbout about(m_prompt, u"Quillmar DB Tool"_s, QStringLiteral(DORVIK_VERSION), this);
    about.exec();
}

void frmMDIMain::showConfiguration()
{
    frmConfiguration configuration(m_prompt, m_comm, m_folders.strIniPath, this);
    configuration.exec();
}
