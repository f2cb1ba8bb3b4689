// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolbaricons.h"

#include "widgets/theme.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QTransform>

#include <cmath>
#include <initializer_list>
#include <numbers>

using namespace Qt::Literals::StringLiterals;

namespace {

// Every picture is drawn on a 32 x 32 grid. Outlines are 2 units wide and
// sit on odd coordinates, fills end on even ones, so at 16, 32 and 48 pixels
// the edges fall on whole pixels and stay sharp.
constexpr qreal kGrid = 32.0;

// The blue and the yellow are those of the program icon, so the toolbar
// reads as one family with it.
const QColor kInk(0x2b, 0x36, 0x45);
const QColor kBlue(0x1f, 0x5f, 0xa8);
const QColor kBlueDark(0x14, 0x3f, 0x73);
const QColor kBlueLight(0x9c, 0xc2, 0xec);
const QColor kYellow(0xff, 0xd5, 0x4f);
const QColor kYellowDeep(0xf2, 0xb8, 0x2e);
const QColor kAmber(0xa8, 0x70, 0x00);
const QColor kGreen(0x2e, 0x9b, 0x4f);
const QColor kGreenDark(0x1b, 0x5e, 0x30);
const QColor kGreenLight(0x81, 0xc7, 0x84);
const QColor kRed(0xd8, 0x35, 0x2f);
const QColor kRedDark(0x8a, 0x1c, 0x17);
const QColor kPaper(0xff, 0xff, 0xff);
const QColor kFold(0xd5, 0xdd, 0xe6);
const QColor kMetal(0xcf, 0xd8, 0xdc);
const QColor kSteel(0x78, 0x90, 0x9c);
const QColor kSlate(0x45, 0x5a, 0x64);
const QColor kLegs(0x5f, 0x72, 0x7d);
const QColor kScreenGlow(0x4d, 0xd0, 0xe1);
const QColor kLed(0x69, 0xf0, 0x8a);
const QColor kWood(0xf3, 0xd3, 0xa0);
const QColor kPencil(0xf5, 0x9e, 0x1b);
const QColor kRubber(0xef, 0x8f, 0xa6);

// Round caps and joins keep the ends and corners of thick strokes from sticking out square past
// the grid.
QPen line(const QColor &color, qreal width = 2.0)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void fillShape(QPainter &p, const QPainterPath &path, const QColor &fill, const QColor &edge)
{
    // The edge is centred on the path, so half its width lies outside the fill.
    p.setPen(line(edge));
    p.setBrush(fill);
    p.drawPath(path);
}

void fillPlain(QPainter &p, const QRectF &rect, const QColor &fill)
{
    // No pen, so the fill covers exactly the rectangle with no outline growing it.
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRect(rect);
}

void strokeLine(QPainter &p, QPointF from, QPointF to, const QColor &color, qreal width = 2.0)
{
    p.setPen(line(color, width));
    // Clears the brush a previous fillShape may have left set.
    p.setBrush(Qt::NoBrush);
    p.drawLine(from, to);
}

QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    // Closed, so the outline also runs back from the last point to the first.
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    path.closeSubpath();
    return path;
}

QPainterPath box(qreal left, qreal top, qreal right, qreal bottom, qreal radius = 0)
{
    QPainterPath path;
    // A radius of 0 gives a plain rectangle.
    path.addRoundedRect(QRectF(QPointF(left, top), QPointF(right, bottom)), radius, radius);
    return path;
}

QPainterPath star(QPointF centre, qreal outer, qreal inner, int points = 5)
{
    QPainterPath path;
    for (int i = 0; i < 2 * points; ++i) {
        // Corners alternate outer and inner radius, starting straight up and stepping pi / points;
        // five points step 36 degrees from -90.
        const qreal angle = -std::numbers::pi / 2 + i * std::numbers::pi / points;
        const qreal r = i % 2 == 0 ? outer : inner;
        const QPointF corner(centre.x() + r * std::cos(angle), centre.y() + r * std::sin(angle));
        if (i == 0)
            path.moveTo(corner);
        else
            path.lineTo(corner);
    }
    path.closeSubpath();
    return path;
}

// --- the pictures ----------------------------------------------------------

void drawNew(QPainter &p)
{
    fillShape(p, polygon({{9, 3}, {21, 3}, {27, 9}, {27, 29}, {9, 29}}), kPaper, kInk);
    fillShape(p, polygon({{21, 3}, {21, 9}, {27, 9}}), kFold, kInk);
    // The star sits on the page's left edge, half outside it.
    fillShape(p, star({9, 10}, 8, 3.4), kYellow, kAmber);
}

void drawOpen(QPainter &p)
{
    fillShape(p, polygon({{3, 7}, {11, 7}, {14, 10}, {27, 10}, {27, 27}, {3, 27}}), kYellowDeep, kAmber);
    fillShape(p, box(7, 5, 23, 19), kPaper, kSteel);
    fillShape(p, polygon({{3, 27}, {8, 15}, {31, 15}, {27, 27}}), kYellow, kAmber);
}

void drawDisk(QPainter &p)
{
    fillShape(p, polygon({{3, 3}, {25, 3}, {29, 7}, {29, 29}, {3, 29}}), kBlue, kBlueDark);
    fillShape(p, box(9, 3, 23, 12), kMetal, kBlueDark);
    // The dark slot in the disk's metal shutter.
    fillPlain(p, QRectF(18, 5, 3, 5), kBlueDark);
    fillShape(p, box(7, 17, 25, 29), kPaper, kBlueDark);
    strokeLine(p, {11, 21}, {21, 21}, kBlueLight);
    strokeLine(p, {11, 25}, {21, 25}, kBlueLight);
}

void drawSaveAs(QPainter &p)
{
    drawDisk(p);
    // A pencil across the lower right corner, on a pale halo so it stays
    // apart from the disk's blue.
    p.save();
    // Moves the origin to the pencil's tip and turns it up to the right; below, the tip is at (0,
    // 0) and the pencil runs 23 units along x.
    p.translate(12.5, 29.5);
    p.rotate(-45);
    const QPainterPath outlineOfPencil = polygon({{0, 0}, {7, -3.5}, {23, -3.5}, {23, 3.5}, {7, 3.5}});
    // The halo: the pencil's whole outline filled and stroked 5 wide, drawn first so the parts on
    // top leave a pale margin round it.
    p.setPen(line(kPaper, 5));
    p.setBrush(kPaper);
    p.drawPath(outlineOfPencil);
    fillShape(p, polygon({{0, 0}, {7, -3.5}, {7, 3.5}}), kWood, kInk);
    fillShape(p, polygon({{0, 0}, {2.6, -1.3}, {2.6, 1.3}}), kInk, kInk);
    fillShape(p, box(7, -3.5, 18, 3.5), kPencil, kInk);
    fillShape(p, box(18, -3.5, 23, 3.5), kRubber, kInk);
    p.restore();
}

// A plug whose body ends at bodyRight, its cable coming in from the left.
void drawPlug(QPainter &p, qreal bodyRight)
{
    // The body is 8 wide; its two prongs reach 4 units past bodyRight.
    const qreal bodyLeft = bodyRight - 8;
    strokeLine(p, {1, 16}, {bodyLeft, 16}, kInk, 3);
    fillShape(p, box(bodyRight - 1, 11, bodyRight + 4, 14), kMetal, kInk);
    fillShape(p, box(bodyRight - 1, 18, bodyRight + 4, 21), kMetal, kInk);
    fillShape(p, box(bodyLeft, 8, bodyRight, 24, 2), kBlue, kBlueDark);
}

// The socket the plug goes into, its cable leaving to the right.
void drawSocket(QPainter &p, qreal bodyLeft, bool showHoles)
{
    const qreal bodyRight = bodyLeft + 8;
    strokeLine(p, {bodyRight, 16}, {31, 16}, kInk, 3);
    fillShape(p, box(bodyLeft, 8, bodyRight, 24, 2), kSlate, kInk);
    if (showHoles) {
        fillPlain(p, QRectF(bodyLeft - 1, 11, 3, 3), kInk);
        fillPlain(p, QRectF(bodyLeft - 1, 18, 3, 3), kInk);
    }
}

void drawConnect(QPainter &p)
{
    // The plug ends where the socket starts, so the socket drawn afterwards covers the prongs,
    // which look plugged in.
    drawPlug(p, 16);
    drawSocket(p, 16, false);
}

void drawDisconnect(QPainter &p)
{
    // Plug and socket apart: the prongs end at 15, the socket starts at 21, and its holes show.
    drawPlug(p, 11);
    drawSocket(p, 21, true);
    // Sparks across the gap say the link is broken, not just drawn apart.
    strokeLine(p, {17, 3}, {18, 7}, kRed);
    strokeLine(p, {17, 29}, {18, 25}, kRed);
}

// The receiver: a flat set-top box with its display and power light.
void drawReceiver(QPainter &p)
{
    fillShape(p, box(3, 19, 29, 29, 2), kSlate, kInk);
    fillPlain(p, QRectF(6, 22, 9, 4), kScreenGlow);
    p.setPen(Qt::NoPen);
    p.setBrush(kLed);
    p.drawEllipse(QPointF(25, 24), 1.8, 1.8);
}

void drawDownload(QPainter &p)
{
    drawReceiver(p);
    // The arrow points down into the receiver; drawUpload's points up away from it.
    fillShape(p, polygon({{12, 2}, {20, 2}, {20, 9}, {26, 9}, {16, 18}, {6, 9}, {12, 9}}), kBlue, kBlueDark);
}

void drawUpload(QPainter &p)
{
    drawReceiver(p);
    fillShape(p, polygon({{16, 1}, {26, 10}, {20, 10}, {20, 17}, {12, 17}, {12, 10}, {6, 10}}), kBlue, kBlueDark);
}

void drawSort(QPainter &p)
{
    p.setPen(line(kInk, 2.5));
    p.setBrush(Qt::NoBrush);
    // A letter A with its crossbar, then a Z below it, beside a down arrow.
    p.drawPolyline(QPolygonF({QPointF(3, 14), QPointF(7.5, 3), QPointF(12, 14)}));
    p.drawLine(QPointF(5, 10), QPointF(10, 10));
    p.drawPolyline(QPolygonF({QPointF(3.5, 18), QPointF(11.5, 18), QPointF(3.5, 29), QPointF(11.5, 29)}));
    fillShape(p, polygon({{19, 3}, {25, 3}, {25, 19}, {29, 19}, {22, 29}, {15, 19}, {19, 19}}), kBlue, kBlueDark);
}

void drawMoveUp(QPainter &p)
{
    fillShape(p, polygon({{16, 3}, {29, 16}, {21, 16}, {21, 29}, {11, 29}, {11, 16}, {3, 16}}), kBlue, kBlueDark);
}

void drawMoveDown(QPainter &p)
{
    fillShape(p, polygon({{16, 29}, {29, 16}, {21, 16}, {21, 3}, {11, 3}, {11, 16}, {3, 16}}), kBlue, kBlueDark);
}

void drawAdd(QPainter &p)
{
    fillShape(p,
              polygon({{11, 3}, {21, 3}, {21, 11}, {29, 11}, {29, 21}, {21, 21}, {21, 29}, {11, 29}, {11, 21},
                       {3, 21}, {3, 11}, {11, 11}}),
              kGreen, kGreenDark);
}

void drawDelete(QPainter &p)
{
    QPainterPath bar;
    bar.addRect(QRectF(-13, -4.5, 26, 9));
    // One 26 x 9 bar turned both ways and united into one path, so the outline follows the cross's
    // edge instead of crossing its middle; it is then moved to the centre.
    const QPainterPath cross = QTransform().rotate(45).map(bar).united(QTransform().rotate(-45).map(bar));
    fillShape(p, QTransform::fromTranslate(16, 16).map(cross), kRed, kRedDark);
}

void drawClear(QPainter &p)
{
    // An eraser rubbing out the line under it.
    strokeLine(p, {13, 29}, {29, 29}, kSteel);
    p.save();
    // The eraser is drawn at an angle around (15, 15), its rubber end on the lower left over the
    // line.
    p.translate(15, 15);
    p.rotate(-45);
    fillShape(p, box(-3, -6, 12, 6, 1.5), kBlueLight, kInk);
    fillShape(p, box(-12, -6, -3, 6, 1.5), kRubber, kInk);
    p.restore();
}

void drawMoveTo(QPainter &p)
{
    // Numbered lines, the target one marked, and an arrow jumping to it.
    for (const qreal y : {5.0, 11.0, 23.0, 29.0}) {
        strokeLine(p, {15, y}, {17, y}, kInk);
        strokeLine(p, {20, y}, {29, y}, kSteel);
    }
    fillShape(p, box(13, 14, 31, 20), kYellow, kAmber);
    strokeLine(p, {16, 17}, {17, 17}, kInk);
    strokeLine(p, {20, 17}, {28, 17}, kInk);

    p.setPen(line(kBlue, 3));
    p.setBrush(Qt::NoBrush);
    // The arrow's bent shaft, then its head at the marked line.
    p.drawPolyline(QPolygonF({QPointF(3.5, 3), QPointF(3.5, 17), QPointF(7, 17)}));
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawPath(polygon({{6.5, 11.5}, {12.5, 17}, {6.5, 22.5}}));
}

void drawChannelManager(QPainter &p)
{
    // A television with a favourite star on its screen.
    strokeLine(p, {16, 9}, {10, 3}, kInk);
    strokeLine(p, {16, 9}, {22, 3}, kInk);
    fillShape(p, box(3, 9, 29, 29, 3), kSlate, kInk);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(6, 12, 20, 14), 1.5, 1.5);
    p.setBrush(kYellow);
    p.drawPath(star({16, 19.5}, 6, 2.5));
}

void drawConfig(QPainter &p)
{
    // A gear: eight teeth, a hole through the middle.
    constexpr int teeth = 8;
    constexpr qreal outer = 14.5;
    constexpr qreal root = 10.5;
    constexpr qreal toothHalf = 9.5;
    constexpr qreal footHalf = 17.0;
    const auto at = [](qreal radius, qreal degrees) {
        const qreal a = degrees * std::numbers::pi / 180;
        return QPointF(16 + radius * std::cos(a), 16 + radius * std::sin(a));
    };
    QPainterPath gear;
    for (int i = 0; i < teeth; ++i) {
        // Teeth every 45 degrees. For the first, centred on 0, the path meets the root circle at
        // -17 and +17 degrees and the tip at -9.5 and +9.5 degrees on radius 14.5, so each tooth
        // narrows outward.
        const qreal centre = i * 360.0 / teeth;
        const QPointF first = at(root, centre - footHalf);
        if (i == 0)
            gear.moveTo(first);
        else
            gear.lineTo(first);
        gear.lineTo(at(outer, centre - toothHalf));
        gear.lineTo(at(outer, centre + toothHalf));
        gear.lineTo(at(root, centre + footHalf));
    }
    gear.closeSubpath();
    gear.addEllipse(QPointF(16, 16), 4.5, 4.5);
    // The hole is a second subpath; with odd-even filling it is left empty.
    gear.setFillRule(Qt::OddEvenFill);
    fillShape(p, gear, kSteel, kInk);
}

void drawFlashLayout(QPainter &p)
{
    // A memory chip, legs on all four sides, its face showing the banks as
    // coloured bands.
    for (const qreal at : {10.0, 15.0, 20.0}) {
        // Three legs on each side, at 10, 15 and 20 along it.
        fillPlain(p, QRectF(at, 2, 2, 6), kLegs);
        fillPlain(p, QRectF(at, 24, 2, 6), kLegs);
        fillPlain(p, QRectF(2, at, 6, 2), kLegs);
        fillPlain(p, QRectF(24, at, 6, 2), kLegs);
    }
    fillShape(p, box(7, 7, 25, 25, 1), kSlate, kInk);
    fillPlain(p, QRectF(10, 10, 12, 4), kBlueLight);
    fillPlain(p, QRectF(10, 14, 12, 4), kYellow);
    fillPlain(p, QRectF(10, 18, 12, 4), kGreenLight);
}

void drawHelp(QPainter &p)
{
    p.setPen(line(kBlueDark));
    p.setBrush(kBlue);
    p.drawEllipse(QPointF(16, 16), 14, 14);

    QPainterPath hook;
    hook.moveTo(11.5, 12);
    // From the left of a 9-unit circle, sweeping 230 degrees clockwise over the top to its lower
    // right, before the straight stem down.
    hook.arcTo(QRectF(11.5, 7.5, 9, 9), 180, -230);
    hook.lineTo(16, 18.5);
    hook.lineTo(16, 19.5);
    p.setPen(line(kPaper, 3.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(hook);
    p.setPen(Qt::NoPen);
    p.setBrush(kPaper);
    p.drawEllipse(QPointF(16, 24.5), 2.2, 2.2);
}

using DrawFn = void (*)(QPainter &);

struct Picture {
    QStringView key;
    DrawFn draw;
};

// toolbarIcon looks keys up here, and toolbarIconKeys lists them in this order. SAVE and SAVEAS
// share the disk; SAVEAS adds a pencil.
constexpr Picture kPictures[] = {
    {u"NEW", drawNew},
    {u"OPEN", drawOpen},
    {u"SAVE", drawDisk},
    {u"SAVEAS", drawSaveAs},
    {u"CONNECT", drawConnect},
    {u"DISCONNECT", drawDisconnect},
    {u"DOWNLOAD", drawDownload},
    {u"UPLOAD", drawUpload},
    {u"SORT", drawSort},
    {u"MOVEUP", drawMoveUp},
    {u"MOVEDOWN", drawMoveDown},
    {u"ADD", drawAdd},
    {u"DELETE", drawDelete},
    {u"CLEAR", drawClear},
    {u"MOVETO", drawMoveTo},
    {u"CHANNELMANAGER", drawChannelManager},
    {u"CONFIG", drawConfig},
    {u"FLASHLAYOUT", drawFlashLayout},
    {u"HELP", drawHelp},
};

// Paints its picture at the size asked for instead of scaling a stored
// bitmap, so a 20 px toolbar or a 2x screen gets a sharp picture too.
class ToolbarIconEngine final : public QIconEngine {
public:
    // The key is copied into the engine, which keeps its own string.
    ToolbarIconEngine(QStringView imageKey, DrawFn draw)
        : m_key(imageKey.toString())
        , m_draw(draw)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // Paints for the device's pixel ratio; a painter with no device is taken as ratio 1.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // Always square: a 24 x 16 rectangle gets a 16 x 16 picture centred in it.
        const int side = qMin(rect.width(), rect.height());
        // Asks for device pixels: side 16 at ratio 2 gives a 32-pixel picture.
        QPixmap picture = pixmap(QSize(side, side) * ratio, mode, state);
        picture.setDevicePixelRatio(ratio);
        QRect target(0, 0, side, side);
        target.moveCenter(rect.center());
        painter->drawPixmap(target, picture);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        const int side = qMin(size.width(), size.height());
        if (side <= 0)
            return {};

        // The key holds the picture, its side and whether the window is dark, so a switch to a
        // dark palette finds its own entry instead of the light one. Only the Normal look is
        // cached.
        const QString cacheKey = u"dorvik-toolbar-%1-%2-%3"_s.arg(m_key).arg(side).arg(onDarkWindow() ? 1 : 0);
        QPixmap normal;
        // The cache may drop entries at any time; a miss just paints again.
        if (!QPixmapCache::find(cacheKey, &normal)) {
            normal = render(side);
            QPixmapCache::insert(cacheKey, normal);
        }
        if (mode == QIcon::Normal)
            return normal;
        // The disabled and selected looks come from the style, as they do for
        // icons loaded from files; without a widget application there is no
        // style to ask.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return normal;
        QStyleOption option;
        option.palette = QApplication::palette();
        // The disabled and selected looks are made from the cached picture on each call.
        return QApplication::style()->generatedIconPixmap(mode, normal, &option);
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = qMin(size.width(), size.height());
        // Any requested size is served as the largest square inside it; there is no snapping to
        // the sizes listed below.
        return {side, side};
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        // Sizes offered to callers that ask; pixmap() paints any other size too.
        return {{16, 16}, {20, 20}, {24, 24}, {32, 32}, {48, 48}};
    }

    // Never null, so an icon built on this engine always counts as having a picture.
    bool isNull() override { return false; }

    // A copy paints the same picture: same key, same drawing function.
    QIconEngine *clone() const override { return new ToolbarIconEngine(m_key, m_draw); }

private:
    QPixmap render(int side) const
    {
        QPixmap picture(side, side);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        // Scales the 32-unit grid onto the pixmap: a side of 48 gives 1.5 pixels per unit.
        p.scale(side / kGrid, side / kGrid);
        m_draw(p);
        p.end();
        return onDarkWindow() ? withLightRim(picture) : picture;
    }

    // The pictures' dark inks (outlines, deep blue) vanish on a dark
    // toolbar.
    static bool onDarkWindow()
    {
        // With no GUI application there is no palette to read, and the light look is used.
        return qobject_cast<QGuiApplication *>(QCoreApplication::instance())
            && theme::luminance(QGuiApplication::palette().color(QPalette::Window)) < 0.2;
    }

    // The picture over a light rim of its own outline, so that it stands out
    // from a dark background.
    static QPixmap withLightRim(const QPixmap &picture)
    {
        QImage rim = picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        {
            QPainter tint(&rim);
            // SourceIn keeps the picture's alpha and replaces its colours with a light, slightly
            // translucent grey: a pale silhouette of the picture.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(rim.rect(), QColor(235, 235, 235, 210));
        }
        QPixmap out(picture.size());
        out.fill(Qt::transparent);
        QPainter p(&out);
        // One pixel of rim per 24 pixels of width, at least 1: 16 pixels gives 1, 48 gives 2.
        const int step = qMax(1, picture.width() / 24);
        // The silhouette shifted left, right, up and down, then the picture on top, leaves a light
        // border step pixels wide round its outline.
        for (const QPoint offset : {QPoint(-step, 0), QPoint(step, 0), QPoint(0, -step), QPoint(0, step)})
            p.drawImage(offset, rim);
        p.drawPixmap(0, 0, picture);
        return out;
    }

    QString m_key;
    DrawFn m_draw;
};

} // namespace

QIcon toolbarIcon(const QString &imageKey)
{
    // Keys are compared exactly, case included; an unknown key gives a null icon.
    for (const Picture &picture : kPictures) {
        if (picture.key == imageKey)
            return QIcon(new ToolbarIconEngine(picture.key, picture.draw));
    }
    return {};
}

QStringList toolbarIconKeys()
{
    // In table order, as listed in kPictures.
    QStringList keys;
    for (const Picture &picture : kPictures)
        keys << picture.key.toString();
    return keys;
}
