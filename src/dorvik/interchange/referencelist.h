// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/store.h"

#include <QString>
#include <QStringList>

// Ordering the channels of one type after a reference list: lines
// "number;name;ONID-TSID-SID" (the ids in hexadecimal, as receivers and
// their list tools write them; a line may also leave the ids out). Channels
// are matched by their DVB ids first and by name second; the matched ones
// take the reference's order, the others follow in their old order.
// Favourite memberships stay with their services, numbers run 1..n.
namespace interchange {

struct ReferenceEntry {
    int number = 0;
    QString name;
    bool hasIds = false;
    int onid = 0;
    int tsid = 0;
    int sid = 0;
};

struct ReferenceList {
    QList<ReferenceEntry> entries;
    int skipped = 0; // lines that could not be read
};

// Reads the text of a reference list (";" or "," between fields, a header
// row and blank lines ignored), in the order of its numbers.
ReferenceList ParseReferenceList(const QString &text);

struct ReorderReport {
    int matchedByIds = 0;
    int matchedByName = 0;
    int unmatched = 0;
    SqlStatus failed;
    QString summary() const;
};

ReorderReport ApplyReferenceList(Store &store, int serviceType, const ReferenceList &list);

} // namespace interchange
