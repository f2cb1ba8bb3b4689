// SPDX-License-Identifier: GPL-3.0-or-later
#include "programicon.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// The drawing, on a 64 x 64 grid. The SVG form below draws the same shapes;
// a change here goes there too.
const QColor kDorvikTile(0x1f, 0x5f, 0xa8);
const QColor kSulmetTile(0x2e, 0x8b, 0x57);
const QColor kAccent(0xff, 0xd5, 0x4f);

void paintIcon(QPainter &p, ProgramIconKind kind, int size)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);

    p.setPen(Qt::NoPen);
    p.setBrush(kind == ProgramIconKind::Dorvik ? kDorvikTile : kSulmetTile);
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
        p.setPen(QPen(kAccent, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(36, 12), QPointF(54, 12));
        p.drawLine(QPointF(48, 6), QPointF(54, 12));
        p.drawLine(QPointF(48, 18), QPointF(54, 12));
    } else {
        p.setPen(QPen(kAccent, 3, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(40, 6, 16, 16), 0 * 16, 90 * 16);
        p.drawArc(QRectF(46, 0, 16, 16), 0 * 16, 90 * 16);
    }
}

QPixmap drawIcon(ProgramIconKind kind, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    paintIcon(p, kind, size);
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

QImage programIconImage(ProgramIconKind kind, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    paintIcon(p, kind, size);
    p.end();
    return image;
}

QByteArray programIconSvg(ProgramIconKind kind)
{
    const QByteArray tile = (kind == ProgramIconKind::Dorvik ? kDorvikTile : kSulmetTile).name().toLatin1();
    const QByteArray accent = kAccent.name().toLatin1();
    QByteArray svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">\n"
                     "  <rect x=\"2\" y=\"2\" width=\"60\" height=\"60\" rx=\"12\" ry=\"12\" fill=\""
        + tile
        + "\"/>\n"
          "  <path d=\"M10 22 C10 46 26 56 44 54 L10 22 Z\" fill=\"#ffffff\"/>\n"
          "  <line x1=\"24\" y1=\"42\" x2=\"40\" y2=\"26\" stroke=\"#ffffff\" stroke-width=\"4\" "
          "stroke-linecap=\"round\"/>\n"
          "  <circle cx=\"41\" cy=\"25\" r=\"5\" fill=\"#ffffff\"/>\n";
    if (kind == ProgramIconKind::Sulmet) {
        svg += "  <path d=\"M36 12 L54 12 M48 6 L54 12 L48 18\" fill=\"none\" stroke=\"" + accent
            + "\" stroke-width=\"4\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n";
    } else {
        // Quarter circles from three o'clock up to twelve.
        svg += "  <path d=\"M56 14 A8 8 0 0 0 48 6 M62 8 A8 8 0 0 0 54 0\" fill=\"none\" stroke=\"" + accent
            + "\" stroke-width=\"3\" stroke-linecap=\"round\"/>\n";
    }
    svg += "</svg>\n";
    return svg;
}
