// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "interchange/databasesnapshot.h"
#include "store/store.h"

#include <QList>

// The database as a merge builds it, and its writing into the store: the
// base's entries first, at their index in the base snapshot, then the ones
// brought over. newNo is an entry's number afterwards.
namespace interchange::merging {

struct Satellite {
    SatelliteRow row;
    bool gone = false, dirty = false, fresh = false;
    int newNo = 0;
};
struct Transponder {
    TransponderRow row;
    int satellite = -1;
    bool gone = false, dirty = false, fresh = false;
    int newNo = 0;
};
struct Channel {
    ChannelRow row;
    int transponder = -1; // -1: on no transponder of the store; left where it is
    bool gone = false, dirty = false, fresh = false;
    int newNo = 0;
};

struct MergeModel {
    QList<Satellite> satellites;
    QList<Transponder> transponders;
    QList<Channel> channels;
};

// Writes what the model changed against base (the store's database as it
// was read): removed rows deleted, changed and renumbered ones updated,
// new ones inserted, the favourite entries made to follow. Rows nobody
// touched are not written, so the history's step costs what changed.
SqlStatus WriteMerge(Store &store, const MergeModel &model, const DatabaseSnapshot &base);

} // namespace interchange::merging
