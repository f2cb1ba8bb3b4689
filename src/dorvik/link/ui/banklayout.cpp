// SPDX-License-Identifier: GPL-3.0-or-later
#include "banklayout.h"

#include "widgets/theme.h"

#include <QPainter>

using namespace Qt::Literals::StringLiterals;

namespace banklayout {

namespace {

enum Area { Loader, App1, App2, Wallpaper, Share, Database, Ca, Other };

} // namespace

const QList<Bar> &legend()
{
    static const QList<Bar> entries = {
        {u"Loader"_s, QColor(255, 255, 0)},   {u"1st App"_s, QColor(0, 0, 255)},
        {u"2nd App"_s, QColor(128, 128, 255)}, {u"Wallpaper"_s, QColor(255, 0, 255)},
        {u"Share Bank"_s, QColor(255, 0, 0)},  {u"Database"_s, QColor(0, 255, 0)},
        {u"CA Bank"_s, QColor(0, 128, 0)},     {u"Other Banks"_s, QColor(64, 64, 64)},
    };
    return entries;
}

QList<Bar> bars(const STBInfo &layout)
{
    QList<Bar> out;
    if (layout.totalFlashBanks <= 0)
        return out;
    const auto add = [&out](Area area, int start, int count) {
        Bar bar = legend().at(area);
        bar.start = start;
        bar.count = count;
        out.append(bar);
    };
    add(Other, 0, layout.totalFlashBanks);
    // The loader always has its bar, as the receiver always has one.
    add(Loader, layout.loaderStart, layout.loaderBanks);
    if (layout.app1Banks != 0)
        add(App1, layout.app1Start, layout.app1Banks);
    if (layout.app2Banks != 0)
        add(App2, layout.app2Start, layout.app2Banks);
    if (layout.wallpaperBanks != 0)
        add(Wallpaper, layout.wallpaperStart, layout.wallpaperBanks);
    if (layout.shareBanks != 0)
        add(Share, layout.shareStart, layout.shareBanks);
    if (layout.caBanks != 0)
        add(Ca, layout.caStart, layout.caBanks);
    if (layout.dbBanks != 0)
        add(Database, layout.dbStart, layout.dbBanks + layout.backupFlag);
    return out;
}

} // namespace banklayout

BankLayoutStrip::BankLayoutStrip(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"picBankLayout"_s);
    setAccessibleName(u"STB Flash Bank Layout"_s);
    setMinimumHeight(36);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Hidden until drawn, it keeps its place so the legend does not move.
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
}

void BankLayoutStrip::setLayout(const STBInfo &layout)
{
    m_bars = banklayout::bars(layout);
    m_totalBanks = layout.totalFlashBanks;
    // What the picture shows, in words, for a screen reader.
    QStringList areas;
    for (const banklayout::Bar &bar : std::as_const(m_bars))
        if (bar.count < m_totalBanks)
            areas << bar.name + u": banks "_s + QString::number(bar.start) + u" to "_s
                    + QString::number(bar.start + bar.count - 1);
    setAccessibleDescription(areas.join(u"; "_s));
    update();
}

void BankLayoutStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (m_totalBanks <= 0)
        return;
    // A margin each side, as the strip's frame has; the rest is the flash.
    const double margin = 13.0;
    const double scale = (width() - 2 * margin) / m_totalBanks;
    const QRectF band(margin, 4, width() - 2 * margin, height() - 8);
    for (const banklayout::Bar &bar : std::as_const(m_bars)) {
        const QRectF r(margin + bar.start * scale, band.top(), bar.count * scale, band.height());
        painter.fillRect(r.intersected(band), bar.color);
    }
    // Bank boundaries, faintly, where there is room to see them.
    if (scale >= 4) {
        painter.setPen(QColor(0, 0, 0, 40));
        for (int bank = 1; bank < m_totalBanks; ++bank) {
            const double x = margin + bank * scale;
            painter.drawLine(QPointF(x, band.top()), QPointF(x, band.bottom()));
        }
    }
    // Each area wide enough for it carries its name, in black or white,
    // whichever stands out from the area's fixed colour.
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    painter.setFont(small);
    for (const banklayout::Bar &bar : std::as_const(m_bars)) {
        if (bar.count >= m_totalBanks)
            continue;
        const QRectF r = QRectF(margin + bar.start * scale, band.top(), bar.count * scale, band.height())
                             .intersected(band)
                             .adjusted(2, 0, -2, 0);
        if (painter.fontMetrics().horizontalAdvance(bar.name) > r.width())
            continue;
        painter.setPen(theme::readableTextOn(bar.color));
        painter.drawText(r, Qt::AlignCenter, bar.name);
    }
    // The outline in the text colour: black on a light window, light on a
    // dark one.
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(band);
}
