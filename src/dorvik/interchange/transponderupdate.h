// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "interchange/satellitesxml.h"
#include "store/store.h"

#include <QList>
#include <QString>
#include <QStringList>

// Bringing the transponders of satellites already in the database up to
// date from a newer satellites.xml. Satellites are matched by longitude,
// transponders by polarisation and a frequency within kFrequencyTolerance
// (the nearest first). A matched transponder takes the list's frequency and
// symbol rate; the list's others are added; ours the list no longer has are
// offered for removal only while no channel is on them. Nothing is written
// until ApplyTransponderUpdate gets the changes the user chose, and the
// channels stay on their transponders throughout.
namespace interchange {

// Lists round and correct frequencies by a MHz or two; neighbouring
// transponders of one polarisation lie further apart.
inline constexpr int kFrequencyTolerance = 2;

struct TransponderChange {
    enum Kind {
        Changed, // frequency or symbol rate of a transponder we have
        Added,   // in the list, not in the database
        Removed, // in the database, not in the list, no channel on it
        InUse,   // in the database, not in the list, but channels are on it: kept
    };
    Kind kind = Changed;
    int longitude = 0;
    QString satellite; // the satellite's name in the database
    int transportNo = 0; // in the database; 0 for Added
    // As the database has them (Added: as the list has them).
    int frequency = 0;
    int symbolRate = 0;
    int polarization = 0; // 0 vertical, 1 horizontal
    // Changed: the list's values.
    int newFrequency = 0;
    int newSymbolRate = 0;
    int channels = 0; // InUse: the channels on it
    bool dvbS2 = false; // Added: the list marks it DVB-S2

    // Whether it can be applied (InUse is a warning only).
    bool applicable() const { return kind != InUse; }
    // "19.2E Astra: TP5 11362 V 22000 -> 11362 V 27500" and the like.
    QString text() const;
};

struct TransponderPlan {
    QList<TransponderChange> changes;
    int satellitesCompared = 0;
    // Positions asked for that the database or the list lacks.
    QStringList notes;
};

// The changes that would bring the database's satellites at the given
// longitudes (all that the list has when empty) up to the list. A failed
// read gives an empty plan with a note.
TransponderPlan PlanTransponderUpdate(Store &store, const QList<satellitesxml::Satellite> &list,
                                      const QList<int> &longitudes);

struct TransponderUpdateReport {
    int changed = 0;
    int added = 0;
    int removed = 0;
    // A transponder meant for removal that has channels by now: kept.
    int kept = 0;
    // Set when the update was refused before anything was written.
    QString refused;
    SqlStatus failed;
    bool ok() const { return refused.isEmpty() && !failed; }
    QString summary() const;
};

// Applies the chosen changes in one transaction; warnings among them are
// ignored. When the additions would not fit the database, nothing is
// written.
TransponderUpdateReport ApplyTransponderUpdate(Store &store, const QList<TransponderChange> &changes);

} // namespace interchange
