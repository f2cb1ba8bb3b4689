// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "frmxmodem.h"
#include "link/requests.h"
#include "link/verify.h"
#include "ssu/ssuheader.h"

#include <QObject>

class Prompt;
class LinkHost;
class LinkThread;
class CommandLine;

// What a finished transfer leaves in the status bar once its window has
// closed: "Received C:\\x.ssu: 4,194,368 bytes in 00:06:04 (11,523 bytes/s)",
// a transfer under a minute in seconds ("in 11.4 s", "in 0.22 s").
// elapsedMs is the transfer's own time, first block to last answer.
QString TransferTrace(const QString &what, const QString &file, qint64 elapsedMs);

// The main window's Send File and Receive File commands: SEND and
// "&Send File...", RECV and "&Receive File...". Each checks the link, opens
// the port, asks the receiver with a request frame on the link thread, and
// hands the transfer to frmXModem, which opens the port anew on its own
// thread. The toolbar, the tab strip and the Command menu (and, while
// receiving, the File menu) stay disabled from the opened port to the end, on
// every path, and the window refuses to close meanwhile.
class TransferCommands final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TransferCommands)

public:
    TransferCommands(LinkHost &window, Prompt &prompt);

    // Another line than the serial port of the settings, for the requests
    // and the transfer window alike (tests).
    void setLineFactory(frmXModem::LineFactory factory) { m_lineFactory = std::move(factory); }

    // Other request exchanges than the receiver's (tests).
    using SendRequest = std::function<linkrequest::RequestResult(SerialPort &, Clock &, Prompt &, const QByteArray &,
                                                                 const std::atomic_bool &)>;
    using ReceiveRequest = std::function<linkrequest::RequestResult(SerialPort &, Clock &, Prompt &, int, int,
                                                                    const QString &, const std::atomic_bool &)>;
    void setRequests(SendRequest send, ReceiveRequest receive)
    {
        m_sendRequest = std::move(send);
        m_receiveRequest = std::move(receive);
    }

    // The question before a database goes out that the check finds errors
    // in, with the list: true sends it anyway. A box with "Send anyway" and
    // "Cancel" unless replaced (tests).
    using ConfirmErrors = std::function<bool(const QString &text)>;
    void setConfirmErrors(ConfirmErrors confirm) { m_confirmErrors = std::move(confirm); }

    void sendFile();
    void receiveFile();

private:
    void setLocked(bool locked, bool fileMenu);
    // Opens the command's port with the window locked (the File menu too when
    // fileMenu), runs body(thread, line), and unlocks and closes on every
    // way out.
    template <typename Body>
    void runOnLine(bool fileMenu, Body body);
    QString portInUseMessage() const;
    // Runs request on the link thread, its messages shown on the window's
    // thread, and closes the line after it for the transfer window to open
    // anew. True when the receiver accepted.
    using Request = std::function<linkrequest::RequestResult(Prompt &, const std::atomic_bool &cancelled)>;
    bool askReceiver(LinkThread &thread, CommandLine &line, Prompt &shown, const Request &request);
    verify::Result verifyWritten(LinkThread &thread, CommandLine &line, const ssu::Header &header,
                                 const QString &file, QString &message);
    // A line of the service record for a transfer of the window; outcome
    // "done", "failed", "refused" (the file was not offered) or
    // "written-not-verified".
    void logTransfer(const QString &action, const QString &file, const QString &outcome, const QString &message);

    // A database or default database is checked before it goes out; true
    // when it has no errors or the user sends it anyway.
    bool databaseMayGo(const QString &file, int fileType);
    bool askSendAnyway(const QString &text);

    LinkHost &m_window;
    Prompt &m_prompt;
    ConfirmErrors m_confirmErrors;
    frmXModem::LineFactory m_lineFactory;
    SendRequest m_sendRequest = linkrequest::RequestSend;
    ReceiveRequest m_receiveRequest = linkrequest::RequestReceive;
    bool m_busy = false;
};
