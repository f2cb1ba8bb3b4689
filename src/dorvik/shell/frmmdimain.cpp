// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmmdimain.h"

#include "apptitle.h"
#include "documentstate.h"
#include "recentfiles.h"
#include "frmabout.h"
#include "toolbaricons.h"

#include "editor/frmdatabase.h"
#include "flashlayout/frmflashlayout.h"
#include "link/frmconfiguration.h"
#include "link/frmstbinfos.h"
#include "pictures/frmlogo.h"
#include "pictures/frmwpaper.h"
#include "platform/prompt.h"
#include "store/undohistory.h"
#include "widgets/arrowkeyfilter.h"
#include "widgets/programicon.h"

#include <QAction>
#include <QDebug>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds the main window: a stack of four views under a toolbar, a menu bar, a tab strip in a
// second toolbar band, and a status bar of four panels. Each toolbar button and its matching menu
// item are routed to one shared handler. The constructor must build the menus and the toolbar
// before connectCommands, because that method looks the actions up by key in m_buttons and
// m_menuItems, which the builders fill. The commands tied to a document start hidden, and Save
// starts disabled. The recent files and the window placement are read from and written to
// g_strIniPath only when that path is set.
frmMDIMain *g_mainWindow = nullptr;

// The toolbar in order: key, picture, tooltip. An empty picture is a separator.
struct ButtonSpec {
    // A null image marks a separator; the key is then only its object name, and the tooltip is
    // null too.
    const char16_t *key, *image, *tooltip;
};
const ButtonSpec kButtons[] = {
    {u"NEW", u"NEW", u"Create a FLASH bank file"},
    {u"OPEN", u"OPEN", u"Open File..."},
    {u"SAVE", u"SAVE", u"Save database to a FLASH bank file..."},
    {u"SAVEAS", u"SAVEAS", u"Save as an another file..."},
    {u"SEP1", nullptr, nullptr},
    {u"CONNECT", u"CONNECT", u"Connect to STB..."},
    {u"DISCONNECT", u"DISCONNECT", u"Disconnect and reset STB"},
    {u"SEP2", nullptr, nullptr},
    {u"SEND", u"DOWNLOAD", u"Send file to STB..."},
    {u"RECV", u"UPLOAD", u"Receive file from STB..."},
    {u"SEP3", nullptr, nullptr},
    {u"SORT", u"SORT", u"Sort the data list"},
    {u"SEP4", nullptr, nullptr},
    {u"MOVEUP", u"MOVEUP", u"Move to the previous item"},
    {u"MOVEDOWN", u"MOVEDOWN", u"Move to the following item"},
    {u"SEP5", nullptr, nullptr},
    {u"ADD", u"ADD", u"Add New Network"},
    {u"REMOVE", u"DELETE", u"Remove Network(s)"},
    {u"CLEAR", u"CLEAR", u"Clear Network(s)"},
    {u"SEP6", nullptr, nullptr},
    {u"MOVETO", u"MOVETO", u"Move the select item to..."},
    {u"SEP7", nullptr, nullptr},
    {u"CHANNELMANAGER", u"CHANNELMANAGER", u"Channel Manager..."},
    {u"SEP8", nullptr, nullptr},
    {u"CONFIG", u"CONFIG", u"Change the communication setting"},
    {u"SEP9", nullptr, nullptr},
    {u"FLASHLAYOUT", u"FLASHLAYOUT", u"Set/View the flash layout"},
    {u"SEP10", nullptr, nullptr},
    {u"HELP", u"HELP", u"About..."},
};


} // namespace

// Null before the constructor runs and after the window that set it is destroyed, so callers must
// check the result.
frmMDIMain *frmMDIMain::instance()
{
    return g_mainWindow;
}

// Lets code without a window pointer flag a document as changed; it does nothing when no main
// window exists.
void SetModified(int fileType)
{
    if (frmMDIMain *main = frmMDIMain::instance())
        main->SetModified(fileType);
}

frmMDIMain::frmMDIMain(Prompt &prompt, FileChooser &chooser, QWidget *parent)
    : QMainWindow(parent)
    , m_prompt(prompt)
    , m_chooser(chooser)
    , m_toolbar(new QToolBar(u"Toolbar"_s, this))
    , m_tabDvbs(new QTabBar(this))
    , m_views(new QStackedWidget(this))
    , m_stbInfo(new frmSTBInfoS(m_views))
    , m_wallpaper(new frmWPaper(m_views))
    , m_logo(new frmLogo(m_views))
    , m_database(new frmDatabase(m_views))
{
    m_database->setPrompt(prompt);
    // Set before the builders and handlers below run, so anything they trigger that goes through
    // instance() already finds this window.
    g_mainWindow = this;
    setObjectName(u"frmMDIMain"_s);
    setWindowIcon(programIcon(ProgramIconKind::Dorvik));
    g_strAppTitle = shell::appTitle();
    g_strCaption = g_strAppTitle;
    setWindowTitle(g_strCaption);
    if (g_strAppPath.isEmpty())
        g_strAppPath = QDir::currentPath() + u'/';
    m_lastDialogFolder = g_strAppPath;

    // The views are added in a fixed order: STB info, wallpaper, logo, database.
    for (QWidget *view : {static_cast<QWidget *>(m_stbInfo), static_cast<QWidget *>(m_wallpaper),
                          static_cast<QWidget *>(m_logo), static_cast<QWidget *>(m_database)})
        m_views->addWidget(view);
    m_views->setObjectName(u"views"_s);
    setCentralWidget(m_views);

    // Order matters: connectCommands needs the actions these builders register, and setStatusText
    // needs the panels from createStatusBar.
    createMenus();
    createToolbar();
    createTabStrip();
    createStatusBar();
    connectCommands();
    connect(m_logo, &frmLogo::subTabChanged, this, [this] { updateLogoSaveAs(); });

    // Nothing is open yet: nothing to save.
    setSaveEnabled(false);
    setSaveAsEnabled(false);
    selectTab(StbInfoTab);
    resize(1100, 760);
}

frmMDIMain::~frmMDIMain()
{
    if (g_mainWindow == this)
        g_mainWindow = nullptr;
}

void frmMDIMain::createToolbar()
{
    m_toolbar->setObjectName(u"Toolbar1"_s);
    m_toolbar->setMovable(false);
    m_toolbar->setIconSize(QSize(24, 24));
    for (const ButtonSpec &spec : kButtons) {
        const QString key = QString::fromUtf16(spec.key);
        // For a separator, addSeparator's action is still named and stored, so separators can be
        // shown or hidden by key, like buttons.
        QAction *action = spec.image ? m_toolbar->addAction(toolbarIcon(QString::fromUtf16(spec.image)),
                                                            QString::fromUtf16(spec.tooltip))
                                     : m_toolbar->addSeparator();
        action->setObjectName(key);
        if (spec.tooltip)
            action->setToolTip(QString::fromUtf16(spec.tooltip));
        m_buttons.insert(key, action);
    }
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    // These buttons and separators belong to open documents or the database page, so they stay
    // hidden until a view shows them.
    setCommandsVisible({u"SAVE"_s, u"SAVEAS"_s, u"DISCONNECT"_s, u"SORT"_s, u"SEP3"_s, u"SEP4"_s, u"MOVEUP"_s,
                u"MOVEDOWN"_s, u"SEP5"_s, u"ADD"_s, u"REMOVE"_s, u"CLEAR"_s, u"SEP6"_s, u"MOVETO"_s, u"SEP7"_s,
                u"CHANNELMANAGER"_s},
               false);
}

QAction *frmMDIMain::addMenuItem(QMenu *menu, const QString &name, const QString &caption, const QKeySequence &keys)
{
    // Registered by name so that handlers and visibility changes can reach the item later; with no
    // keys given, the shortcut is left empty.
    QAction *action = menu->addAction(caption);
    action->setObjectName(name);
    action->setShortcut(keys);
    m_menuItems.insert(name, action);
    return action;
}

void frmMDIMain::createMenus()
{
    const auto menu = [this](const QString &name, const QString &caption) {
        QMenu *m = menuBar()->addMenu(caption);
        m->setObjectName(name);
        m_menus.insert(name, m);
        return m;
    };
    QMenu *file = menu(u"mnuFile"_s, u"&File"_s);
    addMenuItem(file, u"mnuFile_New"_s, u"&New"_s, QKeySequence(Qt::CTRL | Qt::Key_N));
    addMenuItem(file, u"mnuFile_Open"_s, u"&Open"_s, QKeySequence(Qt::CTRL | Qt::Key_O));
    addMenuItem(file, u"mnuFile_Save"_s, u"&Save"_s, QKeySequence(Qt::CTRL | Qt::Key_S));
    addMenuItem(file, u"mnuFile_SaveAs"_s, u"Save &As"_s);
    file->addSeparator();
    addMenuItem(file, u"mnuFile_cfg"_s, u"&Configuration"_s);
    file->addSeparator();
    // A fixed number of slots, recentfiles::kMaxFiles, is made once; showRecentFiles fills or
    // hides them. The slot index is captured, so slot i always opens the list's entry i, if that
    // entry exists.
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
    m_recentSeparator = file->addSeparator();
    addMenuItem(file, u"mnuFile_Exit"_s, u"E&xit"_s);

    QMenu *command = menu(u"mnuOpt"_s, u"&Command"_s);
    addMenuItem(command, u"mnuOpt_Connect"_s, u"Con&nect to STB..."_s);
    addMenuItem(command, u"mnuOpt_DisConnect"_s, u"D&isconnect from STB..."_s);
    command->addSeparator();
    addMenuItem(command, u"mnuOpt_Send"_s, u"&Send File..."_s);
    addMenuItem(command, u"mnuOpt_Receive"_s, u"&Receive File..."_s);
    command->addSeparator();
    addMenuItem(command, u"mnuOpt_FlashLayout"_s, u"Flash &Layout Config"_s);

    QMenu *edit = menu(u"mnuEdit"_s, u"&Edit"_s);
    addMenuItem(edit, u"mnuEdit_Undo"_s, u"Und&o"_s, QKeySequence(Qt::CTRL | Qt::Key_Z));
    addMenuItem(edit, u"mnuEdit_Redo"_s, u"R&edo"_s, QKeySequence(Qt::CTRL | Qt::Key_Y))
        ->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    edit->addSeparator();
    addMenuItem(edit, u"mnuEdit_Add"_s, u"Add &New"_s);
    addMenuItem(edit, u"mnuEdit_Remove"_s, u"&Remove"_s);
    addMenuItem(edit, u"mnuEdit_RemoveAll"_s, u"Remove &All"_s);
    edit->addSeparator();
    addMenuItem(edit, u"mnuEdit_MoveDown"_s, u"Move &Down"_s);
    addMenuItem(edit, u"mnuEdit_MoveUp"_s, u"Move &Up"_s);
    addMenuItem(edit, u"mnuEdit_MoveTo"_s, u"&Move To..."_s, QKeySequence(Qt::CTRL | Qt::Key_M));
    edit->addSeparator();
    addMenuItem(edit, u"mnuEdit_ChannelManager"_s, u"&Channel Manager"_s);
    addMenuItem(edit, u"mnuEdit_FindDuplicates"_s, u"Find D&uplicates"_s);
    addMenuItem(edit, u"mnuEdit_RenumberFrom"_s, u"Re&number From..."_s);

    QMenu *view = menu(u"mnuView"_s, u"&View"_s);
    addMenuItem(view, u"mnuView_FieldOrder"_s, u"Field &Order"_s);
    view->addSeparator();
    addMenuItem(view, u"mnuView_Refresh"_s, u"&Refresh"_s, QKeySequence(Qt::Key_F5));

    QMenu *help = menu(u"mnuHelp"_s, u"&Help"_s);
    addMenuItem(help, u"mnuHelp_About"_s, u"&About"_s);

    // Without a settings path the list starts empty, but showRecentFiles is still needed to hide
    // every slot and the separator.
    if (!g_strIniPath.isEmpty())
        m_recentFiles = recentfiles::Read(g_strIniPath);
    showRecentFiles();
    // Save, Save As, Disconnect and the Edit and View menus are hidden until a document or link
    // makes them apply.
    m_menuItems[u"mnuFile_Save"_s]->setVisible(false);
    m_menuItems[u"mnuFile_SaveAs"_s]->setVisible(false);
    m_menuItems[u"mnuOpt_DisConnect"_s]->setVisible(false);
    m_menus[u"mnuEdit"_s]->menuAction()->setVisible(false);
    m_menus[u"mnuView"_s]->menuAction()->setVisible(false);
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
            // Example: entry 2 holding "C:\a&b.dat" becomes "&2 C:\a&&b.dat", so Alt+2 picks it
            // and the ampersand shows literally. The tooltip keeps the path as stored.
            action->setText(u"&"_s + QString::number(i + 1) + u" "_s + path.replace(u"&"_s, u"&&"_s));
            action->setToolTip(m_recentFiles.at(i));
        }
    }
    m_recentSeparator->setVisible(!m_recentFiles.isEmpty());
}

void frmMDIMain::noteOpenedFile(const QString &file)
{
    // The list on screen is updated first, so it changes even when the settings file cannot be
    // written.
    m_recentFiles = recentfiles::Added(m_recentFiles, file);
    showRecentFiles();
    if (g_strIniPath.isEmpty())
        return;
    // Told once while the file stays unwritable, not at every file opened.
    const bool written = recentfiles::Write(g_strIniPath, m_recentFiles);
    if (!written && !m_recentFilesUnwritten)
        m_prompt.warning(settingsNotWritten() + u" The list of recent files is not kept."_s);
    // Reset on success, so that a later failure warns again.
    m_recentFilesUnwritten = !written;
}

QString frmMDIMain::settingsNotWritten()
{
    return u"Can not write the settings file "_s + QDir::toNativeSeparators(g_strIniPath) + u"!"_s;
}

void frmMDIMain::showAsLastTime()
{
    const recentfiles::Placement placement =
        g_strIniPath.isEmpty() ? recentfiles::Placement{} : recentfiles::ReadPlacement(g_strIniPath);
    // Falls back to maximized when nothing was saved or the saved geometry cannot be restored.
    if (!placement.geometry.isEmpty() && restoreGeometry(placement.geometry))
        show();
    else
        showMaximized();
    // A stored tab outside StbInfoTab..DatabaseTab is ignored, and the tab chosen in the
    // constructor stays.
    if (placement.tab >= StbInfoTab && placement.tab <= DatabaseTab)
        selectTab(placement.tab);
}

void frmMDIMain::keepPlacement()
{
    // Saves the geometry and m_lastTab together; having no settings path counts as nothing to do,
    // not as a failure.
    if (g_strIniPath.isEmpty() || recentfiles::WritePlacement(g_strIniPath, {saveGeometry(), m_lastTab}))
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
    const std::pair<QString, QString> tabs[] = {{u"STB Information"_s, u"STBINFO"_s},
                                                {u"STB Wallpaper"_s, u"WALLPAPER"_s},
                                                {u"STB Logo"_s, u"LOGO"_s},
                                                {u"Database"_s, u"Database"_s}};
    for (const auto &[caption, key] : tabs)
        m_tabDvbs->setTabData(m_tabDvbs->addTab(caption), key);
    m_tabDvbs->installEventFilter(new ArrowKeyFilter(this));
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
    for (const QString &key : {u"STAT"_s, u"NET"_s, u"TP"_s, u"SRV"_s}) {
        auto *panel = new QLabel(bar);
        panel->setObjectName(key);
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setMinimumWidth(key == u"STAT"_s ? 300 : 110);
        // Only STAT takes a stretch factor of 1, so it absorbs the extra width; NET, TP and SRV
        // keep a minimum of 110.
        bar->addWidget(panel, key == u"STAT"_s ? 1 : 0);
        m_panels.insert(key, panel);
    }
}

void frmMDIMain::setStatusText(const QString &text)
{
    // Assumes createStatusBar has run; value() returns null for a missing key.
    m_panels.value(u"STAT"_s)->setText(text);
}

void frmMDIMain::connectCommands()
{
    // An empty key or a name that was never registered gives null from value(), so that half is
    // skipped; this is how menu-only commands pass QString() as the button key.
    const auto both = [this](const QString &buttonKey, const QString &menuName, auto slot) {
        if (QAction *b = m_buttons.value(buttonKey))
            connect(b, &QAction::triggered, this, slot);
        if (QAction *m = m_menuItems.value(menuName))
            connect(m, &QAction::triggered, this, slot);
    };
    both(u"HELP"_s, u"mnuHelp_About"_s, [this] { showAbout(); });
    both(u"CONFIG"_s, u"mnuFile_cfg"_s, [this] { showConfiguration(); });
    // The STB info view is refreshed after the modal dialog closes.
    both(u"FLASHLAYOUT"_s, u"mnuOpt_FlashLayout"_s, [this] {
        ShowFlashLayoutDialog(m_prompt, m_chooser, this);
        m_stbInfo->Form_Refresh();
    });
    both(u"SAVE"_s, u"mnuFile_Save"_s, [this] {
        // fileSave and disconnectLink are callbacks assigned from outside; while unset, the
        // command does nothing.
        if (fileSave)
            fileSave();
    });
    both(u"DISCONNECT"_s, u"mnuOpt_DisConnect"_s, [this] {
        if (disconnectLink)
            disconnectLink();
    });
    // Exit has no toolbar button; closing goes through the window's normal close path.
    connect(m_menuItems.value(u"mnuFile_Exit"_s), &QAction::triggered, this, &QWidget::close);

    // The Edit and View commands act on the database view's current page.
    frmDatabase *db = m_database;
    both(u"ADD"_s, u"mnuEdit_Add"_s, [db] { db->addNew(); });
    both(u"REMOVE"_s, u"mnuEdit_Remove"_s, [db] { db->remove(); });
    both(u"CLEAR"_s, u"mnuEdit_RemoveAll"_s, [db] { db->removeAll(); });
    // The SORT button is wired to the Field Order menu item rather than to a separate sort
    // command.
    both(u"SORT"_s, u"mnuView_FieldOrder"_s, [db] { db->fieldOrder(); });
    both(QString(), u"mnuView_Refresh"_s, [db] { db->refresh(); });
    // Reordering flags the current file type as modified only while a database file is active, so
    // moves with no open file mark nothing.
    const auto moved = [] {
        if (!g_docs.m_strDBActiveFile.isEmpty())
            ::SetModified(g_CurFileType);
    };
    both(u"MOVEUP"_s, u"mnuEdit_MoveUp"_s, [db, moved] { db->moveUp(); moved(); });
    both(u"MOVEDOWN"_s, u"mnuEdit_MoveDown"_s, [db, moved] { db->moveDown(); moved(); });
    both(u"MOVETO"_s, u"mnuEdit_MoveTo"_s, [db, moved] { db->moveTo(); moved(); });
    both(u"CHANNELMANAGER"_s, u"mnuEdit_ChannelManager"_s, [db] { db->channelManager(); });
    both(QString(), u"mnuEdit_FindDuplicates"_s, [db] { db->findDuplicates(); });
    both(QString(), u"mnuEdit_RenumberFrom"_s, [db] { db->renumberFrom(); });
    both(QString(), u"mnuEdit_Undo"_s, [this] { undoEdit(); });
    both(QString(), u"mnuEdit_Redo"_s, [this] { redoEdit(); });
    // Sets the initial enabled state of Undo and Redo once their menu items exist.
    updateUndoActions();
}

void frmMDIMain::showAbout()
{
    frmAbout about(m_prompt, u"Quillmar DB Tool"_s, QStringLiteral(DORVIK_VERSION), this);
    // Shown modally: exec() returns only when the dialog closes.
    about.exec();
}

void frmMDIMain::showConfiguration()
{
    // The dialog is given the settings file path, whether or not that path is set.
    frmConfiguration configuration(m_prompt, g_strIniPath, this);
    configuration.exec();
}
