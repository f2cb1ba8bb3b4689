// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "interchange/lamedbfile.h"
#include "store/store.h"

#include <QHash>
#include <QList>
#include <QVariantList>

#include <memory>

class QSqlQuery;

// What the store holds, as the imports see it, kept up to date while they
// write, so that each question is answered without a query.
namespace interchange {

class ImportStore final {
public:
    explicit ImportStore(Store &store);
    ~ImportStore();
    ImportStore(const ImportStore &) = delete;
    ImportStore &operator=(const ImportStore &) = delete;

    bool hasSatellite(int longitude) const { return m_satellites.contains(longitude); }
    bool satellitesFull() const;
    bool transpondersFull() const;
    bool servicesFull(int type) const;

    // A new satellite, set up so that a receiver with the LNB on its own
    // input tunes it: LNB power 13/18 V, and a Universal LNB (9750/10600)
    // for Ku band or a C-band LNB (5150) otherwise.
    SqlStatus addSatellite(int longitude, const QString &name, bool kuBand);

    // The number of the transponder at that frequency and polarisation, or 0.
    int findTransponder(int longitude, int frequency, int polarization) const;
    // Gives the transponder the ids when it has none (both 0); filled tells
    // whether it did.
    SqlStatus fillTransponderIds(int longitude, int number, int onid, int tsid, bool *filled);
    SqlStatus addTransponder(int longitude, int frequency, int symbolRate, int polarization, int onid, int tsid,
                             int *number);

    // The channel number the next service of the type gets.
    int nextChannel(int type) const { return m_nextChannel[type]; }
    SqlStatus addService(int longitude, int transportNo, const lamedb::Service &s);

    // A service already in the store that s is: on the same transponder,
    // with the same service id and kind, not yet taken by another service
    // of this import (a channel kept twice is two services); the one of the
    // same HD flag and name first. Its channel number, or 0; values gets
    // what it holds.
    int takeService(int longitude, int transportNo, const lamedb::Service &s, QVariantList *values);
    // Writes name, PIDs and flags of s into the channel takeService gave
    // (old: its values); changed tells whether any differed.
    SqlStatus updateService(int type, int channelNo, const QVariantList &old, const lamedb::Service &s,
                            bool *changed);

private:
    struct KnownTransponder {
        int number;
        int frequency;
        int polarization;
        int onid;
        int tsid;
    };
    struct KnownService {
        int channelNo = 0;
        QVariantList values; // as serviceValues has them
        bool taken = false;
    };
    SqlStatus run(std::unique_ptr<QSqlQuery> &query, const QString &sql, const QVariantList &values);

    Store &m_store;
    QHash<int, QList<KnownTransponder>> m_satellites;
    QHash<int, QVariantList> m_antenna;
    // By longitude, transponder, service id and type.
    QHash<quint64, QList<KnownService>> m_services;
    std::unique_ptr<QSqlQuery> m_insertTransponder;
    std::unique_ptr<QSqlQuery> m_insertService;
    std::unique_ptr<QSqlQuery> m_updateService;
    int m_transponders = 0;
    int m_nextChannel[2] = {1, 1};
    int m_serviceCount[2] = {0, 0};
};

} // namespace interchange
