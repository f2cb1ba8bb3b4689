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
    const bool cancelled = request == linkrequest::RequestResult::UserCancelled;
    if (cancelled)
        SendByte(link.port, xmodem::kCan);
    link.port.clear();
    link.port.close();
    if (cancelled)
        link.clock.sleep(kQuietAfterCancelMs);
}

XModemTransfer engineFor(Link &link)
{
    return XModemTransfer(link.port, link.clock, link.prompt, link.cancelled, link.portName, link.settings, link.view);
}

bool ended(Link &link, const XModemTransfer &engine, transfer::Outcome wanted)
{
    if (engine.outcome() == transfer::Outcome::UserCancelled)
        link.clock.sleep(kQuietAfterCancelMs);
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
    if (request != linkrequest::RequestResult::Accepted)
        return false;
    XModemTransfer engine = engineFor(link);
    engine.ReceiveFile(path);
    return ended(link, engine, transfer::Outcome::Received);
}

bool send(Link &link, const QString &file)
{
    ssu::Header header;
    header.fill(0xFF);
    if (!QFileInfo(file).isFile() || !ssu::ReadSSUHeader(file, header)) {
        link.prompt.warning(u"Get Header From File Failed!"_s);
        return false;
    }
    if (!transfer::CheckSendable(link.prompt, file, transfer::kSendLimit))
        return false;
    if (!openPort(link))
        return false;
    const QByteArray header60(reinterpret_cast<const char *>(header.data()), ssu::kHeaderSize);
    const auto request = linkrequest::RequestSend(link.port, link.clock, link.prompt, header60, link.cancelled);
    closePort(link, request);
    if (request != linkrequest::RequestResult::Accepted)
        return false;
    XModemTransfer engine = engineFor(link);
    engine.SendFile(file, QString(), transfer::kSendLimit);
    return ended(link, engine, transfer::Outcome::Updated);
}

bool verify(Link &link, const STBInfo &receiver, const QString &file)
{
    ssu::Header header;
    header.fill(0xFF);
    if (!ssu::ReadSSUHeader(file, header)) {
        link.prompt.warning(u"Get Header From File Failed!"_s);
        return false;
    }
    const std::optional<verify::ReadBack> how = verify::readBackFor(header, receiver);
    if (!how) {
        link.prompt.warning(u"Verify failed: a file of this kind cannot be read back from the receiver."_s);
        return false;
    }
    const QTemporaryDir scratch;
    if (!scratch.isValid()) {
        link.prompt.warning(u"Cannot make a scratch folder: "_s + scratch.errorString());
        return false;
    }
    const QString back = scratch.path() + u"/readback.ssu"_s;
    if (!receive(link, how->fileType, how->bank, back))
        return false;

    QFile sentFile(file);
    QFile backFile(back);
    if (!sentFile.open(QIODevice::ReadOnly) || !backFile.open(QIODevice::ReadOnly)) {
        link.prompt.warning(u"Verify failed: "_s + (sentFile.isOpen() ? backFile : sentFile).errorString());
        return false;
    }
    if (const auto difference = verify::firstDifference(sentFile.readAll(), backFile.readAll(), *how)) {
        link.prompt.error(verify::differenceMessage(*difference));
        return false;
    }
    link.prompt.information(u"Verified: the receiver's flash holds the file."_s);
    return true;
}

} // namespace flashpart
