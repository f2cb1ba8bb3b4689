// SPDX-License-Identifier: GPL-3.0-or-later
// The receiver's side of file transfers: the request frames, 1K-XModem CRC
// in both directions, writing its flash and the verdict that follows.

#include "flashmap.h"
#include "virtualreceiver.h"

#include "link/xmodem.h"
#include "ssu/ssuheader.h"

#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace stbsim {

namespace {

// Without a block for this long the receiver asks again with C (before the
// first block) or gives up; a block cut short is refused with NAK.
constexpr int kIdleMs = 1000;
constexpr int kIdleLimit = 10;
// After answering a block the receiver waits this long for the next one (or
// the EOT) before it asks again with NAK.
constexpr int kNextBlockMs = 300;
// A tool that took the receive request but never asks for the data.
constexpr int kOfferMs = 10000;
// An SOH block: number, complement, 128 data bytes and the 8-bit checksum.
constexpr int kSohBlockSize = 3 + 128 + 1;

} // namespace

bool VirtualReceiver::requestNakked()
{
    if (m_requestNaksLeft <= 0)
        return false;
    --m_requestNaksLeft;
    ++m_framesRefused;
    sendByte(xmodem::kNak);
    return true;
}

void VirtualReceiver::endTransfer()
{
    if (m_state == State::Transfer)
        m_state = State::Linked;
    m_step = TransferStep::None;
    m_transferDeadline = kNever;
    if (m_state == State::Linked)
        m_answerDeadline = kNever;
    m_blockBytes.clear();
    m_purging = false;
    m_resends = 0;
    m_garbledResent = false;
}

bool VirtualReceiver::goneBeforeRequest()
{
    if (m_knobs.goneAfterRequests >= 0 && m_requestsHeard++ >= m_knobs.goneAfterRequests)
        m_gone = true;
    return m_gone;
}

void VirtualReceiver::beginSendRequest(const QByteArray &header60)
{
    endTransfer(); // a request sent again starts the exchange over
    if (goneBeforeRequest())
        return;
    if (requestNakked())
        return;
    const QString why = m_knobs.refuseRequests ? u"told to refuse requests"_s : refusedHeader(m_info, header60);
    if (!why.isEmpty()) {
        m_lastRefusal = why;
        sendByte(xmodem::kFailure);
        return;
    }
    sendByte(xmodem::kAck);
    if (m_knobs.refuseInsteadOfC) {
        m_lastRefusal = u"told to refuse the update"_s;
        sendByte(xmodem::kFailure);
        return;
    }
    m_state = State::Transfer;
    m_step = TransferStep::ReceivingFile;
    m_fileHeader = header60;
    m_file.clear();
    m_expected = 1;
    m_dataBlocks = 0;
    m_idlePeriods = 1;
    startBabble();
    sendByte(xmodem::kCrcRequest);
    m_transferDeadline = m_now + kIdleMs;
}

void VirtualReceiver::beginReceiveRequest(const QByteArray &request60)
{
    endTransfer();
    if (goneBeforeRequest())
        return;
    if (requestNakked())
        return;
    if (m_knobs.cancelRequests) {
        sendByte(xmodem::kCan);
        return;
    }
    const int type = static_cast<std::uint8_t>(request60.at(ssu::field::kFileType));
    const int bank = static_cast<std::uint8_t>(request60.at(ssu::field::kStartBank));
    m_file = m_knobs.refuseRequests ? QByteArray() : flashFile(m_info, m_flash, type, bank);
    if (m_file.isEmpty()) {
        m_lastRefusal = m_knobs.refuseRequests ? u"told to refuse requests"_s
                                               : u"no flash area for file type %1"_s.arg(type);
        sendByte(xmodem::kFailure);
        return;
    }
    sendByte(xmodem::kAck);
    m_state = State::Transfer;
    m_step = TransferStep::OfferingFile;
    m_expected = 1;
    m_dataBlocks = 0;
    startBabble();
    m_transferDeadline = m_now + kOfferMs;
}

void VirtualReceiver::onTransferByte(std::uint8_t byte)
{
    // Before any data the tool may start over: with the wake-up, or with the
    // request frame again when our answer to it was lost. Not while the rest
    // of a damaged first block passes: its data would be taken for frames,
    // each refused with a NAK that has the tool send the block again, and
    // the line would never fall quiet.
    const bool nothingYet = m_dataBlocks == 0 && m_blockBytes.isEmpty() && !m_purging
                            && (m_step == TransferStep::OfferingFile || m_step == TransferStep::ReceivingFile);
    if (nothingYet && onWakeText(byte))
        return;
    if (nothingYet && byte == xmodem::kSoh) {
        m_frame.append(static_cast<char>(byte));
        m_frameDeadline = m_now + kIdleMs;
        return;
    }

    switch (m_step) {
    case TransferStep::ReceivingFile:
        if (m_purging) {
            // Nothing is taken until the line goes quiet.
            m_purgedOnlyCan = m_purgedOnlyCan && byte == xmodem::kCan;
            m_transferDeadline = m_now + m_knobs.blockGapMs;
        } else if (!m_blockBytes.isEmpty() || byte == xmodem::kStx || byte == xmodem::kSoh) {
            m_blockBytes.append(static_cast<char>(byte));
            m_transferDeadline = m_now + m_knobs.blockGapMs;
            takeBlockBytes();
        } else if (byte == xmodem::kEot && m_dataBlocks > 0 && m_file.size() >= fileLength()) {
            sendByte(xmodem::kAck);
            fileReceived();
        } else {
            // A block whose start was lost, or a cancel: its bytes must not
            // be read as the start of blocks, EOT or CAN. What the tool
            // meant shows once the line is quiet.
            m_purging = true;
            m_purgedOnlyCan = byte == xmodem::kCan;
            m_transferDeadline = m_now + m_knobs.blockGapMs;
        }
        return;
    case TransferStep::Programming:
        return; // ACKs of the busy bytes
    case TransferStep::WaitingVerdictAck:
        if (byte == xmodem::kAck)
            endTransfer();
        return;
    case TransferStep::OfferingFile:
        // The tool asks once with C; when that got lost it NAKs its silence.
        if (byte == xmodem::kCrcRequest || byte == xmodem::kNak)
            sendDataBlock();
        else if (byte == xmodem::kCan)
            endTransfer();
        return;
    case TransferStep::SendingFile:
        if (byte == xmodem::kAck) {
            m_resends = 0;
            m_garbledResent = false;
            ++m_dataBlocks;
            ++m_expected;
            sendDataBlock();
        } else if (byte == xmodem::kNak) {
            m_garbledResent = false;
            sendAgain();
        } else if (byte == xmodem::kCrcRequest) {
            // The tool lost track and asks for the file from the start.
            m_resends = 0;
            m_garbledResent = false;
            m_dataBlocks = 0;
            m_expected = 1;
            sendDataBlock();
        } else if (byte == xmodem::kCan) {
            endTransfer();
        } else {
            resendForGarbledAnswer();
        }
        return;
    case TransferStep::WaitingFileEotAck:
        if (byte == xmodem::kAck) {
            endTransfer();
        } else if (byte == xmodem::kNak) {
            m_garbledResent = false;
            sendAgain();
        } else if (byte != xmodem::kCan && byte != xmodem::kCrcRequest) {
            resendForGarbledAnswer();
        }
        return;
    case TransferStep::None:
        return;
    }
}

void VirtualReceiver::takeBlockBytes()
{
    const int need = m_blockBytes.at(0) == char(xmodem::kStx) ? xmodem::kBlockSize : kSohBlockSize;
    if (m_blockBytes.size() < need)
        return;
    m_transferDeadline = m_now + kNextBlockMs;
    takeBlock(std::exchange(m_blockBytes, QByteArray()));
}

void VirtualReceiver::takeBlock(const QByteArray &block)
{
    // STX blocks carry a CRC-16, SOH blocks the 8-bit checksum.
    const bool crcBlock = block.at(0) == char(xmodem::kStx);
    const int dataSize = block.size() - (crcBlock ? 5 : 4);
    const auto number = static_cast<std::uint8_t>(block.at(1));
    const auto complement = static_cast<std::uint8_t>(block.at(2));
    const auto *data = reinterpret_cast<const std::uint8_t *>(block.constData() + 3);
    const auto last = [&block](int back) { return static_cast<std::uint8_t>(block.at(block.size() - back)); };
    const bool intact = crcBlock ? xmodem::crc16(data, static_cast<std::size_t>(dataSize)) == ((last(2) << 8) | last(1))
                                 : xmodem::checksum8(data, static_cast<std::size_t>(dataSize)) == last(1);
    if (number + complement != 0xFF || !intact) {
        sendByte(xmodem::kNak);
        return;
    }
    const bool next = number == static_cast<std::uint8_t>(m_expected);
    if (!next && m_dataBlocks > 0 && number == static_cast<std::uint8_t>(m_expected - 1)
        && m_file.endsWith(block.mid(3, dataSize))) {
        // Our ACK was lost and the last block came again. Checked before a
        // block 1 that starts the file over: the 257th, 513th... block is
        // numbered 1 too.
        ++m_repeatsTaken;
        ackDataBlock();
        return;
    }
    if (next || (number == 1 && m_dataBlocks > 1)) {
        if (m_dataBlocks == m_knobs.transferCancelAfterBlocks) {
            sendByte(xmodem::kCan);
            endTransfer();
            return;
        }
        if (m_dataNaksLeft > 0) {
            --m_dataNaksLeft;
            sendByte(xmodem::kNak);
            return;
        }
        if (!next) {
            // Block 1 again: the tool started over.
            m_file.clear();
            m_expected = 1;
            m_dataBlocks = 0;
        }
        m_file.append(block.mid(3, dataSize));
        m_idlePeriods = 0;
        ++m_expected;
        ++m_dataBlocks;
        ++m_blocksTaken;
        ackDataBlock();
    } else if (m_dataBlocks > 0 && number == static_cast<std::uint8_t>(m_expected - 1)) {
        ++m_repeatsTaken;
        ackDataBlock(); // our ACK was lost: we have it already
    } else {
        sendByte(xmodem::kNak);
    }
}

// A byte that is no answer, where the tool's answer is due: its ACK or NAK
// damaged on the line. The block goes out again at once, which is right for
// both (the tool acknowledges a block it already has), as a sender does that
// would rather not wait out its time-out. Once only until a clear answer, so
// that a burst of noise does not put several copies on the line.
void VirtualReceiver::resendForGarbledAnswer()
{
    if (m_garbledResent)
        return;
    m_garbledResent = true;
    sendAgain();
}

qint64 VirtualReceiver::fileLength() const
{
    return ssu::readBigEndian32(reinterpret_cast<const std::uint8_t *>(m_fileHeader.constData())
                                + ssu::field::kFileLength);
}

void VirtualReceiver::fileReceived()
{
    // The last block is padded; the header knows where the file ends.
    const qint64 length = fileLength();
    const QByteArray file = m_file.left(length);
    QString why = file.size() == qsizetype(length) ? QString() : u"file shorter than its header says"_s;
    if (why.isEmpty() && m_knobs.failVerdict)
        why = u"told to fail the update"_s;
    if (why.isEmpty())
        why = programFlash(m_info, m_flash, file);
    if (why.isEmpty())
        spoilWrittenBank(file);
    if (why.isEmpty())
        ++m_flashWrites;
    else
        m_lastRefusal = why;
    m_verdict = why.isEmpty() ? xmodem::kSuccess : xmodem::kFailure;
    m_file.clear();
    m_step = TransferStep::Programming;
    m_busyLeft = std::max(m_knobs.busyBytes, 0);
    m_transferDeadline = m_now + std::max(m_knobs.busyIntervalMs, 0);
}

void VirtualReceiver::spoilWrittenBank(const QByteArray &file)
{
    if (m_knobs.corruptBank < 0)
        return;
    const auto *h = reinterpret_cast<const std::uint8_t *>(file.constData());
    const std::optional<FlashArea> area = flashArea(m_info, h[ssu::field::kFileType], h[ssu::field::kStartBank]);
    const qint64 bank = qint64(m_knobs.corruptBank) * ssu::kBankSize;
    if (!area || bank + ssu::kBankSize <= area->begin || bank >= area->begin + area->size)
        return;
    // A byte well inside the bank, inside the area written.
    const qint64 at = std::max(bank, area->begin) + 0x1234 % std::min<qint64>(ssu::kBankSize, area->size);
    if (at < m_flash.size())
        m_flash[at] = static_cast<char>(m_flash.at(at) ^ 0x5A);
}

void VirtualReceiver::sendDataBlock()
{
    m_transferDeadline = kNever;
    if (m_dataBlocks == m_knobs.transferCancelAfterBlocks) {
        sendByte(xmodem::kCan);
        endTransfer();
        return;
    }
    const qsizetype at = qsizetype(m_expected - 1) * xmodem::kBlockDataSize;
    if (at >= m_file.size()) {
        m_lastSent = QByteArray(1, char(xmodem::kEot));
        m_step = TransferStep::WaitingFileEotAck;
    } else {
        m_lastSent = xmodem::dataBlock(m_expected, m_file.mid(at, xmodem::kBlockDataSize));
        m_step = TransferStep::SendingFile;
    }
    sendWithPause(damagedWhileLeft(m_lastSent));
    expectAnswer(m_knobs.dataAnswerMs);
}

// A data block as it goes out: with a wrong CRC while damaged sends are left.
QByteArray VirtualReceiver::damagedWhileLeft(QByteArray block)
{
    if (m_state == State::Transfer && m_step == TransferStep::SendingFile && m_badDataLeft > 0) {
        --m_badDataLeft;
        block.back() = static_cast<char>(block.back() ^ 0x5A);
    }
    return block;
}

void VirtualReceiver::advanceTransfer()
{
    switch (m_step) {
    case TransferStep::ReceivingFile: {
        const bool cut = m_purging || !m_blockBytes.isEmpty();
        if (m_purging && m_purgedOnlyCan) {
            endTransfer(); // the tool cancelled
            return;
        }
        m_purging = false;
        m_blockBytes.clear();
        if (m_dataBlocks > 0 && m_file.size() >= fileLength()) {
            // Everything the header announced is here and the line went
            // quiet: the EOT was lost, and the tool never sends it again.
            sendByte(xmodem::kAck);
            fileReceived();
            return;
        }
        if (!cut && ++m_idlePeriods > kIdleLimit) {
            endTransfer();
            return;
        }
        // Asks for the first block again, or for the one it waits for.
        sendByte(m_dataBlocks == 0 && !cut ? xmodem::kCrcRequest : xmodem::kNak);
        m_transferDeadline = m_now + kIdleMs;
        return;
    }
    case TransferStep::Programming:
        if (m_busyLeft > 0) {
            --m_busyLeft;
            sendByte(xmodem::kBusy);
            m_transferDeadline = m_now + std::max(m_knobs.busyIntervalMs, 0);
            return;
        }
        m_transferDeadline = kNever;
        m_lastSent = QByteArray(1, static_cast<char>(m_verdict));
        m_step = TransferStep::WaitingVerdictAck;
        m_resends = 0;
        send(m_lastSent);
        expectAnswer();
        restartIfAsked();
        return;
    default:
        endTransfer();
        return;
    }
}

} // namespace stbsim
