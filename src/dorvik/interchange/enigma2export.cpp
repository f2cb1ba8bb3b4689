// SPDX-License-Identifier: GPL-3.0-or-later
#include "enigma2export.h"

#include "interchange/bouquets.h"
#include "interchange/lamedbfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QXmlStreamWriter>

#include <filesystem>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace interchange {

namespace {

// The receiver tunes from these; the database keeps neither FEC nor
// inversion, so both are left to the receiver ("auto").
constexpr int kFecAuto = 0;
constexpr int kInversionAuto = 2;

// Control characters (a line break among them) would break a line-based
// file or make the XML invalid; they become "?".
QString mended(const QString &name, int &count)
{
    QString out = name;
    bool any = false;
    for (QChar &c : out)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Surrogate) {
            c = u'?';
            any = true;
        }
    if (any)
        ++count;
    return out;
}

int enigmaPolarization(int stored)
{
    return stored == 1 ? 0 : 1; // the store: 0 vertical, 1 horizontal; enigma2: 0 H, 1 V
}

struct TransponderKey {
    quint32 ns = 0;
    int tsid = 0;
    int onid = 0;
};

// The namespace of a transponder: its orbital position in the high 16
// bits, as receivers have it, and its frequency and polarisation in the low
// ones, so that transponders whose ids are unknown (0) stay apart. The
// rare pair that still meets is moved to the next free value.
QHash<qint64, TransponderKey> transponderKeys(const DatabaseSnapshot &db)
{
    QHash<qint64, TransponderKey> keys;
    QSet<quint64> used;
    for (const TransponderRow &t : db.transponders) {
        quint32 low = (quint32(t.frequency) & 0x7FFF) | (quint32(enigmaPolarization(t.polarization)) << 15);
        quint32 ns = 0;
        for (int tries = 0; tries <= 0xFFFF; ++tries) {
            ns = (quint32(t.longitude & 0xFFFF) << 16) | ((low + quint32(tries)) & 0xFFFF);
            if (!used.contains(lamedb::transponderKey(ns, quint32(t.tpid), quint32(t.orgNid))))
                break;
        }
        used.insert(lamedb::transponderKey(ns, quint32(t.tpid), quint32(t.orgNid)));
        keys.insert((qint64(t.longitude) << 32) | quint32(t.transportNo), {ns, t.tpid & 0xFFFF, t.orgNid & 0xFFFF});
    }
    return keys;
}

// The service types a channel may be written with, the first one first:
// each kind has a few, so that two channels of the same ids and kind (one
// kept twice, or types the database does not tell apart) still get a
// reference of their own, which enigma2 needs to keep both.
QList<int> serviceTypes(const ChannelRow &c)
{
    if (c.serviceType == 1)
        return {lamedb::kRadioType, 10};
    if (c.hdtv)
        return {lamedb::kHdTvType, 31, 17, 32}; // H.264, HEVC, MPEG-2 and HEVC UHD, all HD
    return {lamedb::kTvType, 22};               // MPEG-2 and H.264 SD
}

QString hex(int value, int width)
{
    return u"%1"_s.arg(uint(value), width, 16, QChar(u'0'));
}

// A transponder's delivery part as both versions write it, after "s " (4)
// or "s:" (5): FEC and inversion auto, flags 0, the position negative west
// of 180.0E as enigma2 writes it.
QString deliveryText(const TransponderRow &t)
{
    return u"%1:%2:%3:%4:%5:%6:0"_s.arg(qint64(t.frequency) * 1000)
        .arg(qint64(t.symbolRate) * 1000)
        .arg(enigmaPolarization(t.polarization))
        .arg(kFecAuto)
        .arg(lamedb::writtenPosition(t.longitude))
        .arg(kInversionAuto);
}

// The service's data: the provider (the database knows none, and some
// receivers want the entry), cached PIDs, the CA system when scrambled.
QString serviceData(const ChannelRow &c)
{
    QStringList cache{u"p:"_s};
    const auto pid = [&cache](int which, int value) {
        if (value > 0 && value <= 0x1FFF)
            cache << u"c:"_s + hex(which, 2) + hex(value, 4);
    };
    pid(lamedb::Video, c.vidPid);
    pid(c.ac3 ? lamedb::Ac3 : lamedb::Audio, c.audPid);
    pid(lamedb::Teletext, c.ttxPid);
    pid(lamedb::Pcr, c.pcrPid);
    if (c.scramble)
        cache << u"C:"_s + hex(c.caSystemId & 0xFFFF, 4);
    return cache.join(u',');
}

struct Placed {
    const ChannelRow *channel;
    QString name;
    int type; // the service type written
};

QString keyText(const TransponderKey &k)
{
    return hex(int(k.ns), 8) + u':' + hex(k.tsid, 4) + u':' + hex(k.onid, 4);
}

QByteArray lamedbText(const DatabaseSnapshot &db, const QHash<qint64, TransponderKey> &keys,
                      const QList<Placed> &placed)
{
    QString out = u"eDVB services /4/\ntransponders\n"_s;
    for (const TransponderRow &t : db.transponders) {
        out += keyText(keys.value((qint64(t.longitude) << 32) | quint32(t.transportNo))) + u'\n';
        out += u"\ts "_s + deliveryText(t) + u"\n/\n"_s;
    }
    out += u"end\nservices\n"_s;
    for (const Placed &p : placed) {
        const ChannelRow &c = *p.channel;
        const TransponderKey k = keys.value((qint64(c.longitude) << 32) | quint32(c.transportNo));
        out += hex(c.serviceId & 0xFFFF, 4) + u':' + keyText(k) + u':' + QString::number(p.type) + u":0\n"_s;
        out += p.name + u'\n' + serviceData(c) + u'\n';
    }
    out += u"end\nHave a lot of fun!\n"_s;
    return out.toUtf8();
}

// The same as version 5, one line a transponder and a service.
QByteArray lamedb5Text(const DatabaseSnapshot &db, const QHash<qint64, TransponderKey> &keys,
                       const QList<Placed> &placed)
{
    QString out = u"eDVB services /5/\n"_s;
    for (const TransponderRow &t : db.transponders)
        out += u"t:"_s + keyText(keys.value((qint64(t.longitude) << 32) | quint32(t.transportNo))) + u",s:"_s
            + deliveryText(t) + u'\n';
    for (const Placed &p : placed) {
        const ChannelRow &c = *p.channel;
        const TransponderKey k = keys.value((qint64(c.longitude) << 32) | quint32(c.transportNo));
        out += u"s:"_s + hex(c.serviceId & 0xFFFF, 4) + u':' + keyText(k) + u':' + QString::number(p.type)
            + u":0:0,\""_s + p.name + u"\","_s + serviceData(c) + u'\n';
    }
    return out.toUtf8();
}

QByteArray satellitesXml(const DatabaseSnapshot &db, int &namesMended)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(-1); // tabs, as the public lists have them
    xml.writeStartDocument();
    xml.writeStartElement(u"satellites"_s);
    QHash<int, QList<const TransponderRow *>> transpondersOf;
    for (const TransponderRow &t : db.transponders)
        transpondersOf[t.longitude].append(&t);
    for (const SatelliteRow &s : db.satellites) {
        xml.writeStartElement(u"sat"_s);
        const QString name = mended(s.name.trimmed(), namesMended);
        xml.writeAttribute(u"name"_s, name.isEmpty() ? lamedb::positionName(s.longitude) : name);
        xml.writeAttribute(u"flags"_s, u"0"_s);
        xml.writeAttribute(u"position"_s, QString::number(s.longitude > 1800 ? s.longitude - 3600 : s.longitude));
        for (const TransponderRow *t : transpondersOf.value(s.longitude)) {
            xml.writeEmptyElement(u"transponder"_s);
            xml.writeAttribute(u"frequency"_s, QString::number(qint64(t->frequency) * 1000));
            xml.writeAttribute(u"symbol_rate"_s, QString::number(qint64(t->symbolRate) * 1000));
            xml.writeAttribute(u"polarization"_s, QString::number(enigmaPolarization(t->polarization)));
            xml.writeAttribute(u"fec_inner"_s, QString::number(kFecAuto));
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

// "news" from "News & Sport": lowercase letters and digits, the rest "_".
QString fileStem(const QString &name, int list)
{
    QString stem;
    for (const QChar c : name.toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            stem += c;
        else if (!stem.isEmpty() && !stem.endsWith(u'_'))
            stem += u'_';
    }
    while (stem.endsWith(u'_'))
        stem.chop(1);
    return stem.isEmpty() ? u"fav%1"_s.arg(list) : stem.left(40);
}

} // namespace

QString Enigma2Export::summary() const
{
    QStringList lines;
    lines << u"Wrote %1 satellite(s), %2 transponder(s), %3 TV and %4 radio channel(s) and %5 favourite bouquet(s) "
             u"in %6 file(s)."_s.arg(satellites)
                 .arg(transponders)
                 .arg(tvChannels)
                 .arg(radioChannels)
                 .arg(favoriteBouquets)
                 .arg(files.size());
    if (namesMended)
        lines << u"%1 name(s) held characters the files cannot carry and were written with \"?\" in their place."_s
                     .arg(namesMended);
    if (typesChanged)
        lines << u"%1 channel(s) share their ids and kind with another channel and were written with another "
                 u"service type of their kind (H.264 SD for TV, HEVC for HD, HE-AAC for radio), so that each "
                 u"has a reference of its own."_s.arg(typesChanged);
    if (!notApart.isEmpty())
        lines << u"%1 channel(s) could not be told apart from others of the same ids and kind; a receiver "
                 u"keeps one of each: %2."_s.arg(notApart.size())
                     .arg(notApart.mid(0, 20).join(u", "_s) + (notApart.size() > 20 ? u", ..."_s : QString()));
    if (channelsWithoutTransponder)
        lines << u"%1 channel(s) without a transponder in the database were left out."_s.arg(
            channelsWithoutTransponder);
    return lines.join(u'\n');
}

Enigma2Export BuildEnigma2Export(const DatabaseSnapshot &db)
{
    Enigma2Export result;
    const QHash<qint64, TransponderKey> keys = transponderKeys(db);

    // The channels a service list can hold, TV then radio, each in channel
    // order; the names as they will be written.
    QList<Placed> placed;
    QHash<const ChannelRow *, int> typeOf;
    QSet<QString> references;
    const auto referenceText = [&keys](const ChannelRow &c, int type) {
        const TransponderKey k = keys.value((qint64(c.longitude) << 32) | quint32(c.transportNo));
        return u"%1:%2:%3"_s.arg(type).arg(c.serviceId & 0xFFFF).arg(keyText(k));
    };
    for (const ChannelRow &c : db.channels) {
        if (!keys.contains((qint64(c.longitude) << 32) | quint32(c.transportNo))) {
            ++result.channelsWithoutTransponder;
            continue;
        }
        // The first type no channel of these ids has taken yet.
        const QString name = mended(c.name.trimmed(), result.namesMended);
        const QList<int> types = serviceTypes(c);
        int type = -1;
        for (int candidate : types)
            if (!references.contains(referenceText(c, candidate))) {
                type = candidate;
                break;
            }
        if (type < 0) {
            type = types.first();
            result.notApart << name;
        } else if (type != types.first()) {
            ++result.typesChanged;
        }
        references.insert(referenceText(c, type));
        placed.append({&c, name, type});
        typeOf.insert(&c, type);
        ++(c.serviceType == 1 ? result.radioChannels : result.tvChannels);
    }

    const auto reference = [&keys, &typeOf](const ChannelRow &c) {
        const TransponderKey k = keys.value((qint64(c.longitude) << 32) | quint32(c.transportNo));
        return bouquets::ServiceRef{typeOf.value(&c), c.serviceId & 0xFFFF, k.tsid, k.onid, k.ns};
    };

    // The favourite lists up to the last one with members are written, empty
    // ones between them too, so that each keeps its place (and number).
    int lastList = 0;
    for (const Placed &p : std::as_const(placed))
        for (int n = kFavoriteLists; n > lastList; --n)
            if (p.channel->favorites & (1 << (n - 1)))
                lastList = n;

    QList<ExportFile> bouquetFiles;
    QSet<QString> stems{u"all"_s};
    QStringList groupStems;
    QStringList groupNames;
    for (int n = 1; n <= lastList; ++n) {
        QString name = mended(db.favoriteNames.value(n - 1).trimmed(), result.namesMended);
        if (name.isEmpty())
            name = u"FAV%1"_s.arg(n);
        QString stem = fileStem(name, n);
        for (int k = 2; stems.contains(stem); ++k)
            stem = fileStem(name, n) + u'_' + QString::number(k);
        stems.insert(stem);
        groupStems << stem;
        groupNames << name;
    }
    result.favoriteBouquets = lastList;

    for (int type : {0, 1}) {
        const QString extension = type == 0 ? u"tv"_s : u"radio"_s;
        bouquets::Bouquet all;
        all.fileName = type == 0 ? QString::fromUtf16(kAllTvBouquet) : QString::fromUtf16(kAllRadioBouquet);
        all.name = type == 0 ? u"All TV"_s : u"All Radio"_s;
        QList<bouquets::Bouquet> groups(lastList);
        for (int n = 1; n <= lastList; ++n) {
            groups[n - 1].fileName = u"userbouquet."_s + groupStems[n - 1] + u'.' + extension;
            groups[n - 1].name = groupNames[n - 1];
        }
        for (const Placed &p : std::as_const(placed)) {
            const ChannelRow *c = p.channel;
            if (c->serviceType != type)
                continue;
            all.services.append(reference(*c));
            for (int n = 1; n <= lastList; ++n)
                if (c->favorites & (1 << (n - 1)))
                    groups[n - 1].services.append(reference(*c));
        }
        QList<bouquets::Bouquet> list{all};
        list += groups;
        QStringList fileNames;
        for (const bouquets::Bouquet &b : std::as_const(list)) {
            fileNames << b.fileName;
            bouquetFiles.append({b.fileName, bouquets::userBouquetText(b)});
        }
        bouquetFiles.append({u"bouquets."_s + extension,
                             bouquets::bouquetsText(type == 0 ? u"Bouquets (TV)"_s : u"Bouquets (Radio)"_s, type,
                                                    fileNames)});
    }

    result.satellites = int(db.satellites.size());
    result.transponders = int(db.transponders.size());
    result.files.append({u"lamedb"_s, lamedbText(db, keys, placed)});
    result.files.append({u"lamedb5"_s, lamedb5Text(db, keys, placed)});
    result.files += bouquetFiles;
    result.files.append({u"satellites.xml"_s, satellitesXml(db, result.namesMended)});
    return result;
}

bool WriteFilesTogether(const QString &folder, const QList<ExportFile> &files, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QFileInfo target(folder);
    const bool fresh = !target.exists();
    if (!fresh && !target.isDir())
        return fail(folder + u" is not a folder."_s);

    // A new folder is built whole under a temporary name beside it.
    std::unique_ptr<QTemporaryDir> building;
    QString into = folder;
    if (fresh) {
        const QString parent = target.absolutePath();
        if (!QDir(parent).exists())
            return fail(u"The folder "_s + parent + u" does not exist."_s);
        building = std::make_unique<QTemporaryDir>(QDir(parent).filePath(target.fileName() + u".part-XXXXXX"_s));
        if (!building->isValid())
            return fail(u"Cannot write in "_s + parent + u": "_s + building->errorString());
        into = building->path();
        QFile::setPermissions(into, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                        | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    } else {
        for (const ExportFile &f : files)
            if (QFileInfo(QDir(folder).filePath(f.name)).isDir())
                return fail(QDir(folder).filePath(f.name) + u" is a folder."_s);
    }

    QList<std::shared_ptr<QTemporaryFile>> written;
    for (const ExportFile &f : files) {
        auto file = std::make_shared<QTemporaryFile>(QDir(into).filePath(u"."_s + f.name + u".XXXXXX"_s));
        // The explicit flush: a full disk shows there, not at close.
        if (!file->open() || file->write(f.bytes) != f.bytes.size() || !file->flush())
            return fail(u"Write to "_s + QDir(folder).filePath(f.name) + u" failed! ("_s + file->errorString()
                        + u")"_s);
        file->close();
        // A temporary file is the owner's alone; the export is for others too.
        file->setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        written.append(file);
    }

    for (qsizetype i = 0; i < files.size(); ++i) {
        // std::filesystem::rename replaces an existing file in one step.
        std::error_code failed;
        std::filesystem::rename(written[i]->fileName().toStdU16String(),
                                QDir(into).filePath(files[i].name).toStdU16String(), failed);
        if (failed)
            return fail(u"Write to "_s + QDir(folder).filePath(files[i].name) + u" failed! ("_s
                        + QString::fromLocal8Bit(failed.message()) + u")"_s);
        written[i]->setAutoRemove(false);
    }
    if (fresh) {
        if (!QDir().rename(into, folder))
            return fail(u"The folder "_s + folder + u" could not be made."_s);
        building->setAutoRemove(false);
    }
    return true;
}

} // namespace interchange
