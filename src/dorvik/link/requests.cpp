// SPDX-License-Identifier: GPL-3.0-or-later
#include "requests.h"

#include "link/xmodem.h"
#include "platform/prompt.h"
#include "ssu/ssuheader.h"


#include <algorithm>
#include <cstdint>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace linkrequest {

namespace {

// Sending: a pause before the frame, then up to six tries of 31 polls.
constexpr int kSendLeadMs = 100;
constexpr int kSendTries = 6;
constexpr int kSendPollsPerTry = 31;
constexpr int kSendPollMs = 20;
constexpr int kSendTryPauseMs = 50;
// Then the receiver says it is ready for the data with C.
constexpr int kReadyPolls = 11;
constexpr int kReadyPollMs = 50;

// Receiving: 100 polls in all, NAKs included.
constexpr int kReceivePolls = 100;
constexpr int kReceivePollMs = 20;

constexpr int kLastBankByte = 255;

// The length field of a one-bank file: its 64-byte frame plus one bank.
constexpr std::uint32_t kOneBankFileLength = 64 + 65536;

// The polls of a wait keep a fixed pace: poll n ends n times ms after the
// wait began. A poll takes at most one byte and returns as soon as one has
// come; a byte that does not end the wait (noise, a NAK) still uses up its
// poll, so stray bytes neither shorten nor stretch the wait, and the polls
// last as long as the plain sleeps they stand for.
class Polls {
public:
    Polls(SerialPort &port, Clock &clock, int count, int ms)
        : m_port(port), m_clock(clock), m_start(clock.nowMs()), m_count(count), m_ms(ms)
    {
    }
    bool more() const { return m_done < m_count && !m_port.lost(); }
    std::optional<std::uint8_t> next()
    {
        const qint64 end = m_start + qint64(++m_done) * m_ms;
        if (m_port.bytesAvailable() <= 0) {
            const qint64 left = end - m_clock.nowMs();
            if (left <= 0 || !m_port.waitForInput(static_cast<int>(left)))
                return std::nullopt;
        }
        const QByteArray got = m_port.read(1);
        if (got.isEmpty())
            return std::nullopt;
        m_pollEnd = end;
        return static_cast<std::uint8_t>(got.at(0));
    }
    // The byte just taken did not end the wait: the rest of its poll passes.
    void finishPoll()
    {
        const qint64 left = m_pollEnd - m_clock.nowMs();
        if (left > 0)
            m_clock.sleep(static_cast<int>(left));
    }

private:
    SerialPort &m_port;
    Clock &m_clock;
    qint64 m_start;
    int m_count;
    int m_ms;
    int m_done = 0;
    qint64 m_pollEnd = 0;
};

enum class TryResult { Acked, Nacked, Refused, Silent, Cancelled };

TryResult sendTry(SerialPort &port, Clock &clock, const QByteArray &frame, const std::atomic_bool &cancelled)
{
    Polls polls(port, clock, kSendPollsPerTry, kSendPollMs);
    while (polls.more()) {
        if (cancelled)
            return TryResult::Cancelled;
        const std::optional<std::uint8_t> byte = polls.next();
        if (!byte)
            continue;
        switch (*byte) {
        case xmodem::kAck:
            return TryResult::Acked;
        case xmodem::kNak:
            port.clear();
            port.write(frame);
            return TryResult::Nacked;
        case xmodem::kFailure:
            return TryResult::Refused;
        default:
            polls.finishPoll(); // anything else is noise on the line
            break;
        }
    }
    return TryResult::Silent;
}

RequestResult waitForCrcRequest(SerialPort &port, Clock &clock, Prompt &prompt, const std::atomic_bool &cancelled)
{
    Polls polls(port, clock, kReadyPolls, kReadyPollMs);
    while (polls.more()) {
        if (cancelled)
            return RequestResult::UserCancelled;
        const std::optional<std::uint8_t> byte = polls.next();
        if (byte == xmodem::kCrcRequest)
            return RequestResult::Accepted;
        if (byte == xmodem::kFailure) {
            prompt.error(u"Update fail!!"_s);
            return RequestResult::UpdateFailed;
        }
        if (byte)
            polls.finishPoll();
    }
    prompt.error(u"Wait CCHR Timeout!"_s);
    return RequestResult::NotReady;
}

} // namespace

QByteArray receiveRequestHeader(int fileType, int bankNo)
{
    QByteArray header(ssu::kHeaderSize, '\xff');
    header[ssu::field::kFileType] = static_cast<char>(fileType);
    if (fileType == kSpecifiedBank) {
        ssu::writeBigEndian32(reinterpret_cast<std::uint8_t *>(header.data()) + ssu::field::kFileLength,
                              kOneBankFileLength);
        header[ssu::field::kStartBank] = static_cast<char>(bankNo);
    }
    return header;
}

RequestResult RequestSend(SerialPort &port, Clock &clock, Prompt &prompt, const QByteArray &header60,
                          const std::atomic_bool &cancelled)
{
    // Whatever the file did not fill stays "not fixed".
    QByteArray header(ssu::kHeaderSize, '\xff');
    header.replace(0, std::min<qsizetype>(header60.size(), ssu::kHeaderSize), header60.left(ssu::kHeaderSize));
    const QByteArray frame = xmodem::infoFrame(xmodem::SendRequest, header);

    clock.sleep(kSendLeadMs);
    port.clear();
    port.write(frame);

    for (int attempt = 0; attempt < kSendTries; ++attempt) {
        const TryResult result = sendTry(port, clock, frame, cancelled);
        if (result == TryResult::Cancelled)
            return RequestResult::UserCancelled;
        if (result == TryResult::Refused) {
            prompt.warning(u"Connect to STB Failed!"_s);
            return RequestResult::Refused;
        }
        clock.sleep(kSendTryPauseMs);
        if (result == TryResult::Acked)
            return waitForCrcRequest(port, clock, prompt, cancelled);
    }
    prompt.warning(u"Send request frame failed!"_s);
    return RequestResult::NoAnswer;
}

RequestResult RequestReceive(SerialPort &port, Clock &clock, Prompt &prompt, int fileType, int bankNo,
                             const QString &/*path*/, const std::atomic_bool &cancelled)
{
    // The request has one byte for the bank: a larger number would ask for
    // another bank than the one meant, and its data would arrive as if right.
    if (fileType == kSpecifiedBank && (bankNo < 0 || bankNo > kLastBankByte)) {
        prompt.information(u"Total bank number is "_s + QString::number(kLastBankByte + 1)
                           + u"! Please specify a number less than total bank number!"_s);
        return RequestResult::Refused;
    }
    const QByteArray frame = xmodem::infoFrame(xmodem::ReceiveRequest, receiveRequestHeader(fileType, bankNo));
    port.clear();
    port.write(frame);

    Polls polls(port, clock, kReceivePolls, kReceivePollMs);
    while (polls.more()) {
        if (cancelled)
            return RequestResult::UserCancelled;
        const std::optional<std::uint8_t> byte = polls.next();
        if (!byte)
            continue;
        switch (*byte) {
        case xmodem::kAck:
            return RequestResult::Accepted;
        case xmodem::kNak:
            // Written again at once; the polls go on counting from where
            // they were, so a receiver that keeps refusing still times out.
            port.write(frame);
            polls.finishPoll();
            break;
        case xmodem::kCan:
            prompt.plain(u"Remote user cancel..."_s);
            return RequestResult::PeerCancelled;
        case xmodem::kFailure:
            prompt.plain(u"UPDATE FAIL..."_s);
            return RequestResult::Refused;
        default:
            polls.finishPoll();
            break;
        }
    }
    prompt.warning(u"Send request frame Timeout!"_s);
    return RequestResult::NoAnswer;
}

} // namespace linkrequest
