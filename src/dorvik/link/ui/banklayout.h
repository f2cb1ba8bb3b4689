// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "state/stbinfo.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

// The coloured picture of a receiver's flash: one bar per area, drawn to
// scale over the whole flash.
namespace banklayout {

struct Bar {
    QString name; // the legend's label
    QColor color;
    int start = 0; // first bank
    int count = 0; // banks
};

// The legend, in order: every kind of area the picture may show.
const QList<Bar> &legend();

// The bars of a layout, the whole flash ("Other Banks") first so that the
// areas are drawn over it; an area without banks has no bar. The database
// bar includes the backup bank.
QList<Bar> bars(const STBInfo &layout);

// "Database: banks 40 to 47 (8 banks)".
QString describe(const Bar &bar);

// The bar shown at bank (the last drawn, that is the topmost); -1 for none.
int barAt(const QList<Bar> &bars, int bank);

} // namespace banklayout

// picBankLayout: the bars of the receiver's layout over the strip's width.
class BankLayoutStrip final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BankLayoutStrip)

public:
    explicit BankLayoutStrip(QWidget *parent = nullptr);

    void setLayout(const STBInfo &layout);
    const QList<banklayout::Bar> &shownBars() const { return m_bars; }

    QSize sizeHint() const override { return {600, 60}; }

protected:
    void paintEvent(class QPaintEvent *event) override;
    // The tool tip names the area under the mouse and its banks.
    bool event(QEvent *event) override;

private:
    // The band the bars are drawn in, and the width of one bank in it.
    QRectF band() const;
    double scale() const;

    QList<banklayout::Bar> m_bars;
    int m_totalBanks = 0;
};
