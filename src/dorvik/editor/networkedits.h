// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "displayrows.h"
#include "store/store.h"

#include <QList>
#include <QString>
#include <QStringList>

// The satellite page's work on the store, apart from any widget: the refill
// of its display table, the writes of its grid, and adding, removing and
// renumbering satellites. Every value reaches SQL as a bound parameter.

// The switch type (0 "None", 1 "DiSEqC 1.0", 2 "Motor", 3 "USALS") belongs
// to the satellite page that edits with it; the functions here whose work it
// changes (how the DiSEqC field reads) take it as a parameter.

namespace network {

// Columns of tmpNetwork and of the satellite grid.
enum Column {
    SatNo = 0,
    Longitude,
    SatName,
    LNBPower,
    LNBType,
    LNB,
    LNB_Hi,
    Tone22K,
    DiSEqC,
    Control12V,
    MotorPosition,
    DiSEqC_Toneburst,
    ToneBurst,
    ColumnCount
};

// The receiver keeps 16 name bytes per satellite: a longer name would be cut
// when the database is saved, so neither the grid nor the dialog takes one.
inline constexpr int kNameLength = 16;
inline constexpr int kHighestLongitude = 3599;
inline constexpr int kHighestMotorPosition = 32;

// Empties tmpNetwork and fills it with every satellite, codes as the texts
// the grid shows.
SqlStatus RefillDisplay(Store &store, int switchType);
// The rows of tmpNetwork for the grid, in the order orderBy gives.
std::optional<DisplayRows> ReadDisplay(Store &store, const QString &orderBy);
// Writes a shown cell back to its tmpNetwork row.
SqlStatus WriteDisplay(Store &store, qint64 rowid, const QString &field, const QString &text);

// The stored value of a grid text in column: the code of its value table, or
// the whole number for the typed columns (0 for "---" or "").
int CodeOf(int column, const QString &text);
// The value table the drop-down of column offers under switchType; empty
// when it has none.
QStringList ChoicesOf(int column, int switchType);
// Columns whose value only comes from their drop-down list.
bool IsDropDownOnly(int column);
// Columns that can be typed into and also offer a drop-down list.
bool HasDropDown(int column);

// Whether an edit of column may start with the typed character; a null
// character stands for the mouse.
bool AcceptsStartKey(int column, QChar key);
// The check applied to every keystroke: false takes the keystroke back.
bool AcceptsText(int column, const QString &text);

// Writes one column of the satellite at longitude, with the copies its
// transponders hold. Nothing is written when the value did not change.
SqlStatus UpdateColumn(Store &store, int longitude, int column, const QString &oldText, const QString &newText);
// Writes the settings of a whole grid row (cells in column order; the name
// is left alone, and so are the transponder copies). switchType says how
// the DiSEqC cell reads.
SqlStatus UpdateRow(Store &store, const QStringList &cells, int switchType);

// The cells that follow a drop-down choice in column (LNB type and the two
// LNB frequencies go together), applied to row.
void ApplyLnbCoupling(int column, const QString &choice, QStringList &row);

// The name as it is stored: without apostrophes and double quotes, cut to
// the length the receiver keeps.
QString CleanName(const QString &name);
// The text the grid shows for a value typed into column.
QString ShownText(int column, const QString &typed);

bool ListFull(Store &store);
// Adds a satellite after the last one; its number comes back in satNo.
SqlStatus Add(Store &store, int longitude, const QString &name, int *satNo = nullptr);
// Removes the satellites with everything on them and closes the gaps.
SqlStatus Remove(Store &store, const QList<int> &longitudes);
// Gives satellite from the number to, shifting those between; nothing for
// numbers outside 1 ... highest.
SqlStatus Move(Store &store, int highest, int from, int to);
int HighestNumber(Store &store);

// Switch type and motor position sets -------------------------------------

inline constexpr int kSwitchMotor = 2;
// The receiver knows 32 motor position sets, but a database file keeps a
// satellite's DiSEqC value (its set in Motor mode) in 3 bits: only sets 1 to
// 7 survive a save, so only those are offered.
inline constexpr int kMotorSets = 7;
inline constexpr int kHighestDiSEqC = 7;

// The text the grid shows for a DiSEqC value: in Motor mode the set number
// ("OFF" for none), otherwise the switch port "LNB1" to "LNB4" ("OFF" for
// 0, the number itself for another value).
QString DiSEqCText(int value, int switchType);

// A change of switch type makes every DiSEqC value meaningless: clears them
// on the satellites and on the copies their transponders hold.
SqlStatus ClearDiSEqC(Store &store);

// One satellite as the motor dialogs list it: "(013.0 E) Hotbird".
struct MotorEntry {
    int longitude = 0;
    QString text;
};
QString MotorEntryText(int longitude, const QString &name);
// The longitude (tenths of a degree) an entry text starts with.
int LongitudeOfEntry(const QString &text);

// The satellite of each set 1 ... kMotorSets, at index set - 1; an empty
// entry text for a set without one. Other DiSEqC values have no set and are
// skipped.
QList<MotorEntry> MotorSets(Store &store);
// The satellites that may still be offered for a set, by longitude, leaving
// out those at the given longitudes.
QList<MotorEntry> SelectableSatellites(Store &store, const QList<int> &except);
// The longitudes of the filled sets, in set order.
QList<int> TakenLongitudes(const QList<MotorEntry> &sets);
// Writes the sets (index set - 1, empty text for none): every other
// satellite, and the transponders' copies, go back to 0.
SqlStatus ApplyMotorSets(Store &store, const QList<MotorEntry> &sets);

} // namespace network
