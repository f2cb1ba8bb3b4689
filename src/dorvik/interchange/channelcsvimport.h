// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/store.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Reading back the channel list CSV that ChannelListCsv writes, after a
// spreadsheet program has been at it. A row is the channel of the same
// type, satellite position, transponder (frequency and polarisation, or its
// number where the channel has no transponder) and service id; where the
// database holds that service more than once, the one whose number, name
// and PIDs agree most. Its number, name, flags and favourite lists are
// taken. A row that matches nothing is listed and left alone, never
// guessed; a row naming a channel another row named, a number out of
// range, a name, flag or favourite list the receiver cannot take, or a
// broken quote refuses the whole file, with its row, and nothing is written.
//
// Numbers: each channel goes to the number its row gives, the channels the
// file does not name keep theirs, and the numbers then run 1..n again in
// that order; where two channels ask for one number, the one whose number
// was edited comes first (typing 3 into channel 40's cell moves it to 3).
namespace interchange {

struct CsvImportReport {
    int rows = 0;    // rows of channels read
    int matched = 0; // rows matched to a channel
    int renumbered = 0;
    int renamed = 0;
    int flagsChanged = 0;
    int favoritesChanged = 0;
    // The rows that match no channel, one line each.
    QStringList unmatched;
    // How the file was read, when that needs saying.
    QStringList notes;
    // Why the file was refused; nothing was written.
    QString refused;
    SqlStatus failed;

    bool ok() const { return refused.isEmpty() && !failed; }
    bool changed() const { return ok() && renumbered + renamed + flagsChanged + favoritesChanged > 0; }
    // At most listed unmatched rows are named, the rest counted.
    QString summary(int listed = 20) const;
};

CsvImportReport ImportChannelCsv(Store &store, const QByteArray &bytes);

// Tenths of a degree east from "19.2E" or "30.0W" (as the CSV writes
// positions; "19.2 E" and "19.2°E" too); -1 when it is none.
int positionFromName(const QString &text);

} // namespace interchange
