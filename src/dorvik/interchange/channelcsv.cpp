// SPDX-License-Identifier: GPL-3.0-or-later
#include "channelcsv.h"

#include "interchange/lamedbfile.h"

#include <QSqlQuery>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace interchange {

namespace {

// CSV quoting: text containing a comma, quote or line break is wrapped in quotes with each inner
// quote doubled, so say "Hi" becomes "say ""Hi""". Any other text is left unquoted.
QString field(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    return u'"' + QString(text).replace(u"\""_s, u"\"\""_s) + u'"';
}

} // namespace

// serviceType selects one service type; nullopt exports every service, ordered by type and then by
// channel number.
QByteArray ChannelListCsv(Store &store, std::optional<int> serviceType)
{
    QStringList lines;
    // Seventeen columns, in the same order as the row built below.
    lines << u"Type,Channel No.,Service Name,Satellite,Position,TP No.,Frequency (MHz),Polarization,"
             u"Symbol Rate (KS),Service ID,PMT PID,PCR PID,Video PID,Audio PID,Teletext PID,Flags,Favorite Groups"_s;

    QSqlQuery query(store.database());
    query.setForwardOnly(true);
    // The favourite groups of each service, by name, in group order; a list
    // without a name has nothing to show.
    query.prepare(
        u"SELECT s.ServiceType, s.ChannelNo, s.ServiceName, n.SatName, s.Longitude, s.TransportNo, t.Frequency, "
        u"t.Polarization, t.SymbolRate, s.ServiceID, s.pmtPID, s.pcrPID, s.vidPID, s.audPID, s.ttxPID, "
        u"s.ParentLock, s.Scramble, s.Skip, s.AC3Flag, s.HDTV, "
        u"(SELECT group_concat(ListName, ';') FROM (SELECT f.ListName FROM FavoriteListMember m "
        u"  JOIN FavoriteList f ON f.ListNo=m.ListNo WHERE m.ServiceType=s.ServiceType AND m.ChannelNo=s.ChannelNo "
        u"  AND m.SystemType=0 AND TRIM(IFNULL(f.ListName,''))<>'' ORDER BY m.ListNo)) "
        u"FROM SatService s LEFT JOIN SatNetwork n ON n.Longitude=s.Longitude "
        u"LEFT JOIN SatTransponder t ON t.Longitude=s.Longitude AND t.TransportNo=s.TransportNo "
        u"WHERE (? IS NULL OR s.ServiceType=?) ORDER BY s.ServiceType, s.ChannelNo"_s);
    // The same value is bound twice, once for each placeholder in the WHERE clause. A null
    // QVariant makes "? IS NULL" true, which drops the filter.
    const QVariant type = serviceType ? QVariant(*serviceType) : QVariant();
    query.addBindValue(type);
    query.addBindValue(type);
    // If the query fails, only the header line is returned.
    if (query.exec()) {
        while (query.next()) {
            const auto text = [&](int c) { return query.value(c).toString(); };
            QStringList flags;
            const char16_t *names[] = {u"Lock", u"Scramble", u"Skip", u"AC3", u"HDTV"};
            // Columns 15–19 hold the flags, and only the value 1 counts as set: Lock and HDTV set
            // give "Lock HDTV".
            for (int i = 0; i < 5; ++i)
                if (query.value(15 + i).toInt() == 1)
                    flags << QString::fromUtf16(names[i]);
            // Frequency is null when the LEFT JOIN found no transponder. Polarization is then left
            // blank instead of reading as Vertical.
            const bool hasTransponder = !query.isNull(6);
            // ServiceType 1 is shown as Radio and any other value as TV. For polarization, 1 is
            // Horizontal and anything else Vertical.
            QStringList row{query.value(0).toInt() == 1 ? u"Radio"_s : u"TV"_s,
                            text(1),
                            text(2),
                            text(3),
                            lamedb::positionName(query.value(4).toInt()),
                            text(5),
                            text(6),
                            hasTransponder ? (query.value(7).toInt() == 1 ? u"Horizontal"_s : u"Vertical"_s) : QString(),
                            text(8),
                            text(9),
                            text(10),
                            text(11),
                            text(12),
                            text(13),
                            text(14),
                            flags.join(u' '),
                            text(20)};
            // Quoting happens per field after the row is built, so the commas used to join the
            // fields are never escaped.
            for (QString &f : row)
                f = field(f);
            lines << row.join(u',');
        }
    }
    // The mark tells spreadsheets the text is UTF-8; CRLF is what they
    // expect of CSV.
    return QByteArray("\xEF\xBB\xBF") + lines.join(u"\r\n"_s).toUtf8() + "\r\n";
}

} // namespace interchange
