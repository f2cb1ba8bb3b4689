/*
 * Builds a printable QTextDocument of the channel list. One SQL query reads each service of the
 * requested type, or both types, with its satellite name, transponder data and favourite lists.
 * Each result row becomes thirteen strings in caption order, and these fill a table under a bold
 * title, followed by a legend of the flag letters. A failed query is not reported; the table then
 * holds only its header row.
 */
#include "channelprint.h"

#include <QSqlQuery>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

using namespace Qt::Literals::StringLiterals;

namespace interchange {

namespace {

// Inverse of positionFromName's tenths east: values above 1800 are shown as west. 3300 gives 300
// tenths, so "30.0W", and 192 gives "19.2E".
QString position(int longitude)
{
    const bool west = longitude > 1800;
    const int tenths = west ? 3600 - longitude : longitude;
    return u"%1.%2"_s.arg(tenths / 10).arg(tenths % 10) + (west ? u"W"_s : u"E"_s);
}

} // namespace

QTextDocument *ChannelListDocument(Store &store, std::optional<int> serviceType, const QString &title)
{
    auto *document = new QTextDocument;
    QFont font(u"DejaVu Sans"_s, 8);
    document->setDefaultFont(font);
    QTextCursor cursor(document);
    QTextCharFormat heading;
    heading.setFontPointSize(13);
    heading.setFontWeight(QFont::Bold);
    cursor.insertText(title, heading);
    cursor.insertBlock();

    const QStringList captions{u"Type"_s,       u"CH No."_s,   u"Service Name"_s, u"Satellite"_s,
                               u"TP"_s,         u"Freq. MHz"_s, u"Pol."_s,         u"SR KS"_s,
                               u"Service ID"_s, u"V.PID"_s,    u"A.PID"_s,        u"Flags"_s,
                               u"Favorites"_s};
    QSqlQuery query(store.database());
    query.setForwardOnly(true);
    // The same value is bound to both placeholders, so a null selects both types. Favourites are
    // joined with spaces in ListNo order, e.g. "1 3", and arrive as column 15.
    query.prepare(
        u"SELECT s.ServiceType, s.ChannelNo, s.ServiceName, s.Longitude, n.SatName, s.TransportNo, t.Frequency, "
        u"t.Polarization, t.SymbolRate, s.ServiceID, s.vidPID, s.audPID, s.ParentLock, s.Scramble, s.Skip, "
        u"(SELECT group_concat(ListNo, ' ') FROM (SELECT ListNo FROM FavoriteListMember m "
        u"  WHERE m.ServiceType=s.ServiceType AND m.ChannelNo=s.ChannelNo AND m.SystemType=0 ORDER BY ListNo)) "
        u"FROM SatService s LEFT JOIN SatNetwork n ON n.Longitude=s.Longitude "
        u"LEFT JOIN SatTransponder t ON t.Longitude=s.Longitude AND t.TransportNo=s.TransportNo "
        u"WHERE (? IS NULL OR s.ServiceType=?) ORDER BY s.ServiceType, s.ChannelNo"_s);
    const QVariant type = serviceType ? QVariant(*serviceType) : QVariant();
    query.addBindValue(type);
    query.addBindValue(type);
    QList<QStringList> rows;
    if (query.exec())
        while (query.next()) {
            const auto text = [&](int c) { return query.value(c).toString(); };
            QStringList flags;
            // A flag letter appears only when its column holds exactly 1.
            if (query.value(12).toInt() == 1)
                flags << u"L"_s;
            if (query.value(13).toInt() == 1)
                flags << u"S"_s;
            if (query.value(14).toInt() == 1)
                flags << u"K"_s;
            // The strings must follow the order of captions. Polarization is left empty when no
            // transponder row was joined.
            rows.append({query.value(0).toInt() == 1 ? u"Radio"_s : u"TV"_s, text(1), text(2),
                         position(query.value(3).toInt()) + u' ' + text(4), text(5), text(6),
                         query.isNull(7) ? QString() : (query.value(7).toInt() == 1 ? u"H"_s : u"V"_s), text(8),
                         text(9), text(10), text(11), flags.join(u' '), text(15)});
        }

    QTextTableFormat format;
    format.setHeaderRowCount(1);
    format.setCellPadding(2);
    format.setCellSpacing(0);
    format.setBorder(0.5);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    // One table row more than the data for the header row. setHeaderRowCount(1) lets the header
    // repeat after page breaks.
    QTextTable *table = cursor.insertTable(int(rows.size()) + 1, int(captions.size()), format);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (int c = 0; c < captions.size(); ++c)
        table->cellAt(0, c).firstCursorPosition().insertText(captions[c], bold);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < captions.size(); ++c)
            table->cellAt(r + 1, c).firstCursorPosition().insertText(rows[r].value(c));
    // Leaves the table so the legend lands below it, not in its last cell.
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    cursor.insertText(u"Flags: L parental lock, S scrambled, K skipped. Favorites: the numbers of the groups."_s);
    return document;
}

} // namespace interchange
