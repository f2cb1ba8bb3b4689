// SPDX-License-Identifier: GPL-3.0-or-later
#include "banklayout.h"

#include "widgets/theme.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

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

QString describe(const Bar &bar)
{
    if (bar.count == 1)
        return bar.name + u": bank "_s + QString::number(bar.start);
    return bar.name + u": banks "_s + QString::number(bar.start) + u" to "_s
        + QString::number(bar.start + bar.count - 1) + u" ("_s + QString::number(bar.count) + u" banks)"_s;
}

int barAt(const QList<Bar> &bars, int bank)
{
    for (qsizetype i = bars.size() - 1; i >= 0; --i)
        if (bank >= bars.at(i).start && bank < bars.at(i).start + bars.at(i).count)
            return int(i);
    return -1;
}

} // namespace banklayout

BankLayoutStrip::BankLayoutStrip(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"picBankLayout"_s);
    setAccessibleName(u"STB Flash Bank Layout"_s);
    setMinimumHeight(52);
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
            areas << banklayout::describe(bar);
    setAccessibleDescription(areas.join(u"; "_s));
    setToolTip(m_totalBanks > 0 ? QString::number(m_totalBanks) + u" flash banks of 64 KB"_s : QString());
    update();
}

QRectF BankLayoutStrip::band() const
{
    // A margin each side, as the strip's frame has; below the band the
    // bank numbers.
    const double margin = 13.0;
    return {margin, 4, width() - 2 * margin, qMax(8.0, height() - 8.0 - fontMetrics().height())};
}

double BankLayoutStrip::scale() const
{
    return m_totalBanks > 0 ? band().width() / m_totalBanks : 0;
}

bool BankLayoutStrip::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && m_totalBanks > 0) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QRectF b = band();
        const double x = help->pos().x();
        if (x >= b.left() && x < b.right()) {
            const int bank = qBound(0, int((x - b.left()) / scale()), m_totalBanks - 1);
            const int i = banklayout::barAt(m_bars, bank);
            if (i >= 0) {
                QToolTip::showText(help->globalPos(),
                                   banklayout::describe(m_bars.at(i)) + u"\nBank "_s + QString::number(bank), this);
                return true;
            }
        }
    }
    return QWidget::event(event);
}

void BankLayoutStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (m_totalBanks <= 0)
        return;
    const QRectF whole = band();
    const double margin = whole.left();
    const double scale = this->scale();
    for (const banklayout::Bar &bar : std::as_const(m_bars)) {
        const QRectF r(margin + bar.start * scale, whole.top(), bar.count * scale, whole.height());
        painter.fillRect(r.intersected(whole), bar.color);
    }
    // Bank boundaries, faintly, where there is room to see them.
    if (scale >= 4) {
        painter.setPen(QColor(0, 0, 0, 40));
        for (int bank = 1; bank < m_totalBanks; ++bank) {
            const double x = margin + bank * scale;
            painter.drawLine(QPointF(x, whole.top()), QPointF(x, whole.bottom()));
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
        const QRectF r = QRectF(margin + bar.start * scale, whole.top(), bar.count * scale, whole.height())
                             .intersected(whole)
                             .adjusted(2, 0, -2, 0);
        if (painter.fontMetrics().horizontalAdvance(bar.name) > r.width())
            continue;
        painter.setPen(theme::readableTextOn(bar.color));
        painter.drawText(r, Qt::AlignCenter, bar.name);
    }
    // The outline in the text colour: black on a light window, light on a
    // dark one.
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(whole);
    // Bank numbers under the band: where each area starts, and the end of
    // the flash, as far as they fit without running into each other.
    QList<int> marks{0, m_totalBanks};
    for (const banklayout::Bar &bar : std::as_const(m_bars))
        if (bar.count < m_totalBanks)
            marks << bar.start;
    std::sort(marks.begin(), marks.end());
    marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
    const QFontMetricsF metrics(small);
    const double top = whole.bottom() + 1;
    double freeFrom = -1e9;
    for (int mark : std::as_const(marks)) {
        const QString text = QString::number(mark);
        const double w = metrics.horizontalAdvance(text);
        const double x = margin + mark * scale;
        painter.drawLine(QPointF(x, whole.bottom()), QPointF(x, top + 2));
        // The last mark is drawn whatever came before it.
        const double left = mark == m_totalBanks ? x - w : qMax(margin, x - w / 2);
        if (left < freeFrom && mark != m_totalBanks)
            continue;
        painter.drawText(QRectF(left, top + 1, w + 1, metrics.height()), Qt::AlignLeft | Qt::AlignTop, text);
        freeFrom = left + w + 4;
    }
}
