// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One send or receive with the virtual receiver over a line modelled at
// 115200 baud, 8N1, on virtual time: the request, then the transfer engine,
// as the program runs them. The benches of the link share it.

#include "benchsupport.h"

#include "flashmap.h"
#include "link/requests.h"
#include "link/transfer.h"
#include "link/xmodem.h"
#include "pacedline.h"
#include "platform/prompt.h"
#include "ssu/ssuheader.h"
#include "virtualreceiver.h"

#include <QFile>

#include <atomic>

namespace bench {

// Keeps the messages an engine shows: how many, and the last.
class MessageLog final : public Prompt {
public:
    prompt::Answer ask(const prompt::Message &message) override
    {
        if (count++ == 0)
            first = message.text;
        return prompt::defaultAnswerOf(message);
    }
    int count = 0;
    QString first;
};

// A USB serial adapter between the receiver and us (latency 0: none).
struct Adapter {
    int latencyMs = 0;
    int jitterMs = 0;
    quint32 seed = 1;
};

struct Transfer {
    transfer::Outcome outcome = transfer::Outcome::NotRun;
    bool delivered = false; // the engine reported success and the bytes are right
    double lineSeconds = 0; // request to the end of the engine
    bool portClosed = true;
    int messages = 0;
    QString firstMessage;
    int retries = 0; // blocks sent again (send) or refused (receive)
};

// The engine's view, keeping the retry count it shows.
inline transfer::TransferView countRetries(Transfer &t)
{
    transfer::TransferView view;
    view.setText = [&t](transfer::Field field, const QString &text) {
        if (field == transfer::Field::TotalRetryCount)
            t.retries = text.toInt();
    };
    return view;
}

// The receiver takes frames once woken.
inline void wake(stbsim::PacedLine &line)
{
    using namespace Qt::Literals::StringLiterals;
    line.open(u"sim"_s, SerialSettings{});
    line.write("Link\r");
    line.waitForInput(2000);
    line.sleep(50);
    line.clear();
    const char ack = static_cast<char>(xmodem::kAck);
    line.write(QByteArrayView(&ack, 1));
    line.close();
}

// Sends file (an SSU file for this receiver) into receiver's flash; the
// line takes lineKnobs once the receiver is awake. expectedFlash is what
// the flash must hold afterwards.
inline Transfer sendFile(stbsim::VirtualReceiver &receiver, const stbsim::VirtualReceiver::Knobs &lineKnobs,
                         const QByteArray &file, const QByteArray &expectedFlash, const QString &folder,
                         const Adapter &adapter = {})
{
    using namespace Qt::Literals::StringLiterals;
    stbsim::PacedLine line(receiver);
    wake(line);
    receiver.setLineKnobs(lineKnobs);
    line.setAdapter(adapter.latencyMs, adapter.jitterMs, adapter.seed);
    const QString path = folder + u"/send.ssu"_s;
    QFile out(path);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(file);
    out.close();

    MessageLog prompt;
    std::atomic_bool cancelled{false};
    const qint64 start = line.nowNs();
    line.open(u"sim"_s, SerialSettings{});
    const auto request = linkrequest::RequestSend(line, line, prompt, file.left(ssu::kHeaderSize), cancelled);
    line.close();
    Transfer t;
    XModemTransfer engine(line, line, prompt, cancelled, u"sim"_s, SerialSettings{}, countRetries(t));
    if (request == linkrequest::RequestResult::Accepted)
        engine.SendFile(path, QString(), transfer::kSendLimit);
    t.outcome = engine.outcome();
    t.delivered = t.outcome == transfer::Outcome::Updated && receiver.flash() == expectedFlash;
    t.lineSeconds = double(line.nowNs() - start) / 1e9;
    t.portClosed = !line.isOpen();
    t.messages = prompt.count;
    t.firstMessage = prompt.first;
    return t;
}

// Asks receiver for a file of fileType (and bank, for a single bank) and
// receives it; delivered when it arrives as the receiver's flash makes it.
inline Transfer receiveFile(stbsim::VirtualReceiver &receiver, const stbsim::VirtualReceiver::Knobs &lineKnobs,
                            int fileType, int bank, const QString &folder, const Adapter &adapter = {})
{
    using namespace Qt::Literals::StringLiterals;
    stbsim::PacedLine line(receiver);
    wake(line);
    receiver.setLineKnobs(lineKnobs);
    line.setAdapter(adapter.latencyMs, adapter.jitterMs, adapter.seed);
    const QString path = folder + u"/received.ssu"_s;
    QFile::remove(path);

    MessageLog prompt;
    std::atomic_bool cancelled{false};
    const qint64 start = line.nowNs();
    line.open(u"sim"_s, SerialSettings{});
    const auto request = linkrequest::RequestReceive(line, line, prompt, fileType, bank, path, cancelled);
    line.close();
    Transfer t;
    XModemTransfer engine(line, line, prompt, cancelled, u"sim"_s, SerialSettings{}, countRetries(t));
    if (request == linkrequest::RequestResult::Accepted)
        engine.ReceiveFile(path);
    QFile in(path);
    const QByteArray received = in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    t.outcome = engine.outcome();
    t.delivered = t.outcome == transfer::Outcome::Received
                  && received == stbsim::flashFile(receiver.info(), receiver.flash(), fileType, bank);
    t.lineSeconds = double(line.nowNs() - start) / 1e9;
    t.portClosed = !line.isOpen();
    t.messages = prompt.count;
    t.firstMessage = prompt.first;
    return t;
}

} // namespace bench
