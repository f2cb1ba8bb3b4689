// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "interchange/databasediff.h"
#include "store/store.h"

#include <QList>
#include <QString>
#include <QStringList>

// Bringing entries of another database into the store: the rows of a
// comparison from the store's database (first) to the other (second) that
// the user ticked. Added entries come over with their transponder and
// satellite when the store lacks them, renamed and changed ones take the
// other's values, removed ones go with what hangs on them. Moves and
// renumbered stretches are not taken: the store keeps its own order, and
// numbers only close up where entries went or make room where they came.
// Everything lands in one transaction, so the editor's history makes one
// step of it.
namespace interchange {

// Whether a row of that change can be taken (added, removed, renamed,
// changed); moved and renumbered rows only say what happened.
bool CanMerge(const DiffRow &row);

struct MergeChoice {
    QList<int> rows; // indexes into the comparison's rows
    // Channels added go after the channel they follow in the other
    // database; otherwise at the end of their list.
    bool afterPrevious = false;
};

// What the database may hold after the merge. bytes is the room of the
// file's data banks for the records; 0 leaves the size unchecked.
struct MergeLimits {
    int satellites = 0;
    int transponders = 0;
    int channels = 0;
    qint64 bytes = 0;
};

// The limits of the format, and the room of banks data banks of 64 KB
// (0: not checked).
MergeLimits LimitsForBanks(int banks);

struct MergeOutcome {
    // Nothing was changed because the result would not fit; why, for the
    // user ("" when it fitted).
    QString refused;
    int satellitesAdded = 0, transpondersAdded = 0, channelsAdded = 0;
    int satellitesChanged = 0, transpondersChanged = 0, channelsChanged = 0;
    int satellitesRemoved = 0, transpondersRemoved = 0, channelsRemoved = 0;
    // Ticked rows that could not be taken (moves, and rows that no longer
    // fit the databases).
    int skipped = 0;
    // The database afterwards.
    int satellites = 0, transponders = 0, channels = 0;
    bool changed() const
    {
        return satellitesAdded + transpondersAdded + channelsAdded + satellitesChanged + transpondersChanged
            + channelsChanged + satellitesRemoved + transpondersRemoved + channelsRemoved
            > 0;
    }
    // "Added 1 satellite(s), 2 transponder(s) and 3 channel(s)." and the
    // like, one line per kind of work done.
    QStringList summary() const;
};

// The records bytes a database of that many entries takes.
qint64 RecordsSize(int satellites, int transponders, int channels);

// Takes the chosen rows of diff, the comparison of base (what store holds,
// as ReadSnapshot gives it) with other. A result beyond limits is refused
// before anything changes (outcome->refused says why); a failed statement
// leaves the store as it was.
SqlStatus Merge(Store &store, const DatabaseSnapshot &base, const DatabaseSnapshot &other, const DatabaseDiff &diff,
                const MergeChoice &choice, const MergeLimits &limits, MergeOutcome *outcome);

} // namespace interchange
