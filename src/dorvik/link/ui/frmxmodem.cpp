// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmxmodem.h"

#include "link/linkthread.h"
#include "link/qtserialport.h"
#include "link/serialsettings.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

using namespace Qt::Literals::StringLiterals;
using transfer::Field;
using transfer::Mode;

namespace {

// 8400 x 4725 twips at 15 twips a pixel.
constexpr int kWidth = 560;
// Used with setFixedSize, so the window cannot be resized.
constexpr int kHeight = 315;

// Gives the value labels their object names, "lbl" plus this name. Any field not listed gets an
// empty name.
QString fieldName(Field field)
{
    switch (field) {
    case Field::Package: return u"Package"_s;
    case Field::Send: return u"Send"_s;
    case Field::RetryCount: return u"RetryCount"_s;
    case Field::TotalRetryCount: return u"TotalRetryCount"_s;
    case Field::ErrorMessage: return u"ErrorMessage"_s;
    case Field::SpendTime: return u"SpendTime"_s;
    case Field::ExpectRemainTime: return u"ExpectRemainTime"_s;
    case Field::TransferRate: return u"TransferRate"_s;
    case Field::Timer: return u"Timer"_s;
    case Field::Rate: return u"Rate"_s;
    case Field::Data: return u"Data"_s;
    }
    return {};
}

// Turns the enums into ints so a (mode, field) pair can key the QHash.
std::pair<int, int> key(Mode mode, Field field)
{
    return {static_cast<int>(mode), static_cast<int>(field)};
}

// Read-only: the path is set by the engine's setPath hook, not typed.
QLineEdit *pathBox(QWidget *parent, const QString &name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    return box;
}

} // namespace

// comm is taken by value and moved in, so the window keeps its own copy of the settings. The path
// boxes and the progress bar stay null until the view builders below set them.
frmXModem::frmXModem(Prompt &prompt, CommSettings comm, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_prompt(prompt)
    , m_comm(std::move(comm))
    , m_caption(new QLabel(this))
    , m_txtSend(nullptr)
    , m_txtRecv(nullptr)
    , m_progress(nullptr)
{
    setObjectName(u"frmXModem"_s);
    setFixedSize(kWidth, kHeight);
    setWindowModality(Qt::ApplicationModal);

    auto *outline = new QFrame(this);
    outline->setFrameShape(QFrame::Box);
    auto *layout = new QVBoxLayout(outline);
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    layout->addWidget(m_caption);

    // Both builders run in the constructor, before any hook can reach setPath or setProgress,
    // which use the pointers they fill in.
    m_fmeSend = makeSendView();
    m_fmeRecv = makeReceiveView();
    // The log view shares the place and is never shown.
    m_fmeLog = new QFrame(outline);
    m_fmeLog->setObjectName(u"fmeLog"_s);
    m_fmeLog->hide();
    // Both views start hidden; showView makes one of them visible when the engine reports.
    for (QWidget *view : {m_fmeSend, m_fmeRecv}) {
        view->setParent(outline);
        layout->addWidget(view, 1);
        view->hide();
    }

    auto *cancel = new QPushButton(u"&Cancel"_s, outline);
    cancel->setObjectName(u"cmdCancel"_s);
    cancel->setDefault(true);
    cancel->setAutoDefault(true);
    // Only raises the flag the engine polls. The window stays up until run hides it.
    connect(cancel, &QPushButton::clicked, this, [this] { m_bCancelled = true; });
    layout->addWidget(cancel, 0, Qt::AlignHCenter);

    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(outline);

    // The default line is built inside run's thread lambda, so the port and the clock belong to
    // the transfer thread.
    m_lineFactory = [] {
        return Line{std::make_unique<QtSerialPort>(), std::make_unique<SteadyClock>()};
    };
}

frmXModem::~frmXModem() = default;

// Puts the caption at column and the value label at column + 1, and files the label under (mode,
// field) for setText and fieldText. A repeated key replaces the earlier label in the hash.
QLabel *frmXModem::addField(QWidget *frame, QGridLayout *grid, Mode mode, Field field, const QString &caption,
                            int row, int column)
{
    grid->addWidget(new QLabel(caption, frame), row, column);
    auto *value = new QLabel(frame);
    value->setObjectName(u"lbl"_s + fieldName(field));
    value->setMinimumWidth(90);
    grid->addWidget(value, row, column + 1);
    m_fields.insert(key(mode, field), value);
    return value;
}

QWidget *frmXModem::makeSendView()
{
    auto *frame = new QGroupBox(this);
    frame->setObjectName(u"fmeSend"_s);
    auto *grid = new QGridLayout(frame);
    grid->addWidget(new QLabel(u"Pathname:"_s, frame), 0, 0);
    m_txtSend = pathBox(frame, u"txtSend"_s);
    grid->addWidget(m_txtSend, 0, 1, 1, 3);
    addField(frame, grid, Mode::Send, Field::Package, u"Package:"_s, 1, 0);
    addField(frame, grid, Mode::Send, Field::Send, u"Send:"_s, 1, 2);
    addField(frame, grid, Mode::Send, Field::RetryCount, u"Retry Count:"_s, 2, 0);
    addField(frame, grid, Mode::Send, Field::TotalRetryCount, u"Total Retry Count:"_s, 2, 2);
    addField(frame, grid, Mode::Send, Field::ErrorMessage, u"Error Message:"_s, 3, 0);
    // Adding the same label again moves it into a cell spanning columns 1 to 3, so long messages
    // have room.
    grid->addWidget(m_fields.value(key(Mode::Send, Field::ErrorMessage)), 3, 1, 1, 3);
    addField(frame, grid, Mode::Send, Field::SpendTime, u"Spend Time:"_s, 4, 0);
    addField(frame, grid, Mode::Send, Field::ExpectRemainTime, u"Expect Remain Time:"_s, 4, 2);
    addField(frame, grid, Mode::Send, Field::TransferRate, u"Transfer Rate:"_s, 5, 0);

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(u"0%"_s, frame));
    m_progress = new QProgressBar(frame);
    m_progress->setObjectName(u"ProgressBar1"_s);
    m_progress->setTextVisible(false);
    // A 0..1 range at 0 shows an empty bar until the first setProgress.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    bar->addWidget(m_progress, 1);
    bar->addWidget(new QLabel(u"100%"_s, frame));
    grid->addLayout(bar, 6, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return frame;
}

QWidget *frmXModem::makeReceiveView()
{
    auto *frame = new QGroupBox(u"receive frame"_s, this);
    frame->setObjectName(u"fmeRecv"_s);
    auto *grid = new QGridLayout(frame);
    grid->addWidget(new QLabel(u"Pathname:"_s, frame), 0, 0);
    m_txtRecv = pathBox(frame, u"txtRecv"_s);
    grid->addWidget(m_txtRecv, 0, 1, 1, 3);
    addField(frame, grid, Mode::Receive, Field::Package, u"Package:"_s, 1, 0);
    addField(frame, grid, Mode::Receive, Field::RetryCount, u"Retry Count:"_s, 2, 0);
    addField(frame, grid, Mode::Receive, Field::TotalRetryCount, u"Total Retry Count:"_s, 2, 2);
    addField(frame, grid, Mode::Receive, Field::ErrorMessage, u"Error Message:"_s, 3, 0);
    // As in the send view, the error label is stretched across three columns.
    grid->addWidget(m_fields.value(key(Mode::Receive, Field::ErrorMessage)), 3, 1, 1, 3);
    addField(frame, grid, Mode::Receive, Field::Timer, u"Timer:"_s, 4, 0);
    addField(frame, grid, Mode::Receive, Field::Rate, u"Rate:"_s, 4, 2);
    addField(frame, grid, Mode::Receive, Field::Data, u"Data:"_s, 5, 0);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(6, 1);
    return frame;
}

QString frmXModem::fieldText(Mode mode, Field field) const
{
    // A pair no view has returns a null label, and so an empty string.
    const QLabel *label = m_fields.value(key(mode, field));
    return label ? label->text() : QString();
}

// m_mode is set before the engine starts, so setText calls queued ahead of showView already reach
// the send view.
qint16 frmXModem::SendFile(const QString &strFilename, const QString &strDummyFile, qint64 nLimitLength)
{
    m_mode = Mode::Send;
    // Captures by reference; run returns only after the engine has finished, so the references
    // outlive their use.
    return run([&](XModemTransfer &engine) { return engine.SendFile(strFilename, strDummyFile, nLimitLength); });
}

qint16 frmXModem::ReceiveFile(const QString &strFilename)
{
    m_mode = Mode::Receive;
    return run([&](XModemTransfer &engine) { return engine.ReceiveFile(strFilename); });
}

// The engine on its own thread with a port made there; this thread keeps
// handling the window's events until the engine returns.
qint16 frmXModem::run(const std::function<qint16(XModemTransfer &)> &engine)
{
    // Reset on every transfer, so outcome() and transferMs() never report an earlier run.
    m_bCancelled = false;
    m_outcome = transfer::Outcome::NotRun;
    m_transferMs = 0;
    const QString portName = CommPortName(m_comm);
    // Settings that do not parse fall back to a default-built SerialSettings, and the transfer
    // still runs.
    const SerialSettings settings = SerialSettings::parse(m_comm.strCommSettings).value_or(SerialSettings{});
    UiThreadPrompt prompt(m_prompt, this);
    const transfer::TransferView view = viewHooks();

    LinkThread thread;
    // Returns the engine's result once the lambda has finished on the other thread.
    const qint16 result = thread.run([&] {
        Line line = m_lineFactory();
        XModemTransfer transfer(*line.port, *line.clock, prompt, m_bCancelled, portName, settings, view);
        const qint16 r = engine(transfer);
        // Written on the transfer thread and read by the caller after run returns.
        m_outcome = transfer.outcome();
        m_transferMs = transfer.transferMs();
        // The port is closed on the thread that opened it, before the thread ends.
        line.port->close();
        return r;
    });
    // The window goes away only here, once the engine has returned.
    hide();
    return result;
}

// Each hook posts to the window: the engine never waits for the screen.
transfer::TransferView frmXModem::viewHooks()
{
    transfer::TransferView view;
    // Arguments are captured by value, so the queued call keeps its own copy after the hook
    // returns.
    view.showView = [this](Mode mode, const QString &caption) {
        QMetaObject::invokeMethod(this, [this, mode, caption] { showView(mode, caption); }, Qt::QueuedConnection);
    };
    view.setPath = [this](const QString &path) {
        QMetaObject::invokeMethod(this, [this, path] { setPath(path); }, Qt::QueuedConnection);
    };
    view.setText = [this](Field field, const QString &text) {
        QMetaObject::invokeMethod(this, [this, field, text] { setText(field, text); }, Qt::QueuedConnection);
    };
    view.setProgress = [this](qint64 value, qint64 maximum) {
        QMetaObject::invokeMethod(this, [this, value, maximum] { setProgress(value, maximum); },
                                  Qt::QueuedConnection);
    };
    return view;
}

void frmXModem::showView(Mode mode, const QString &caption)
{
    m_mode = mode;
    // With phase "Verifying" and caption "Sending", the title reads "Verifying: Sending"; without
    // a phase it is the caption alone.
    const QString title = m_phase.isEmpty() ? caption : m_phase + u": "_s + caption;
    setWindowTitle(title);
    m_caption->setText(title);
    m_fmeSend->setVisible(mode == Mode::Send);
    m_fmeRecv->setVisible(mode == Mode::Receive);
    m_fmeLog->hide();
    // Only the send view's retry counters are reset to "0" each time it is shown.
    if (mode == Mode::Send) {
        setText(Field::RetryCount, u"0"_s);
        setText(Field::TotalRetryCount, u"0"_s);
    }
    // The window first appears here, when the engine reports its view.
    show();
    activateWindow();
}

void frmXModem::setPath(const QString &path)
{
    // The path comes before the view: both boxes get it, one is shown.
    for (QLineEdit *box : {m_txtSend, m_txtRecv}) {
        // The tool tip holds the full path when the box is too narrow to show it.
        box->setText(path);
        box->setToolTip(path);
    }
}

void frmXModem::setText(Field field, const QString &text)
{
    // Fields both views have go to the one shown; the others to their own.
    QLabel *label = m_fields.value(key(m_mode, field));
    if (!label)
        label = m_fields.value(key(m_mode == Mode::Send ? Mode::Receive : Mode::Send, field));
    // A field that neither view has is dropped.
    if (label)
        label->setText(text);
}

void frmXModem::setProgress(qint64 value, qint64 maximum)
{
    // Clamped to fit the bar's int range. setProgress(0, 0) gives a 0..1 range at 0, and a maximum
    // above INT_MAX becomes INT_MAX.
    m_progress->setRange(0, static_cast<int>(std::clamp<qint64>(maximum, 1, INT_MAX)));
    m_progress->setValue(static_cast<int>(std::clamp<qint64>(value, 0, INT_MAX)));
}

// Escape is the Cancel button; the window itself only goes when the engine
// ends.
void frmXModem::reject()
{
    // Raises the flag only; the dialog neither closes nor returns a result here.
    m_bCancelled = true;
}

void frmXModem::closeEvent(QCloseEvent *event)
{
    m_bCancelled = true;
    // Ignored, so the close box only asks the engine to stop, and run hides the window when it
    // ends.
    event->ignore();
}
