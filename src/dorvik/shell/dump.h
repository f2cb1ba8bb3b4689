#pragma once

#include "ssu/ssuheader.h"

#include <QString>
#include <QStringList>

#include <optional>

class Prompt;
class Store;

namespace dump {

// A database or default database file loaded into a store, with what a
// save needs to write it back in the same shape.
struct LoadedDatabase {
    ssu::Header header;
    int type = 0;
    int banks = 0;
    int backupBanks = 0;
};

// Loads the file as Open does (the whole-file check, the DVB-S check, the
// format library's parse, the records loader) into store; workFolder holds
// the records file meanwhile. Nothing when it cannot be loaded (the
// messages have been shown).
std::optional<LoadedDatabase> loadDatabase(Prompt &prompt, const QString &path, Store &store,
                                           const QString &workFolder);

// Writes the store back over path as Save does: the records file, then the
// banks through a temporary file renamed into place, so a failure leaves
// the old file as it was. The file replaced is kept as path + ".bak".
bool saveDatabase(Prompt &prompt, const LoadedDatabase &db, Store &store, const QString &path,
                  const QString &workFolder);

// Loads a database or default database file as Open does (the whole-file
// check, the DVB-S check, the format library's parse, the records loader)
// into a store of its own, and gives every row of SatNetwork,
// SatTransponder, SatService and FavoriteListMember, one line each, with all
// their columns: "table<TAB>Column=value..." or, with csv, a header row per
// table and comma-separated rows. Nothing when the file cannot be loaded (the
// messages have been shown).
std::optional<QStringList> databaseFile(Prompt &prompt, const QString &path, bool csv);

// The rows of the store's data tables, in a stable order.
QStringList storeRows(Store &store, bool csv);

} // namespace dump
