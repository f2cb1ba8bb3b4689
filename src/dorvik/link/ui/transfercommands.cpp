// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfercommands.h"

#include "container/downloadrule.h"
#include "link/connect.h"
#include "frmreceive.h"
#include "link/linksession.h"
#include "link/linkthread.h"
#include "link/qtserialport.h"
#include "link/requests.h"
#include "link/serialsettings.h"
#include "link/transferlog.h"
#include "link/verify.h"
#include "platform/prompt.h"
#include "state/appfolders.h"
#include "state/documentstate.h"
#include "linkhost.h"
#include "ssu/ssuheader.h"

#include <QAction>
#include <QMainWindow>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTime>
#include <QMenu>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTabBar>
#include <QToolBar>

#include <atomic>

using namespace Qt::Literals::StringLiterals;

namespace {

// The pause before the send request, while the receiver settles after the
// port opens.
constexpr int kRequestPauseMs = 100;

} // namespace

// One command's serial port, made, used and dropped on the link thread.
class CommandLine {
public:
    CommandLine(LinkThread &thread, const frmXModem::LineFactory &factory, const CommSettings &comm)
        : m_thread(thread)
        , m_factory(factory)
        , m_comm(comm)
    {
    }
    ~CommandLine() { close(); }
    CommandLine(const CommandLine &) = delete;
    CommandLine &operator=(const CommandLine &) = delete;

    bool open()
    {
        const QString name = CommPortName(m_comm);
        const SerialSettings settings = SerialSettings::parse(m_comm.strCommSettings).value_or(SerialSettings{});
        return m_thread.run([&] {
            m_line = m_factory();
            if (!m_line.port->open(name, settings))
                return false;
            m_line.port->clear();
            return true;
        });
    }
    // Closes the port and drops it; done before the transfer window opens
    // the port for itself.
    void close()
    {
        if (!m_line.port)
            return;
        m_thread.run([this] {
            if (m_line.port->isOpen())
                m_line.port->clear();
            m_line.port->close();
            m_line = {};
        });
    }
    // Why open failed: the busy message, unless the system says the port
    // is not there or may not be used.
    QString openFailedMessage(const QString &busyMessage) const
    {
        const QString name = CommPortLabel(m_comm);
        return m_line.port ? PortOpenFailedMessage(*m_line.port, name, busyMessage) : busyMessage;
    }
    SerialPort &port() { return *m_line.port; }
    Clock &clock() { return *m_line.clock; }

private:
    LinkThread &m_thread;
    const frmXModem::LineFactory &m_factory;
    CommSettings m_comm;
    frmXModem::Line m_line;
};


QString TransferTrace(const QString &what, const QString &file, qint64 elapsedMs)
{
    const qint64 size = QFileInfo(file).size();
    const qint64 ms = std::max<qint64>(elapsedMs, 1);
    const QLocale locale;
    const QString time = QTime(0, 0).addMSecs(static_cast<int>(std::min<qint64>(ms, 86'399'000))).toString(u"HH:mm:ss"_s);
    return what + u" "_s + QDir::toNativeSeparators(file) + u": "_s + locale.toString(size) + u" bytes in "_s + time
           + u" ("_s + locale.toString(size * 1000 / ms) + u" bytes/s)"_s;
}

TransferCommands::TransferCommands(LinkHost &window, Prompt &prompt)
    : QObject(&window.hostWindow())
    , m_window(window)
    , m_prompt(prompt)
{
    m_lineFactory = [] {
        return frmXModem::Line{std::make_unique<QtSerialPort>(), std::make_unique<SteadyClock>()};
    };
    // The toolbar buttons and the menu items are one action each.
    if (QAction *action = window.commandAction(u"mnuOpt_Send"_s))
        connect(action, &QAction::triggered, this, [this] { sendFile(); });
    if (QAction *action = window.commandAction(u"mnuOpt_Receive"_s))
        connect(action, &QAction::triggered, this, [this] { receiveFile(); });
}

QString TransferCommands::portInUseMessage() const
{
    return u"Serial port "_s + CommPortLabel(m_window.commSettings()) + u"has used by other application!"_s;
}

void TransferCommands::setLocked(bool locked, bool fileMenu)
{
    if (auto *toolbar = m_window.hostWindow().findChild<QToolBar *>(u"Toolbar1"_s))
        toolbar->setEnabled(!locked);
    if (auto *tabs = m_window.hostWindow().findChild<QTabBar *>(u"tabDvbs"_s))
        tabs->setEnabled(!locked);
    if (fileMenu)
        if (auto *file = m_window.hostWindow().findChild<QMenu *>(u"mnuFile"_s))
            file->menuAction()->setEnabled(!locked);
    // Connect, Disconnect and the other transfer would use the same port.
    if (auto *command = m_window.hostWindow().findChild<QMenu *>(u"mnuOpt"_s))
        command->menuAction()->setEnabled(!locked);
}

template <typename Body>
void TransferCommands::runOnLine(bool fileMenu, Body body)
{
    m_busy = true;
    // The window is not closed under a running transfer.
    m_window.documentState().bIdle = false;
    LinkThread thread;
    CommandLine line(thread, m_lineFactory, m_window.commSettings());
    const auto end = qScopeGuard([this, &line, fileMenu] {
        line.close();
        setLocked(false, fileMenu);
        m_window.documentState().bIdle = true;
        m_busy = false;
    });
    if (!line.open()) {
        m_prompt.warning(line.openFailedMessage(portInUseMessage()));
        return;
    }
    setLocked(true, fileMenu);
    body(thread, line);
}

void TransferCommands::sendFile()
{
    // A click that was on its way when the menus were locked.
    if (m_busy)
        return;
    // Unsaved documents are offered for saving; sending goes on either way.
    m_window.OfferToSaveChanges();
    if (!m_window.linkSession().linked()) {
        m_prompt.information(u"Please Connect to STB first!"_s);
        return;
    }
    runOnLine(false, [&](LinkThread &thread, CommandLine &line) {
        const QString file = m_window.ShowFileDialog(u"OPEN"_s, QString(), u"SSU"_s);
        if (file.isEmpty())
            return;
        if (!CheckDownloadRule(m_prompt, file, m_window.linkSession().info())) {
            line.close();
            m_prompt.plain(u"File Check rule fail"_s);
            return;
        }
        ssu::Header header;
        header.fill(0xFF);
        if (!ssu::ReadSSUHeader(file, header)) {
            m_prompt.warning(u"Get Header From File Failed!"_s);
            return;
        }
        if (!transfer::CheckSendable(m_prompt, file, transfer::kSendLimit))
            return;

        const QByteArray header60(reinterpret_cast<const char *>(header.data()), ssu::kHeaderSize);
        if (!askReceiver(thread, line, [&](Prompt &prompt, const std::atomic_bool &cancelled) {
                line.clock().sleep(kRequestPauseMs);
                return m_sendRequest(line.port(), line.clock(), prompt, header60, cancelled);
            }))
            return;

        frmXModem window(m_prompt, m_window.commSettings(), &m_window.hostWindow());
        window.setLineFactory(m_lineFactory);
        QElapsedTimer took;
        took.start();
        window.SendFile(file, QString(), transfer::kSendLimit);
        bool done = window.outcome() == transfer::Outcome::Updated;
        if (done)
            m_window.setStatusText(TransferTrace(u"Sent"_s, file, took.elapsed()));
        QString message = done ? u"Update Success!"_s : u"Update fail!"_s;
        if (done && verify::afterWriting(m_window.folders().strIniPath)) {
            window.hide();
            done = verifyWritten(thread, line, header, file, message);
        }
        logTransfer(u"send"_s, file, done, message);
    });
}

void TransferCommands::receiveFile()
{
    if (m_busy)
        return;
    if (!m_window.linkSession().linked()) {
        m_prompt.warning(u"Please Connect to STB first!"_s);
        return;
    }
    runOnLine(true, [&](LinkThread &thread, CommandLine &line) {
        int fileType = 0;
        int bankNo = 0;
        {
            frmReceive dialog(m_prompt, m_window.linkSession().info(), &m_window.hostWindow());
            dialog.exec();
            if (dialog.m_Cancel)
                return;
            fileType = dialog.m_filetype;
            bankNo = dialog.m_BankNum;
        }
        const QString file = m_window.ShowFileDialog(u"SAVEAS"_s, QString(), u"SSU"_s);
        if (file.isEmpty())
            return;

        if (!askReceiver(thread, line, [&](Prompt &prompt, const std::atomic_bool &cancelled) {
                return m_receiveRequest(line.port(), line.clock(), prompt, fileType, bankNo, file, cancelled);
            }))
            return;

        frmXModem window(m_prompt, m_window.commSettings(), &m_window.hostWindow());
        window.setLineFactory(m_lineFactory);
        QElapsedTimer took;
        took.start();
        window.ReceiveFile(file);
        const bool done = window.outcome() == transfer::Outcome::Received;
        if (done)
            m_window.setStatusText(TransferTrace(u"Received"_s, file, took.elapsed()));
        logTransfer(u"receive"_s, file, done, done ? u"Received"_s : u"Not received"_s);
    });
}

bool TransferCommands::askReceiver(LinkThread &thread, CommandLine &line, const Request &request)
{
    UiThreadPrompt prompt(m_prompt, this);
    const std::atomic_bool cancelled{false};
    const linkrequest::RequestResult result = thread.run([&] { return request(prompt, cancelled); });
    line.close();
    return result == linkrequest::RequestResult::Accepted;
}

// The second phase of Send File with "Verify after writing": the part the
// file went to read back in the transfer window, and compared.
bool TransferCommands::verifyWritten(LinkThread &thread, CommandLine &line, const ssu::Header &header,
                                     const QString &file, QString &message)
{
    const auto tell = [this, &message](bool warning, const QString &text) {
        message = text;
        if (warning)
            m_prompt.error(text);
        else
            m_prompt.information(text);
    };
    const std::optional<verify::ReadBack> how = verify::readBackFor(header, m_window.linkSession().info());
    if (!how) {
        tell(true, u"Verify failed: a file of this kind cannot be read back from the receiver."_s);
        return false;
    }
    const QTemporaryDir scratch;
    const QString back = scratch.path() + u"/readback.ssu"_s;
    if (!scratch.isValid() || !line.open()) {
        tell(true, u"Verify failed: "_s + (scratch.isValid() ? line.openFailedMessage(portInUseMessage())
                                                            : scratch.errorString()));
        return false;
    }
    if (!askReceiver(thread, line, [&](Prompt &prompt, const std::atomic_bool &cancelled) {
            return m_receiveRequest(line.port(), line.clock(), prompt, how->fileType, how->bank, back, cancelled);
        })) {
        message = u"Verify failed: the receiver did not send its flash back."_s;
        return false;
    }
    frmXModem window(m_prompt, m_window.commSettings(), &m_window.hostWindow());
    window.setLineFactory(m_lineFactory);
    window.setPhase(u"Verifying"_s);
    window.ReceiveFile(back);
    if (window.outcome() != transfer::Outcome::Received) {
        message = u"Verify failed: the receiver did not send its flash back."_s;
        return false;
    }
    QFile sentFile(file);
    QFile backFile(back);
    if (!sentFile.open(QIODevice::ReadOnly) || !backFile.open(QIODevice::ReadOnly)) {
        tell(true, u"Verify failed: "_s + (sentFile.isOpen() ? backFile : sentFile).errorString());
        return false;
    }
    if (const auto difference = verify::firstDifference(sentFile.readAll(), backFile.readAll(), *how)) {
        tell(true, verify::differenceMessage(*difference));
        return false;
    }
    tell(false, u"Verified: the receiver's flash holds the file."_s);
    return true;
}

void TransferCommands::logTransfer(const QString &action, const QString &file, bool done, const QString &message)
{
    transferlog::Entry entry;
    entry.time = QDateTime::currentDateTimeUtc();
    entry.action = action;
    entry.receiver = transferlog::receiverIdentity(m_window.linkSession().info());
    entry.port = CommPortName(m_window.commSettings());
    entry.file = QFileInfo(file).absoluteFilePath();
    entry.crc = transferlog::fileCrc(file);
    entry.outcome = done ? u"done"_s : u"failed"_s;
    entry.message = message;
    QString why;
    if (!transferlog::append(transferlog::logFileIn(m_window.folders().strAppPath), entry, &why))
        m_prompt.warning(u"The transfer log cannot be written: "_s + why);
}
