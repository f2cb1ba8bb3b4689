// SPDX-License-Identifier: GPL-3.0-or-later
#include "bouquets.h"

#include <QDir>
#include <QFile>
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

std::optional<QString> readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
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

QList<Bouquet> readList(BouquetList &list, const QString &folder, const QString &fileName)
{
    QList<Bouquet> out;
    const std::optional<QString> text = readText(QDir(folder).filePath(fileName));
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
        const std::optional<QString> content = readText(QDir(folder).filePath(name));
        if (!content) {
            problem(list, u"userbouquet files that are missing or unreadable"_s);
            continue;
        }
        Bouquet bouquet;
        bouquet.fileName = name;
        for (const QString &entry : linesOf(*content)) {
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
                    problem(list, u"bouquet lines that cannot be read"_s);
            }
        }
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
    list.tv = readList(list, folder, u"bouquets.tv"_s);
    list.radio = readList(list, folder, u"bouquets.radio"_s);
    return list;
}

} // namespace bouquets
