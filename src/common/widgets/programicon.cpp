// SPDX-License-Identifier: GPL-3.0-or-later
#include "programicon.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace {

// The drawing, on a 64 x 64 grid. The SVG form below draws the same shapes;
// a change here goes there too.
const QColor kDorvikTile(0x1f, 0x5f, 0xa8);
// Sulmet's tile colour. Dorvik's tile colour above is also the small tile on the SSU file's page,
// both in paintFileIcon and in fileSvg.
const QColor kSulmetTile(0x2e, 0x8b, 0x57);
// One accent stroke colour serves both program icons: Sulmet's arrow and Dorvik's two arcs.
const QColor kAccent(0xff, 0xd5, 0x4f);

// The page colours appear only in the SSU file icon.
const QColor kPage(0xf4, 0xf6, 0xf9);
const QColor kFold(0xd5, 0xdb, 0xe3);
const QColor kPageEdge(0x5a, 0x66, 0x75);
const QColor kPageLines(0x8a, 0x96, 0xa6);

// The dish: a bowl facing up and right, its arm and the LNB at the focus.
void paintDish(QPainter &p)
{
    // The bowl is filled with no outline. It runs from (10,22) along a curve to (44,54) and
    // straight back to its start, which closes the shape.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    QPainterPath bowl;
    bowl.moveTo(10, 22);
    bowl.cubicTo(10, 46, 26, 56, 44, 54);
    bowl.lineTo(10, 22);
    p.drawPath(bowl);
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(24, 42), QPointF(40, 26));
    p.setPen(Qt::NoPen);
    // The LNB is a circle of radius 5 at (41,25), just past the arm's end at (40,26).
    p.drawEllipse(QPointF(41, 25), 5, 5);
}

// A page with a folded corner, lines of data and the dish on a small tile.
void paintFileIcon(QPainter &p)
{
    // Round joins keep the page's corners at the fold from drawing spikes; the SVG form asks for
    // round joins too.
    const QPen edge(kPageEdge, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(edge);
    p.setBrush(kPage);
    p.drawPolygon(QPolygonF({QPointF(12, 4), QPointF(42, 4), QPointF(54, 16), QPointF(54, 60), QPointF(12, 60)}));
    p.setBrush(kFold);
    // The fold triangle is drawn over the cut corner with the same edge pen, so it gets the same
    // outline as the page.
    p.drawPolygon(QPolygonF({QPointF(42, 4), QPointF(42, 16), QPointF(54, 16)}));
    p.setPen(QPen(kPageLines, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(18, 12), QPointF(36, 12));
    p.drawLine(QPointF(18, 18), QPointF(46, 18));
    p.drawLine(QPointF(18, 24), QPointF(46, 24));
    p.setPen(Qt::NoPen);
    p.setBrush(kDorvikTile);
    p.drawRoundedRect(QRectF(18, 30, 30, 24), 4, 4);
    p.save();
    // The dish is drawn at half size and shifted by (16,22). For example, the bowl's start (10,22)
    // lands at (21,33), just inside the tile whose top is at 30. save and restore keep this
    // transform from reaching the caller's scale.
    p.translate(16, 22);
    p.scale(0.5, 0.5);
    paintDish(p);
    p.restore();
}

void paintIcon(QPainter &p, ProgramIconKind kind, int size)
{
    p.setRenderHint(QPainter::Antialiasing);
    // All shapes are given on the 64-unit grid and scaled here. At size 16 the factor is 0.25, so
    // one grid unit is a quarter pixel; antialiasing keeps such thin strokes visible.
    p.scale(size / 64.0, size / 64.0);
    // The file icon has neither the big tile nor an accent, so it returns at once.
    if (kind == ProgramIconKind::SsuFile) {
        paintFileIcon(p);
        return;
    }

    p.setPen(Qt::NoPen);
    // SsuFile has already returned, so any kind other than Dorvik here is Sulmet.
    p.setBrush(kind == ProgramIconKind::Dorvik ? kDorvikTile : kSulmetTile);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    paintDish(p);

    if (kind == ProgramIconKind::Sulmet) {
        p.setPen(QPen(kAccent, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The arrow is a shaft from (36,12) to (54,12), with two strokes from its tip back to
        // (48,6) and (48,18) forming the head.
        p.drawLine(QPointF(36, 12), QPointF(54, 12));
        p.drawLine(QPointF(48, 6), QPointF(54, 12));
        p.drawLine(QPointF(48, 18), QPointF(54, 12));
    } else {
        p.setPen(QPen(kAccent, 3, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // drawArc takes angles in sixteenths of a degree, so 0 to 90*16 is a quarter turn
        // counter-clockwise from three o'clock. The arcs have radius 8 around (48,14) and (54,8),
        // the same arcs as the SVG path.
        p.drawArc(QRectF(40, 6, 16, 16), 0 * 16, 90 * 16);
        p.drawArc(QRectF(46, 0, 16, 16), 0 * 16, 90 * 16);
    }
}

QPixmap drawIcon(ProgramIconKind kind, int size)
{
    // The pixmap is filled transparent first so that the area outside the rounded tile stays
    // clear.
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
    // One pixmap is drawn for each size, each from the shapes rather than scaled from another, so
    // QIcon can pick the closest one for each use.
    for (int size : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(drawIcon(kind, size));
    return icon;
}

QImage programIconImage(ProgramIconKind kind, int size)
{
    // A premultiplied ARGB image keeps the transparent fill and the antialiased edges' alpha.
    // Calling p.end() before the return finishes the painting before the image is handed out.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    paintIcon(p, kind, size);
    p.end();
    return image;
}

namespace {

QByteArray svgColor(const QColor &color)
{
    // name() gives the "#rrggbb" form, which SVG accepts as a colour; any alpha is dropped.
    return color.name().toLatin1();
}

QByteArray dishSvg()
{
    // These are the same shapes as paintDish, in white. The first line has no indent because each
    // caller writes the indent before it.
    return "<path d=\"M10 22 C10 46 26 56 44 54 L10 22 Z\" fill=\"#ffffff\"/>\n"
           "  <line x1=\"24\" y1=\"42\" x2=\"40\" y2=\"26\" stroke=\"#ffffff\" stroke-width=\"4\" "
           "stroke-linecap=\"round\"/>\n"
           "  <circle cx=\"41\" cy=\"25\" r=\"5\" fill=\"#ffffff\"/>\n";
}

QByteArray fileSvg()
{
    // This mirrors paintFileIcon step by step. The group transform matches its translate(16, 22)
    // and scale(0.5), and the colours come from the same constants.
    return "  <path d=\"M12 4 L42 4 L54 16 L54 60 L12 60 Z\" fill=\"" + svgColor(kPage) + "\" stroke=\""
        + svgColor(kPageEdge)
        + "\" stroke-width=\"2\" stroke-linejoin=\"round\"/>\n"
          "  <path d=\"M42 4 L42 16 L54 16 Z\" fill=\""
        + svgColor(kFold) + "\" stroke=\"" + svgColor(kPageEdge)
        + "\" stroke-width=\"2\" stroke-linejoin=\"round\"/>\n"
          "  <path d=\"M18 12 L36 12 M18 18 L46 18 M18 24 L46 24\" fill=\"none\" stroke=\""
        + svgColor(kPageLines)
        + "\" stroke-width=\"3\" stroke-linecap=\"round\"/>\n"
          "  <rect x=\"18\" y=\"30\" width=\"30\" height=\"24\" rx=\"4\" ry=\"4\" fill=\""
        + svgColor(kDorvikTile)
        + "\"/>\n"
          "  <g transform=\"translate(16 22) scale(0.5)\">\n  "
        + dishSvg() + "  </g>\n";
}

} // namespace

QByteArray programIconSvg(ProgramIconKind kind)
{
    // The viewBox is the 64-unit grid, so the painter's coordinates carry over unchanged.
    QByteArray svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">\n";
    if (kind == ProgramIconKind::SsuFile)
        return svg + fileSvg() + "</svg>\n";
    const QByteArray tile = svgColor(kind == ProgramIconKind::Dorvik ? kDorvikTile : kSulmetTile);
    const QByteArray accent = svgColor(kAccent);
    svg += "  <rect x=\"2\" y=\"2\" width=\"60\" height=\"60\" rx=\"12\" ry=\"12\" fill=\"" + tile + "\"/>\n  "
        + dishSvg();
    if (kind == ProgramIconKind::Sulmet) {
        // The M in the middle of the path starts a new stroke, so the shaft and the bent head are
        // one path, as the three lines are in paintIcon.
        svg += "  <path d=\"M36 12 L54 12 M48 6 L54 12 L48 18\" fill=\"none\" stroke=\"" + accent
            + "\" stroke-width=\"4\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n";
    } else {
        // Quarter circles from three o'clock up to twelve.
        svg += "  <path d=\"M56 14 A8 8 0 0 0 48 6 M62 8 A8 8 0 0 0 54 0\" fill=\"none\" stroke=\"" + accent
            + "\" stroke-width=\"3\" stroke-linecap=\"round\"/>\n";
    }
    // Both kinds of program icon end here; the file icon closes the element in its own early
    // return.
    svg += "</svg>\n";
    return svg;
}
