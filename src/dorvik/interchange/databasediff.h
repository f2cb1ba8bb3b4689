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
namespace interchange {

struct DiffRow {
    enum Kind { Satellite, Transponder, Channel };
    enum Change { Added, Removed, Moved, Renamed, Changed };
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
};

struct DatabaseDiff {
    QList<DiffRow> rows;
    bool equal() const { return rows.isEmpty(); }
};

DatabaseDiff CompareDatabases(const DatabaseSnapshot &first, const DatabaseSnapshot &second);

QString kindName(DiffRow::Kind kind);     // "satellite", "transponder", "channel"
QString changeName(DiffRow::Change change); // "added", "removed", "moved", "renamed", "changed"

// One line per row: tab-separated kind, change, item, first, second; or,
// with csv, a header row and RFC 4180 records.
QStringList DiffLines(const DatabaseDiff &diff, bool csv);

} // namespace interchange
