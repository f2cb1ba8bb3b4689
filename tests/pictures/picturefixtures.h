// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QString>

#include <cmath>

// Pictures as the receiver's owners make them: wide gradients, a soft glow,
// a framed caption with text, thin coloured lines. variant changes the
// colours and the caption, so two pictures can be told apart.
namespace picturefixtures {

inline QImage makePicture(int variant = 0, QSize size = QSize(704, 576))
{
    QImage picture(size, QImage::Format_RGB32);
    QPainter p(&picture);
    QLinearGradient ground(0, 0, size.width(), size.height());
    ground.setColorAt(0, QColor::fromHsv((220 + variant * 97) % 360, 200, 120));
    ground.setColorAt(0.5, QColor::fromHsv((30 + variant * 97) % 360, 180, 200));
    ground.setColorAt(1, QColor::fromHsv((150 + variant * 97) % 360, 210, 160));
    p.fillRect(picture.rect(), ground);
    QRadialGradient glow(500, 150, 140);
    glow.setColorAt(0, QColor(255, 255, 220));
    glow.setColorAt(1, QColor(255, 255, 220, 0));
    p.fillRect(picture.rect(), glow);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(QColor(30, 30, 30, 160));
    p.drawRoundedRect(60, 300, 420, 200, 20, 20);
    QFont font;
    font.setPixelSize(48);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::yellow);
    p.drawText(80, 380, variant == 0 ? QStringLiteral("Quillmar") : QStringLiteral("Pelorine %1").arg(variant));
    font.setPixelSize(20);
    font.setBold(false);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(80, 420, QStringLiteral("Satellite receiver 704 x 576"));
    for (int i = 0; i < 12; ++i) {
        p.setPen(QPen(QColor::fromHsv(i * 30, 255, 255), 2));
        p.drawLine(520, 300 + i * 20, 680, 320 + i * 18);
    }
    return picture;
}

// Peak signal-to-noise ratio of the luma (BT.601 weights) of b against a,
// in dB; 0 when the sizes differ.
inline double lumaPsnr(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    const auto luma = [](QRgb c) { return 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c); };
    double squares = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *px = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *py = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const double d = luma(px[col]) - luma(py[col]);
            squares += d * d;
        }
    }
    const double mse = squares / (double(x.width()) * x.height());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

} // namespace picturefixtures
