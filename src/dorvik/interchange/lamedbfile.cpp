// SPDX-License-Identifier: GPL-3.0-or-later
#include "lamedbfile.h"

#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace lamedb {

namespace {

constexpr int kMaxPid = 0x1FFF;
constexpr int kPolarizationVertical = 0;
constexpr int kPolarizationHorizontal = 1;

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
    const bool west = position > 1800;
    const int tenths = west ? 3600 - position : position;
    return u"%1.%2"_s.arg(tenths / 10).arg(tenths % 10) + (west ? u"W"_s : u"E"_s);
}

int storePolarization(int polarization)
{
    return polarization == 0 || polarization == 2 ? kPolarizationHorizontal : kPolarizationVertical;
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
    if (!lines.first().startsWith(u"eDVB services /4/"_s))
        return fail(u"Only version 4 of the service list is supported; this file is "_s
                    + lines.first().mid(14).trimmed() + u"."_s);

    qsizetype i = lines.indexOf(u"transponders"_s);
    if (i < 0)
        return fail(u"The service list has no transponders section."_s);
    File file;
    QSet<quint64> seen;
    std::optional<quint64> current;
    for (++i; i < lines.size() && lines[i] != u"end"_s; ++i) {
        const QString &line = lines[i];
        if (line == u"/"_s) {
            current.reset();
        } else if (!line.startsWith(u'\t') && !line.startsWith(u' ')) {
            current = keyOf(line.split(u':'), 0);
            if (!current)
                skip(file, u"a transponder line without namespace:tsid:onid"_s);
        } else if (current && line.trimmed().startsWith(u"s "_s)) {
            const QStringList f = line.trimmed().mid(2).split(u':');
            if (seen.contains(*current))
                continue;
            const int frequency = f.size() >= 3 ? decField(f[0]) : -1;
            const int symbolRate = f.size() >= 3 ? decField(f[1]) : -1;
            const int polarization = f.size() >= 3 ? decField(f[2]) : -1;
            const int position = int(*current >> 48);
            if (frequency <= 0 || symbolRate <= 0 || polarization < 0 || polarization > 3) {
                skip(file, u"a satellite transponder with unreadable numbers"_s);
                continue;
            }
            if (position > 3599) {
                skip(file, u"a transponder at a position beyond 359.9 degrees"_s);
                continue;
            }
            seen.insert(*current);
            file.transponders.append({*current, position, frequency, symbolRate, polarization});
        }
    }

    i = lines.indexOf(u"services"_s, i);
    if (i < 0)
        return file;
    for (++i; i + 2 < lines.size() && lines[i] != u"end"_s; i += 3) {
        const QStringList head = lines[i].split(u':');
        const auto key = keyOf(head, 1);
        bool sidOk = false;
        const uint sid = head.isEmpty() ? 0 : head[0].trimmed().toUInt(&sidOk, 16);
        const int type = head.size() > 4 ? decField(head[4]) : -1;
        if (!key || !sidOk || type < 0 || sid > 0xFFFF) {
            skip(file, u"a service entry without sid:namespace:tsid:onid:type"_s);
            continue;
        }
        Service service;
        service.key = *key;
        service.serviceId = int(sid);
        service.type = type;
        service.name = displayName(lines[i + 1]);
        for (const QString &item : lines[i + 2].split(u',')) {
            // "c:" is the PID cache; "C:" (capital) lists conditional-access
            // systems and must not be taken for it.
            if (item.startsWith(u"C:"_s)) {
                const auto system = hexField(item.mid(2, 4));
                if (system && !service.scrambled)
                    service.caSystemId = int(*system);
                service.scrambled = true;
                continue;
            }
            if (!item.startsWith(u"c:"_s) || item.size() != 8)
                continue;
            const int which = decField(item.mid(2, 2));
            const auto pid = hexField(item.mid(4, 4));
            if (which >= 0 && which < CachedPids && pid && *pid <= kMaxPid)
                service.pids[std::size_t(which)] = int(*pid);
        }
        file.services.append(service);
    }
    return file;
}

} // namespace lamedb
