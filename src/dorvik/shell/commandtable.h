// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QSet>
#include <QString>

// Every command of the main window once: the toolbar button and the menu
// item that show it are one action, made from this table, so that what
// enables, hides or renames the command does so in both at once.
namespace commands {

enum class Command {
    New,
    Open,
    Save,
    SaveAs,
    Configuration,
    Exit,
    Connect,
    Disconnect,
    Send,
    Receive,
    FlashLayout,
    Undo,
    Redo,
    Add,
    Remove,
    RemoveAll,
    MoveDown,
    MoveUp,
    MoveTo,
    ChannelManager,
    FindDuplicates,
    RenumberFrom,
    FieldOrder,
    Refresh,
    About,
    VerifyAfterWriting,
    BackupReceiver,
    RestoreReceiver,
    TransferLog,
    CheckDatabase,
    // The channel pages' commands on the selected rows.
    SelectAllShown,
    SetSkip,
    ClearSkip,
    SetParentalLock,
    ClearParentalLock,
    SetScramble,
    ClearScramble,
    AddToFavorite,
    RemoveFromFavorite,
};

struct CommandEntry {
    Command command;
    QString button;   // the toolbar button's key (its object name); "" for none
    QString image;    // the toolbar picture's key
    QString toolTip;  // the toolbar button's tool tip
    QString menuItem; // the menu item's name (the action's object name); "" for none
    QString caption;  // the menu item's text
    QList<QString> shortcuts; // portable key texts, the first the one shown
};

// In no particular order; look commands up with entry().
const QList<CommandEntry> &table();
const CommandEntry &entry(Command command);

// The toolbar from left to right: a button key, or "SEP" + n for a
// separator.
const QList<QString> &toolbarOrder();

// The menus from left to right with their items from top to bottom; an
// empty item is a separator, "RECENT" the place of the recent files.
struct MenuSpec {
    QString name;
    QString caption;
    QList<QString> items;
};
const QList<MenuSpec> &menuOrder();

// The command whose toolbar key or menu name is key.
const CommandEntry *find(const QString &key);

// What the window shows: a tab, or on the database tab the page on show
// (the radio page is a channel page).
enum class View { StbInfo, Wallpaper, Logo, Network, Transponder, Channel };

// Which commands, toolbar separators, Edit menu separators and menus each
// view shows. Keys are toolbar keys ("SAVE", "SEP3"), menu item names of
// commands without a button ("mnuEdit_FindDuplicates"), "EDITSEP0" and
// "EDITSEP1" for the Edit menu's first two separators, and the menus' names
// ("mnuEdit").
struct ViewRule {
    QString key;
    QList<View> shownIn;
    bool onlyWhileLinked = false;
};
const QList<ViewRule> &viewRules();
// Whether view shows key; linked: a receiver is connected.
bool Shown(const ViewRule &rule, View view, bool linked);

// What decides which commands may be used: the view on show, its document,
// the link, whether the window is busy, and the database page's list.
struct State {
    View view = View::StbInfo;
    bool busy = false;         // the processing message is up; the window waits
    bool linked = false;       // a receiver is connected
    bool documentOpen = false; // the shown view's document has a file
    // The documents with changes to save.
    bool wallpaperModified = false;
    bool logoModified = false;
    bool databaseModified = false;
    // A picture view holds a picture Save As can write: the wallpaper's
    // chosen picture or the still of its open file, the logo's on the
    // shown tab of an open file.
    bool pictureReady = false;
    // The database page on show.
    bool rows = false;              // its list has rows
    bool networks = false;          // the database has satellites
    bool satelliteSelected = false; // the transponder page's tree points at one
    // The open database's edit history.
    bool canUndo = false;
    bool canRedo = false;
};

// The commands enabled in state; every other command of table() is
// disabled.
QSet<Command> Enabled(const State &state);

} // namespace commands
