// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/store.h"

#include <QList>

// Changes to many channels of one type at once: a flag set or cleared, a
// favourite list joined or left. Each is one set-based statement in one
// transaction, whatever the number of channels, so the window's edit history
// takes it as one step. Channels are named by their numbers; numbers that
// name no channel of the type are passed over.
namespace channel {

// The flags a selection can have set or cleared: the grid columns
// ParentLock, Scramble and Skip.
bool IsBulkFlag(int column);

// Sets (on) or clears the flag of column on the channels; a column that is
// no bulk flag is refused without a change. changed receives how many
// channels had the other value before.
SqlStatus SetFlag(Store &store, int serviceType, const QList<int> &channelNos, int column, bool on,
                  int *changed = nullptr);

// Puts the channels into favourite list listNo; channels already in it stay
// there once. added receives how many joined.
SqlStatus AddToFavorite(Store &store, int serviceType, int listNo, const QList<int> &channelNos,
                        int *added = nullptr);

// Takes the channels out of favourite list listNo; the other lists keep
// them. removed receives how many left.
SqlStatus RemoveFromFavorite(Store &store, int serviceType, int listNo, const QList<int> &channelNos,
                             int *removed = nullptr);

} // namespace channel
