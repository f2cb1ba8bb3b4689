// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the send and receive halves of XModemTransfer share: the limits and
// waits, the texts, and the statistics timers. Only the engine includes it.

#include "link/transfer.h"

#include <QString>

#include <algorithm>
#include <cstdlib>

namespace transfer::engine {

using namespace Qt::Literals::StringLiterals;

// The file length less this is what the size limit and the statistics count.
inline constexpr qint64 kUncountedBytes = 16;

inline constexpr int kSendPollMs = 20;
inline constexpr int kSendSilenceLimit = 501; // polls: about 10 s at 20 ms
// While the receiver writes its flash it sends busy bytes; the poll grows by
// 4 ms per 64 KB bank so the silence limit covers the programming time.
inline constexpr double kBusyMsPerBank = 4.0;

inline constexpr int kReceivePollMs = 20;
inline constexpr int kReceiveSilenceLimit = 100; // about 2 s
// The receive engine's waits follow the speed of the line. At 115200 baud a
// character takes 87 µs, and the bytes of a block come back to back. So a
// pause of kGapFloorMs plus kGapChars characters means the sender has
// stopped: a block that has not come whole by then is short (a byte was
// lost), and bytes that are not a block have all passed.
inline constexpr int kGapFloorMs = 20;
inline constexpr int kGapChars = 16;
// That holds where the bytes come as the line brings them. USB serial
// adapters hand them over in chunks, up to their latency timer (16 ms) and
// the bus's jitter (10 ms more) apart, and a sender may stop inside a block
// (its firmware reads flash or serves another task). So the gap is learnt:
// until a block has come whole it is kFirstGapMs (plus the characters); then
// the floor plus twice the longest wait seen between the bytes of a whole
// block, or a pause that a block turned out to hold, half as long again,
// whichever is longer; never beyond the wait the protocol allows for the rest
// of a block (200 pauses of 10 ms).
inline constexpr int kFirstGapMs = 40;
inline constexpr int kGapCeilingMs = 2000;
// After a whole block that is refused the sender is already waiting for
// its answer: the line only has to be seen quiet for a moment before the
// NAK, in case something more is on its way.
inline constexpr int kWholeQuietFloorMs = 2;
inline constexpr int kWholeQuietChars = 8;
// A line that never falls quiet is NAKed anyway once this is up.
inline constexpr int kResyncLimitMs = 3000;
inline constexpr int kErrorLimit = 10;

inline constexpr int kCancelPauseMs = 10;
inline constexpr int kUnloadCanCount = 5;
// After CAN the peer drops what it was doing once the line has been quiet
// this long; a frame sent sooner is read as the rest of the transfer.
inline constexpr int kQuietAfterCanMs = 1000;
// A byte that is no answer where an answer is due: chatter before the
// answer or the answer damaged. The answer itself may still follow; the
// block goes out again only once the line has been quiet this long.
inline constexpr int kLateAnswerQuietMs = 250;
inline constexpr int kTickMs = 1000;

// SerialPort only tells us that open failed. The numbers are the ones the
// classic Windows serial control and runtime give for a port that cannot be
// opened and a path that cannot be written.
inline constexpr int kPortOpenErrorNumber = 8002;
inline constexpr int kFileAccessErrorNumber = 75;

inline const QString kSendCaption = u"Send file with 1K-XModem CRC protocol."_s;
inline const QString kReceiveCaption = u"Receive data with 1K-XModem CRC protocol."_s;

// Milliseconds that `chars` characters take on a line with these settings.
inline double charsMs(const SerialSettings &settings, int chars)
{
    const double bits = 1 + settings.dataBits + (settings.parity == 'n' ? 0 : 1) + settings.stopBits;
    return chars * bits * 1000.0 / std::max(settings.baudRate, 1);
}

inline QString hhnnss(qint64 ms)
{
    const qint64 seconds = std::max<qint64>(0, ms / 1000);
    return u"%1:%2:%3"_s.arg(seconds / 3600, 2, 10, QChar(u'0'))
        .arg(seconds / 60 % 60, 2, 10, QChar(u'0'))
        .arg(seconds % 60, 2, 10, QChar(u'0'));
}

// "###,###": thousands grouped, and nothing at all for zero.
inline QString thousands(double value)
{
    const qint64 n = qRound64(value);
    if (n == 0)
        return {};
    QString digits = QString::number(std::llabs(n));
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    return n < 0 ? u"-"_s + digits : digits;
}

inline QString kb(qint64 bytes)
{
    return QString::number(qRound64(static_cast<double>(bytes) / 1024.0)) + u"KB"_s;
}

inline QString hex4(int value)
{
    return u"%1"_s.arg(value, 4, 16, QChar(u'0')).toUpper();
}

} // namespace transfer::engine

// Timer1 and Timer2 of the window: driven by the engine's clock, so the
// statistics follow virtual time in tests and need no event loop.
class XModemTransfer::Statistics {
public:
    explicit Statistics(Clock &clock) : m_clock(clock) {}

    void start()
    {
        m_on = true;
        m_startMs = m_clock.nowMs();
        m_nextMs = m_startMs + transfer::engine::kTickMs;
        lastElapsedMs = 0;
        lastPosition = 0;
    }
    bool isOn() const { return m_on; }
    qint64 startMs() const { return m_startMs; }
    // True once for every tick that has come due since the last call; ticks
    // missed while the engine was busy fold into one, as timers do.
    bool due()
    {
        if (!m_on)
            return false;
        const qint64 now = m_clock.nowMs();
        if (now < m_nextMs)
            return false;
        m_elapsedMs = now - m_startMs;
        while (m_nextMs <= now)
            m_nextMs += transfer::engine::kTickMs;
        return true;
    }
    qint64 elapsedMs() const { return m_elapsedMs; }

    // For the receive rate: the change since the last tick.
    qint64 lastElapsedMs = 0;
    qint64 lastPosition = 0;

private:
    Clock &m_clock;
    bool m_on = false;
    qint64 m_startMs = 0;
    qint64 m_nextMs = 0;
    qint64 m_elapsedMs = 0;
};

