// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Store;

// The channel database of a store as plain values, in the order the
// editor shows it: satellites by number, the transponders of each satellite
// by number, channels by type and number. Exporting and comparing work on
// this rather than on SQL, so both see the same database.
namespace interchange {

struct SatelliteRow {
    int satNo = 0;
    int longitude = 0;
    QString name;
    int lnbPower = 0, lnbType = 0, lnb = 0, lnbHi = 0, tone22k = 0, diseqc = 0, control12v = 0, motorPosition = 0,
        diseqcToneburst = 0, toneBurst = 0;
    // The name's bytes as the file had them ("" when it never came from one)
    // and the store's row (0 when not read from a store): what a merge needs
    // to carry an entry over whole and to change it in place.
    QByteArray nameBytes;
    qint64 rowid = 0;
};

struct TransponderRow {
    int longitude = 0;
    int transportNo = 0;
    int frequency = 0;  // MHz
    int symbolRate = 0; // kS/s
    int polarization = 0; // 0 vertical, 1 horizontal
    int control12v = 0, tone22k = 0, diseqc = 0, diseqcToneburst = 0, toneBurst = 0;
    int orgNid = 0, tpid = 0;
    int localFrequency = 0;
    qint64 rowid = 0;
};

struct ChannelRow {
    int longitude = 0;
    int transportNo = 0;
    int serviceType = 0; // 0 TV, 1 radio
    int channelNo = 0;
    QString name;
    int serviceId = 0, pmtPid = 0, pcrPid = 0, vidPid = 0, audPid = 0, ttxPid = 0;
    int parentLock = 0, scramble = 0, skip = 0, ac3 = 0, multiAudio = 0, hdtv = 0;
    int audioChannel = 0, audioMode = 0, audioVolume = 0, caSystemId = 0, pcn = 0;
    int favorites = 0; // list n (1-8) is the value 2^(n-1)
    QByteArray nameBytes;
    qint64 rowid = 0;
};

struct DatabaseSnapshot {
    QList<SatelliteRow> satellites;
    QList<TransponderRow> transponders;
    QList<ChannelRow> channels;
    // Names of the favourite lists 1-8 ("" where the store has none).
    QStringList favoriteNames;
};

constexpr int kFavoriteLists = 8;

// Reads the store; an unreadable table reads as empty.
DatabaseSnapshot ReadSnapshot(Store &store);

// The records file as loading it into an empty store and reading that
// gives it (numbers 0 made positions, a repeated longitude left out, lists
// 1-8 of the favourite mask), without the store: comparing two of the
// largest databases has no time for thousands of inserts. whole is set
// false when the file ends before the records it announces; what was read
// is given. Favourite list names are not in the file.
DatabaseSnapshot SnapshotFromRecords(const QByteArray &bytes, bool *whole = nullptr);

} // namespace interchange
