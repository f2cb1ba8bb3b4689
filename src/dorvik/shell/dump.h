// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ssu/ssuheader.h"

#include <QString>
#include <QStringList>

#include <optional>

class Prompt;
class Store;
namespace interchange {
struct DatabaseSnapshot;
}

namespace dump {

// A database or default database file loaded into a store, with what a
// save needs to write it back in the same shape.
struct LoadedDatabase {
    ssu::Header header;
    int type = 0;
    int banks = 0;
    int backupBanks = 0;
    // Every record the file announced was read (see RecordsLoadOutcome).
    bool whole = true;
};

// The checks and the format library's parse of loadDatabase, up to the
// records file it leaves in workFolder (its path in records); nothing when
// the file cannot be used (the messages have been shown).
std::optional<LoadedDatabase> extractRecords(Prompt &prompt, const QString &path, const QString &workFolder,
                                             QString *records);

// The database in the file as loading it would show it, read straight from
// its records without a store (fast enough to compare two of the largest
// databases); nothing when the file cannot be used (the messages have been
// shown). A file whose records end early is read as far as it goes, with a
// warning.
std::optional<interchange::DatabaseSnapshot> readSnapshot(Prompt &prompt, const QString &path,
                                                          const QString &workFolder);

// Loads the file as Open does (the whole-file check, the DVB-S check, the
// format library's parse, the records loader) into store; workFolder holds
// the records file meanwhile. Nothing when it cannot be loaded (the
// messages have been shown).
std::optional<LoadedDatabase> loadDatabase(Prompt &prompt, const QString &path, Store &store,
                                           const QString &workFolder);

// Writes the store back over path as Save does: the records file, then the
// banks through a temporary file renamed into place, so a failure leaves
// the old file as it was. The file replaced is kept as path + ".bak".
[[nodiscard]] bool saveDatabase(Prompt &prompt, const LoadedDatabase &db, Store &store, const QString &path,
                  const QString &workFolder);

// Loads a database or default database file as Open does (the whole-file
// check, the DVB-S check, the format library's parse, the records loader)
// into a store of its own, and gives every row of SatNetwork,
// SatTransponder, SatService and FavoriteListMember, one line each, with all
// their columns: "table<TAB>Column=value..." or, with csv, a header row per
// table and comma-separated rows. Nothing when the file cannot be loaded (the
// messages have been shown). whole, when given, is set false when the
// records could not be read whole: the rows are then what was read.
std::optional<QStringList> databaseFile(Prompt &prompt, const QString &path, bool csv, bool *whole = nullptr);

// The rows of the store's data tables, in a stable order. Values are
// escaped (plain form) or quoted (csv), so one row is always one line of
// the plain form and one record of the CSV.
QStringList storeRows(Store &store, bool csv);

// A value of the plain form: backslash, tab, newline, carriage return and
// escape become \\, \t, \n, \r and \e, other control characters \xHH.
QString escaped(const QString &value);
// A CSV field as RFC 4180 has it: in double quotes, inner quotes doubled,
// when it holds a comma, a quote, a carriage return or a line feed.
QString csvField(const QString &value);

} // namespace dump
