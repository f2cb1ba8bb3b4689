// SPDX-License-Identifier: GPL-3.0-or-later
#include "channelprint.h"

#include "interchange/lamedbfile.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace interchange {

namespace {

// Each weight is relative to the sum of all weights, 76 here, so Service Name gets 16/76 of the
// page width.
struct Column {
    const char16_t *caption;
    double weight; // share of the line
    bool number;   // right-aligned
};

// The order must match the strings in each row of channelRows, because drawLine pairs them by
// index.
const Column kColumns[] = {
    {u"Type", 4, false},      {u"CH No.", 4, true},   {u"Service Name", 16, false}, {u"Satellite", 13, false},
    {u"TP", 3, true},         {u"Freq. MHz", 5, true}, {u"Pol.", 3, false},         {u"SR KS", 4, true},
    {u"Service ID", 5, true}, {u"V.PID", 4, true},    {u"A.PID", 4, true},          {u"Flags", 5, false},
    {u"Favorites", 6, false},
};
constexpr int kColumnCount = int(std::size(kColumns));

QList<QStringList> channelRows(Store &store, std::optional<int> serviceType)
{
    QSqlQuery query(store.database());
    query.setForwardOnly(true);
    query.prepare(
        u"SELECT s.ServiceType, s.ChannelNo, s.ServiceName, s.Longitude, n.SatName, s.TransportNo, t.Frequency, "
        u"t.Polarization, t.SymbolRate, s.ServiceID, s.vidPID, s.audPID, s.ParentLock, s.Scramble, s.Skip, "
        u"(SELECT group_concat(ListNo, ' ') FROM (SELECT ListNo FROM FavoriteListMember m "
        u"  WHERE m.ServiceType=s.ServiceType AND m.ChannelNo=s.ChannelNo AND m.SystemType=0 ORDER BY ListNo)) "
        u"FROM SatService s LEFT JOIN SatNetwork n ON n.Longitude=s.Longitude "
        u"LEFT JOIN SatTransponder t ON t.Longitude=s.Longitude AND t.TransportNo=s.TransportNo "
        u"WHERE (? IS NULL OR s.ServiceType=?) ORDER BY s.ServiceType, s.ChannelNo"_s);
    // An empty serviceType binds NULL, which makes "? IS NULL" true and lists every type. The
    // value is bound twice because the filter has two placeholders.
    const QVariant type = serviceType ? QVariant(*serviceType) : QVariant();
    query.addBindValue(type);
    query.addBindValue(type);
    QList<QStringList> rows;
    // A failed query gives no rows, and the print still goes on with one page of headings.
    if (!query.exec())
        return rows;
    while (query.next()) {
        const auto text = [&](int c) { return query.value(c).toString(); };
        QStringList flags;
        if (query.value(12).toInt() == 1)
            flags << u"L"_s;
        if (query.value(13).toInt() == 1)
            flags << u"S"_s;
        if (query.value(14).toInt() == 1)
            flags << u"K"_s;
        // A satellite named after its position is shown once.
        const QString where = lamedb::positionName(query.value(3).toInt());
        // Position 19.2E with SatName "19.2E" or none shows "19.2E"; with SatName "Astra" it shows
        // "19.2E Astra".
        const QString satellite = text(4) == where || text(4).isEmpty() ? where : where + u' ' + text(4);
        // The LEFT JOIN leaves the transponder columns NULL when the transponder is missing, and
        // polarisation then prints blank. Column 15 holds the favourite list numbers in ascending
        // order, separated by spaces.
        rows.append({query.value(0).toInt() == 1 ? u"Radio"_s : u"TV"_s, text(1), text(2), satellite, text(5), text(6),
                     query.isNull(7) ? QString() : (query.value(7).toInt() == 1 ? u"H"_s : u"V"_s), text(8), text(9),
                     text(10), text(11), flags.join(u' '), text(15)});
    }
    return rows;
}

} // namespace

// Returns false when the painter cannot start, a new page fails, or ending the painter fails.
bool PrintChannelList(Store &store, std::optional<int> serviceType, const QString &title, QPrinter &printer)
{
    const QList<QStringList> rows = channelRows(store, serviceType);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;

    const QRectF page(QPointF(0, 0), printer.pageRect(QPrinter::DevicePixel).size());
    QFont font(u"DejaVu Sans"_s);
    font.setPointSizeF(8);
    QFont bold = font;
    bold.setBold(true);
    QFont heading = bold;
    heading.setPointSizeF(11);
    painter.setFont(font);
    const QFontMetricsF metrics(font, &printer);
    const double line = metrics.height() * 1.35;
    const double headingHeight = QFontMetricsF(heading, &printer).height() * 1.6;
    const double top = headingHeight + line * 1.3; // heading, captions and their rule
    const double footer = line * 2;
    const int perPage = qMax(1, int((page.height() - top - footer) / line));
    // Rounded up and at least 1, so an empty list still prints one page.
    const int pages = qMax(1, int((rows.size() + perPage - 1) / perPage));

    double total = 0;
    for (const Column &c : kColumns)
        total += c.weight;
    QList<QRectF> cells;
    double x = 0;
    // Each cell is inset by half the gap of two spaces on both sides, so neighbouring texts never
    // touch.
    const double gap = 2 * metrics.horizontalAdvance(u' ');
    for (const Column &c : kColumns) {
        const double width = page.width() * c.weight / total;
        cells.append(QRectF(x + gap / 2, 0, width - gap, line));
        x += width;
    }
    const auto drawLine = [&](const QStringList &texts, double y, const QFontMetricsF &m) {
        for (int c = 0; c < kColumnCount; ++c) {
            const QRectF cell = cells[c].translated(0, y);
            // value(c) gives an empty string for a missing column. Text wider than its cell is cut
            // off with an ellipsis.
            const QString shown = m.elidedText(texts.value(c), Qt::ElideRight, cell.width());
            painter.drawText(cell, Qt::AlignVCenter | (kColumns[c].number ? Qt::AlignRight : Qt::AlignLeft), shown);
        }
    };
    QStringList captions;
    for (const Column &c : kColumns)
        captions << QString::fromUtf16(c.caption);

    for (int p = 0; p < pages; ++p) {
        if (p > 0 && !printer.newPage())
            return false;
        painter.setFont(heading);
        painter.drawText(QRectF(0, 0, page.width(), headingHeight), Qt::AlignLeft | Qt::AlignTop, title);
        painter.drawText(QRectF(0, 0, page.width(), headingHeight), Qt::AlignRight | Qt::AlignTop,
                         u"Page %1 of %2"_s.arg(p + 1).arg(pages));
        painter.setFont(bold);
        drawLine(captions, headingHeight, QFontMetricsF(bold, &printer));
        // The rule lies at 1.1 lines below the heading: under the captions, which end at 1.0 line,
        // and above the first row at top, 1.3 lines down.
        painter.drawLine(QPointF(0, headingHeight + line * 1.1), QPointF(page.width(), headingHeight + line * 1.1));
        painter.setFont(font);
        const qsizetype first = qsizetype(p) * perPage;
        const qsizetype last = qMin(rows.size(), first + perPage);
        for (qsizetype r = first; r < last; ++r)
            drawLine(rows[r], top + double(r - first) * line, metrics);
        // The legend appears once, in the footer band of the last page.
        if (p == pages - 1)
            painter.drawText(QRectF(0, page.height() - footer, page.width(), footer), Qt::AlignLeft | Qt::AlignBottom,
                             u"Flags: L parental lock, S scrambled, K skipped. Favorites: the numbers of the groups."_s);
    }
    return painter.end();
}

} // namespace interchange
