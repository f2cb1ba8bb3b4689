// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandtable.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace commands {

// Builds the command list once and hands out the same list on every call. Each row pairs a Command
// with its toolbar key (the first string, as toolbarOrder and viewRules spell it: NEW, RECV), a
// second key, a tip, its menu item name (the fifth string, as menuOrder spells it: mnuFile_New),
// the menu text with its & mnemonic and its shortcuts. A row with empty keys, such as Undo or
// Exit, has no toolbar button and is reached only through its menu name.
const QList<CommandEntry> &table()
{
    // A function-local static is built on the first call, and C++ makes that first build
    // thread-safe. The rows never move afterwards, so the pointers find returns and the references
    // entry returns stay valid for the whole run.
    static const QList<CommandEntry> commands = {
        {Command::New, u"NEW"_s, u"NEW"_s, u"Create a FLASH bank file"_s, u"mnuFile_New"_s, u"&New"_s, {u"Ctrl+N"_s}},
        {Command::Open, u"OPEN"_s, u"OPEN"_s, u"Open File..."_s, u"mnuFile_Open"_s, u"&Open"_s, {u"Ctrl+O"_s}},
        {Command::Save, u"SAVE"_s, u"SAVE"_s, u"Save database to a FLASH bank file..."_s, u"mnuFile_Save"_s, u"&Save"_s,
         {u"Ctrl+S"_s}},
        {Command::SaveAs, u"SAVEAS"_s, u"SAVEAS"_s, u"Save as an another file..."_s, u"mnuFile_SaveAs"_s,
         u"Save &As"_s, {}},
        {Command::Configuration, u"CONFIG"_s, u"CONFIG"_s, u"Change the communication setting"_s, u"mnuFile_cfg"_s,
         u"&Configuration"_s, {}},
        {Command::Exit, {}, {}, {}, u"mnuFile_Exit"_s, u"E&xit"_s, {}},
        {Command::Connect, u"CONNECT"_s, u"CONNECT"_s, u"Connect to STB..."_s, u"mnuOpt_Connect"_s,
         u"Con&nect to STB..."_s, {}},
        {Command::Disconnect, u"DISCONNECT"_s, u"DISCONNECT"_s, u"Disconnect and reset STB"_s, u"mnuOpt_DisConnect"_s,
         u"D&isconnect from STB..."_s, {}},
        {Command::Send, u"SEND"_s, u"DOWNLOAD"_s, u"Send file to STB..."_s, u"mnuOpt_Send"_s, u"&Send File..."_s, {}},
        {Command::Receive, u"RECV"_s, u"UPLOAD"_s, u"Receive file from STB..."_s, u"mnuOpt_Receive"_s,
         u"&Receive File..."_s, {}},
        {Command::FlashLayout, u"FLASHLAYOUT"_s, u"FLASHLAYOUT"_s, u"Set/View the flash layout"_s,
         u"mnuOpt_FlashLayout"_s, u"Flash &Layout Config"_s, {}},
        {Command::Undo, {}, {}, {}, u"mnuEdit_Undo"_s, u"Und&o"_s, {u"Ctrl+Z"_s}},
        {Command::Redo, {}, {}, {}, u"mnuEdit_Redo"_s, u"R&edo"_s, {u"Ctrl+Y"_s, u"Ctrl+Shift+Z"_s}},
        {Command::Add, u"ADD"_s, u"ADD"_s, u"Add New Network"_s, u"mnuEdit_Add"_s, u"Add &New"_s, {}},
        {Command::Remove, u"REMOVE"_s, u"DELETE"_s, u"Remove Network(s)"_s, u"mnuEdit_Remove"_s, u"&Remove"_s, {}},
        {Command::RemoveAll, u"CLEAR"_s, u"CLEAR"_s, u"Clear Network(s)"_s, u"mnuEdit_RemoveAll"_s, u"Remove &All"_s,
         {}},
        {Command::MoveDown, u"MOVEDOWN"_s, u"MOVEDOWN"_s, u"Move to the following item"_s, u"mnuEdit_MoveDown"_s,
         u"Move &Down"_s, {}},
        {Command::MoveUp, u"MOVEUP"_s, u"MOVEUP"_s, u"Move to the previous item"_s, u"mnuEdit_MoveUp"_s, u"Move &Up"_s,
         {}},
        {Command::MoveTo, u"MOVETO"_s, u"MOVETO"_s, u"Move the select item to..."_s, u"mnuEdit_MoveTo"_s,
         u"&Move To..."_s, {u"Ctrl+M"_s}},
        {Command::ChannelManager, u"CHANNELMANAGER"_s, u"CHANNELMANAGER"_s, u"Channel Manager..."_s,
         u"mnuEdit_ChannelManager"_s, u"&Channel Manager"_s, {}},
        {Command::FindDuplicates, {}, {}, {}, u"mnuEdit_FindDuplicates"_s, u"Find D&uplicates"_s, {}},
        {Command::CheckDatabase, {}, {}, {}, u"mnuEdit_CheckDatabase"_s, u"Chec&k Database..."_s, {}},
        {Command::RenumberFrom, {}, {}, {}, u"mnuEdit_RenumberFrom"_s, u"Re&number From..."_s, {}},
        {Command::FieldOrder, u"SORT"_s, u"SORT"_s, u"Sort the data list"_s, u"mnuView_FieldOrder"_s,
         u"Field &Order"_s, {}},
        {Command::Refresh, {}, {}, {}, u"mnuView_Refresh"_s, u"&Refresh"_s, {u"F5"_s}},
        {Command::About, u"HELP"_s, u"HELP"_s, u"About..."_s, u"mnuHelp_About"_s, u"&About"_s, {}},
        // Beyond the receiver's own commands: proof of a write, a way back,
        // and the record of what was done.
        {Command::VerifyAfterWriting, {}, {}, {}, u"mnuOpt_VerifyAfterWriting"_s, u"&Verify after writing"_s, {}},
        {Command::BackupReceiver, {}, {}, {}, u"mnuOpt_Backup"_s, u"&Backup Receiver..."_s, {}},
        {Command::RestoreReceiver, {}, {}, {}, u"mnuOpt_Restore"_s, u"Res&tore Receiver..."_s, {}},
        {Command::TransferLog, {}, {}, {}, u"mnuHelp_TransferLog"_s, u"&Transfer Log"_s, {}},
        // Many channels at once: the rows the filter shows, then what the
        // selection gets.
        {Command::SelectAllShown, {}, {}, {}, u"mnuEdit_SelectAllShown"_s, u"&Select All Shown"_s, {u"Ctrl+A"_s}},
        {Command::SetSkip, {}, {}, {}, u"mnuEdit_SetSkip"_s, u"Set S&kip"_s, {}},
        {Command::ClearSkip, {}, {}, {}, u"mnuEdit_ClearSkip"_s, u"Clear Skip"_s, {}},
        {Command::SetParentalLock, {}, {}, {}, u"mnuEdit_SetParentalLock"_s, u"Set Parental &Lock"_s, {}},
        {Command::ClearParentalLock, {}, {}, {}, u"mnuEdit_ClearParentalLock"_s, u"Clear Parental Lock"_s, {}},
        {Command::SetScramble, {}, {}, {}, u"mnuEdit_SetScramble"_s, u"Set Scram&ble"_s, {}},
        {Command::ClearScramble, {}, {}, {}, u"mnuEdit_ClearScramble"_s, u"Clear Scramble"_s, {}},
        {Command::AddToFavorite, {}, {}, {}, u"mnuEdit_AddToFavorite"_s, u"Add to &Favorite..."_s, {}},
        {Command::RemoveFromFavorite, {}, {}, {}, u"mnuEdit_RemoveFromFavorite"_s, u"Remove from Favor&ite..."_s,
         {}},
    };
    return commands;
}

// The find_if result is dereferenced without a check against end, so each Command passed here must
// have a row in table(). If two rows named the same command, the first one in table order would be
// returned.
const CommandEntry &entry(Command command)
{
    const QList<CommandEntry> &all = table();
    return *std::find_if(all.begin(), all.end(), [command](const CommandEntry &s) { return s.command == command; });
}

// Gives the toolbar layout left to right as toolbar keys. The SEPn names have no row in table(),
// so find returns nullptr for them. Each SEPn still has its own entry in viewRules, so every
// separator can be shown or hidden separately.
const QList<QString> &toolbarOrder()
{
    static const QList<QString> order = {
        u"NEW"_s,     u"OPEN"_s,     u"SAVE"_s,   u"SAVEAS"_s, u"SEP1"_s,   u"CONNECT"_s, u"DISCONNECT"_s, u"SEP2"_s,
        u"SEND"_s,    u"RECV"_s,     u"SEP3"_s,   u"SORT"_s,   u"SEP4"_s,   u"MOVEUP"_s,  u"MOVEDOWN"_s,   u"SEP5"_s,
        u"ADD"_s,     u"REMOVE"_s,   u"CLEAR"_s,  u"SEP6"_s,   u"MOVETO"_s, u"SEP7"_s,    u"CHANNELMANAGER"_s,
        u"SEP8"_s,    u"CONFIG"_s,   u"SEP9"_s,   u"FLASHLAYOUT"_s,         u"SEP10"_s,   u"HELP"_s,
    };
    return order;
}

// Each MenuSpec gives a menu's object name, its title and its items in order. An empty item gets
// nullptr from find, which returns null on an empty key before it searches. RECENT has no row
// either, so find also returns nullptr for it.
const QList<MenuSpec> &menuOrder()
{
    static const QList<MenuSpec> menus = {
        {u"mnuFile"_s,
         u"&File"_s,
         {u"mnuFile_New"_s, u"mnuFile_Open"_s, u"mnuFile_Save"_s, u"mnuFile_SaveAs"_s, {}, u"mnuFile_cfg"_s, {},
          u"RECENT"_s, u"mnuFile_Exit"_s}},
        {u"mnuOpt"_s,
         u"&Command"_s,
         {u"mnuOpt_Connect"_s, u"mnuOpt_DisConnect"_s, {}, u"mnuOpt_Send"_s, u"mnuOpt_VerifyAfterWriting"_s,
          u"mnuOpt_Receive"_s, {}, u"mnuOpt_Backup"_s, u"mnuOpt_Restore"_s, {}, u"mnuOpt_FlashLayout"_s}},
        {u"mnuEdit"_s,
         u"&Edit"_s,
         {u"mnuEdit_Undo"_s, u"mnuEdit_Redo"_s, {}, u"mnuEdit_Add"_s, u"mnuEdit_Remove"_s, u"mnuEdit_RemoveAll"_s, {},
          u"mnuEdit_MoveDown"_s, u"mnuEdit_MoveUp"_s, u"mnuEdit_MoveTo"_s, {}, u"mnuEdit_ChannelManager"_s,
          u"mnuEdit_FindDuplicates"_s, u"mnuEdit_RenumberFrom"_s, {}, u"mnuEdit_SelectAllShown"_s, {},
          u"mnuEdit_SetSkip"_s, u"mnuEdit_ClearSkip"_s, u"mnuEdit_SetParentalLock"_s, u"mnuEdit_ClearParentalLock"_s,
          u"mnuEdit_SetScramble"_s, u"mnuEdit_ClearScramble"_s, u"mnuEdit_AddToFavorite"_s,
          u"mnuEdit_RemoveFromFavorite"_s, {}, u"mnuEdit_CheckDatabase"_s}},
        {u"mnuView"_s, u"&View"_s, {u"mnuView_FieldOrder"_s, {}, u"mnuView_Refresh"_s}},
        {u"mnuHelp"_s, u"&Help"_s, {u"mnuHelp_TransferLog"_s, {}, u"mnuHelp_About"_s}},
    };
    return menus;
}

// The four local lists are only read while the static rules list is built on the first call. Keys
// mix toolbar keys, menu item names and EDITSEPn names. The trailing true on DISCONNECT is the
// only-while-linked flag that Shown reads, and no other rule sets it.
const QList<ViewRule> &viewRules()
{
    using enum View;
    const QList<View> all = {StbInfo, Wallpaper, Logo, Network, Transponder, Channel};
    const QList<View> documents = {Wallpaper, Logo, Network, Transponder, Channel};
    const QList<View> database = {Network, Transponder, Channel};
    const QList<View> ordered = {Network, Channel};
    static const QList<ViewRule> rules = {
        {u"NEW"_s, all},
        {u"OPEN"_s, all},
        {u"SAVE"_s, documents},
        {u"SAVEAS"_s, documents},
        {u"SEP1"_s, all},
        {u"CONNECT"_s, all},
        {u"DISCONNECT"_s, all, true},
        {u"SEP2"_s, all},
        {u"SEND"_s, all},
        {u"RECV"_s, all},
        {u"SEP3"_s, database},
        {u"SORT"_s, database},
        {u"SEP4"_s, database},
        {u"MOVEUP"_s, ordered},
        {u"MOVEDOWN"_s, ordered},
        {u"SEP5"_s, database},
        {u"ADD"_s, database},
        {u"REMOVE"_s, database},
        {u"CLEAR"_s, database},
        {u"SEP6"_s, database},
        {u"MOVETO"_s, ordered},
        {u"SEP7"_s, database},
        {u"CHANNELMANAGER"_s, {Channel}},
        {u"SEP8"_s, all},
        {u"CONFIG"_s, all},
        {u"SEP9"_s, all},
        {u"FLASHLAYOUT"_s, all},
        {u"SEP10"_s, all},
        {u"HELP"_s, all},
        {u"mnuFile_Exit"_s, all},
        {u"mnuEdit_FindDuplicates"_s, {Channel}},
        {u"mnuEdit_RenumberFrom"_s, {Channel}},
        {u"EDITSEP0"_s, ordered},
        {u"EDITSEP1"_s, {Channel}},
        {u"EDITSEP3"_s, {Channel}},
        {u"EDITSEP4"_s, {Channel}},
        {u"mnuEdit_SelectAllShown"_s, {Channel}},
        {u"mnuEdit_SetSkip"_s, {Channel}},
        {u"mnuEdit_ClearSkip"_s, {Channel}},
        {u"mnuEdit_SetParentalLock"_s, {Channel}},
        {u"mnuEdit_ClearParentalLock"_s, {Channel}},
        {u"mnuEdit_SetScramble"_s, {Channel}},
        {u"mnuEdit_ClearScramble"_s, {Channel}},
        {u"mnuEdit_AddToFavorite"_s, {Channel}},
        {u"mnuEdit_RemoveFromFavorite"_s, {Channel}},
        {u"mnuEdit"_s, database},
        {u"mnuView"_s, database},
    };
    return rules;
}

// A rule shows only in the views listed for it, and a rule marked only-while-linked also needs a
// link. For example, DISCONNECT in the Channel view is hidden while unlinked and shown once
// linked. CHANNELMANAGER in the Network view stays hidden whether or not a receiver is linked.
bool Shown(const ViewRule &rule, View view, bool linked)
{
    return rule.shownIn.contains(view) && (linked || !rule.onlyWhileLinked);
}

// Builds the set of enabled commands from the window state in a fixed order: the commands on in
// every idle state, then undo and redo, then saving for the current view, and last the editing
// commands, which only the database views get. Send, Receive, Disconnect and the backup commands
// stay on without a link, so that they can report the missing receiver themselves.
QSet<Command> Enabled(const State &state)
{
    using enum Command;
    // Nothing while the window is busy: it takes no second command then.
    if (state.busy)
        return {};
    // The link commands say themselves when no receiver is connected.
    QSet<Command> on = {New,           Open,           Exit,           Send,        Receive,     FlashLayout,
                        Disconnect,    About,          BackupReceiver, RestoreReceiver, TransferLog,
                        VerifyAfterWriting};
    // The communication settings and the connect belong to an idle link.
    if (!state.linked)
        on += {Connect, Configuration};
    if (state.canUndo)
        on += Undo;
    if (state.canRedo)
        on += Redo;
    // Only these three views edit the database, and the editing commands below depend on this
    // flag.
    const bool database = state.view == View::Network || state.view == View::Transponder || state.view == View::Channel;
    const bool pictureModified = state.wallpaperModified || state.logoModified;
    // For example, the Wallpaper view with only logoModified set and pictureReady true gets SaveAs
    // but not Save, because Save follows the view's own picture. The Channel view with
    // wallpaperModified set gets both Save and SaveAs, even with no database changes.
    switch (state.view) {
    case View::Wallpaper:
    case View::Logo:
        // A picture view saves its own document only.
        if (state.view == View::Wallpaper ? state.wallpaperModified : state.logoModified)
            on += {Save, SaveAs};
        else if (state.pictureReady)
            on += SaveAs;
        break;
    default:
        // A change made on another view (a picture view says so as it
        // takes the picture) keeps Save on until it is saved or dropped.
        if (pictureModified || state.databaseModified)
            on += Save;
        if (pictureModified || (database && state.documentOpen))
            on += SaveAs;
        break;
    }
    // The StbInfo, Wallpaper and Logo views stop here, so they never get the list-editing
    // commands.
    if (!database)
        return on;

    // Sorting, refreshing and checking need loaded data, so a database view with no open document
    // gets only Add at most.
    if (state.documentOpen)
        on += {FieldOrder, Refresh, CheckDatabase};
    // Add depends on a different condition in each database view: an open document for Network, a
    // selected satellite under existing networks for Transponder, and existing networks for
    // Channel.
    switch (state.view) {
    case View::Network:
        // Satellites go into an open database only.
        if (state.documentOpen)
            on += Add;
        break;
    case View::Transponder:
        // A transponder belongs to one satellite: with the tree's root
        // selected there is none to add to or to clear.
        if (state.networks && state.satelliteSelected)
            on += Add;
        break;
    default:
        // A channel needs a satellite to be on.
        if (state.networks)
            on += Add;
        break;
    }
    // The row commands need at least one row to act on. For example, the Transponder view with the
    // tree root selected and rows present gets Remove and the move commands, but not RemoveAll,
    // because clearing needs one satellite to clear.
    if (state.rows) {
        on += {Remove, MoveUp, MoveDown, MoveTo, ChannelManager, FindDuplicates, RenumberFrom};
        if (state.view != View::Transponder || state.satelliteSelected)
            on += RemoveAll;
        // The bulk flag and favourite commands belong to the Channel view only, matching their
        // Channel-only entries in viewRules.
        if (state.view == View::Channel)
            on += {SelectAllShown,  SetSkip,     ClearSkip,     SetParentalLock,   ClearParentalLock,
                   SetScramble,     ClearScramble, AddToFavorite, RemoveFromFavorite};
    }
    return on;
}

// Looks a key up by its toolbar key or by its menu item name, and the first matching row in table
// order wins. An empty key returns nullptr straight away. Without that, it would match the empty
// keys of the menu-only rows and return the first of them. The returned pointer points into the
// static table.
const CommandEntry *find(const QString &key)
{
    if (key.isEmpty())
        return nullptr;
    const QList<CommandEntry> &all = table();
    const auto it = std::find_if(all.begin(), all.end(),
                                 [&key](const CommandEntry &s) { return s.button == key || s.menuItem == key; });
    return it == all.end() ? nullptr : &*it;
}

} // namespace commands
