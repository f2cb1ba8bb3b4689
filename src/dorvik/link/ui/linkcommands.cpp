// SPDX-License-Identifier: GPL-3.0-or-later
#include "linkcommands.h"

#include "frmstbinfos.h"
#include "link/linksession.h"
#include "link/qtserialport.h"
#include "link/serialsettings.h"
#include "link/transferlog.h"
#include "platform/prompt.h"
#include "state/appfolders.h"
#include "state/documentstate.h"
#include "linkhost.h"

#include <QAction>
#include <QMainWindow>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kWatchIntervalMs = 1000;

} // namespace

// The connecting window: the exchange's status and a Cancel button. It is
// application-modal while shown, so nothing else of the program takes input.
class ConnectingWindow final : public QDialog {
public:
    ConnectingWindow(QWidget *parent, std::atomic_bool &cancel)
        : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
        , m_status(new QLabel(this))
    {
        setObjectName(u"frmConnecting"_s);
        setWindowTitle(u"Connecting"_s);
        setWindowModality(Qt::ApplicationModal);
        setFrameless();
        m_status->setObjectName(u"lblConnect"_s);
        m_status->setMinimumWidth(260);
        m_status->setAlignment(Qt::AlignCenter);
        auto *cancelButton = new QPushButton(u"Cancel"_s, this);
        cancelButton->setObjectName(u"cmdCancel"_s);
        cancelButton->setCursor(Qt::ArrowCursor);
        connect(cancelButton, &QPushButton::clicked, this, [&cancel] { cancel = true; });
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(m_status);
        layout->addWidget(cancelButton, 0, Qt::AlignHCenter);
    }

    void setStatus(const QString &text) { m_status->setText(text); }

protected:
    // Escape and the close box would leave the exchange running unseen.
    void reject() override {}

private:
    void setFrameless() { setStyleSheet(u"QDialog#frmConnecting { border: 1px solid palette(dark); }"_s); }

    QLabel *m_status;
};

LinkCommands::LinkCommands(LinkHost &window, Prompt &prompt)
    : QObject(&window.hostWindow())
    , m_window(window)
    , m_prompt(prompt)
    , m_session(window.linkSession())
    , m_threadPrompt(prompt, this)
{
    // The toolbar button and the menu item are one action.
    if (QAction *action = window.commandAction(u"mnuOpt_Connect"_s))
        connect(action, &QAction::triggered, this, [this] { connectToReceiver(); });
    // The window already calls its disconnect from DISCONNECT and its menu item.
    window.setDisconnect([this] { disconnectFromReceiver(); },
                         [this](std::function<void()> then) { disconnectFromReceiver(std::move(then), true); });

    // The status reaches the connecting window through the window's queue.
    m_hooks.setStatus = [this](const QString &text) {
        QMetaObject::invokeMethod(this, [this, text] {
            if (m_connecting)
                m_connecting->setStatus(text);
        }, Qt::QueuedConnection);
    };
    m_watch.setInterval(kWatchIntervalMs);
    connect(&m_watch, &QTimer::timeout, this, &LinkCommands::watchPort);
    // A command that found the port gone has dropped the link and told the
    // user: the window follows without a second message.
    connect(&m_session, &LinkSession::changed, this, [this] {
        if (!m_session.linked() && m_watch.isActive())
            showUnlinked();
    });
}

LinkCommands::~LinkCommands()
{
    // A running exchange ends at its next pass; the thread waits for it.
    m_cancel = true;
}

void LinkCommands::lock(bool locked)
{
    // As for any long work: no tab, no toolbar, no menu, and the window
    // refuses to close.
    m_window.documentState().bIdle = !locked;
    if (auto *toolbar = m_window.hostWindow().findChild<QToolBar *>(u"Toolbar1"_s))
        toolbar->setEnabled(!locked);
    if (auto *tabs = m_window.hostWindow().findChild<QTabBar *>(u"tabDvbs"_s))
        tabs->setEnabled(!locked);
    if (QMenuBar *menus = m_window.hostWindow().menuBar())
        menus->setEnabled(!locked);
    if (locked)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void LinkCommands::begin(const QString &status)
{
    m_busy = true;
    m_cancel = false;
    m_hooks.comm = m_window.commSettings();
    lock(true);
    m_connecting = new ConnectingWindow(&m_window.hostWindow(), m_cancel);
    m_connecting->setStatus(status);
    m_connecting->show();
}

void LinkCommands::end()
{
    delete m_connecting;
    lock(false);
    m_busy = false;
}

void LinkCommands::connectToReceiver()
{
    if (m_busy)
        return;
    // Unsaved documents are offered for saving first.
    if (!m_window.OfferToSaveChanges())
        return;
    if (m_session.linked()) {
        m_prompt.plain(u"Please disconnect and reset STB!"_s);
        return;
    }
    begin(u"Connecting with STB......"_s);
    const LinkHooks &hooks = m_hooks;
    m_thread.start(
        [this, &hooks] {
            QtSerialPort port;
            SteadyClock clock;
            return ReadReceiverInfo(port, clock, m_threadPrompt, hooks);
        },
        this,
        [this](const ConnectReply &reply) {
            end();
            // The service record keeps every connect, as the command line's.
            transferlog::Entry entry;
            entry.time = QDateTime::currentDateTimeUtc();
            entry.action = u"connect"_s;
            entry.port = CommPortName(m_hooks.comm);
            if (reply.result == ConnectResult::Connected)
                entry.receiver = transferlog::receiverIdentity(reply.info);
            entry.outcome = reply.result == ConnectResult::Connected ? u"done"_s
                            : reply.result == ConnectResult::Cancelled ? u"cancelled"_s
                                                                        : u"failed"_s;
            if (!transferlog::append(transferlog::logFileIn(m_window.folders().strAppPath), entry))
                qWarning("The transfer log cannot be written");
            if (reply.result == ConnectResult::Connected) {
                m_session.takeLinked(reply.info, CommPortName(m_hooks.comm), m_window.folders().configFolder(),
                                     m_prompt);
                showLinked();
            } else if (reply.result != ConnectResult::PortFailed) {
                m_session.clear();
                m_window.showReceiverInformation(false);
            }
            Q_EMIT finished();
        });
}

void LinkCommands::disconnectFromReceiver(std::function<void()> then, bool asked)
{
    const auto done = [then] {
        if (then)
            then();
    };
    if (m_busy)
        return;
    QAction *button = m_window.commandAction(u"DISCONNECT"_s);
    if (button)
        button->setVisible(false);
    if (!asked && !m_window.OfferToSaveChanges()) {
        // Cancel keeps the link, and the way to end it.
        if (button)
            button->setVisible(m_session.linked());
        return;
    }
    begin(u"Disconnecting from STB......"_s);
    const LinkHooks &hooks = m_hooks;
    m_thread.start(
        [this, &hooks] {
            QtSerialPort port;
            SteadyClock clock;
            return SayGoodbye(port, clock, m_threadPrompt, hooks);
        },
        this,
        [this, done, button](DisconnectResult result) {
            end();
            if (result == DisconnectResult::PortFailed) {
                // Nothing was said to the receiver: still linked, and the
                // button to try again comes back.
                if (button)
                    button->setVisible(m_session.linked());
            } else {
                m_session.drop();
                showUnlinked();
            }
            Q_EMIT finished();
            done();
        });
}

void LinkCommands::watchPort()
{
    // Not in the middle of a command: a transfer has the port open, and
    // what goes wrong there is reported by the command itself.
    if (!m_session.linked() || m_busy || !m_window.documentState().bIdle) {
        if (!m_session.linked())
            m_watch.stop();
        return;
    }
    const QString port = m_session.portName();
    if (port.isEmpty() || PortPresent(port))
        return;
    m_session.drop();
    showUnlinked();
    m_window.setStatusText(PortLostMessage(port));
    m_prompt.warning(PortLostMessage(port));
}

void LinkCommands::showLinked()
{
    m_window.showReceiverInformation(true);
    m_window.hostWindow().setWindowTitle(m_session.caption());
    m_window.setStatusText(u"STB Connected and Got Information!"_s);
    for (QAction *action : {m_window.commandAction(u"DISCONNECT"_s)})
        if (action)
            action->setVisible(true);
    m_window.updateCommands();
    m_watch.start();
}

void LinkCommands::showUnlinked()
{
    m_watch.stop();
    m_window.setStatusText(QString());
    for (QAction *action : {m_window.commandAction(u"DISCONNECT"_s)})
        if (action)
            action->setVisible(false);
    m_window.updateCommands();
    m_window.showReceiverInformation(true);
    // The caption of the tab shown, now without the receiver.
    m_window.hostWindow().setWindowTitle(m_session.caption());
}
