// SPDX-License-Identifier: GPL-3.0-or-later
#include "importstore.h"

#include "container/qmrdb.h"
#include "editor/networkedits.h"
#include "store/maintenance.h"

#include <QSqlError>
#include <QSqlQuery>

#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace interchange {

namespace {

constexpr int kLnbPower1318 = 2; // "13/18V": the receiver switches by polarisation
constexpr int kLnbTypeC = 0;
constexpr int kLnbTypeUniversal = 2;
constexpr int kLnbC = 5150;
constexpr int kLnbLow = 9750;
constexpr int kLnbHigh = 10600;
constexpr int kServiceNameLength = 20;
// Two listings of one transponder may differ by a MHz or two.
constexpr int kSameFrequency = 2;

// The fields an import writes and updates, in this order.
enum Field { Name, Pcr, Video, Audio, Teletext, Scramble, Ac3, Hdtv, CaSystem, Fields };

quint64 serviceKey(int longitude, int transportNo, int serviceId, int type)
{
    return (quint64(quint32(longitude)) << 40) | (quint64(transportNo & 0xFFFFF) << 20)
        | (quint64(serviceId & 0xFFFF) << 1) | quint64(type & 1);
}

QVariantList serviceValues(const lamedb::Service &s)
{
    int audio = s.pids[lamedb::Audio];
    int ac3 = 0;
    if (audio == 0 && s.pids[lamedb::Ac3] != 0) {
        audio = s.pids[lamedb::Ac3];
        ac3 = 1;
    }
    return {s.name.left(kServiceNameLength).trimmed(),
            s.pids[lamedb::Pcr],
            s.pids[lamedb::Video],
            audio,
            s.pids[lamedb::Teletext],
            s.scrambled ? 1 : 0,
            ac3,
            !s.isRadio() && s.isHd() ? 1 : 0,
            s.caSystemId};
}

} // namespace

ImportStore::ImportStore(Store &store)
    : m_store(store)
{
    QSqlQuery query(store.database());
    query.setForwardOnly(true);
    query.exec(u"SELECT Longitude FROM SatNetwork"_s);
    while (query.next())
        m_satellites.insert(query.value(0).toInt(), {});
    query.exec(u"SELECT Longitude, TransportNo, Frequency, Polarization, OrgNID, TPID FROM SatTransponder"_s);
    while (query.next()) {
        m_satellites[query.value(0).toInt()].append({query.value(1).toInt(), query.value(2).toInt(),
                                                     query.value(3).toInt(), query.value(4).toInt(),
                                                     query.value(5).toInt()});
        ++m_transponders;
    }
    query.exec(u"SELECT Longitude, TransportNo, ServiceType, ChannelNo, ServiceID, ServiceName, pcrPID, vidPID, "
               u"audPID, ttxPID, Scramble, AC3Flag, HDTV, CASystemID FROM SatService ORDER BY ServiceType, ChannelNo"_s);
    while (query.next()) {
        const int type = query.value(2).toInt();
        KnownService known;
        known.channelNo = query.value(3).toInt();
        known.values << query.value(5).toString();
        for (int c = 6; c < 14; ++c)
            known.values << query.value(c).toInt();
        m_services[serviceKey(query.value(0).toInt(), query.value(1).toInt(), query.value(4).toInt(), type)].append(
            known);
    }
    for (int type : {0, 1}) {
        m_nextChannel[type]
            = int(MaxValue(store, u"ChannelNo"_s, u"FROM SatService WHERE ServiceType=?"_s, {type})) + 1;
        m_serviceCount[type] = CountRows(store, u"FROM SatService WHERE ServiceType=?"_s, {type});
    }
}

ImportStore::~ImportStore() = default;

bool ImportStore::satellitesFull() const
{
    return m_satellites.size() >= QMRGetMaximumNetworks();
}

bool ImportStore::transpondersFull() const
{
    return m_transponders >= QMRGetMaximumTransports();
}

bool ImportStore::servicesFull(int type) const
{
    return m_serviceCount[type] >= QMRGetMaximumServices();
}

SqlStatus ImportStore::run(std::unique_ptr<QSqlQuery> &query, const QString &sql, const QVariantList &values)
{
    // Prepared once, so thousands of rows take moments.
    if (!query) {
        query = std::make_unique<QSqlQuery>(m_store.database());
        query->prepare(sql);
    }
    for (int i = 0; i < values.size(); ++i)
        query->bindValue(i, values[i]);
    if (!query->exec())
        return SqlError{u"0"_s, query->lastError().text()};
    return std::nullopt;
}

SqlStatus ImportStore::addSatellite(int longitude, const QString &name, bool kuBand)
{
    int satNo = 0;
    if (SqlStatus failed = network::Add(m_store, longitude, name.left(network::kNameLength).trimmed(), &satNo))
        return failed;
    // Add New's satellite has the LNB power off, which tunes nothing on a
    // dish fed straight from the receiver.
    if (SqlStatus failed = m_store.exec(u"UPDATE SatNetwork SET LNBPower=?, LNBType=?, LNB=?, LNB_Hi=? WHERE Longitude=?"_s,
                                        {kLnbPower1318, kuBand ? kLnbTypeUniversal : kLnbTypeC,
                                         kuBand ? kLnbLow : kLnbC, kuBand ? kLnbHigh : 0, longitude}))
        return failed;
    m_satellites.insert(longitude, {});
    return std::nullopt;
}

int ImportStore::findTransponder(int longitude, int frequency, int polarization) const
{
    for (const KnownTransponder &t : m_satellites.value(longitude))
        if (t.polarization == polarization && std::abs(t.frequency - frequency) <= kSameFrequency)
            return t.number;
    return 0;
}

SqlStatus ImportStore::fillTransponderIds(int longitude, int number, int onid, int tsid, bool *filled)
{
    *filled = false;
    for (KnownTransponder &t : m_satellites[longitude]) {
        if (t.number != number)
            continue;
        if (t.onid != 0 || t.tsid != 0 || (onid == 0 && tsid == 0))
            return std::nullopt;
        if (SqlStatus failed = m_store.exec(
                u"UPDATE SatTransponder SET OrgNID=?, TPID=? WHERE Longitude=? AND TransportNo=?"_s,
                {onid, tsid, longitude, number}))
            return failed;
        t.onid = onid;
        t.tsid = tsid;
        *filled = true;
        return std::nullopt;
    }
    return std::nullopt;
}

SqlStatus ImportStore::addTransponder(int longitude, int frequency, int symbolRate, int polarization, int onid,
                                      int tsid, int *number)
{
    QList<KnownTransponder> &list = m_satellites[longitude];
    int highest = 0;
    for (const KnownTransponder &t : list)
        highest = qMax(highest, t.number);
    *number = highest + 1;
    // A new transponder takes its satellite's antenna settings, as Add New
    // does; read once per satellite.
    const auto antenna = m_antenna.constFind(longitude);
    QVariantList settings;
    if (antenna != m_antenna.constEnd()) {
        settings = *antenna;
    } else {
        QSqlQuery query(m_store.database());
        query.prepare(u"SELECT Control12V, \"22KTone\", DiSEqC, DiSEqC_Toneburst, ToneBurst, LNB "
                      u"FROM SatNetwork WHERE Longitude=?"_s);
        query.addBindValue(longitude);
        if (!query.exec())
            return SqlError{u"0"_s, query.lastError().text()};
        const bool found = query.next();
        for (int c = 0; c < 6; ++c)
            settings << (found ? query.value(c).toInt() : 0);
        m_antenna.insert(longitude, settings);
    }
    if (SqlStatus failed = run(m_insertTransponder,
                               u"INSERT INTO SatTransponder (Longitude,TransportNo,Frequency,SymbolRate,Polarization,"
                               u"Control12V,Tone22K,DiSEqC,DiSEqC_Toneburst,ToneBurst,OrgNID,TPID,LocalFrequency) "
                               u"VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)"_s,
                               {longitude, *number, frequency, symbolRate, polarization, settings[0], settings[1],
                                settings[2], settings[3], settings[4], onid, tsid, settings[5]}))
        return failed;
    list.append({*number, frequency, polarization, onid, tsid});
    ++m_transponders;
    return std::nullopt;
}

SqlStatus ImportStore::addService(int longitude, int transportNo, const lamedb::Service &s)
{
    const int type = s.isRadio() ? 1 : 0;
    const QVariantList v = serviceValues(s);
    if (SqlStatus failed = run(
            m_insertService,
            u"INSERT INTO SatService (Longitude,TransportNo,ServiceType,ChannelNo,ServiceName,ServiceID,pmtPID,"
            u"pcrPID,vidPID,audPID,ttxPID,ParentLock,Scramble,Skip,AC3Flag,MultiAudio,HDTV,audio_channel,"
            u"audio_mode,AudioVol,CASystemID,PCN) VALUES (?,?,?,?,?,?,0,?,?,?,?,0,?,0,?,0,?,0,0,0,?,0)"_s,
            {longitude, transportNo, type, m_nextChannel[type], v[Name], s.serviceId, v[Pcr], v[Video], v[Audio],
             v[Teletext], v[Scramble], v[Ac3], v[Hdtv], v[CaSystem]}))
        return failed;
    ++m_nextChannel[type];
    ++m_serviceCount[type];
    return std::nullopt;
}

int ImportStore::takeService(int longitude, int transportNo, const lamedb::Service &s, QVariantList *values)
{
    auto found = m_services.find(serviceKey(longitude, transportNo, s.serviceId, s.isRadio() ? 1 : 0));
    if (found == m_services.end())
        return 0;
    const QVariantList wanted = serviceValues(s);
    KnownService *best = nullptr;
    int bestScore = -1;
    for (KnownService &known : *found) {
        if (known.taken)
            continue;
        const int score = (known.values[Hdtv] == wanted[Hdtv] ? 2 : 0) + (known.values[Name] == wanted[Name] ? 1 : 0);
        if (score > bestScore) {
            best = &known;
            bestScore = score;
        }
    }
    if (!best)
        return 0;
    best->taken = true;
    *values = best->values;
    return best->channelNo;
}

SqlStatus ImportStore::updateService(int type, int channelNo, const QVariantList &old, const lamedb::Service &s,
                                     bool *changed)
{
    *changed = false;
    QVariantList wanted = serviceValues(s);
    if (old.size() != Fields)
        return std::nullopt;
    // What the list cannot say stays: a CA system of a channel it lists as
    // free, the HD flag of a radio channel.
    if (!s.scrambled)
        wanted[CaSystem] = old[CaSystem];
    if (type == 1)
        wanted[Hdtv] = old[Hdtv];
    if (wanted == old)
        return std::nullopt;
    *changed = true;
    wanted << type << channelNo;
    return run(m_updateService,
               u"UPDATE SatService SET ServiceName=?, pcrPID=?, vidPID=?, audPID=?, ttxPID=?, Scramble=?, AC3Flag=?, "
               u"HDTV=?, CASystemID=? WHERE ServiceType=? AND ChannelNo=?"_s,
               wanted);
}

} // namespace interchange
