// SPDX-License-Identifier: GPL-3.0-or-later
#include "lamedbfile.h"

#include <QStringDecoder>

using namespace Qt::Literals::StringLiterals;

namespace lamedb {

namespace {

constexpr int kMaxPid = 0x1FFF;
constexpr int kPolarizationVertical = 0;
constexpr int kPolarizationHorizontal = 1;
constexpr int kDvbS2System = 1;
constexpr int kWestEnd = 1800; // positions above it are written negative

std::optional<quint32> hexField(const QString &text)
{
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok, 16);
    return ok ? std::optional<quint32>(value) : std::nullopt;
}

// A decimal field; -1 when it is not a number (none read here is negative).
int decField(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok && value >= 0 ? value : -1;
}

// "ns:tsid:onid" of a transponder, or the fields after the service id.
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

void skip(File &file, const QString &reason)
{
    ++file.skipped;
    if (!file.reasons.contains(reason))
        file.reasons.append(reason);
}

// What both versions share, read into the file as they come.
class Reader {
public:
    explicit Reader(File &file)
        : m_file(file)
    {
    }

    // The delivery part of a transponder: "s frequency:symbol_rate:..." (4)
    // or "s:frequency:..." (5), both after the key's line or field.
    void transponder(quint64 key, const QString &delivery)
    {
        const QChar kind = delivery.isEmpty() ? QChar() : delivery.at(0);
        if (kind == u'c' || kind == u't' || kind == u'a') {
            m_file.otherTransponders.insert(key);
            return;
        }
        if (kind != u's' || delivery.size() < 2 || (delivery.at(1) != u' ' && delivery.at(1) != u':')) {
            skip(m_file, u"a transponder of a kind the service list does not name"_s);
            return;
        }
        if (m_seen.contains(key))
            return;
        // Extensions (multistream, T2-MI) follow after a comma.
        const QStringList f = delivery.mid(2).section(u',', 0, 0).split(u':');
        const int frequency = f.size() >= 3 ? decField(f[0]) : -1;
        const int symbolRate = f.size() >= 3 ? decField(f[1]) : -1;
        const int polarization = f.size() >= 3 ? decField(f[2]) : -1;
        if (frequency <= 0 || symbolRate <= 0 || polarization < 0 || polarization > 3) {
            skip(m_file, u"a satellite transponder with unreadable numbers"_s);
            return;
        }
        // The position of the line, written negative west of 180.0E by
        // enigma2 and 0-3599 by older tools; the namespace's when the line
        // has none.
        bool ok = false;
        const qint64 written = f.size() >= 5 ? f[4].trimmed().toLongLong(&ok) : 0;
        const int position = ok ? readPosition(written) : readPosition(qint16(quint16(key >> 48)));
        if (position < 0) {
            skip(m_file, u"a transponder at a position beyond 359.9 degrees"_s);
            return;
        }
        m_seen.insert(key);
        m_file.transponders.append(
            {key, position, frequency, symbolRate, polarization, f.size() >= 8 && decField(f[7]) == kDvbS2System});
    }

    // "sid:namespace:tsid:onid:type..." from its first field on.
    std::optional<Service> serviceHead(const QStringList &head, int first)
    {
        const auto key = keyOf(head, first + 1);
        bool sidOk = false;
        const uint sid = head.value(first).trimmed().toUInt(&sidOk, 16);
        const int type = head.size() > first + 4 ? decField(head[first + 4]) : -1;
        if (!key || !sidOk || type < 0 || sid > 0xFFFF) {
            skip(m_file, u"a service entry without sid:namespace:tsid:onid:type"_s);
            return std::nullopt;
        }
        Service service;
        service.key = *key;
        service.serviceId = int(sid);
        service.type = type;
        return service;
    }

    // The data of a service: provider, cached PIDs, CA systems, flags;
    // other entries are passed over.
    static void serviceData(Service &service, const QStringList &items)
    {
        for (const QString &item : items) {
            if (item.startsWith(u"p:"_s)) {
                service.provider = item.mid(2);
            } else if (item.startsWith(u"f:"_s)) {
                service.flags = int(hexField(item.mid(2)).value_or(0));
            } else if (item.startsWith(u"C:"_s)) {
                // "C:" (capital) lists conditional-access systems and must
                // not be taken for the PID cache.
                const auto system = hexField(item.mid(2, 4));
                if (system && !service.scrambled)
                    service.caSystemId = int(*system);
                service.scrambled = true;
            } else if (item.startsWith(u"c:"_s) && item.size() == 8) {
                const int which = decField(item.mid(2, 2));
                const auto pid = hexField(item.mid(4, 4));
                if (which >= 0 && which < CachedPids && pid && *pid <= kMaxPid)
                    service.pids[std::size_t(which)] = int(*pid);
            }
        }
    }

    File &m_file;

private:
    QSet<quint64> m_seen;
};

void readVersion4(const QStringList &lines, File &file)
{
    Reader reader(file);
    qsizetype i = lines.indexOf(u"transponders"_s);
    quint64 current = 0;
    bool inTransponder = false;
    for (++i; i < lines.size() && lines[i] != u"end"_s; ++i) {
        const QString &line = lines[i];
        if (line == u"/"_s) {
            inTransponder = false;
        } else if (!line.startsWith(u'\t') && !line.startsWith(u' ')) {
            const std::optional<quint64> key = keyOf(line.split(u':'), 0);
            inTransponder = key.has_value();
            current = key.value_or(0);
            if (!key)
                skip(file, u"a transponder line without namespace:tsid:onid"_s);
        } else if (inTransponder) {
            reader.transponder(current, line.trimmed());
        }
    }
    if (i >= lines.size()) {
        skip(file, u"the file ends before its services"_s);
        return;
    }

    i = lines.indexOf(u"services"_s, i);
    if (i < 0)
        return;
    for (++i; i < lines.size() && lines[i] != u"end"_s; i += 3) {
        if (i + 2 >= lines.size()) {
            if (!lines[i].trimmed().isEmpty())
                skip(file, u"a service entry cut short at the end of the file"_s);
            break;
        }
        std::optional<Service> service = reader.serviceHead(lines[i].split(u':'), 0);
        if (!service)
            continue;
        service->name = displayName(lines[i + 1]);
        Reader::serviceData(*service, lines[i + 2].split(u','));
        file.services.append(*service);
    }
}

// The closing quote of a version 5 name: the one that ends the line or
// comes before the next "x:" entry (a name may hold quotes of its own).
qsizetype closingQuote(const QString &rest)
{
    for (qsizetype j = rest.indexOf(u'"', 1); j > 0; j = rest.indexOf(u'"', j + 1)) {
        if (j == rest.size() - 1)
            return j;
        if (rest.at(j + 1) == u',' && j + 3 < rest.size() && rest.at(j + 3) == u':')
            return j;
    }
    return -1;
}

void readVersion5(const QStringList &lines, File &file)
{
    Reader reader(file);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (line.isEmpty() || line.startsWith(u'#') || line == u"end"_s)
            continue;
        const qsizetype comma = line.indexOf(u',');
        if (line.startsWith(u"t:"_s)) {
            const auto key = comma > 0 ? keyOf(line.left(comma).split(u':'), 1) : std::nullopt;
            if (!key)
                skip(file, u"a transponder line without namespace:tsid:onid"_s);
            else
                reader.transponder(*key, line.mid(comma + 1));
        } else if (line.startsWith(u"s:"_s)) {
            std::optional<Service> service
                = reader.serviceHead(line.left(comma < 0 ? line.size() : comma).split(u':'), 1);
            if (!service)
                continue;
            const QString rest = comma < 0 ? QString() : line.mid(comma + 1);
            const qsizetype end = rest.startsWith(u'"') ? closingQuote(rest) : -1;
            if (end < 0) {
                skip(file, u"a service line without its quoted name"_s);
                continue;
            }
            service->name = displayName(rest.mid(1, end - 1));
            Reader::serviceData(*service, rest.mid(end + 2).split(u','));
            file.services.append(*service);
        } else {
            skip(file, u"lines of a kind the service list does not name"_s);
        }
    }
}

} // namespace

quint64 transponderKey(quint32 ns, quint32 tsid, quint32 onid)
{
    return (quint64(ns) << 32) | (quint64(tsid & 0xFFFF) << 16) | quint64(onid & 0xFFFF);
}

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
    return out.trimmed();
}

QString positionName(int position)
{
    const bool west = position > kWestEnd;
    const int tenths = west ? 3600 - position : position;
    return u"%1.%2"_s.arg(tenths / 10).arg(tenths % 10) + (west ? u"W"_s : u"E"_s);
}

int writtenPosition(int position)
{
    return position > kWestEnd ? position - 3600 : position;
}

int readPosition(qint64 written)
{
    if (written < -kWestEnd || written > 3599)
        return -1;
    return int(written < 0 ? written + 3600 : written);
}

int storePolarization(int polarization)
{
    return polarization == 0 || polarization == 2 ? kPolarizationHorizontal : kPolarizationVertical;
}

QString decodeText(const QByteArray &bytes, QString *note)
{
    if (note)
        note->clear();
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        return utf16(bytes.mid(2));
    }
    const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(body);
    if (!utf8.hasError())
        return text;
    if (note)
        *note = u"The file is not UTF-8; its names were read as Latin-1 (ISO 8859-1)."_s;
    return QString::fromLatin1(body);
}

std::optional<File> parseBytes(const QByteArray &bytes, QString *error)
{
    QString note;
    const QString text = decodeText(bytes, &note);
    std::optional<File> file = parse(text, error);
    if (file)
        file->encodingNote = note;
    return file;
}

std::optional<File> parse(const QString &text, QString *error)
{
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);

    const auto fail = [error](const QString &why) -> std::optional<File> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (lines.isEmpty() || !lines.first().startsWith(u"eDVB services /"_s))
        return fail(u"This is not an enigma2 service list (lamedb)."_s);
    File file;
    if (lines.first().startsWith(u"eDVB services /5/"_s)) {
        file.version = 5;
        readVersion5(lines, file);
        return file;
    }
    if (!lines.first().startsWith(u"eDVB services /4/"_s))
        return fail(u"Only versions 4 and 5 of the service list are supported; this file is "_s
                    + lines.first().mid(14).trimmed().left(20) + u"."_s);
    if (!lines.contains(u"transponders"_s))
        return fail(u"The service list has no transponders section."_s);
    readVersion4(lines, file);
    return file;
}

} // namespace lamedb
