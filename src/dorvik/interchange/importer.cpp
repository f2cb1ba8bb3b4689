// SPDX-License-Identifier: GPL-3.0-or-later
#include "importer.h"

#include "container/qmrdb.h"
#include "editor/networkedits.h"
#include "store/maintenance.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdlib>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace interchange {

namespace {

constexpr int kLnbTypeUniversal = 2;
constexpr int kLnbLow = 9750;
constexpr int kLnbHigh = 10600;
constexpr int kKuBandFrom = 10700; // MHz
constexpr int kServiceNameLength = 20;
// Two listings of one transponder may differ by a MHz or two.
constexpr int kSameFrequency = 2;

struct KnownTransponder {
    int number;
    int frequency;
    int polarization;
};

// What the store holds, kept up to date while importing, so that each
// question is answered without a query.
class StoreView {
public:
    explicit StoreView(Store &store)
        : m_store(store)
    {
        QSqlQuery query(store.database());
        query.setForwardOnly(true);
        query.exec(u"SELECT Longitude FROM SatNetwork"_s);
        while (query.next())
            m_satellites.insert(query.value(0).toInt(), {});
        query.exec(u"SELECT Longitude, TransportNo, Frequency, Polarization FROM SatTransponder"_s);
        while (query.next()) {
            m_satellites[query.value(0).toInt()].append(
                {query.value(1).toInt(), query.value(2).toInt(), query.value(3).toInt()});
            ++m_transponders;
        }
        for (int type : {0, 1})
            m_nextChannel[type]
                = int(MaxValue(store, u"ChannelNo"_s, u"FROM SatService WHERE ServiceType=?"_s, {type})) + 1;
        m_services[0] = CountRows(store, u"FROM SatService WHERE ServiceType=0"_s);
        m_services[1] = CountRows(store, u"FROM SatService WHERE ServiceType=1"_s);
    }

    bool hasSatellite(int longitude) const { return m_satellites.contains(longitude); }
    bool satellitesFull() const { return m_satellites.size() >= QMRGetMaximumNetworks(); }
    bool transpondersFull() const { return m_transponders >= QMRGetMaximumTransports(); }
    bool servicesFull(int type) const { return m_services[type] >= QMRGetMaximumServices(); }

    SqlStatus addSatellite(int longitude, const QString &name, bool kuBand)
    {
        int satNo = 0;
        if (SqlStatus failed = network::Add(m_store, longitude, name.left(network::kNameLength).trimmed(), &satNo))
            return failed;
        // A Ku-band satellite is received with a Universal LNB; the new
        // satellite's defaults are those of a C-band dish.
        if (kuBand)
            if (SqlStatus failed = m_store.exec(
                    u"UPDATE SatNetwork SET LNBType=?, LNB=?, LNB_Hi=? WHERE Longitude=?"_s,
                    {kLnbTypeUniversal, kLnbLow, kLnbHigh, longitude}))
                return failed;
        m_satellites.insert(longitude, {});
        return std::nullopt;
    }

    // The number of the transponder at that frequency and polarisation, or 0.
    int findTransponder(int longitude, int frequency, int polarization) const
    {
        for (const KnownTransponder &t : m_satellites.value(longitude))
            if (t.polarization == polarization && std::abs(t.frequency - frequency) <= kSameFrequency)
                return t.number;
        return 0;
    }

    SqlStatus addTransponder(int longitude, int frequency, int symbolRate, int polarization, int onid, int tsid,
                             int *number)
    {
        QList<KnownTransponder> &list = m_satellites[longitude];
        int highest = 0;
        for (const KnownTransponder &t : list)
            highest = qMax(highest, t.number);
        *number = highest + 1;
        // A new transponder takes its satellite's antenna settings, as Add
        // New does; read once per satellite, inserted by one prepared
        // statement, so thousands of transponders take moments.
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
        if (!m_insertTransponder) {
            m_insertTransponder = std::make_unique<QSqlQuery>(m_store.database());
            m_insertTransponder->prepare(
                u"INSERT INTO SatTransponder (Longitude,TransportNo,Frequency,SymbolRate,Polarization,Control12V,"
                u"Tone22K,DiSEqC,DiSEqC_Toneburst,ToneBurst,OrgNID,TPID,LocalFrequency) "
                u"VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)"_s);
        }
        const QVariantList values{longitude, *number, frequency, symbolRate, polarization, settings[0], settings[1],
                                  settings[2], settings[3], settings[4], onid, tsid, settings[5]};
        for (int i = 0; i < values.size(); ++i)
            m_insertTransponder->bindValue(i, values[i]);
        if (!m_insertTransponder->exec())
            return SqlError{u"0"_s, m_insertTransponder->lastError().text()};
        list.append({*number, frequency, polarization});
        ++m_transponders;
        return std::nullopt;
    }

    // The channel number the next service of the type gets.
    int nextChannel(int type) const { return m_nextChannel[type]; }

    SqlStatus addService(int longitude, int transportNo, const lamedb::Service &s)
    {
        const int type = s.isRadio() ? 1 : 0;
        int audio = s.pids[lamedb::Audio];
        int ac3 = 0;
        if (audio == 0 && s.pids[lamedb::Ac3] != 0) {
            audio = s.pids[lamedb::Ac3];
            ac3 = 1;
        }
        if (!m_insertService) {
            m_insertService = std::make_unique<QSqlQuery>(m_store.database());
            m_insertService->prepare(
                u"INSERT INTO SatService (Longitude,TransportNo,ServiceType,ChannelNo,ServiceName,ServiceID,pmtPID,"
                u"pcrPID,vidPID,audPID,ttxPID,ParentLock,Scramble,Skip,AC3Flag,MultiAudio,HDTV,audio_channel,"
                u"audio_mode,AudioVol,CASystemID,PCN) VALUES (?,?,?,?,?,?,0,?,?,?,?,0,?,0,?,0,?,0,0,0,?,0)"_s);
        }
        const QVariantList values{longitude,
                                  transportNo,
                                  type,
                                  m_nextChannel[type],
                                  s.name.left(kServiceNameLength).trimmed(),
                                  s.serviceId,
                                  s.pids[lamedb::Pcr],
                                  s.pids[lamedb::Video],
                                  audio,
                                  s.pids[lamedb::Teletext],
                                  s.scrambled ? 1 : 0,
                                  ac3,
                                  !s.isRadio() && s.isHd() ? 1 : 0,
                                  s.caSystemId};
        for (int i = 0; i < values.size(); ++i)
            m_insertService->bindValue(i, values[i]);
        if (!m_insertService->exec())
            return SqlError{u"0"_s, m_insertService->lastError().text()};
        ++m_nextChannel[type];
        ++m_services[type];
        return std::nullopt;
    }

private:
    Store &m_store;
    QHash<int, QList<KnownTransponder>> m_satellites;
    QHash<int, QVariantList> m_antenna;
    std::unique_ptr<QSqlQuery> m_insertTransponder;
    std::unique_ptr<QSqlQuery> m_insertService;
    int m_transponders = 0;
    int m_nextChannel[2] = {1, 1};
    int m_services[2] = {0, 0};
};

// Letters whose Unicode form does not decompose into a base letter and
// marks.
QString spelledOut(char16_t c)
{
    switch (c) {
    case u'ß':
        return u"ss"_s;
    case u'æ':
        return u"ae"_s;
    case u'Æ':
        return u"AE"_s;
    case u'œ':
        return u"oe"_s;
    case u'Œ':
        return u"OE"_s;
    case u'ø':
        return u"o"_s;
    case u'Ø':
        return u"O"_s;
    case u'đ':
    case u'ð':
        return u"d"_s;
    case u'Đ':
    case u'Ð':
        return u"D"_s;
    case u'ł':
        return u"l"_s;
    case u'Ł':
        return u"L"_s;
    case u'þ':
        return u"th"_s;
    case u'Þ':
        return u"TH"_s;
    case u'ı':
        return u"i"_s;
    default:
        return {};
    }
}

bool anyKuBand(const QList<satellitesxml::Transponder> &transponders)
{
    for (const satellitesxml::Transponder &t : transponders)
        if (t.frequency >= kKuBandFrom)
            return true;
    return false;
}

ImportReport finish(Store::Transaction &transaction, ImportReport report)
{
    if (!report.failed && !transaction.commit())
        report.failed = SqlError{u"0"_s, u"The changes could not be committed."_s};
    if (report.failed) {
        // Rolled back: nothing of it is in the store.
        report.satellitesAdded = report.transpondersAdded = report.servicesAdded = 0;
        report.namesTransliterated = 0;
    }
    return report;
}

QString count(int n, const QString &one, const QString &many)
{
    return QString::number(n) + u' ' + (n == 1 ? one : many);
}

} // namespace

QString ImportReport::summary() const
{
    if (failed)
        return u"Nothing was imported: "_s + failed->text();
    QStringList lines;
    lines << u"Added "_s + count(satellitesAdded, u"satellite"_s, u"satellites"_s) + u", "_s
            + count(transpondersAdded, u"transponder"_s, u"transponders"_s) + u" and "_s
            + count(servicesAdded, u"service"_s, u"services"_s) + u"."_s;
    if (transpondersPresent)
        lines << count(transpondersPresent, u"transponder was"_s, u"transponders were"_s) + u" already there."_s;
    if (satellitesLeftOut + transpondersLeftOut + servicesLeftOut)
        lines << u"Left out because the database is full: "_s + count(satellitesLeftOut, u"satellite"_s, u"satellites"_s)
                + u", "_s + count(transpondersLeftOut, u"transponder"_s, u"transponders"_s) + u", "_s
                + count(servicesLeftOut, u"service"_s, u"services"_s) + u"."_s;
    if (namesTransliterated)
        lines << count(namesTransliterated, u"name was"_s, u"names were"_s)
                + u" written in ASCII letters, since the receiver shows no others."_s;
    if (servicesWithoutTransponder)
        lines << count(servicesWithoutTransponder, u"service was"_s, u"services were"_s)
                + u" left out with its transponder (not a satellite one, or not imported)."_s;
    if (skipped)
        lines << count(skipped, u"entry"_s, u"entries"_s) + u" of the file could not be read and were skipped ("_s
                + skipReasons.join(u"; "_s) + u")."_s;
    if (satellitesNamed)
        lines << count(satellitesNamed, u"satellite was"_s, u"satellites were"_s)
                + u" named after the satellites.xml beside the service list."_s;
    if (orderFromBouquet)
        lines << u"The channels are numbered in the order of the bouquet that holds them all."_s;
    if (favoriteLists)
        lines << count(favoritesAdded, u"favourite entry"_s, u"favourite entries"_s) + u" added to "_s
                + count(favoriteLists, u"favourite list"_s, u"favourite lists"_s) + u" from the bouquets."_s;
    if (bouquetsLeftOut)
        lines << count(bouquetsLeftOut, u"bouquet"_s, u"bouquets"_s)
                + u" past the eighth left out: the database holds 8 favourite lists."_s;
    if (bouquetEntriesMissing)
        lines << count(bouquetEntriesMissing, u"bouquet entry names a service"_s,
                       u"bouquet entries name services"_s)
                + u" that the service list does not have; left out."_s;
    if (bouquetProblems)
        lines << count(bouquetProblems, u"bouquet line or file"_s, u"bouquet lines or files"_s)
                + u" could not be used ("_s + bouquetReasons.join(u"; "_s) + u")."_s;
    return lines.join(u'\n');
}

QString asciiName(const QString &name, bool *changed)
{
    QString out;
    out.reserve(name.size());
    bool any = false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.unicode() < 0x80) {
            out += c;
            continue;
        }
        any = true;
        if (const QString spelled = spelledOut(c.unicode()); !spelled.isEmpty()) {
            out += spelled;
            continue;
        }
        // A letter with accents decomposes into its base letter and marks.
        const QString decomposed = c.isLetter() ? c.decomposition() : QString();
        if (!decomposed.isEmpty() && decomposed.at(0).unicode() < 0x80 && decomposed.at(0).isLetter()) {
            out += decomposed.at(0);
            continue;
        }
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate())
            ++i; // one character, one "?"
        out += u'?';
    }
    if (changed)
        *changed = any;
    return out;
}

QList<satellitesxml::Satellite> ChooseSatellites(const QList<satellitesxml::Satellite> &all,
                                                 const QList<int> &longitudes)
{
    if (longitudes.isEmpty())
        return all;
    QList<satellitesxml::Satellite> chosen;
    for (const satellitesxml::Satellite &s : all)
        if (longitudes.contains(s.longitude))
            chosen.append(s);
    return chosen;
}

ImportReport ImportSatellites(Store &store, const QList<satellitesxml::Satellite> &satellites)
{
    Store::Transaction transaction(store);
    StoreView view(store);
    ImportReport report;
    for (const satellitesxml::Satellite &sat : satellites) {
        if (!view.hasSatellite(sat.longitude)) {
            if (view.satellitesFull()) {
                ++report.satellitesLeftOut;
                report.transpondersLeftOut += int(sat.transponders.size());
                continue;
            }
            bool transliterated = false;
            QString name = asciiName(sat.name, &transliterated);
            if (transliterated)
                ++report.namesTransliterated;
            if (name.isEmpty())
                name = lamedb::positionName(sat.longitude);
            if ((report.failed = view.addSatellite(sat.longitude, name, anyKuBand(sat.transponders))))
                break;
            ++report.satellitesAdded;
        }
        for (const satellitesxml::Transponder &t : sat.transponders) {
            if (view.findTransponder(sat.longitude, t.frequency, t.polarization)) {
                ++report.transpondersPresent;
                continue;
            }
            if (view.transpondersFull()) {
                ++report.transpondersLeftOut;
                continue;
            }
            int number = 0;
            if ((report.failed
                 = view.addTransponder(sat.longitude, t.frequency, t.symbolRate, t.polarization, 0, 0, &number)))
                break;
            ++report.transpondersAdded;
        }
        if (report.failed)
            break;
    }
    return finish(transaction, report);
}

ImportReport ImportServices(Store &store, const lamedb::File &file, QList<int> *channels)
{
    if (channels)
        channels->fill(0, file.services.size());
    Store::Transaction transaction(store);
    StoreView view(store);
    ImportReport report;
    report.skipped = file.skipped;
    report.skipReasons = file.reasons;

    // The satellites first, each with every transponder the file gives it.
    QHash<int, bool> kuBand;
    for (const lamedb::Transponder &t : file.transponders)
        kuBand[t.position] = kuBand.value(t.position) || t.frequency / 1000 >= kKuBandFrom;

    struct Place {
        int longitude;
        int number;
    };
    QHash<quint64, Place> placed;
    for (const lamedb::Transponder &t : file.transponders) {
        if (!view.hasSatellite(t.position)) {
            if (view.satellitesFull()) {
                ++report.transpondersLeftOut;
                continue;
            }
            if ((report.failed = view.addSatellite(t.position, lamedb::positionName(t.position), kuBand[t.position])))
                return finish(transaction, report);
            ++report.satellitesAdded;
        }
        const int frequency = t.frequency / 1000;
        const int polarization = lamedb::storePolarization(t.polarization);
        int number = view.findTransponder(t.position, frequency, polarization);
        if (number) {
            ++report.transpondersPresent;
        } else if (view.transpondersFull()) {
            ++report.transpondersLeftOut;
            continue;
        } else {
            if ((report.failed = view.addTransponder(t.position, frequency, t.symbolRate / 1000, polarization, t.onid(),
                                                     t.tsid(), &number)))
                return finish(transaction, report);
            ++report.transpondersAdded;
        }
        placed.insert(t.key, {t.position, number});
    }

    for (qsizetype i = 0; i < file.services.size(); ++i) {
        const lamedb::Service &s = file.services[i];
        const auto place = placed.constFind(s.key);
        if (place == placed.constEnd()) {
            ++report.servicesWithoutTransponder;
            continue;
        }
        if (view.servicesFull(s.isRadio() ? 1 : 0)) {
            ++report.servicesLeftOut;
            continue;
        }
        bool transliterated = false;
        lamedb::Service ascii = s;
        ascii.name = asciiName(s.name, &transliterated);
        const int channel = view.nextChannel(s.isRadio() ? 1 : 0);
        if ((report.failed = view.addService(place->longitude, place->number, ascii)))
            return finish(transaction, report);
        if (channels)
            (*channels)[i] = channel;
        ++report.servicesAdded;
        if (transliterated)
            ++report.namesTransliterated;
    }
    return finish(transaction, report);
}

} // namespace interchange
