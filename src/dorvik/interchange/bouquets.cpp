// SPDX-License-Identifier: GPL-3.0-or-later
#include "bouquets.h"

#include "interchange/lamedbfile.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace bouquets {

namespace {

constexpr int kMarkerFlag = 0x40;
constexpr int kDirectoryFlags = 0x07;

void problem(BouquetList &list, const QString &reason)
{
    ++list.problems;
    if (!list.reasons.contains(reason))
        list.reasons.append(reason);
}

// A bouquet of every service a database can hold is well under a MB; the
// limits keep a runaway file (or one named a thousand times) from taking
// the memory and the time.
constexpr qint64 kMaxBouquetFile = 16 * 1024 * 1024;
constexpr qint64 kMaxBouquetsInAll = 64 * 1024 * 1024;

struct Reading {
    BouquetList &list;
    QString folder;
    qint64 bytesRead = 0;
    // Each file once: a bouquet named twice (a "mix" in bouquets.tv and
    // bouquets.radio) is the same bouquet.
    QHash<QString, Bouquet> read;
};

// The text of a file in the folder; nothing when it is not there, cannot be
// read or is too large (which is counted here).
std::optional<QString> readText(Reading &reading, const QString &name, bool *missing)
{
    *missing = false;
    QFile file(QDir(reading.folder).filePath(name));
    if (!file.open(QIODevice::ReadOnly)) {
        *missing = true;
        return std::nullopt;
    }
    const qint64 room = qMin(kMaxBouquetFile, kMaxBouquetsInAll - reading.bytesRead);
    const QByteArray bytes = file.read(room + 1);
    if (bytes.size() > room) {
        problem(reading.list, room < kMaxBouquetFile ? u"bouquet files past 64 MB in all, left out"_s
                                                      : u"bouquet files over 16 MB, left out"_s);
        return std::nullopt;
    }
    reading.bytesRead += bytes.size();
    return lamedb::decodeText(bytes);
}

QStringList linesOf(const QString &text)
{
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        line = line.trimmed();
    return lines;
}

// A userbouquet's name as bouquets.tv gives it: a plain file name in the
// same folder, never a path.
bool safeFileName(const QString &name)
{
    return !name.isEmpty() && !name.startsWith(u'.') && !name.contains(u'/') && !name.contains(u'\\')
        && !name.contains(u':') && name.size() <= 255;
}

Bouquet readBouquet(Reading &reading, const QString &name, const QString &content)
{
    Bouquet bouquet;
    bouquet.fileName = name;
    for (const QString &entry : linesOf(content)) {
        if (entry.startsWith(u"#NAME"_s)) {
            if (bouquet.name.isEmpty())
                bouquet.name = entry.mid(5).trimmed();
        } else if (entry.startsWith(u"#SERVICE"_s)) {
            bool ignorable = false;
            QString reference = entry.mid(8);
            if (reference.startsWith(u':'))
                reference.remove(0, 1); // the old "#SERVICE: " form
            if (const auto ref = parseServiceRef(reference.trimmed(), &ignorable))
                bouquet.services.append(*ref);
            else if (!ignorable)
                problem(reading.list, u"bouquet lines that cannot be read"_s);
        }
    }
    return bouquet;
}

QList<Bouquet> readList(Reading &reading, const QString &fileName)
{
    BouquetList &list = reading.list;
    QList<Bouquet> out;
    bool missing = false;
    const std::optional<QString> text = readText(reading, fileName, &missing);
    if (!text)
        return out;
    list.present = true;
    static const QRegularExpression fromBouquet(uR"re(FROM BOUQUET "([^"]*)")re"_s);
    for (const QString &line : linesOf(*text)) {
        if (!line.startsWith(u"#SERVICE"_s))
            continue;
        const QRegularExpressionMatch match = fromBouquet.match(line);
        if (!match.hasMatch()) {
            problem(list, fileName + u" lines that name no userbouquet"_s);
            continue;
        }
        const QString name = match.captured(1);
        if (!safeFileName(name)) {
            problem(list, fileName + u" names a file outside its folder"_s);
            continue;
        }
        if (const auto known = reading.read.constFind(name); known != reading.read.constEnd()) {
            out.append(*known);
            continue;
        }
        const std::optional<QString> content = readText(reading, name, &missing);
        if (!content) {
            if (missing)
                problem(list, u"userbouquet files that are missing or unreadable"_s);
            continue;
        }
        const Bouquet bouquet = readBouquet(reading, name, *content);
        reading.read.insert(name, bouquet);
        out.append(bouquet);
    }
    return out;
}

QString serviceRefText(const ServiceRef &r)
{
    return u"1:0:%1:%2:%3:%4:%5:0:0:0:"_s.arg(uint(r.type), 0, 16)
        .arg(uint(r.serviceId), 0, 16)
        .arg(uint(r.tsid), 0, 16)
        .arg(uint(r.onid), 0, 16)
        .arg(r.ns, 0, 16)
        .toUpper();
}

} // namespace

std::optional<ServiceRef> parseServiceRef(const QString &reference, bool *ignorable)
{
    if (ignorable)
        *ignorable = false;
    const QStringList f = reference.split(u':');
    bool ok = false;
    const int kind = f.value(0).toInt(&ok);
    const int flags = ok ? f.value(1).toInt(&ok, 16) : 0;
    if (!ok || f.size() < 7) {
        return std::nullopt;
    }
    // Markers, folders of bouquets and streams (another kind than 1) are no
    // services of the service list; they are passed over without a word.
    if (kind != 1 || (flags & kMarkerFlag) || (flags & kDirectoryFlags) == kDirectoryFlags) {
        if (ignorable)
            *ignorable = true;
        return std::nullopt;
    }
    ServiceRef r;
    bool typeOk = false, sidOk = false, tsidOk = false, onidOk = false, nsOk = false;
    r.type = f[2].toInt(&typeOk, 16);
    r.serviceId = f[3].toInt(&sidOk, 16);
    r.tsid = f[4].toInt(&tsidOk, 16);
    r.onid = f[5].toInt(&onidOk, 16);
    r.ns = f[6].toUInt(&nsOk, 16);
    if (!typeOk || !sidOk || !tsidOk || !onidOk || !nsOk || r.serviceId > 0xFFFF || r.tsid > 0xFFFF
        || r.onid > 0xFFFF || r.serviceId < 0 || r.tsid < 0 || r.onid < 0)
        return std::nullopt;
    return r;
}

QByteArray userBouquetText(const Bouquet &bouquet)
{
    QString out = u"#NAME "_s + bouquet.name + u'\n';
    for (const ServiceRef &r : bouquet.services)
        out += u"#SERVICE "_s + serviceRefText(r) + u'\n';
    return out.toUtf8();
}

QByteArray bouquetsText(const QString &name, int type, const QStringList &userBouquets)
{
    QString out = u"#NAME "_s + name + u'\n';
    for (const QString &file : userBouquets)
        out += u"#SERVICE 1:7:%1:0:0:0:0:0:0:0:FROM BOUQUET \"%2\" ORDER BY bouquet\n"_s.arg(type == 0 ? 1 : 2)
                   .arg(file);
    return out.toUtf8();
}

BouquetList ReadBouquets(const QString &folder)
{
    BouquetList list;
    Reading reading{list, folder, 0, {}};
    list.tv = readList(reading, u"bouquets.tv"_s);
    list.radio = readList(reading, u"bouquets.radio"_s);
    return list;
}

} // namespace bouquets
