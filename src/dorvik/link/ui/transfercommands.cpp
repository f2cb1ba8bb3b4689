// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfercommands.h"

#include "container/downloadrule.h"
#include "document/checkfile.h"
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
#include "rememberingprompt.h"
#include "state/appfolders.h"
#include "state/documentstate.h"
#include "linkhost.h"
#include "ssu/ssuheader.h"

#include <QAction>
#include <QStringList>
#include <QMainWindow>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTime>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTabBar>
#include <QToolBar>

#include <algorithm>
#include <atomic>

using namespace Qt::Literals::StringLiterals;

namespace {

// Keeps the one-button boxes of a check instead of showing them.
class KeptMessages final : public Prompt {
public:
    // Every box is kept and answered with its default answer, so a check runs without showing
    // anything and its texts can be joined into one warning afterwards.
    prompt::Answer ask(const prompt::Message &message) override
    {
        texts.append(message.text);
        return prompt::defaultAnswerOf(message);
    }
    QStringList texts;
};

// One line of the log for one box of several lines.
QString oneLine(const QString &text)
{
    // simplified turns the line breaks and blank lines of a joined box into single spaces, so a
    // log message stays on one line.
    return text.simplified();
}

} // namespace

// One command's serial port, made, used and dropped on the link thread.
class CommandLine {
public:
    // The factory is held by reference and must outlive this object. The comm settings are copied,
    // so the port stays the same for the whole command.
    CommandLine(LinkThread &thread, const frmXModem::LineFactory &factory, const CommSettings &comm)
        : m_thread(thread)
        , m_factory(factory)
        , m_comm(comm)
    {
    }
    // Closing in the destructor lets the port go even when a command returns early.
    ~CommandLine() { close(); }
    CommandLine(const CommandLine &) = delete;
    CommandLine &operator=(const CommandLine &) = delete;

    bool open()
    {
        const QString name = CommPortName(m_comm);
        const SerialSettings settings = SerialSettings::parse(m_comm.strCommSettings).value_or(SerialSettings{});
        // The port is made, opened and cleared on the link thread. A port that fails to open stays
        // in m_line, so openFailedMessage can ask it why.
        return m_thread.run([&] {
            m_line = m_factory();
            if (!m_line.port->open(name, settings))
                return false;
            // Clearing drops any bytes left on the line before a request is written.
            m_line.port->clear();
            return true;
        });
    }
    // Closes the port and drops it; done before the transfer window opens
    // the port for itself.
    void close()
    {
        // Without a port, either never made or already closed, there is nothing to do, so close
        // may be called any number of times.
        if (!m_line.port)
            return;
        m_thread.run([this] {
            // Only an open port is cleared, but close and the reset run either way, so a port that
            // failed to open is dropped too.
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
        // Without a port the system was never asked, so only the busy message can be given.
        return m_line.port ? PortOpenFailedMessage(*m_line.port, name, busyMessage) : busyMessage;
    }
    // Needs a port made by open and not yet dropped by close.
    SerialPort &port() { return *m_line.port; }
    Clock &clock() { return *m_line.clock; }

private:
    LinkThread &m_thread;
    const frmXModem::LineFactory &m_factory;
    CommSettings m_comm;
    frmXModem::Line m_line;
};


// Builds the status text from the file's size on disk and the elapsed time.
QString TransferTrace(const QString &what, const QString &file, qint64 elapsedMs)
{
    const qint64 size = QFileInfo(file).size();
    // Never below 1 ms, so the rate below never divides by zero.
    const qint64 ms = std::max<qint64>(elapsedMs, 1);
    const QLocale locale;
    // Short transfers in seconds with their fraction: "00:00:00" says nothing.
    const QString time = ms < 60'000
        ? locale.toString(double(ms) / 1000.0, 'f', ms < 10'000 ? 2 : 1) + u" s"_s
        : QTime(0, 0).addMSecs(static_cast<int>(std::min<qint64>(ms, 86'399'000))).toString(u"HH:mm:ss"_s);
    // The rate uses integer arithmetic: 1,048,576 bytes in 4,250 ms gives 246,723 bytes/s.
    return what + u" "_s + QDir::toNativeSeparators(file) + u": "_s + locale.toString(size) + u" bytes in "_s + time
           + u" ("_s + locale.toString(size * 1000 / ms) + u" bytes/s)"_s;
}

// Parented to the host window. The default line is the real serial port with a steady clock, used
// both for the requests and by the transfer windows.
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

// The busy message, naming the port by its label from the settings.
QString TransferCommands::portInUseMessage() const
{
    return u"Serial port "_s + CommPortLabel(m_window.commSettings()) + u"has used by other application!"_s;
}

// fileMenu decides whether the File menu is locked too: Receive File passes true and Send File
// false.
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

// Opens the port before anything is locked. The scope guard then closes the port, unlocks, and
// sets bIdle and busy back on every return, including a failed open.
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
    // A port that does not open stops the command here, before the lock, with the reason from
    // openFailedMessage.
    if (!line.open()) {
        m_prompt.warning(line.openFailedMessage(portInUseMessage()));
        return;
    }
    setLocked(true, fileMenu);
    // body starts with the port open; it closes the port itself before a transfer window opens it
    // again.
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
    // false: the File menu stays enabled during a send.
    runOnLine(false, [&](LinkThread &thread, CommandLine &line) {
        // The file is chosen only after the port is open and the window locked, so the port is
        // held while the dialog is up.
        const QString file = m_window.ShowFileDialog(u"OPEN"_s, QString(), u"SSU"_s);
        if (file.isEmpty())
            return;
        // The rule's reason, what it compared and "File Check rule fail" in
        // one box; every refusal goes into the service record.
        KeptMessages rule;
        // KeptMessages collects the rule's boxes instead of showing them, so they can be joined
        // with the detail and "File Check rule fail" into one warning.
        if (!CheckDownloadRule(rule, file, m_window.linkSession().info())) {
            // The port is let go before the warning, so it is not held while the user reads.
            line.close();
            QStringList texts = rule.texts;
            if (const QString detail = DownloadRefusalDetail(file, m_window.linkSession().info()); !detail.isEmpty())
                texts.append(detail);
            texts.append(u"File Check rule fail"_s);
            const QString message = texts.join(u"\n\n"_s);
            m_prompt.warning(message);
            // The log gets the same text as the box, flattened to one line.
            logTransfer(u"send"_s, file, u"refused"_s, oneLine(message));
            return;
        }
        RememberingPrompt shown(m_prompt);
        ssu::Header header;
        // Filled with 0xFF first, so any byte the read leaves alone is 0xFF.
        header.fill(0xFF);
        if (!ssu::ReadSSUHeader(file, header)) {
            shown.warning(u"Get Header From File Failed!"_s);
            logTransfer(u"send"_s, file, u"refused"_s, shown.last);
            return;
        }
        // CheckSendable shows its own reason through shown; the remembered text becomes the log
        // message.
        if (!transfer::CheckSendable(shown, file, transfer::kSendLimit)) {
            logTransfer(u"send"_s, file, u"refused"_s, oneLine(shown.last));
            return;
        }
        // Only the two database types get the extra check; a refusal is logged with a fixed text.
        if (!databaseMayGo(file, ssu::fileType(header))) {
            logTransfer(u"send"_s, file, u"refused"_s, u"The check of the database found errors."_s);
            return;
        }

        // The request waits its own pause for the receiver to settle.
        const QByteArray header60(reinterpret_cast<const char *>(header.data()), ssu::kHeaderSize);
        // askReceiver runs the request on the link thread and closes the port afterwards, whatever
        // the answer.
        if (!askReceiver(thread, line, shown, [&](Prompt &prompt, const std::atomic_bool &cancelled) {
                return m_sendRequest(line.port(), line.clock(), prompt, header60, cancelled);
            })) {
            // A refusal that showed no message leaves shown.last empty, hence the fixed text.
            logTransfer(u"send"_s, file, u"failed"_s,
                        shown.last.isEmpty() ? u"The receiver did not take the request."_s : oneLine(shown.last));
            return;
        }

        // The transfer window opens the port for itself, which is why the command's line was
        // closed first; it is given the same line factory.
        frmXModem window(m_prompt, m_window.commSettings(), &m_window.hostWindow());
        window.setLineFactory(m_lineFactory);
        window.SendFile(file, QString(), transfer::kSendLimit);
        // Only Updated counts as sent; any other outcome is logged as failed.
        bool done = window.outcome() == transfer::Outcome::Updated;
        if (done)
            m_window.setStatusText(TransferTrace(u"Sent"_s, file, window.transferMs()));
        QString message = done ? u"Update Success!"_s : u"Update fail!"_s;
        QString outcome;
        // Verifying runs only after a successful write, and only when the setting read from the
        // ini path is on.
        if (done && verify::afterWriting(m_window.folders().strIniPath)) {
            // The send window is hidden while the verify phase runs its own transfer window.
            window.hide();
            const verify::Result checked = verifyWritten(thread, line, header, file, message);
            // Only Differs turns the send into a failure. NotVerified keeps done true but logs its
            // own outcome word instead of "done".
            done = checked != verify::Result::Differs;
            if (checked == verify::Result::NotVerified)
                outcome = QString::fromUtf16(verify::kWrittenNotVerified);
        }
        // The not-verified word comes first, then "done" or "failed". message holds "Update
        // Success!", "Update fail!", or whatever verifyWritten put in it.
        logTransfer(u"send"_s, file, !outcome.isEmpty() ? outcome : done ? u"done"_s : u"failed"_s, message);
    });
}

bool TransferCommands::databaseMayGo(const QString &file, int fileType)
{
    // Files other than the two database types go through without a check.
    if (fileType != ssu::Database && fileType != ssu::DefaultDatabase)
        return true;
    const STBInfo receiver = m_window.linkSession().info();
    const QStringList errors = document::ErrorsBeforeSending(m_prompt, file, receiver);
    if (errors.isEmpty())
        return true;
    // A box stays readable: the first errors, and how many more.
    constexpr qsizetype kShown = 15;
    // For example, 20 errors show the first 15 lines, then "... and 5 more".
    QString text = u"The check of the database found "_s + QString::number(errors.size())
        + u" error(s); the receiver may misbehave or refuse the data:\n\n"_s
        + errors.first(std::min(kShown, errors.size())).join(u'\n');
    if (errors.size() > kShown)
        text += u"\n... and "_s + QString::number(errors.size() - kShown) + u" more (Edit > Check Database)"_s;
    // m_confirmErrors, when set, answers in place of the box; otherwise the user decides in
    // askSendAnyway.
    return m_confirmErrors ? m_confirmErrors(text) : askSendAnyway(text);
}

bool TransferCommands::askSendAnyway(const QString &text)
{
    // Cancel is both the default and the escape button, so Enter, Escape or closing the box all
    // decline; only a click on "Send anyway" returns true.
    QMessageBox box(QMessageBox::Warning, u"Check Database"_s, text, QMessageBox::NoButton, &m_window.hostWindow());
    QPushButton *anyway = box.addButton(u"Send anyway"_s, QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == anyway;
}

void TransferCommands::receiveFile()
{
    if (m_busy)
        return;
    // Unlike Send File, no offer to save documents is made here.
    if (!m_window.linkSession().linked()) {
        m_prompt.warning(u"Please Connect to STB first!"_s);
        return;
    }
    // true: the File menu is locked as well during a receive.
    runOnLine(true, [&](LinkThread &thread, CommandLine &line) {
        int fileType = 0;
        int bankNo = 0;
        {
            // The dialog is scoped, so it is gone before the file dialog opens; only its file type
            // and bank are kept.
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

        // The request names the file type, the bank and the target file; a refusal ends the
        // command without a log entry.
        if (!askReceiver(thread, line, m_prompt, [&](Prompt &prompt, const std::atomic_bool &cancelled) {
                return m_receiveRequest(line.port(), line.clock(), prompt, fileType, bankNo, file, cancelled);
            }))
            return;

        frmXModem window(m_prompt, m_window.commSettings(), &m_window.hostWindow());
        window.setLineFactory(m_lineFactory);
        window.ReceiveFile(file);
        const bool done = window.outcome() == transfer::Outcome::Received;
        if (done)
            m_window.setStatusText(TransferTrace(u"Received"_s, file, window.transferMs()));
        // Receive has no verify phase; the log records only whether the file came.
        logTransfer(u"receive"_s, file, done ? u"done"_s : u"failed"_s, done ? u"Received"_s : u"Not received"_s);
    });
}

bool TransferCommands::askReceiver(LinkThread &thread, CommandLine &line, Prompt &shown, const Request &request)
{
    // Messages raised by the request on the link thread reach shown through UiThreadPrompt.
    // cancelled never turns true here, so the request ends only by itself.
    UiThreadPrompt prompt(shown, this);
    const std::atomic_bool cancelled{false};
    const linkrequest::RequestResult result = thread.run([&] { return request(prompt, cancelled); });
    // The port is closed on every outcome, so the transfer window that follows can open the same
    // port.
    line.close();
    return result == linkrequest::RequestResult::Accepted;
}

// The second phase of Send File with "Verify after writing": the part the
// file went to read back in the transfer window, and compared.
verify::Result TransferCommands::verifyWritten(LinkThread &thread, CommandLine &line, const ssu::Header &header,
                                               const QString &file, QString &message)
{
    // The write is done: a read-back that cannot be had leaves it unchecked,
    // and only a flash that differs is a failure.
    const auto notVerified = [this, &message](const QString &why) {
        // The message also goes back to the caller for the log.
        message = verify::notVerifiedMessage(why);
        m_prompt.warning(message);
        return verify::Result::NotVerified;
    };
    // readBackFor derives the file type and bank to read back from the header and the receiver; no
    // answer means this part cannot be read back.
    const std::optional<verify::ReadBack> how = verify::readBackFor(header, m_window.linkSession().info());
    if (!how)
        return notVerified(QString::fromUtf16(verify::kCannotReadBack));
    // The scratch folder, with readback.ssu in it, is removed when this function returns.
    const QTemporaryDir scratch;
    const QString back = scratch.path() + u"/readback.ssu"_s;
    // The first askReceiver closed the command's line, so it is opened again for the read-back
    // request.
    if (!scratch.isValid() || !line.open())
        return notVerified(scratch.isValid() ? line.openFailedMessage(portInUseMessage()) : scratch.errorString());
    if (!askReceiver(thread, line, m_prompt, [&](Prompt &prompt, const std::atomic_bool &cancelled) {
            return m_receiveRequest(line.port(), line.clock(), prompt, how->fileType, how->bank, back, cancelled);
        }))
        return notVerified(QString::fromUtf16(verify::kNotSentBack));
    frmXModem window(m_prompt, m_window.commSettings(), &m_window.hostWindow());
    window.setLineFactory(m_lineFactory);
    window.setPhase(u"Verifying"_s);
    window.ReceiveFile(back);
    if (window.outcome() != transfer::Outcome::Received)
        return notVerified(QString::fromUtf16(verify::kNotSentBack));
    QFile sentFile(file);
    QFile backFile(back);
    if (!sentFile.open(QIODevice::ReadOnly) || !backFile.open(QIODevice::ReadOnly))
        return notVerified((sentFile.isOpen() ? backFile : sentFile).errorString());
    // Both files are read whole into memory and compared by the read-back rule; the first
    // difference becomes the error box and the log message.
    if (const auto difference = verify::firstDifference(sentFile.readAll(), backFile.readAll(), *how)) {
        message = verify::differenceMessage(*difference);
        m_prompt.error(message);
        return verify::Result::Differs;
    }
    message = u"Verified: the receiver's flash holds the file."_s;
    m_prompt.information(message);
    return verify::Result::Verified;
}

void TransferCommands::logTransfer(const QString &action, const QString &file, const QString &outcome,
                                   const QString &message)
{
    transferlog::Entry entry;
    entry.time = QDateTime::currentDateTimeUtc();
    entry.action = action;
    entry.receiver = transferlog::receiverIdentity(m_window.linkSession().info());
    entry.port = CommPortName(m_window.commSettings());
    // The log keeps the absolute path and a CRC of the file as it is when logged.
    entry.file = QFileInfo(file).absoluteFilePath();
    entry.crc = transferlog::fileCrc(file);
    entry.outcome = outcome;
    entry.message = message;
    QString why;
    // The log file is located in the program's folder each time an entry is written.
    if (!transferlog::append(transferlog::logFileIn(m_window.folders().strAppPath), entry, &why))
        m_prompt.warning(u"The transfer log cannot be written: "_s + why);
}
