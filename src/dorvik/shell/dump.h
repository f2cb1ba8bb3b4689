// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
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
// messages have been shown). whole, when given, is set false when the
// records could not be read whole: the rows are then what was read.
std::optional<QStringList> databaseFile(Prompt &prompt, const QString &path, bool csv, bool *whole = nullptr);

// The same rows handed to line one by one in UTF-8, as "dorvik dump"
// prints them; false when the file cannot be loaded.
bool printDatabaseFile(Prompt &prompt, const QString &path, bool csv, bool *whole,
                       const std::function<void(const QByteArray &)> &line);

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
