// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "interchange/databasesnapshot.h"

#include <QList>
#include <QString>
#include <QStringList>

// What changed from one channel database to another (a receiver's list
// before and after a service visit, say). Satellites are matched by
// longitude, transponders by satellite, frequency and polarisation, and
// channels by service id, transport stream id and network id, or by name
// and transponder where those ids are 0. Entries that share a key are
// paired in their order.
//
// The lists are aligned before moves are named: of the paired entries, the
// longest run that kept its order (within a satellite for transponders,
// within a type for channels) only shifted as entries before it came or
// went. Those shifts are "renumbered" rows, one per stretch that shifted by
// the same amount; only the entries outside that run are "moved".
namespace interchange {

struct DiffRow {
    enum Kind { Satellite, Transponder, Channel };
    enum Change { Added, Removed, Moved, Renamed, Changed, Renumbered };
    Kind kind = Satellite;
    Change change = Changed;
    QString item;   // which satellite, transponder or channel
    QString first;  // its value in the first database ("" when added)
    QString second; // its value in the second ("" when removed)
    // Where it is: in the first database, or in the second when added.
    int longitude = 0;
    int transportNo = 0;
    int serviceType = 0;
    int channelNo = 0;
    // The entry in the first database's list of its kind (-1 when added)
    // and in the second's (-1 when removed); for a renumbered stretch, its
    // first entry.
    int firstIndex = -1;
    int secondIndex = -1;
    // How many entries a renumbered stretch holds; 1 for other rows.
    int count = 1;
};

struct DatabaseDiff {
    QList<DiffRow> rows;
    // For each satellite, transponder and channel of the second database,
    // the index of its pair in the first; -1 for one the first lacks.
    QList<int> satellitePairs;
    QList<int> transponderPairs;
    QList<int> channelPairs;
    bool equal() const { return rows.isEmpty(); }
};

DatabaseDiff CompareDatabases(const DatabaseSnapshot &first, const DatabaseSnapshot &second);

QString kindName(DiffRow::Kind kind);     // "satellite", "transponder", "channel"
// "added", "removed", "moved", "renamed", "changed", "renumbered"
QString changeName(DiffRow::Change change);

// One line per row: tab-separated kind, change, item, first, second; or,
// with csv, a header row and RFC 4180 records.
QStringList DiffLines(const DatabaseDiff &diff, bool csv);

} // namespace interchange
