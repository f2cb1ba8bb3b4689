// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmprocessing.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

// One turn of the hourglass is kDrainFrames + kTurnFrames = 30 frames; at kFrameMs each that is 3
// seconds: 2.4 s of sand running, then 0.6 s of turning over.
constexpr int kDrainFrames = 24;
constexpr int kTurnFrames = 6;
constexpr int kFrameMs = 100;

// An hourglass whose sand runs down, then turns over and starts again.
class Hourglass final : public QWidget {
public:
    explicit Hourglass(QWidget *parent)
        : QWidget(parent)
        , m_timer(new QTimer(this))
    {
        setFixedSize(48, 48);
        m_timer->setInterval(kFrameMs);
        connect(m_timer, &QTimer::timeout, this, [this] {
            // The counter wraps at 30, so after frame 29 the next tick shows frame 0 with a full
            // upper bulb. update() only asks for a repaint, so the picture moves on only when the
            // event loop runs.
            m_frame = (m_frame + 1) % (kDrainFrames + kTurnFrames);
            update();
        });
    }

protected:
    // Turns only while it can be seen.
    void showEvent(QShowEvent *) override { m_timer->start(); }
    // A hidden hourglass costs no ticks; showing it again goes on from the frame it reached rather
    // than from 0.
    void hideEvent(QHideEvent *) override { m_timer->stop(); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Maps the 32-unit drawing onto the widget's 48 x 48 pixels, so every coordinate below is
        // on a 32 x 32 grid.
        p.scale(width() / 32.0, height() / 32.0);

        const bool turning = m_frame >= kDrainFrames;
        // How much has run down: all of it while the glass turns over.
        const qreal drained = turning ? 1.0 : qreal(m_frame) / kDrainFrames;
        // Turns about the centre (16, 16). Frame 24 gives 180 * 1 / 6 = 30 degrees and frame 29
        // gives 180, so the last turning frame shows the full bulb on top, just as frame 0 does
        // unturned.
        p.translate(16, 16);
        if (turning)
            p.rotate(180.0 * (m_frame - kDrainFrames + 1) / kTurnFrames);
        p.translate(-16, -16);

        const QColor ink(0x2b, 0x36, 0x45);
        const QColor glass(0xe3, 0xee, 0xfa);
        const QColor sand(0xf2, 0xb8, 0x2e);
        const QColor caps(0x1f, 0x5f, 0xa8);

        QPainterPath bulbs;
        bulbs.moveTo(8, 5);
        bulbs.lineTo(24, 5);
        bulbs.cubicTo(24, 12, 17.5, 14, 17.5, 16);
        bulbs.cubicTo(17.5, 18, 24, 20, 24, 27);
        bulbs.lineTo(8, 27);
        bulbs.cubicTo(8, 20, 14.5, 18, 14.5, 16);
        bulbs.cubicTo(14.5, 14, 8, 12, 8, 5);
        bulbs.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(glass);
        p.drawPath(bulbs);

        // Sand: what is left on top sits low in the upper bulb, what has run
        // through piles up from the bottom.
        p.save();
        // The sand is drawn as full-width rectangles; the clip gives them the curved shape of the
        // glass.
        p.setClipPath(bulbs);
        p.setBrush(sand);
        // Drained 0 puts the top of the sand at 7, filling 9 units down to the waist at 16;
        // drained 0.5 gives 11.5 (4.5 units left); drained 1 gives 16, an empty bulb.
        const qreal topLevel = 7 + 9 * drained;
        p.drawRect(QRectF(0, topLevel, 32, 16 - topLevel));
        // Mirrors the upper bulb: the pile rises from 27 by as much as has left the top, e.g. to
        // 22.5 at drained 0.5 and to 18 when all has run.
        const qreal bottomLevel = 27 - 9 * drained;
        p.drawRect(QRectF(0, bottomLevel, 32, 27 - bottomLevel));
        // A thin stream from the waist down to the pile, centred on x = 16, only while sand is
        // still running.
        if (!turning && drained < 1.0)
            p.drawRect(QRectF(15.4, 16, 1.2, bottomLevel - 16));
        p.restore();

        // The outline goes on after the sand so that it covers the sand's edges.
        p.setPen(QPen(ink, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(bulbs);
        p.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(caps);
        p.drawRoundedRect(QRectF(5, 2, 22, 3.5), 1, 1);
        p.drawRoundedRect(QRectF(5, 26.5, 22, 3.5), 1, 1);
    }

private:
    QTimer *m_timer;
    int m_frame = 0;
};

} // namespace

frmProcessing::frmProcessing(QWidget *parent)
    : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint)
    , m_picture(new Hourglass(this))
    , m_status(new QLabel(this))
{
    setObjectName(u"frmProcessing"_s);
    m_picture->setObjectName(u"picBusy"_s);
    m_status->setObjectName(u"lblStatus"_s);
    setWindowTitle(u"Processing"_s);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setAutoFillBackground(true);
    // It reports on the work; it must not take the keyboard from the window
    // the user is in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // A fixed size keeps a long status text from growing the window; it wraps inside the 200 x 100
    // frame instead.
    setFixedSize(200, 100);

    m_status->setText(u"Processing..."_s);
    m_status->setWordWrap(true);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(12);
    layout->addWidget(m_picture, 0, Qt::AlignVCenter);
    layout->addWidget(m_status, 1);
}

void frmProcessing::setStatus(const QString &text)
{
    m_status->setText(text);
    // A hidden label needs no forced paint; the text set above shows when the window next appears.
    if (m_status->isVisible())
        m_status->repaint();
}

void frmProcessing::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // Placed after the base show so the frame geometry used is that of the window as shown.
    placeOverParent();
}

void frmProcessing::placeOverParent()
{
    QRect over;
    // Centres over the owner's top-level window, not over the parent widget itself; with no
    // parent, over the screen's available area.
    if (const QWidget *owner = parentWidget())
        over = owner->window()->frameGeometry();
    else if (const QScreen *where = screen())
        over = where->availableGeometry();
    // With neither a parent window nor a screen to go by, the window stays where the system put
    // it.
    if (over.isEmpty())
        return;
    QRect placed = frameGeometry();
    // moveCenter keeps the window's size and only shifts it, so its centre lands on the centre of
    // the area chosen.
    placed.moveCenter(over.center());
    move(placed.topLeft());
}
