// SPDX-License-Identifier: GPL-3.0-or-later
#include "fittedpicture.h"

#include "pictures/mpegstill.h"

#include <QPainter>

// Each of the three constructor steps is needed because paintEvent does its own drawing. It
// switches QLabel's stretching off, so sizing is left to pictureRect, and a Preferred policy lets
// layouts shrink the label down to minimumSizeHint.
FittedPicture::FittedPicture(QWidget *parent)
    : QLabel(parent)
{
    setScaledContents(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize FittedPicture::sizeHint() const
{
    const int frame = 2 * frameWidth();
    return {mpegstill::kWidth + frame, mpegstill::kHeight + frame};
}

// A quarter of each side plus the frame on both sides: a 704 x 576 still with a 1-pixel frame asks
// for at least 178 x 146.
QSize FittedPicture::minimumSizeHint() const
{
    const int frame = 2 * frameWidth();
    return {mpegstill::kWidth / 4 + frame, mpegstill::kHeight / 4 + frame};
}

QRect FittedPicture::pictureRect() const
{
    const QRect room = contentsRect();
    const QPixmap shown = pixmap();
    if (shown.isNull() || room.isEmpty())
        return {};
    // Device pixels of the picture count as the screen's: a 704 x 576
    // picture is full size at any scale factor when there is room.
    const QSizeF full = shown.deviceIndependentSize();
    // The scale is capped at 1, so the picture is never enlarged, and the smaller side ratio wins.
    // A 1000 x 400 room gives min(1, 1.42, 0.69), so 0.69, which draws it at about 489 x 400.
    const double scale = std::min({1.0, room.width() / full.width(), room.height() / full.height()});
    const QSize size = (full * scale).toSize();
    return {room.topLeft(), size};
}

void FittedPicture::paintEvent(QPaintEvent *event)
{
    // Without a pixmap the label paints its own text, such as a placeholder caption.
    if (pixmap().isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(pictureRect(), pixmap());
}
