// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store.h"

#include <QList>
#include <QString>

class Prompt;

// What a load could not take in. whole is false when the records stopped
// before every record the file announced (the file ended early, or holds
// no information record at all) or the file is of another system type.
struct RecordsLoadOutcome {
    bool whole = true;
    // Satellites left out because their longitude repeats an earlier one's,
    // and those longitudes; their transponders and services went with them.
    int droppedSatellites = 0;
    QList<int> droppedLongitudes;
};

// Loading a records file into the emptied store. Each failing step shows
// "Error " + number + ": " + description under the title of its step and the
// next step runs; the end of the file ends the load (a truncated file gives
// a partial store). Satellites dropped for a repeated longitude are counted
// and told in one message after the load. Returns path, or "" when the file
// could not be loaded; outcome, when given, says what was not taken in.
[[nodiscard]] QString LoadRecordsFile(Prompt &prompt, const QString &path, Store &store, const StatusCallback &status = {},
                        RecordsLoadOutcome *outcome = nullptr);

// Writing the store as a records file at path. False when the old file at
// path cannot be replaced or the new one cannot be written.
[[nodiscard]] bool SaveRecordsFile(Prompt &prompt, const QString &path, Store &store, const StatusCallback &status = {});
