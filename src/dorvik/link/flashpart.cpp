// SPDX-License-Identifier: GPL-3.0-or-later
#include "flashpart.h"

#include "link/connect.h"
#include "link/requests.h"
#include "link/verify.h"
#include "link/xmodem.h"
#include "platform/prompt.h"
#include "ssu/ssuheader.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace flashpart {

namespace {

// Opens with the link's name and settings. On failure it warns with the port's own reason when it
// has one, otherwise the busy text, and returns false so no request is sent.
bool openPort(Link &link)
{
    if (link.port.open(link.portName, link.settings))
        return true;
    link.prompt.warning(PortOpenFailedMessage(link.port, link.portName,
                                              u"Serial port "_s + link.portName + u"has used by other application!"_s));
    return false;
}

// After a request: a receiver that was asked and is now waiting hears of a
// cancel before the port closes.
void closePort(Link &link, linkrequest::RequestResult request)
{
    // The order matters. The CAN goes out while the port is still open, since SendByte does
    // nothing on a closed port. clear drops unread input before the close, and the pause after it
    // keeps the next request from being taken for the rest of the cancelled one.
    const bool cancelled = request == linkrequest::RequestResult::UserCancelled;
    if (cancelled)
        SendByte(link.port, xmodem::kCan);
    link.port.clear();
    link.port.close();
    if (cancelled)
        link.clock.sleep(kQuietAfterCancelMs);
}

// Keeps the first message instead of showing it.
class FirstMessage final : public Prompt {
public:
    // Only the first message's text is kept. Later ones are answered with their default and
    // dropped.
    prompt::Answer ask(const prompt::Message &message) override
    {
        if (text.isEmpty())
            text = message.text;
        return prompt::defaultAnswerOf(message);
    }
    QString text;
};

XModemTransfer engineFor(Link &link)
{
    // The engine gets the port's name and settings rather than a port left open; the port was
    // closed for it by closePort.
    return XModemTransfer(link.port, link.clock, link.prompt, link.cancelled, link.portName, link.settings, link.view);
}

// After a CAN of ours the engine has let the line fall quiet already.
bool ended(const XModemTransfer &engine, transfer::Outcome wanted)
{
    // Only the wanted outcome counts as success; a cancel or any other ending is false.
    return engine.outcome() == wanted;
}

} // namespace

bool receive(Link &link, int fileType, int bank, const QString &path)
{
    if (!openPort(link))
        return false;
    const auto request = linkrequest::RequestReceive(link.port, link.clock, link.prompt, fileType, bank, path,
                                                     link.cancelled);
    closePort(link, request);
    // A refused, timed-out or cancelled request ends here with the port already closed. Only
    // Accepted goes on to the transfer.
    if (request != linkrequest::RequestResult::Accepted)
        return false;
    XModemTransfer engine = engineFor(link);
    engine.ReceiveFile(path);
    return ended(engine, transfer::Outcome::Received);
}

bool send(Link &link, const QString &file)
{
    ssu::Header header;
    // Bytes the header reader does not fill stay 0xFF instead of whatever the array held.
    header.fill(0xFF);
    // A missing path or a directory gets the same warning as an unreadable header.
    if (!QFileInfo(file).isFile() || !ssu::ReadSSUHeader(file, header)) {
        link.prompt.warning(u"Get Header From File Failed!"_s);
        return false;
    }
    // Checked before the port opens, so a file that fails costs no request on the line.
    if (!transfer::CheckSendable(link.prompt, file, transfer::kSendLimit))
        return false;
    if (!openPort(link))
        return false;
    // The request carries the first kHeaderSize bytes of the header read from the file.
    const QByteArray header60(reinterpret_cast<const char *>(header.data()), ssu::kHeaderSize);
    const auto request = linkrequest::RequestSend(link.port, link.clock, link.prompt, header60, link.cancelled);
    closePort(link, request);
    if (request != linkrequest::RequestResult::Accepted)
        return false;
    XModemTransfer engine = engineFor(link);
    engine.SendFile(file, QString(), transfer::kSendLimit);
    return ended(engine, transfer::Outcome::Updated);
}

verify::Result verify(Link &link, const STBInfo &receiver, const QString &file)
{
    // Every early exit goes through this, so each both warns with its reason and returns
    // NotVerified.
    const auto notVerified = [&link](const QString &why) {
        link.prompt.warning(verify::notVerifiedMessage(why));
        return verify::Result::NotVerified;
    };
    ssu::Header header;
    header.fill(0xFF);
    if (!ssu::ReadSSUHeader(file, header))
        return notVerified(u"Get Header From File Failed!"_s);
    // From the file's header and the receiver's information it picks the file type and bank to
    // read back. No value means that part cannot be read.
    const std::optional<verify::ReadBack> how = verify::readBackFor(header, receiver);
    if (!how)
        return notVerified(QString::fromUtf16(verify::kCannotReadBack));
    // The scratch folder and the read-back file in it are removed when scratch goes out of scope.
    const QTemporaryDir scratch;
    if (!scratch.isValid())
        return notVerified(u"Cannot make a scratch folder: "_s + scratch.errorString());
    const QString back = scratch.path() + u"/readback.ssu"_s;
    // What the read-back would say for itself ("Send request frame
    // Timeout!", "Too many errors!!") is the reason it was not verified.
    FirstMessage said;
    // Shares the port, clock, cancel flag and view, but its prompt is said, so the read-back's
    // warnings are collected instead of shown.
    Link readBack{link.port, link.clock, said, link.cancelled, link.portName, link.settings, link.view};
    if (!receive(readBack, how->fileType, how->bank, back))
        return notVerified(said.text.isEmpty() ? QString::fromUtf16(verify::kNotSentBack) : said.text);

    QFile sentFile(file);
    QFile backFile(back);
    if (!sentFile.open(QIODevice::ReadOnly) || !backFile.open(QIODevice::ReadOnly))
        return notVerified((sentFile.isOpen() ? backFile : sentFile).errorString());
    // Compares the whole contents as how directs. A difference is shown as an error and gives
    // Differs, not NotVerified.
    if (const auto difference = verify::firstDifference(sentFile.readAll(), backFile.readAll(), *how)) {
        link.prompt.error(verify::differenceMessage(*difference));
        return verify::Result::Differs;
    }
    link.prompt.information(u"Verified: the receiver's flash holds the file."_s);
    return verify::Result::Verified;
}

} // namespace flashpart
