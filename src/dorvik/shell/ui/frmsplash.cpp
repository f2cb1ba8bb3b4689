// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmsplash.h"

#include "widgets/programicon.h"

#include <QFont>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Logical pixels; drawPicture multiplies by the screen's ratio for the real pixmap.
constexpr QSize kPictureSize(420, 150);
// The lower colour of the picture's gradient, carried on under it so the
// status line sits on the same ground as the picture.
const QColor kGround(0xdc, 0xe8, 0xf6);
constexpr int kIconSize = 96;

QPixmap drawPicture(const QString &programTitle, const QFont &baseFont, qreal ratio)
{
    // The pixmap has device pixels but keeps logical coordinates through its ratio, so at ratio 2
    // it is 840 x 300 pixels while the painting below still uses 420 x 150.
    QPixmap picture(kPictureSize * ratio);
    picture.setDevicePixelRatio(ratio);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const QRectF area(QPointF(0, 0), QSizeF(kPictureSize));
    // A vertical gradient, white at the top, kGround at the bottom, where the status line carries
    // it on.
    QLinearGradient sky(area.topLeft(), area.bottomLeft());
    sky.setColorAt(0, QColor(0xff, 0xff, 0xff));
    sky.setColorAt(1, kGround);
    p.fillRect(area, sky);

    // Centres the icon vertically: (150 - 96) / 2 = 27.
    const int iconTop = (kPictureSize.height() - kIconSize) / 2;
    p.drawPixmap(QRect(24, iconTop, kIconSize, kIconSize),
                 programIcon(ProgramIconKind::Dorvik).pixmap(QSize(kIconSize, kIconSize), ratio));

    // The name as large as the space beside the icon allows, up to 26 points.
    const QRectF textArea(24 + kIconSize + 20, 0, kPictureSize.width() - (24 + kIconSize + 20) - 16,
                          kPictureSize.height());
    QFont titleFont = baseFont;
    titleFont.setBold(true);
    // Tries 26 points, then 25, and so on until the title fits the 264-unit width; if none fits,
    // the last size tried, 12 points, stays set.
    for (qreal points = 26; points >= 12; points -= 1) {
        titleFont.setPointSizeF(points);
        if (QFontMetricsF(titleFont).horizontalAdvance(programTitle) <= textArea.width())
            break;
    }
    p.setFont(titleFont);
    p.setPen(QColor(0x1f, 0x5f, 0xa8));
    p.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter, programTitle);
    return picture;
}

} // namespace

frmSplash::frmSplash(const QString &programTitle, QWidget *parent)
    : QFrame(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
    , m_picture(new QLabel(this))
    , m_status(new QLabel(this))
{
    setObjectName(u"frmSplash"_s);
    m_picture->setObjectName(u"picLogo"_s);
    m_status->setObjectName(u"lblStatus"_s);
    setWindowTitle(programTitle);
    // Without a frame from the window manager the window draws its own edge.
    setFrameStyle(QFrame::Box | QFrame::Plain);
    QPalette ground = palette();
    ground.setColor(QPalette::Window, kGround);
    ground.setColor(QPalette::WindowText, QColor(0x14, 0x3f, 0x73));
    setPalette(ground);
    setAutoFillBackground(true);

    // The picture is drawn once, with the ratio and font the frame has now.
    m_picture->setPixmap(drawPicture(programTitle, font(), devicePixelRatioF()));

    QFont statusFont = m_status->font();
    // A fixed point size keeps the status line the same whatever the frame's own font size.
    statusFont.setPointSizeF(9.75);
    statusFont.setBold(true);
    m_status->setFont(statusFont);
    // Keeps the window from changing height when the first text arrives.
    m_status->setMinimumHeight(QFontMetrics(statusFont).height());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 8);
    layout->setSpacing(8);
    layout->addWidget(m_picture);
    layout->addWidget(m_status);
    // Insets only the status text; the picture runs to the frame's 1-pixel edge.
    m_status->setContentsMargins(12, 0, 12, 0);
    // The frame takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void frmSplash::setStatus(const QString &text)
{
    m_status->setText(text);
    // A hidden label needs no forced paint; the text shows when the window appears.
    if (m_status->isVisible())
        m_status->repaint();
}

void frmSplash::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // Centred on the available area of the screen the window is on, whatever the parent.
    if (const QScreen *where = screen()) {
        QRect placed = frameGeometry();
        placed.moveCenter(where->availableGeometry().center());
        move(placed.topLeft());
    }
}
