// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/store.h"

#include <QList>
#include <QString>
#include <QStringList>

struct STBInfo;

// The check of a channel database as a whole: what will make the receiver
// misbehave or refuse (errors) and what is likely a mistake (warnings),
// each with where it is and, when there is one, the fix. It reads the store
// only; fixes are applied on request (checkfixes.h).
namespace dbcheck {

enum class Severity { Error, Warning };

enum class Kind {
    Unreadable,         // the database could not be read whole
    DataBanks,          // more data than the file's banks hold
    ReceiverBanks,      // more data or banks than the receiver's area holds
    Limit,              // more satellites, transponders or services than the format holds
    ChannelGap,         // a channel list skips numbers
    ChannelRepeat,      // two channels of a list share a number
    DanglingFavorite,   // a favourite entry names no channel, or a list that does not exist
    FavoriteTwice,      // a favourite list holds a channel twice
    ServiceOrphan,      // a channel whose transponder or satellite is missing
    TransponderOrphan,  // a transponder whose satellite is missing
    EmptyTransponder,   // a transponder without channels
    EmptySatellite,     // a satellite without transponders
    DuplicateService,   // the same channel twice on a transponder
    CloseTransponders,  // two transponders the receiver cannot tell apart
    Longitude,          // an orbital position outside 0.0 to 359.9
    Frequency,          // a frequency outside the bands the receiver tunes
    SymbolRate,         // a symbol rate outside what the tuner locks on
    Pid,                // a PID or service id outside its range
    LnbBand,            // transponders the satellite's LNB cannot bring down
    LnbPower,           // an LNB without supply
    DiseqcTwice,        // one switch port for two satellites
    MotorTwice,         // one motor position for two satellites
    MotorRange,         // a motor position or set the receiver does not have
    NameCharacters,     // a name with characters the receiver cannot show
    NameCut,            // names that repeat once cut to what the file keeps
};

// What a problem's fix does.
enum class Fix {
    None,
    RenumberChannels, // numbers the channels of each list 1..n in their order
    DropFavorite,     // removes the favourite entry
    RemoveService,    // removes the channel (and its favourite entries)
    DropTransponder,  // removes the transponder
};

// Where a problem is, in the numbers and names the user sees in the
// window. -1 (or empty) where a level does not apply.
struct Where {
    int longitude = -1;
    QString satellite;
    int transportNo = -1;
    int frequency = 0;
    int polarization = 0;
    int serviceType = -1; // 0 TV, 1 radio
    int channelNo = -1;
    QString service;
    int listNo = -1;
    QString list;

    QString text() const;
};

// The row a fix acts on. Valid until the store changes.
struct Target {
    qint64 rowid = -1;
    int longitude = -1;
    int transportNo = -1;
};

struct Problem {
    Severity severity = Severity::Warning;
    Kind kind = Kind::Unreadable;
    Where where;
    QString message;
    Fix fix = Fix::None;
    // A safe fix loses nothing the user entered; any other fix asks first.
    bool safe = false;
    Target target;

    QString fixText() const;
};

// What the check knows besides the store: the file's kind and data bank
// count (0: not known), whether the file was read whole, and the receiver
// the database is meant for (none when no receiver is linked).
struct Context {
    int fileType = 13; // ssu::Database or ssu::DefaultDatabase
    int dataBanks = 0;
    bool whole = true;
    const STBInfo *receiver = nullptr;
};

struct Report {
    QList<Problem> problems;
    int errors() const;
    int warnings() const;
    bool clean() const { return problems.isEmpty(); }
};

Report Check(Store &store, const Context &context);

// One line for a list: "error: where: message".
QString describe(const Problem &problem);

// "error" or "warning", and the kind's short name, for scripts.
QString severityName(Severity severity);
QString kindName(Kind kind);

// The two frequency bands the receiver tunes, in MHz.
inline constexpr int kLowestC = 3000;
inline constexpr int kHighestC = 4200;
inline constexpr int kLowestKu = 10700;
inline constexpr int kHighestKu = 12750;
// The tuner's input after the LNB, in MHz.
inline constexpr int kLowestIf = 950;
inline constexpr int kHighestIf = 2150;
// Symbol rates the tuner locks on, in kS/s.
inline constexpr int kLowestSymbolRate = 1000;
inline constexpr int kHighestSymbolRate = 45000;
// Two transponders of a satellite on the same polarisation closer than this
// (MHz) are one to the receiver's scan and tuning.
inline constexpr int kTuningTolerance = 2;
inline constexpr int kMostPid = 8191;
inline constexpr int kMostMotorPosition = 32;

} // namespace dbcheck
