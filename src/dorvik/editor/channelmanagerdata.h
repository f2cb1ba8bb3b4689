// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/store.h"

#include <QList>
#include <QString>

// The channel manager's work on the store, apart from any widget. Its edits
// go into the scratch tables tmpFavorite (favourite memberships) and
// tmpManager (lock, scramble and skip flags) and reach SatService and
// FavoriteListMember only with Apply.
namespace channelmanager {

// The manager's tabs: favourite group membership, then one tab per flag.
enum Tab { FavoriteTab = 0, ParentLockTab, ScrambleTab, SkipTab, TabCount };

// The favourite group before one is chosen.
inline constexpr int kNoGroup = 255;
// The longest favourite group name the rename dialog takes.
inline constexpr int kNameLength = 16;

// One line of a manager list: "0007 News".
struct Entry {
    int channelNo = 0;
    QString text;
};
// A tab's two lists, each in channel order.
struct TabLists {
    QList<Entry> unset;
    QList<Entry> set;
};
// One favourite group as the combos list it: "3-Sport".
struct Group {
    int listNo = 0;
    QString text;
};

// The channel number as (at least) four digits, a blank and the name.
QString EntryText(int channelNo, const QString &name);
// The channel number an entry text starts with (the digits before its first
// blank); 0 when it does not start with one.
int ChannelOfEntry(const QString &text);

// Copies the memberships and every service's number, name and flags into
// the scratch tables, replacing what an earlier manager left there.
SqlStatus Load(Store &store);

// The favourite groups the receiver can hold, in ListNo order.
QList<Group> FavoriteGroups(Store &store);

// The lists of tab for a service type: tab 0 from SatService and the
// pending memberships of group, the flag tabs from tmpManager.
TabLists ListsOf(Store &store, int tab, int serviceType, int group = kNoGroup);

// Records that the services with these channel numbers move to the set
// (toSet) or unset list of tab. Nothing for tab 0 while no group is chosen.
SqlStatus RecordMove(Store &store, int tab, int serviceType, int group, const QList<int> &channels, bool toSet);

// Writes the pending flags of both service types into SatService and
// replaces the favourite memberships with the pending ones, all or nothing.
SqlStatus Apply(Store &store);

// A name that is empty once blanks are trimmed: renaming to it is ignored.
bool IsBlankName(const QString &name);
// The name a rename stores: the typed text, cut to kNameLength characters.
QString StoredName(const QString &name);
// Gives favourite group listNo its new name at once; nothing for a blank
// name.
SqlStatus RenameFavorite(Store &store, int listNo, const QString &name);

} // namespace channelmanager
