#include "lamedb.h"

#include "container/qmrdb.h"
#include "store/records.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QProcessEnvironment>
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
constexpr int kPolarizationVertical = 0;
constexpr int kPolarizationHorizontal = 1;
constexpr int kMaxPid = 0x1FFF;

// The PID cache entries of a service ("c:TTPPPP") we carry over.
enum CachedPid { kVideo = 0, kAudio = 1, kTeletext = 2, kPcr = 3, kAc3 = 4, kCachedPids = 5 };

struct LameTransponder {
    quint64 key = 0;
    int position = 0; // tenths of a degree east
    int frequency = 0; // kHz
    int symbolRate = 0; // symbols/s
    int polarization = 0; // 0 H, 1 V, 2 L, 3 R
};

struct LameService {
    quint64 key = 0; // of its transponder
    int serviceId = 0;
    int type = 0;
    QString name;
    std::array<int, kCachedPids> pids{}; // 0 when not cached
};

// A transponder is known by its namespace, transport stream id and original
// network id together: the same tsid:onid pair turns up on several
// satellites, and enigma2 splits a namespace further when it has to.
quint64 transponderKey(quint32 ns, quint32 tsid, quint32 onid)
{
    return (quint64(ns) << 32) | (quint64(tsid & 0xFFFF) << 16) | quint64(onid & 0xFFFF);
}

std::optional<quint32> hexField(const QString &text)
{
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok, 16);
    return ok ? std::optional<quint32>(value) : std::nullopt;
}

std::optional<int> decField(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// "ns:tsid:onid" of a transponder, or the first four fields of a service.
std::optional<quint64> keyOf(const QStringList &fields, int first)
{
    if (fields.size() < first + 3)
        return std::nullopt;
    const auto ns = hexField(fields[first]);
    const auto tsid = hexField(fields[first + 1]);
    const auto onid = hexField(fields[first + 2]);
    if (!ns || !tsid || !onid || *tsid > 0xFFFF || *onid > 0xFFFF)
        return std::nullopt;
    return transponderKey(*ns, *tsid, *onid);
}

// enigma2 keeps the DVB control codes of a name (0x86/0x87 switch emphasis on
// and off around part of it, 0x8A breaks the line). A receiver shows none of
// them, and Windows-1252 would turn each into a '?' in the record.
QString displayName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u == 0x8A)
            out.append(u' ');
        else if (u >= 0x80 && u <= 0x9F)
            continue;
        else
            out.append(c);
    }
    // The store trims names; so does the fixture, so that a load and a save
    // give its bytes back.
    return out.trimmed();
}

QString satelliteName(int position)
{
    const bool west = position > 1800;
    const int tenths = west ? 3600 - position : position;
    return u"%1.%2"_s.arg(tenths / 10).arg(tenths % 10) + (west ? u"W"_s : u"E"_s);
}

int polarizationCode(int lamedbPolarization)
{
    // Left-hand circular rides on the horizontal LNB voltage, right-hand on
    // the vertical one.
    return lamedbPolarization == 0 || lamedbPolarization == 2 ? kPolarizationHorizontal : kPolarizationVertical;
}

struct LameDb {
    std::vector<LameTransponder> transponders;
    std::vector<LameService> services;
};

// Reads the transponders (satellite ones only: cable and terrestrial entries
// are skipped, so their services fall away with them) and the services.
// Nothing when the text has no transponders section.
std::optional<LameDb> parse(const QString &text)
{
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);

    qsizetype i = lines.indexOf(u"transponders"_s);
    if (i < 0)
        return std::nullopt;
    LameDb db;
    QSet<quint64> seen;

    std::optional<quint64> current;
    for (++i; i < lines.size() && lines[i] != u"end"_s; ++i) {
        const QString &line = lines[i];
        if (line == u"/"_s) {
            current.reset();
        } else if (!line.startsWith(u'\t') && !line.startsWith(u' ')) {
            current = keyOf(line.split(u':'), 0);
        } else if (current && line.trimmed().startsWith(u"s "_s)) {
            const QStringList f = line.trimmed().mid(2).split(u':');
            if (f.size() < 3 || seen.contains(*current))
                continue;
            const auto frequency = decField(f[0]);
            const auto symbolRate = decField(f[1]);
            const auto polarization = decField(f[2]);
            const int position = int(*current >> 48);
            if (!frequency || !symbolRate || !polarization || position > 3599)
                continue;
            seen.insert(*current);
            db.transponders.push_back({*current, position, *frequency, *symbolRate, *polarization});
        }
    }

    i = lines.indexOf(u"services"_s, i);
    if (i < 0)
        return db;
    for (++i; i + 2 < lines.size() && lines[i] != u"end"_s; i += 3) {
        const QStringList head = lines[i].split(u':');
        const auto key = keyOf(head, 1);
        const auto sid = head.isEmpty() ? std::nullopt : hexField(head[0]);
        const auto type = head.size() > 4 ? decField(head[4]) : std::nullopt;
        if (!key || !sid || !type)
            continue;
        LameService service;
        service.key = *key;
        service.serviceId = int(*sid & 0xFFFF);
        service.type = *type;
        service.name = displayName(lines[i + 1]);
        for (const QString &item : lines[i + 2].split(u',')) {
            // "c:" is the PID cache; "C:" (capital) lists conditional-access
            // systems and must not be taken for it.
            if (!item.startsWith(u"c:"_s) || item.size() != 8)
                continue;
            const auto which = decField(item.mid(2, 2));
            const auto pid = hexField(item.mid(4, 4));
            if (which && pid && *which >= 0 && *which < kCachedPids && *pid <= kMaxPid)
                service.pids[std::size_t(*which)] = int(*pid);
        }
        db.services.push_back(service);
    }
    return db;
}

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
        r.serviceType = s.type == 2 || s.type == 10 ? 1 : 0;
        r.channelNo = nextChannel[std::size_t(r.serviceType)]++;
        r.serviceId = s.serviceId;
        r.vidPid = s.pids[kVideo];
        r.pcrPid = s.pids[kPcr];
        r.ttxPid = s.pids[kTeletext];
        r.audPid = s.pids[kAudio];
        if (r.audPid == 0 && s.pids[kAc3] != 0) {
            r.audPid = s.pids[kAc3];
            r.ac3Flag = 1;
        }
        servicesOf[s.key].append(r);
        ++serviceTotal;
    }

    QByteArray out = records::encode(records::Info{0, int(satellites.size()), transponderTotal, serviceTotal});
    int satNo = 0;
    for (const auto &[position, list] : satellites) {
        records::Satellite sat;
        sat.name = records::nameBytes(satelliteName(position), records::kSatelliteNameSize);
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
            tp.polarization = polarizationCode(t->polarization);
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
    const auto db = parse(QString::fromUtf8(file.readAll()));
    if (!db)
        return {};
    return encodeRecords(*db);
}

QString lamedbPath()
{
    QString folder = QProcessEnvironment::systemEnvironment().value(u"DORVIK_SHARED_DATA"_s);
    if (folder.isEmpty()) {
        // Run outside CTest: the field data sits beside the source tree.
        folder = QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + u"/../../../shared/data"_s;
    }
    return QDir::cleanPath(folder + u"/lamedb"_s);
}

} // namespace testsupport
