// SPDX-License-Identifier: GPL-3.0-or-later
#include "databasecheck.h"

#include "checkrules.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace dbcheck {

QString longitudeText(int longitude)
{
    // Example: 130 becomes "13.0E" and 3599 "359.9E".
    return QString::number(longitude / 10.0, 'f', 1) + u'E';
}

QString serviceTypeText(int serviceType)
{
    // 0 and 1 are named; any other type reads as its number, "Type 7" for 7.
    return serviceType == 0 ? u"TV"_s : serviceType == 1 ? u"Radio"_s : u"Type "_s + QString::number(serviceType);
}

QString Where::text() const
{
    QStringList place;
    // A negative field means this place has no such part; each part is added only when set.
    if (longitude >= 0) {
        // A name that starts with its position ("13.0E Hotbird") is not
        // given the position twice.
        const QString position = longitudeText(longitude);
        if (satellite.isEmpty())
            place << position;
        else if (satellite.startsWith(position))
            place << satellite;
        else
            place << position + u' ' + satellite;
    }
    if (transportNo >= 0) {
        QString tp = u"TP "_s + QString::number(transportNo);
        // Frequency and polarisation are shown only with a frequency above 0; polarisation 0 is V,
        // anything else H.
        if (frequency > 0)
            tp += u" ("_s + QString::number(frequency) + u" MHz "_s + (polarization == 0 ? u'V' : u'H') + u')';
        place << tp;
    }
    QString channel;
    if (channelNo >= 0) {
        channel = serviceTypeText(serviceType) + u' ' + QString::number(channelNo);
        if (!service.isEmpty())
            channel += u' ' + service;
    }
    QString text;
    // A favourite entry is described by its list and channel only; the satellite and transponder
    // are left out.
    if (listNo >= 0) {
        text = u"Favourite list "_s + QString::number(listNo);
        if (!list.isEmpty())
            text += u' ' + list;
        if (!channel.isEmpty())
            text += u" / "_s + channel;
        return text;
    }
    // Example: "TV 5 News (13.0E Hotbird / TP 3 (11000 MHz H))". With nothing set the text is
    // "Database", as for bank and limit problems.
    if (!channel.isEmpty())
        return place.isEmpty() ? channel : channel + u" ("_s + place.join(u" / "_s) + u')';
    return place.isEmpty() ? u"Database"_s : place.join(u" / "_s);
}

QString Problem::fixText() const
{
    switch (fix) {
    case Fix::None:
        return {};
    case Fix::RenumberChannels:
        return u"Renumber the channels 1 to n"_s;
    case Fix::DropFavorite:
        return u"Drop the favourite entry"_s;
    case Fix::RemoveService:
        return u"Remove the channel"_s;
    case Fix::DropTransponder:
        return u"Remove the transponder"_s;
    }
    // Reached only for a value outside the cases above.
    return {};
}

int Report::errors() const
{
    return int(std::count_if(problems.cbegin(), problems.cend(),
                             [](const Problem &p) { return p.severity == Severity::Error; }));
}

int Report::warnings() const
{
    // Every problem that is not an error counts as a warning.
    return int(problems.size()) - errors();
}

QString describe(const Problem &problem)
{
    return severityName(problem.severity) + u": "_s + problem.where.text() + u": "_s + problem.message;
}

QString severityName(Severity severity)
{
    // The same two-way split as warnings(): anything but Error is a warning.
    return severity == Severity::Error ? u"error"_s : u"warning"_s;
}

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::Unreadable:
        return u"unreadable"_s;
    case Kind::DataBanks:
        return u"banks"_s;
    case Kind::ReceiverBanks:
        return u"receiver-banks"_s;
    case Kind::Limit:
        return u"limit"_s;
    case Kind::ChannelGap:
        return u"channel-gap"_s;
    case Kind::ChannelRepeat:
        return u"channel-repeat"_s;
    case Kind::DanglingFavorite:
        return u"dangling-favourite"_s;
    case Kind::FavoriteTwice:
        return u"favourite-twice"_s;
    case Kind::ServiceOrphan:
        return u"orphan-channel"_s;
    case Kind::TransponderOrphan:
        return u"orphan-transponder"_s;
    case Kind::EmptyTransponder:
        return u"empty-transponder"_s;
    case Kind::EmptySatellite:
        return u"empty-satellite"_s;
    case Kind::DuplicateService:
        return u"duplicate-channel"_s;
    case Kind::CloseTransponders:
        return u"close-transponders"_s;
    case Kind::Longitude:
        return u"longitude"_s;
    case Kind::Frequency:
        return u"frequency"_s;
    case Kind::SymbolRate:
        return u"symbol-rate"_s;
    case Kind::Pid:
        return u"pid"_s;
    case Kind::LnbBand:
        return u"lnb-band"_s;
    case Kind::LnbPower:
        return u"lnb-power"_s;
    case Kind::DiseqcTwice:
        return u"diseqc-twice"_s;
    case Kind::MotorTwice:
        return u"motor-twice"_s;
    case Kind::MotorRange:
        return u"motor-range"_s;
    case Kind::NameCharacters:
        return u"name-characters"_s;
    case Kind::NameCut:
        return u"name-cut"_s;
    }
    return {};
}

Checked::Checked(const Database &database)
    : db(database)
{
    satellites.reserve(qsizetype(db.satellites.size()));
    for (const SatelliteRow &s : db.satellites)
        satellites.insert(s.longitude, &s); // the last of a repeated longitude
    transponders.reserve(qsizetype(db.transponders.size()));
    for (const TransponderRow &t : db.transponders) {
        // A repeated transponder key also keeps the last row; the counts in transpondersOf and
        // servicesOf include every row, repeats too.
        transponders.insert(transponderKey(t.longitude, t.transportNo), &t);
        ++transpondersOf[t.longitude];
    }
    m_channels.reserve(qsizetype(db.services.size()));
    for (const ServiceRow &s : db.services) {
        ++servicesOf[transponderKey(s.longitude, s.transportNo)];
        // Channels keep the first row of a type and number; the key packs type high and number
        // low, the layout of transponderKey.
        keepFirst(m_channels, transponderKey(s.serviceType, s.channelNo), &s);
    }
}

const ServiceRow *Checked::channel(int serviceType, int channelNo) const
{
    // nullptr when no channel has that type and number.
    return m_channels.value(transponderKey(serviceType, channelNo), nullptr);
}

Where Checked::at(const SatelliteRow &satellite) const
{
    Where w;
    w.longitude = satellite.longitude;
    w.satellite = satellite.name;
    return w;
}

Where Checked::at(const TransponderRow &transponder) const
{
    Where w;
    w.longitude = transponder.longitude;
    // The satellite name comes only when the satellite exists; the longitude is kept either way.
    if (const SatelliteRow *s = satellites.value(transponder.longitude))
        w.satellite = s->name;
    w.transportNo = transponder.transportNo;
    w.frequency = transponder.frequency;
    w.polarization = transponder.polarization;
    return w;
}

Where Checked::at(const ServiceRow &service) const
{
    Where w;
    // With its transponder present the channel inherits the full place, frequency and polarisation
    // included; otherwise only the numbers on the channel row, so its text shows "TP n" without a
    // frequency.
    if (const TransponderRow *t = transponders.value(transponderKey(service.longitude, service.transportNo)))
        w = at(*t);
    else {
        w.longitude = service.longitude;
        if (const SatelliteRow *s = satellites.value(service.longitude))
            w.satellite = s->name;
        w.transportNo = service.transportNo;
    }
    w.serviceType = service.serviceType;
    w.channelNo = service.channelNo;
    w.service = service.name;
    return w;
}

Where Checked::at(const FavoriteRow &favorite) const
{
    Where w;
    w.listNo = favorite.listNo;
    // An unnamed list gives an empty name, and the text shows only its number.
    w.list = db.listNames.value(favorite.listNo);
    w.serviceType = favorite.serviceType;
    w.channelNo = favorite.channelNo;
    if (const ServiceRow *s = channel(favorite.serviceType, favorite.channelNo))
        w.service = s->name;
    return w;
}

Report Check(Store &store, const Context &context)
{
    Report report;
    // A partly read file is flagged but still checked, so the problems in what was read are
    // reported too.
    if (!context.whole) {
        Problem p;
        p.severity = Severity::Error;
        p.kind = Kind::Unreadable;
        p.message = u"The file's records end before every record it announces: only part of the database was "
                    u"read, and only that part is checked"_s;
        report.problems << p;
    }
    SqlError error;
    const std::optional<Database> db = ReadDatabase(store, &error);
    // Without a database no rule can run; the report holds only the unreadable problem(s).
    if (!db) {
        Problem p;
        p.severity = Severity::Error;
        p.kind = Kind::Unreadable;
        p.message = u"The database cannot be read, so it was not checked: "_s + error.text();
        report.problems << p;
        return report;
    }
    // Checked keeps references and pointers into *db, which lives until this function returns,
    // past every rule.
    const Checked checked(*db);
    CheckStructure(checked, context, report.problems);
    CheckTuning(checked, report.problems);
    // Errors first; within a severity, in the order the rules found them.
    std::stable_sort(report.problems.begin(), report.problems.end(),
                     [](const Problem &a, const Problem &b) { return a.severity < b.severity; });
    return report;
}

} // namespace dbcheck
