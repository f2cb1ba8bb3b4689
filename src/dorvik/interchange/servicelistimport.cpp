// SPDX-License-Identifier: GPL-3.0-or-later
#include "servicelistimport.h"

#include "editor/networkedits.h"
#include "interchange/databasesnapshot.h"
#include "store/store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace interchange {

namespace {

// A service of the list by its transponder, its id and its type; or, for
// a reference whose type the list does not have, by its kind (type -1 TV,
// -2 radio): lists have the same ids as a TV and a radio service, and as
// services of two TV types.
struct ServiceKey {
    quint64 transponder;
    int serviceId;
    int type;
    bool operator==(const ServiceKey &) const = default;
};

size_t qHash(const ServiceKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.transponder, key.serviceId, key.type);
}

int kindKey(bool radio)
{
    return radio ? -2 : -1;
}

// Services of the list by key; a key the list holds more than once (a
// channel kept twice) has each copy in order.
using ServiceIndex = QHash<ServiceKey, QList<int>>;

// The services of the list a bouquet names, in its order, each once. A
// reference takes the service of its ids and type, as enigma2 compares
// them; a type the list does not have for those ids takes one of the same
// kind (TV or radio), and the other kind when the list has only that one.
// The n-th reference to a service kept twice is its n-th copy; references
// to services the list lacks are counted.
QList<int> indicesOf(const bouquets::Bouquet &bouquet, const ServiceIndex &index, int *missing)
{
    QList<int> out;
    QSet<int> used;
    for (const bouquets::ServiceRef &r : bouquet.services) {
        const quint64 transponder = lamedb::transponderKey(r.ns, quint32(r.tsid), quint32(r.onid));
        const bool radio = lamedb::Service::isRadioType(r.type);
        auto found = index.constFind(ServiceKey{transponder, r.serviceId, r.type});
        if (found == index.constEnd())
            found = index.constFind(ServiceKey{transponder, r.serviceId, kindKey(radio)});
        if (found == index.constEnd())
            found = index.constFind(ServiceKey{transponder, r.serviceId, kindKey(!radio)});
        if (found == index.constEnd()) {
            if (missing)
                ++*missing;
            continue;
        }
        for (int i : *found)
            if (!used.contains(i)) {
                used.insert(i);
                out.append(i);
                break;
            }
    }
    return out;
}

// The bouquet holding every service of the type the import places; -1 when
// none does. With no such service at all, only a bouquet naming nothing
// (as our own export writes it) counts as that list.
int mainBouquet(const QList<bouquets::Bouquet> &list, const QSet<int> &wanted, const ServiceIndex &index)
{
    QSet<QString> tried; // a bouquet named again is the same bouquet
    for (qsizetype b = 0; b < list.size(); ++b) {
        if (wanted.isEmpty()) {
            if (list[b].services.isEmpty())
                return int(b);
            continue;
        }
        if (list[b].services.size() < wanted.size() || tried.contains(list[b].fileName))
            continue;
        tried.insert(list[b].fileName);
        int covered = 0;
        for (int i : indicesOf(list[b], index, nullptr))
            covered += wanted.contains(i) ? 1 : 0;
        if (covered == wanted.size())
            return int(b);
    }
    return -1;
}

QSet<int> listsWithMembers(Store &store)
{
    QSet<int> lists;
    QSqlQuery query(store.database());
    if (query.exec(u"SELECT DISTINCT ListNo FROM FavoriteListMember"_s))
        while (query.next())
            lists.insert(query.value(0).toInt());
    return lists;
}

quint64 memberKey(int listNo, int serviceType, int channelNo)
{
    return (quint64(quint32(listNo)) << 40) | (quint64(quint32(serviceType) & 0xFF) << 32) | quint32(channelNo);
}

// The favourite entries already there, so that none is added twice.
QSet<quint64> memberships(Store &store)
{
    QSet<quint64> out;
    QSqlQuery query(store.database());
    if (query.exec(u"SELECT ListNo, ServiceType, ChannelNo FROM FavoriteListMember"_s))
        while (query.next())
            out.insert(memberKey(query.value(0).toInt(), query.value(1).toInt(), query.value(2).toInt()));
    return out;
}

QSet<int> longitudes(Store &store)
{
    QSet<int> out;
    QSqlQuery query(store.database());
    if (query.exec(u"SELECT Longitude FROM SatNetwork"_s))
        while (query.next())
            out.insert(query.value(0).toInt());
    return out;
}

SqlStatus nameSatellites(Store &store, const QSet<int> &before, const QList<satellitesxml::Satellite> &satellites,
                         ImportReport &report)
{
    const QSet<int> after = longitudes(store);
    for (const satellitesxml::Satellite &s : satellites) {
        if (before.contains(s.longitude) || !after.contains(s.longitude))
            continue;
        bool transliterated = false;
        const QString name = network::CleanName(asciiName(s.name, &transliterated).left(network::kNameLength).trimmed());
        if (name.isEmpty())
            continue;
        if (SqlStatus failed = store.exec(u"UPDATE SatNetwork SET SatName=? WHERE Longitude=?"_s, {name, s.longitude}))
            return failed;
        ++report.satellitesNamed;
        if (transliterated)
            ++report.namesTransliterated;
    }
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> ReadListFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = u"Open file "_s + path + u" failed! ("_s + file.errorString() + u")"_s;
        return std::nullopt;
    }
    QByteArray bytes = file.read(lamedb::kMaxFileSize + 1);
    if (bytes.size() > lamedb::kMaxFileSize) {
        if (error)
            *error = path + u" is larger than %1 MB, far more than a receiver's settings file; it was not read."_s
                                .arg(lamedb::kMaxFileSize / (1024 * 1024));
        return std::nullopt;
    }
    return bytes;
}

std::optional<ServiceListFiles> ReadServiceListFiles(const QString &lamedbPath, QString *error)
{
    const std::optional<QByteArray> bytes = ReadListFile(lamedbPath, error);
    if (!bytes)
        return std::nullopt;
    const std::optional<lamedb::File> services = lamedb::parseBytes(*bytes, error);
    if (!services)
        return std::nullopt;
    ServiceListFiles files;
    files.services = *services;
    const QString folder = QFileInfo(lamedbPath).absolutePath();
    files.bouquets = bouquets::ReadBouquets(folder);
    if (const auto xml = ReadListFile(QDir(folder).filePath(u"satellites.xml"_s), nullptr))
        if (const auto list = satellitesxml::parse(*xml))
            files.satellites = list->satellites;
    return files;
}

ImportReport ImportServiceList(Store &store, const ServiceListFiles &files, const ImportOptions &options)
{
    Store::Transaction transaction(store);
    const lamedb::File &list = files.services;
    const bouquets::BouquetList &bq = files.bouquets;

    // The services the import can place: those on a satellite transponder
    // of the list (DVB-S2 ones only when asked for).
    QSet<quint64> transponders;
    for (const lamedb::Transponder &t : list.transponders)
        if (!t.dvbS2 || options.includeDvbS2)
            transponders.insert(t.key);
    ServiceIndex index;
    QSet<int> wanted[2];
    for (qsizetype i = 0; i < list.services.size(); ++i) {
        const lamedb::Service &s = list.services[i];
        index[ServiceKey{s.key, s.serviceId, s.type}].append(int(i));
        index[ServiceKey{s.key, s.serviceId, kindKey(s.isRadio())}].append(int(i));
        if (transponders.contains(s.key))
            wanted[s.isRadio() ? 1 : 0].insert(int(i));
    }

    // The channel order: the main bouquet's services first (each type counts
    // its numbers on its own), then the rest in the list's order.
    const QList<bouquets::Bouquet> *byType[2] = {&bq.tv, &bq.radio};
    int main[2] = {-1, -1};
    int missing = 0;
    QList<int> order;
    QSet<int> ordered;
    for (int type : {0, 1}) {
        main[type] = mainBouquet(*byType[type], wanted[type], index);
        if (main[type] < 0)
            continue;
        for (int i : indicesOf((*byType[type])[main[type]], index, &missing))
            if (wanted[type].contains(i) && !ordered.contains(i)) {
                ordered.insert(i);
                order.append(i);
            }
    }
    for (qsizetype i = 0; i < list.services.size(); ++i)
        if (!ordered.contains(int(i)))
            order.append(int(i));
    lamedb::File reordered = list;
    reordered.services.clear();
    for (int i : std::as_const(order))
        reordered.services.append(list.services[i]);

    const QSet<int> before = longitudes(store);
    const QSet<int> listsInUse = listsWithMembers(store);
    QSet<quint64> members = memberships(store);
    QList<int> channels;
    ImportReport report = ImportServices(store, reordered, &channels, options);
    report.orderFromBouquet = !report.failed && (main[0] >= 0 || main[1] >= 0) && !ordered.isEmpty();
    report.bouquetProblems = bq.problems;
    report.bouquetReasons = bq.reasons;
    if (report.failed)
        return report;
    QHash<int, int> channelOf; // index in the list -> channel number
    for (qsizetype n = 0; n < order.size(); ++n)
        if (channels.value(n))
            channelOf.insert(order[n], channels[n]);

    // The favourite lists: bouquet n of each type (the main one left out).
    // A bouquet named in both lists (a "mix" of TV and radio) is one list,
    // where bouquets.tv places it.
    QList<const bouquets::Bouquet *> groups[2];
    QSet<QString> tvFiles;
    for (int type : {0, 1})
        for (qsizetype b = 0; b < byType[type]->size(); ++b) {
            const bouquets::Bouquet &bouquet = (*byType[type])[b];
            if (type == 0)
                tvFiles.insert(bouquet.fileName);
            if (b != main[type] && (type == 0 || !tvFiles.contains(bouquet.fileName)))
                groups[type].append(&bouquet);
        }
    const qsizetype groupCount = qMax(groups[0].size(), groups[1].size());
    for (qsizetype n = 0; n < groupCount && !report.failed; ++n) {
        const int listNo = int(n) + 1;
        if (listNo > kFavoriteLists) {
            report.bouquetsLeftOut += int(groups[0].size() > n) + int(groups[1].size() > n);
            continue;
        }
        ++report.favoriteLists;
        QString name;
        for (int type : {0, 1}) {
            if (n >= groups[type].size())
                continue;
            const bouquets::Bouquet &bouquet = *groups[type][n];
            if (name.isEmpty())
                name = bouquet.name.trimmed();
            for (int i : indicesOf(bouquet, index, &missing)) {
                const int channel = channelOf.value(i);
                if (!channel)
                    continue;
                const int serviceType = list.services[i].isRadio() ? 1 : 0;
                const quint64 member = memberKey(listNo, serviceType, channel);
                if (members.contains(member)) {
                    ++report.favoritesPresent;
                    continue;
                }
                members.insert(member);
                if ((report.failed = store.exec(
                         u"INSERT INTO FavoriteListMember (ListNo,SystemType,ServiceType,ChannelNo) VALUES (?,0,?,?)"_s,
                         {listNo, serviceType, channel})))
                    break;
                ++report.favoritesAdded;
            }
        }
        if (!report.failed && !name.isEmpty() && !listsInUse.contains(listNo))
            report.failed = store.exec(u"UPDATE FavoriteList SET ListName=? WHERE ListNo=?"_s, {name, listNo});
    }
    report.bouquetEntriesMissing = missing;

    if (!report.failed)
        report.failed = nameSatellites(store, before, files.satellites, report);
    if (!report.failed && !transaction.commit())
        report.failed = SqlError{u"0"_s, u"The changes could not be committed."_s};
    if (report.failed) {
        report.satellitesAdded = report.transpondersAdded = report.servicesAdded = 0;
        report.servicesUpdated = report.transponderIdsFilled = 0;
        report.satellitesUniversal = report.satellitesCBand = 0;
        report.favoritesAdded = report.favoriteLists = report.satellitesNamed = 0;
    }
    return report;
}

} // namespace interchange
