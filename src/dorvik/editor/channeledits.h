// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "displayrows.h"
#include "store/store.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The TV and radio channel pages' work on the store, apart from any widget.
// A service is named by its service type (0 TV, 1 radio) and its channel
// number; numbers run 1..n without gaps within a type, and a favourite
// entry points at a service by the same pair, so every command that changes
// numbers moves the favourite entries with them. Each command is a handful
// of set-based statements in one transaction, whatever the number of rows.
namespace channel {

inline constexpr int kTV = 0;
inline constexpr int kRadio = 1;

// Columns of tmpChannel / tmpChannelRD and of the channel grids.
enum Column {
    Longitude = 0,
    TransportNo,
    ChannelNo,
    ServiceName,
    ServiceID,
    pmtPID,
    pcrPID,
    vidPID,
    audPID,
    ttxPID,
    ParentLock,
    Scramble,
    Skip,
    AC3Flag,
    MultiAudio,
    HDTV,
    audio_channel,
    audio_mode,
    AudioVol,
    CASystemID,
    ColumnCount
};

// The receiver keeps 20 name bytes per service.
inline constexpr int kNameLength = 20;

// "tmpChannel" for TV, "tmpChannelRD" for radio.
QString DisplayTable(int serviceType);

// Empties the type's display table and fills it with the services of the
// type, of one satellite and one transponder when given, flags and audio
// settings as the texts the grid shows.
SqlStatus RefillDisplay(Store &store, int serviceType, std::optional<int> longitude,
                        std::optional<int> transportNo);
// The rows of the type's display table for the grid, in the order orderBy
// gives.
std::optional<DisplayRows> ReadDisplay(Store &store, int serviceType, const QString &orderBy);
// Writes a shown cell back to its row of the type's display table.
SqlStatus WriteDisplay(Store &store, int serviceType, qint64 rowid, const QString &field, const QString &text);

// Grid rules -----------------------------------------------------------------

// Columns whose value only comes from their drop-down list (0, 1, 10-17).
bool IsDropDownOnly(int column);
// Columns that can be typed into (3-9, 18, 19).
bool IsTyped(int column);
// The largest number a typed numeric column takes; 0 for the name.
int LimitOf(int column);
// The check applied to every keystroke: false takes the keystroke back.
// Quotes never reach a name; numbers stay within their column's limit.
bool AcceptsText(int column, const QString &text);
// Ctrl+D opens the list only in the transponder, lock and scramble columns.
bool CtrlDOpens(int column);

// The entries of the drop-down list of a column without store look-ups
// (10-17); empty for the others.
QStringList FixedChoices(int column);
// Column 0: the satellites that have transponders, "(0130) Hotbird".
QStringList SatelliteChoices(Store &store);
// Column 1: the transponders of the satellite, "TP5 (11013,27500,Vertical)".
QStringList TransponderChoices(Store &store, int longitude);
// The entry preselected for a cell showing text; -1 for none.
int PreselectedChoice(int column, const QString &cellText, const QStringList &entries);
// The cell text a chosen entry gives.
QString ShownChoice(int column, const QString &entry);

// The stored value of a typed number cell: 0 when empty.
qint64 NumberOf(const QString &text);

// Writes one changed cell of the service (serviceType, channelNo). A new
// satellite (column 0) also puts the service on its transponder 1. Columns
// without a store field (2) write nothing.
SqlStatus UpdateCell(Store &store, int serviceType, int channelNo, int column, const QString &text);

// Numbers ---------------------------------------------------------------------

// The largest and smallest channel number of the type, on the satellite at
// longitude unless it is -1; 0 when there is none.
int GetMaxChannelNo(Store &store, int longitude, int serviceType);
int GetMinChannelNo(Store &store, int longitude, int serviceType);

// Moves the service numbered origNo to newNo; the services between shift by
// one towards the gap it left, and the favourite entries follow. maxNo is
// the type's highest number. Nothing happens for maxNo 0, equal numbers or
// numbers outside 1..maxNo.
SqlStatus MoveChannelTo(Store &store, int serviceType, int origNo, int newNo, int maxNo);
// Move Up (-1) / Move Down (+1) of the service numbered current on the
// satellite at longitude: the target, wrapping round within the satellite's
// numbers; 0 when the satellite has none.
int StepTarget(Store &store, int serviceType, int longitude, int current, int step);

// Adding, removing, clearing -----------------------------------------------

bool ListFull(Store &store);

struct NewService {
    int longitude = 0;
    int transportNo = 0;
    int channelNo = 0;
    QString name;
    qint64 serviceID = 0;
    qint64 pmtPID = 0;
    qint64 pcrPID = 0;
    qint64 vidPID = 0;
    qint64 audPID = 0;
    bool lock = false;
    bool scramble = false;
    int audioChannel = 0;
    int audioMode = 0;
    int audioVol = 0;
};
// Inserts the service at its channel number: the services of the type from
// that number on, with their favourite entries, move up by one. A number
// outside 1 .. highest + 1 is refused.
SqlStatus Add(Store &store, int serviceType, const NewService &service);
// Removes the services with these numbers and their favourite entries, then
// closes the gaps.
SqlStatus Remove(Store &store, int serviceType, const QList<int> &channelNos);
// Removes every service of the type (on the satellite, on its transponder
// when given) with their favourite entries, then closes the gaps.
SqlStatus Clear(Store &store, int serviceType, std::optional<int> longitude, std::optional<int> transportNo);

// Tree nodes -----------------------------------------------------------------

// "S0130", "S0130TP5".
QString SatelliteKey(int longitude);
QString TransponderKey(int longitude, int transportNo);
// "[13.0E] Hotbird". A name that starts with the satellite's own position
// ("19.2E Astra 1N", as satellite lists name them) is shown without it.
QString SatelliteText(int longitude, const QString &name);
// name without a leading position equal to longitude ("19.2E ", "19.2 E ",
// "19.2°E ", "30.0W " for 3300); name itself when it has none or is nothing
// else.
QString NameWithoutPosition(int longitude, const QString &name);
// "TP5 (11013 MHz,27500 KS,Vertical)", numbers right-aligned in five places.
QString TransponderText(int transportNo, qint64 frequency, qint64 symbolRate, int polarization);

struct NodeKey {
    enum Kind { Root, Satellite, Transponder } kind = Root;
    int longitude = -1;
    int transportNo = -1;
};
// Reads a node key; anything but a satellite or transponder key is the root.
NodeKey ParseKey(const QString &key);

} // namespace channel
