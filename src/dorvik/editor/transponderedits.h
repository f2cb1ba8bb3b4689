// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "displayrows.h"
#include "store/store.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The transponder page's work on the store, apart from any widget. A
// transponder is named by its satellite's longitude and its number within
// that satellite; every value reaches SQL as a bound parameter.
namespace transponder {

// Columns of tmpTransport and of the transponder grid.
enum Column { Longitude = 0, TransportNo, Frequency, SymbolRate, Polarization, Band, OrgNID, TPID, ColumnCount };

inline constexpr int kNumberLength = 5;

// "Ku" above 10700 MHz, "C" below 4200 MHz, "Unknown" between.
QString BandOf(qint64 frequency);

// Empties tmpTransport and fills it with the transponders of the satellite
// at longitude, or of every satellite when there is none.
SqlStatus RefillDisplay(Store &store, std::optional<int> longitude);
// The rows of tmpTransport for the grid, in the order orderBy gives.
std::optional<DisplayRows> ReadDisplay(Store &store, const QString &orderBy);
// Writes a shown cell back to its tmpTransport row.
SqlStatus WriteDisplay(Store &store, qint64 rowid, const QString &field, const QString &text);

bool IsDropDownOnly(int column);
QStringList ChoicesOf(int column);
// Whether column can be edited at all.
bool IsEditable(int column);
// The check applied to every keystroke: false takes the keystroke back.
bool AcceptsText(int column, const QString &text);

// Writes one column of transponder number of the satellite at longitude.
SqlStatus UpdateColumn(Store &store, int longitude, int number, int column, const QString &text);
// Writes the editable fields of a whole grid row (cells in column order).
SqlStatus UpdateRow(Store &store, const QStringList &cells);

bool ListFull(Store &store);
// Adds transponder number to the satellite at longitude, with the
// satellite's antenna settings copied onto it.
SqlStatus Add(Store &store, int longitude, int number, int frequency, int symbolRate, int polarization);

struct Key {
    int longitude = 0;
    int number = 0;
};
// Removes the transponders with their services and favourite entries, then
// closes the gaps in the numbers of every satellite they were on.
SqlStatus Remove(Store &store, const QList<Key> &keys);
// Removes every transponder of the satellite at longitude; the satellite stays.
SqlStatus Clear(Store &store, int longitude);

} // namespace transponder
