// SPDX-License-Identifier: GPL-3.0-or-later
#include "lamedb.h"

#include "receiverheader.h"

#include "interchange/lamedbfile.h"

#include "container/qmrdb.h"
#include "scriptedprompt.h"
#include "testdata.h"
#include "testsupport.h"
#include "ssu/ssuheader.h"
#include "store/records.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QSet>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace testsupport {

namespace {

// What we keep of a receiver: one Universal LNB on every satellite.
constexpr int kLnbLow = 9750;
constexpr int kLnbHigh = 10600;
constexpr int kHighBandFrom = 11700; // MHz
constexpr int kLnbTypeUniversal = 2;

using LameTransponder = lamedb::Transponder;
using LameService = lamedb::Service;
using LameDb = lamedb::File;

QByteArray encodeRecords(const LameDb &db)
{
    // A receiver holds no more than its limits (which also keep every count
    // inside its record field), so anything past them is left out: the
    // highest positions first, then transponders and services in the order
    // they are written and numbered.
    const int maxSatellites = QMRGetMaximumNetworks();
    const int maxTransponders = QMRGetMaximumTransports();
    const int maxServices = QMRGetMaximumServices();

    std::map<int, std::vector<const LameTransponder *>> byPosition; // ordered by position
    for (const LameTransponder &t : db.transponders)
        byPosition[t.position].push_back(&t);

    struct Placed {
        std::size_t satellite;
        int transportNo;
    };
    QHash<quint64, Placed> placed;
    std::vector<std::pair<int, std::vector<const LameTransponder *>>> satellites;
    int transponderTotal = 0;
    for (const auto &[position, list] : byPosition) {
        if (int(satellites.size()) == maxSatellites || transponderTotal == maxTransponders)
            break;
        std::vector<const LameTransponder *> kept;
        for (const LameTransponder *t : list) {
            if (transponderTotal == maxTransponders)
                break;
            kept.push_back(t);
            ++transponderTotal;
            placed.insert(t->key, {satellites.size(), int(kept.size())});
        }
        satellites.emplace_back(position, std::move(kept));
    }

    // Channel numbers follow the service list, each service type counting
    // on its own, as a receiver numbers what it stores.
    QHash<quint64, QList<records::Service>> servicesOf;
    std::array<int, 2> nextChannel = {1, 1};
    int serviceTotal = 0;
    for (const LameService &s : db.services) {
        if (serviceTotal == maxServices)
            break;
        if (!placed.contains(s.key))
            continue;
        records::Service r;
        // Cut to the record's width first, so no blank is left at the cut.
        r.name = records::nameBytes(s.name.left(records::kServiceNameSize).trimmed(), records::kServiceNameSize);
        // 2 is radio; 10 is radio with an advanced codec (HE-AAC).
        r.serviceType = s.isRadio() ? 1 : 0;
        r.channelNo = nextChannel[std::size_t(r.serviceType)]++;
        r.serviceId = s.serviceId;
        r.vidPid = s.pids[lamedb::Video];
        r.pcrPid = s.pids[lamedb::Pcr];
        r.ttxPid = s.pids[lamedb::Teletext];
        r.audPid = s.pids[lamedb::Audio];
        if (r.audPid == 0 && s.pids[lamedb::Ac3] != 0) {
            r.audPid = s.pids[lamedb::Ac3];
            r.ac3Flag = 1;
        }
        servicesOf[s.key].append(r);
        ++serviceTotal;
    }

    QByteArray out = records::encode(records::Info{0, int(satellites.size()), transponderTotal, serviceTotal});
    int satNo = 0;
    for (const auto &[position, list] : satellites) {
        records::Satellite sat;
        sat.name = records::nameBytes(lamedb::positionName(position), records::kSatelliteNameSize);
        sat.longitude = position;
        sat.lnb = kLnbLow;
        sat.lnbHi = kLnbHigh;
        sat.lnbType = kLnbTypeUniversal;
        sat.transponderCount = int(list.size());
        sat.satNo = ++satNo;
        out += records::encode(sat);

        int transportNo = 0;
        for (const LameTransponder *t : list) {
            // A receiver writes the TV services of a transponder before its
            // radio services, each type in channel order.
            QList<records::Service> services = servicesOf.value(t->key);
            std::stable_sort(services.begin(), services.end(),
                             [](const records::Service &a, const records::Service &b) {
                                 return a.serviceType < b.serviceType;
                             });
            records::Transponder tp;
            tp.frequency = t->frequency / 1000;
            tp.symbolRate = t->symbolRate / 1000;
            tp.polarization = lamedb::storePolarization(t->polarization);
            tp.localFrequency = tp.frequency < kHighBandFrom ? kLnbLow : kLnbHigh;
            tp.orgNid = int(t->key & 0xFFFF);
            tp.tpid = int((t->key >> 16) & 0xFFFF);
            tp.serviceCount = int(services.size());
            tp.transportNo = ++transportNo;
            out += records::encode(tp);
            for (const records::Service &s : services)
                out += records::encode(s);
        }
    }
    return out;
}

} // namespace

QByteArray lamedbRecords(const QString &lamedbPath)
{
    QFile file(lamedbPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const auto db = lamedb::parse(QString::fromUtf8(file.readAll()));
    if (!db)
        return {};
    return encodeRecords(*db);
}

bool writeRecordsDatabase(const QString &ssuPath, const QByteArray &records, int dataBanks, int backupBanks)
{
    const QString scratch = ssuPath + u".records"_s;
    QFile file(scratch);
    if (records.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(records) != records.size())
        return false;
    file.close();
    ScriptedPrompt quiet;
    const bool written =
        QMRWriteToDbFile(quiet, receiverHeader(ssu::Database), scratch, ssuPath, dataBanks, backupBanks);
    QFile::remove(scratch);
    return written;
}

bool writeLamedbDatabase(const QString &ssuPath, const QString &lamedb)
{
    return writeRecordsDatabase(ssuPath, lamedbRecords(lamedb), 8, 1);
}

QString lamedbPath()
{
    return dataFile(u"lamedb"_s);
}

} // namespace testsupport
