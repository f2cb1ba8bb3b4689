#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class Prompt;
class Store;

namespace dump {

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
