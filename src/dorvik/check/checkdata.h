// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/store.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

// The channel database as the check reads it: every row of the data tables
// once, in plain structs, so that the rules run over memory and not SQL.
namespace dbcheck {

struct SatelliteRow {
    qint64 rowid = 0;
    int satNo = 0;
    int longitude = 0;
    QString name;
    QByteArray nameBytes;
    int lnbPower = 0;
    int lnbType = 0;
    int lnb = 0;
    int lnbHi = 0;
    int diseqc = 0;
    int motorPosition = 0;
    int toneBurst = 0;
};

struct TransponderRow {
    qint64 rowid = 0;
    int longitude = 0;
    int transportNo = 0;
    int frequency = 0;
    int symbolRate = 0;
    int polarization = 0;
};

struct ServiceRow {
    qint64 rowid = 0;
    int longitude = 0;
    int transportNo = 0;
    int serviceType = 0;
    int channelNo = 0;
    QString name;
    QByteArray nameBytes;
    int serviceId = 0;
    int pids[5] = {}; // PMT, PCR, video, audio, teletext
};

struct FavoriteRow {
    qint64 rowid = 0;
    int listNo = 0;
    int serviceType = 0;
    int channelNo = 0;
};

struct Database {
    std::vector<SatelliteRow> satellites;     // by SatNo
    std::vector<TransponderRow> transponders; // by longitude and number
    std::vector<ServiceRow> services;         // by type and channel number
    std::vector<FavoriteRow> favorites;       // by list, type and channel number
    QHash<int, QString> listNames;            // by list number
};

// Nothing when a table cannot be read; error then says why.
std::optional<Database> ReadDatabase(Store &store, SqlError *error);

} // namespace dbcheck
