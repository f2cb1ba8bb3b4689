#include "programicon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap drawIcon(ProgramIconKind kind, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);

    const QColor tile = kind == ProgramIconKind::Dorvik ? QColor(0x1f, 0x5f, 0xa8) : QColor(0x2e, 0x8b, 0x57);
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);

    // The dish: a bowl facing up and right, its arm and the LNB at the focus.
    p.setBrush(Qt::white);
    QPainterPath bowl;
    bowl.moveTo(10, 22);
    bowl.cubicTo(10, 46, 26, 56, 44, 54);
    bowl.lineTo(10, 22);
    p.drawPath(bowl);
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(24, 42), QPointF(40, 26));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(41, 25), 5, 5);

    if (kind == ProgramIconKind::Sulmet) {
        p.setPen(QPen(QColor(0xff, 0xd5, 0x4f), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(36, 12), QPointF(54, 12));
        p.drawLine(QPointF(48, 6), QPointF(54, 12));
        p.drawLine(QPointF(48, 18), QPointF(54, 12));
    } else {
        p.setPen(QPen(QColor(0xff, 0xd5, 0x4f), 3, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(40, 6, 16, 16), 0 * 16, 90 * 16);
        p.drawArc(QRectF(46, 0, 16, 16), 0 * 16, 90 * 16);
    }
    return pixmap;
}

} // namespace

QIcon programIcon(ProgramIconKind kind)
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(drawIcon(kind, size));
    return icon;
}
