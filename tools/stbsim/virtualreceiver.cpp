// SPDX-License-Identifier: GPL-3.0-or-later
#include "virtualreceiver.h"

#include "link/xmodem.h"
#include "ssu/ansi.h"

#include <algorithm>
#include <utility>

namespace stbsim {

namespace {

constexpr int kReplyBlockSize = 128;
// An info frame that stops halfway is dropped after this long, so a stray
// SOH cannot swallow the next real frame.
constexpr int kFrameGapMs = 100;
const QByteArray kWakeText = QByteArrayLiteral("Link\r");

// Writes big-endian: 0x1234 goes out as 0x12 then 0x34.
void put16(QByteArray &out, int at, int value)
{
    out[at] = static_cast<char>((value >> 8) & 0xFF);
    out[at + 1] = static_cast<char>(value & 0xFF);
}

// Writes the low 32 bits big-endian; any higher bits are dropped.
void put32(QByteArray &out, int at, qint64 value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

// Text longer than the field is cut to fit; shorter text leaves the rest of the field as it was,
// which is zeros in productInfo. A field filled to full length has no terminator.
void putText(QByteArray &out, int at, int size, const QString &text)
{
    const QByteArray bytes = ssu::toAnsi(text).left(size);
    out.replace(at, bytes.size(), bytes);
}

} // namespace

VirtualReceiver::VirtualReceiver(const STBInfo &info)
    : VirtualReceiver(info, Knobs())
{
}

// Flash is totalFlashBanks × kBankSize bytes of 0xFF, with a negative bank count giving none. The
// fault counters start from the knobs and count down as they are used.
VirtualReceiver::VirtualReceiver(const STBInfo &info, const Knobs &knobs)
    : m_info(info)
    , m_knobs(knobs)
    , m_flash(qsizetype(std::max(info.totalFlashBanks, 0)) * kBankSize, '\xFF')
    , m_random(knobs.noiseSeed)
    , m_badBlocksLeft(knobs.badBlocks)
    , m_frameNaksLeft(knobs.frameNaks)
    , m_lostAcksLeft(knobs.lostBlockAcks)
    , m_requestNaksLeft(knobs.requestNaks)
    , m_dataNaksLeft(knobs.dataBlockNaks)
    , m_badDataLeft(knobs.badDataBlocks)
{
}

QByteArray VirtualReceiver::productInfo(const STBInfo &info)
{
    // Fields sit at fixed offsets. Bytes 0–11, 132–159, 170–171 and 174 onward are left zero.
    QByteArray out(kProductInfoSize, '\0');
    put16(out, 12, info.systemType);
    putText(out, 14, 16, info.vendorName);
    putText(out, 30, 8, info.chipName);
    putText(out, 38, 16, info.productModel);
    putText(out, 54, 8, info.softwareVersion);
    putText(out, 62, 16, info.nimType);
    const int numbers16[] = {info.totalFlashBanks, info.sdramSize, info.e2promSize, info.loaderStart,
                             info.loaderBanks, info.app1Start, info.app1Banks, info.app2Start,
                             info.app2Banks, info.wallpaperStart, info.wallpaperBanks, info.shareStart,
                             info.shareBanks};
    for (int i = 0; i < 13; ++i)
        put16(out, 78 + 2 * i, numbers16[i]);
    const qint64 offsets[] = {info.powerOnLogoOffset, info.defaultDbOffset, info.systemParameterOffset,
                              info.remoteKeyOffset, info.gpioOffset, info.tvLogoOffset, info.radioLogoOffset};
    for (int i = 0; i < 7; ++i)
        put32(out, 104 + 4 * i, offsets[i]);
    put16(out, 160, info.caStart);
    put16(out, 162, info.caBanks);
    put16(out, 164, info.dbStart);
    // This field holds the data banks plus the backup flag. The value itself is written again at
    // 168.
    put16(out, 166, info.dbBanks + info.backupFlag);
    put16(out, 168, info.backupFlag);
    put16(out, 172, info.dbVersion);
    return out;
}

void VirtualReceiver::receive(QByteArrayView bytes, qint64 nowMs)
{
    // Deadlines that fall before this input act first. holdingInput may swallow the input;
    // otherwise each byte goes through line faults and then the protocol.
    advance(nowMs);
    if (holdingInput(bytes))
        return;
    for (const char c : bytes)
        if (const std::optional<std::uint8_t> byte = onLine(static_cast<std::uint8_t>(c)))
            onByte(*byte);
}

void VirtualReceiver::advance(qint64 nowMs)
{
    // Receiver time never goes back.
    m_now = std::max(m_now, nowMs);
    // A frame cut short is dropped and, unless asleep or ignoring frames, answered with NAK.
    if (m_now >= m_frameDeadline) {
        // A frame cut short on the line: asking for it again beats leaving
        // the tool to wait out its tries.
        m_frame.clear();
        m_frameDeadline = kNever;
        if (m_state != State::Asleep && !m_knobs.ignoreFrames) {
            ++m_framesRefused;
            sendByte(xmodem::kNak);
        }
    }
    // Paced bytes go out in order once their time has come.
    while (!m_paced.empty() && m_paced.front().first <= m_now) {
        sendByte(static_cast<std::uint8_t>(m_paced.front().second));
        m_paced.pop_front();
    }
    // A deadline that falls inside the sender's own pause moves to the end of the pause plus
    // dataAnswerMs, or to never when the pause never ends.
    if (m_now >= m_answerDeadline && !m_pausedRest.isEmpty()) {
        // Inside a pause of its own the sender keeps no time.
        m_answerDeadline = m_pausedUntil == kNever ? kNever : m_pausedUntil + m_knobs.dataAnswerMs;
    } else if (m_now >= m_answerDeadline) {
        sendAgain();
    }
    if (m_now >= m_transferDeadline)
        advanceTransfer();
    advanceHardware();
}

qint64 VirtualReceiver::nextEventMs() const
{
    // The earliest of every pending deadline, paced byte and hardware event; kNever when nothing
    // is pending.
    const qint64 paced = m_paced.empty() ? kNever : m_paced.front().first;
    return std::min({m_frameDeadline, m_answerDeadline, m_transferDeadline, paced, nextHardwareEventMs()});
}

QByteArray VirtualReceiver::takeOutput()
{
    // Hands over everything sent so far and empties the buffer.
    return std::exchange(m_output, QByteArray());
}

void VirtualReceiver::setLineKnobs(const Knobs &knobs)
{
    // Only the line-fault knobs change. Reseeding restarts the random sequence, so the faults
    // after this call follow from the new seed.
    m_knobs.noise = knobs.noise;
    m_knobs.loss = knobs.loss;
    m_knobs.dropout = knobs.dropout;
    m_knobs.dropoutMs = knobs.dropoutMs;
    m_knobs.noiseSeed = knobs.noiseSeed;
    m_random.seed(knobs.noiseSeed);
}

// Checks, in order: an active dropout, then a new dropout, then loss, then noise. Each check draws
// a random number only when its knob is above 0.
std::optional<std::uint8_t> VirtualReceiver::onLine(std::uint8_t byte)
{
    if (m_now < m_deadUntil)
        return std::nullopt;
    if (m_knobs.dropout > 0 && m_random.generateDouble() < m_knobs.dropout) {
        // The byte that starts a dropout is lost, and so is every byte until m_deadUntil.
        m_deadUntil = m_now + std::max(m_knobs.dropoutMs, 0);
        ++m_dropouts;
        return std::nullopt;
    }
    if (m_knobs.loss > 0 && m_random.generateDouble() < m_knobs.loss)
        return std::nullopt;
    if (m_knobs.noise <= 0 || m_random.generateDouble() >= m_knobs.noise)
        return byte;
    ++m_flippedBytes;
    // Noise flips exactly one random bit: 0x41 with bit 1 flipped becomes 0x43.
    return static_cast<std::uint8_t>(byte ^ (1u << m_random.bounded(8)));
}

void VirtualReceiver::send(QByteArrayView bytes)
{
    // Output that is suppressed is dropped, not delayed. What does go out passes through onLine,
    // so replies suffer the same line faults as input.
    if (m_knobs.silent || m_gone || m_now < m_deafUntil || m_babbling
        || (m_knobs.silentInTransfer && m_state == State::Transfer))
        return;
    for (const char c : bytes)
        if (const std::optional<std::uint8_t> byte = onLine(static_cast<std::uint8_t>(c)))
            m_output.append(static_cast<char>(*byte));
}

void VirtualReceiver::sendByte(std::uint8_t byte)
{
    const char c = static_cast<char>(byte);
    send(QByteArrayView(&c, 1));
}

bool VirtualReceiver::onWakeText(std::uint8_t byte)
{
    m_wakeText.append(static_cast<char>(byte));
    // Keeps only the last bytes, as many as the wake text has, so "xxLink\r" matches on its final
    // byte.
    if (m_wakeText.size() > kWakeText.size())
        m_wakeText.remove(0, m_wakeText.size() - kWakeText.size());
    if (m_wakeText != kWakeText)
        return false;
    m_wakeText.clear();
    ++m_wakeUps;
    // Woken again in the middle of something: the tool has started over.
    m_frame.clear();
    m_frameDeadline = kNever;
    m_answerDeadline = kNever;
    endTransfer();
    m_state = State::WaitingWakeAck;
    m_paced.clear();
    // With a gap, the answer's bytes are spaced nakGapMs apart. The first is due now and is sent
    // by the advance call below.
    if (m_knobs.nakGapMs <= 0) {
        send(m_knobs.wakeAnswer);
        return true;
    }
    for (qsizetype i = 0; i < m_knobs.wakeAnswer.size(); ++i)
        m_paced.emplace_back(m_now + i * m_knobs.nakGapMs, m_knobs.wakeAnswer.at(i));
    advance(m_now);
    return true;
}

void VirtualReceiver::onByte(std::uint8_t byte)
{
    // Quiet ignores everything, even the wake text.
    if (m_state == State::Quiet)
        return;
    // While a frame is open, every byte is added to it without being looked at, and each byte
    // pushes the frame deadline back.
    if (!m_frame.isEmpty()) {
        m_frame.append(static_cast<char>(byte));
        m_frameDeadline = m_now + kFrameGapMs;
        if (m_frame.size() == xmodem::kInfoFrameSize)
            onFrame();
        return;
    }
    switch (m_state) {
    case State::Asleep:
    case State::WaitingWakeAck:
    case State::Linked:
    case State::WaitingCrcRequest:
        if (onWakeText(byte))
            return;
        // The ACK drops whatever part of a paced wake answer has not gone out yet.
        if (m_state == State::WaitingWakeAck && byte == xmodem::kAck) {
            m_paced.clear();
            m_state = State::Linked;
        } else if (m_state != State::Asleep && byte == xmodem::kSoh) {
            // Frames are taken even when the ACK of the wake-up got lost:
            // the tool has moved on and would otherwise time out.
            m_frame.append(static_cast<char>(byte));
            m_frameDeadline = m_now + kFrameGapMs;
        } else if (m_state == State::WaitingCrcRequest && byte == xmodem::kCrcRequest) {
            startReply();
        } else if (m_state == State::WaitingCrcRequest && byte == xmodem::kCan) {
            m_state = State::Linked;
        }
        return;
    case State::SendingReply:
    case State::WaitingEotAck:
        // A lost ACK is ignored, so the block is sent again after the resend timeout.
        if (byte == xmodem::kAck && m_state == State::SendingReply && m_lostAcksLeft > 0) {
            --m_lostAcksLeft;
        } else if (byte == xmodem::kAck) {
            m_answerDeadline = kNever;
            m_resends = 0;
            if (m_state == State::WaitingEotAck) {
                ++m_repliesDone;
                m_state = State::Linked;
            } else {
                ++m_block;
                sendBlock();
            }
        } else if (byte == xmodem::kNak) {
            sendAgain();
        } else if (byte == xmodem::kCan) {
            m_answerDeadline = kNever;
            m_state = State::Linked;
        }
        // Anything else, such as a late C, is noise to a sender.
        return;
    case State::Transfer:
        onTransferByte(byte);
        return;
    case State::Quiet:
        return;
    }
}

void VirtualReceiver::onFrame()
{
    // A frame is SOH, a 0 byte, a 0xFF byte, the payload from byte 3 (its type first, its data
    // from byte 4) and a checksum byte at the end.
    const QByteArray frame = std::exchange(m_frame, QByteArray());
    m_frameDeadline = kNever;
    if (m_knobs.ignoreFrames)
        return;
    const auto *payload = reinterpret_cast<const std::uint8_t *>(frame.constData() + 3);
    const bool intact = frame.at(1) == 0 && static_cast<std::uint8_t>(frame.at(2)) == 0xFF
                        && xmodem::checksum8(payload, xmodem::kInfoPayloadSize)
                               == static_cast<std::uint8_t>(frame.at(xmodem::kInfoFrameSize - 1));
    // The forced NAKs are used up only by intact frames; damaged frames are refused anyway.
    if (!intact || m_frameNaksLeft > 0) {
        if (intact)
            --m_frameNaksLeft;
        ++m_framesRefused;
        sendByte(xmodem::kNak);
        return;
    }
    const QByteArray data = frame.mid(4, xmodem::kInfoDataSize);
    switch (payload[0]) {
    case xmodem::ProductInfoRequest:
        sendByte(xmodem::kAck);
        m_state = State::WaitingCrcRequest;
        // With blockBehindAck the first block follows the ACK straight away, without waiting for
        // the CRC request.
        if (m_knobs.blockBehindAck)
            startReply();
        return;
    case xmodem::Disconnect:
        sendByte(xmodem::kAck);
        ++m_disconnects;
        m_state = State::Asleep;
        return;
    case xmodem::SendRequest:
        beginSendRequest(data);
        return;
    case xmodem::ReceiveRequest:
        beginReceiveRequest(data);
        return;
    default:
        ++m_framesRefused;
        sendByte(xmodem::kNak);
        return;
    }
}

void VirtualReceiver::startReply()
{
    const int blocks = std::max(m_knobs.replyBlocks, 0);
    m_reply = productInfo(m_info);
    // The product info is padded with zeros, or cut, to exactly replyBlocks × 128 bytes. With 0
    // blocks the reply is only an EOT.
    m_reply.resize(qsizetype(blocks) * kReplyBlockSize, '\0');
    m_block = 0;
    m_resends = 0;
    sendBlock();
}

void VirtualReceiver::expectAnswer(int ms)
{
    // A negative value means the default resend time-out.
    m_answerDeadline = m_now + (ms < 0 ? m_knobs.resendTimeoutMs : ms);
}

void VirtualReceiver::sendBlock()
{
    if (m_block == m_knobs.stopAfterBlocks) {
        m_state = State::Quiet;
        m_answerDeadline = kNever;
        return;
    }
    if (m_block == m_knobs.cancelAfterBlocks) {
        sendByte(xmodem::kCan);
        m_state = State::Linked;
        m_answerDeadline = kNever;
        return;
    }
    if (m_block * kReplyBlockSize >= m_reply.size()) {
        m_lastSent = QByteArray(1, char(xmodem::kEot));
        m_state = State::WaitingEotAck;
        send(m_lastSent);
        expectAnswer();
        return;
    }
    // Block numbers start at 1 and wrap through uint8_t: block index 0 is numbered 1, with 0xFE as
    // its complement.
    const auto number = static_cast<std::uint8_t>(m_block + 1);
    const QByteArray data = m_reply.mid(qsizetype(m_block) * kReplyBlockSize, kReplyBlockSize);
    QByteArray block;
    block.append(char(xmodem::kSoh));
    block.append(static_cast<char>(number));
    block.append(static_cast<char>(0xFF - number));
    block.append(data);
    block.append(static_cast<char>(
        xmodem::checksum8(reinterpret_cast<const std::uint8_t *>(data.constData()), kReplyBlockSize)));
    // The intact block is kept for resends; only the copy sent now gets its checksum spoiled.
    m_lastSent = block;
    if (m_badBlocksLeft > 0) {
        --m_badBlocksLeft;
        block.back() = static_cast<char>(block.back() ^ 0x5A);
    }
    m_state = State::SendingReply;
    send(block);
    expectAnswer();
}

void VirtualReceiver::sendAgain()
{
    const bool transferWaits = m_state == State::Transfer
                               && (m_step == TransferStep::SendingFile || m_step == TransferStep::WaitingFileEotAck
                                   || m_step == TransferStep::WaitingVerdictAck);
    // Outside the states that wait for an answer, a time-out just clears the deadline.
    if (m_state != State::SendingReply && m_state != State::WaitingEotAck && !transferWaits) {
        m_answerDeadline = kNever;
        return;
    }
    // After more than maxResends tries the sender gives up: a reply returns to Linked, and a
    // transfer ends.
    if (++m_resends > m_knobs.maxResends) {
        m_answerDeadline = kNever;
        if (transferWaits)
            endTransfer();
        else
            m_state = State::Linked;
        return;
    }
    ++m_blocksResent;
    // A resend goes through the same pause and damage knobs as a first send.
    sendWithPause(damagedWhileLeft(m_lastSent));
    const bool sendsFile = m_state == State::Transfer
                           && (m_step == TransferStep::SendingFile || m_step == TransferStep::WaitingFileEotAck);
    // File data waits dataAnswerMs for an answer; everything else uses the default resend
    // time-out.
    expectAnswer(sendsFile ? m_knobs.dataAnswerMs : -1);
}

} // namespace stbsim
