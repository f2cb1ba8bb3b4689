// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// In-memory stand-ins for the serial line and the receiver at its far end,
// on virtual time, for the transfer engine tests.

#include "link/serialport.h"
#include "link/xmodem.h"

#include <QByteArray>
#include <QList>

#include <atomic>
#include <cstdint>
#include <deque>
#include <limits>

namespace transfertest {

using Bytes = QList<QByteArray>;

inline char ch(std::uint8_t byte)
{
    return static_cast<char>(byte);
}

class FakeClock final : public Clock {
public:
    qint64 nowMs() override { return m_ns / 1'000'000; }
    void sleep(int ms) override { m_ns += qint64(ms) * 1'000'000; }
    qint64 ns() const { return m_ns; }
    void setNs(qint64 ns) { m_ns = std::max(m_ns, ns); }

private:
    qint64 m_ns = 1'000'000'000;
};

// Both directions of a line at 115200 baud, 8N1: 11,520 bytes a second.
// Bytes reach the other end once they have crossed the line, and a wait
// for input jumps the clock to the next arrival.
class VirtualLine : public SerialPort {
public:
    static constexpr qint64 kByteNs = 1'000'000'000 / 11520;

    explicit VirtualLine(FakeClock &clock) : m_clock(clock) {}

    bool open(const QString &, const SerialSettings &) override { return m_open = m_openable; }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    qint64 write(QByteArrayView bytes) override
    {
        const qint64 start = std::max(m_clock.ns(), m_outFree);
        m_outFree = start + bytes.size() * kByteNs;
        m_written += bytes.toByteArray();
        received(bytes.toByteArray(), m_outFree);
        return bytes.size();
    }
    qint64 bytesAvailable() override
    {
        qint64 n = 0;
        for (auto it = m_in.cbegin(); it != m_in.cend() && it->first <= m_clock.ns(); ++it)
            ++n;
        return n;
    }
    QByteArray read(qint64 maxSize) override
    {
        QByteArray out;
        while (out.size() < maxSize && !m_in.empty() && m_in.front().first <= m_clock.ns()) {
            out += m_in.front().second;
            m_in.pop_front();
        }
        return out;
    }
    void clear() override { read(std::numeric_limits<qint64>::max()); }
    bool waitForInput(int ms) override
    {
        const qint64 until = m_clock.ns() + qint64(ms) * 1'000'000;
        if (!m_in.empty() && m_in.front().first <= until) {
            m_clock.setNs(m_in.front().first);
            return true;
        }
        m_clock.setNs(until);
        return false;
    }

    bool m_openable = true;
    QByteArray m_written; // all the engine wrote

protected:
    virtual void received(const QByteArray &bytes, qint64 atNs) = 0;
    void reply(const QByteArray &bytes, qint64 atNs)
    {
        qint64 t = std::max(atNs, m_inFree);
        for (char c : bytes)
            m_in.emplace_back(t += kByteNs, c);
        m_inFree = t;
    }
    FakeClock &m_clock;

private:
    bool m_open = false;
    qint64 m_outFree = 0;
    qint64 m_inFree = 0;
    std::deque<std::pair<qint64, char>> m_in;
};

// What the receiver does with the blocks we send; the n-th counts every
// block that arrives, repeats included.
struct ReceiverScript {
    int nakAt = 0;
    int restartAt = 0;
    int cancelAt = 0;
    int userCancelAt = 0;
    // The answer to that block damaged on the line (one bit flipped).
    int garbleAt = 0;
    // A stray byte arrives while that block is still crossing the line.
    int strayAt = 0;
    bool silent = false;
    // After EOT: bytes with the pause before each, in ms.
    QList<std::pair<int, std::uint8_t>> verdict = {{200, xmodem::kSuccess}};
};

// A receiver that checks every block as flash firmware would.
class ReceiverPeer final : public VirtualLine {
public:
    ReceiverPeer(FakeClock &clock, ReceiverScript script, std::atomic_bool &cancel)
        : VirtualLine(clock), m_script(std::move(script)), m_cancel(cancel) {}

    QByteArray m_data;      // accepted payload
    QByteArray m_numbers;   // number byte of every block that arrived
    QByteArray m_afterEot;  // what the engine wrote after its EOT
    int m_eots = 0;
    qint64 m_lastReplyNs = 0;

private:
    void received(const QByteArray &bytes, qint64 atNs) override
    {
        m_buffer += bytes;
        while (!m_buffer.isEmpty()) {
            const auto first = static_cast<std::uint8_t>(m_buffer.at(0));
            if (first == xmodem::kStx) {
                if (m_buffer.size() < xmodem::kBlockSize)
                    return;
                block(m_buffer.left(xmodem::kBlockSize), atNs);
                m_buffer.remove(0, xmodem::kBlockSize);
                continue;
            }
            m_buffer.remove(0, 1);
            if (m_eots > 0)
                m_afterEot += ch(first);
            if (first == xmodem::kEot && m_eots++ == 0 && !m_script.silent) {
                send(QByteArray(1, ch(xmodem::kAck)), atNs);
                qint64 t = atNs;
                for (const auto &[pauseMs, byte] : m_script.verdict)
                    send(QByteArray(1, ch(byte)), t += qint64(pauseMs) * 1'000'000);
            }
        }
    }
    void block(const QByteArray &b, qint64 atNs)
    {
        ++m_arrivals;
        m_numbers += b.at(1);
        if (m_arrivals == m_script.userCancelAt)
            m_cancel = true;
        if (m_script.silent)
            return;
        const QByteArray payload = b.mid(3, 1024);
        const bool intact = static_cast<std::uint8_t>(b.at(1)) == m_expected % 256
            && xmodem::dataBlock(m_expected, payload) == b;
        const bool repeat = m_expected > 1 && xmodem::dataBlock(m_expected - 1, payload) == b;
        if (m_arrivals == m_script.strayAt)
            send(QByteArray(1, '\0'), atNs - 40'000'000);
        char answer = ch(xmodem::kAck);
        if (m_arrivals == m_script.cancelAt)
            answer = ch(xmodem::kCan);
        else if (m_arrivals == m_script.restartAt) {
            answer = ch(xmodem::kCrcRequest);
            m_data.clear();
            m_expected = 1;
        } else if (repeat) {
            // Our ACK got lost: the block is here already.
        } else if (m_arrivals == m_script.nakAt || !intact)
            answer = ch(xmodem::kNak);
        else {
            m_data += payload;
            ++m_expected;
        }
        if (m_arrivals == m_script.garbleAt)
            answer = ch(static_cast<std::uint8_t>(answer) ^ 0x80);
        send(QByteArray(1, answer), atNs);
    }
    void send(const QByteArray &bytes, qint64 atNs)
    {
        reply(bytes, atNs);
        m_lastReplyNs = std::max(m_lastReplyNs, atNs);
    }

    ReceiverScript m_script;
    std::atomic_bool &m_cancel;
    QByteArray m_buffer;
    int m_arrivals = 0;
    int m_expected = 1;
};

// A sender playing a script: each C, ACK or NAK from the engine brings the
// next frame ("" sends nothing that time).
class SenderPeer final : public VirtualLine {
public:
    SenderPeer(FakeClock &clock, Bytes frames, int cancelAfterReplies, std::atomic_bool &cancel)
        : VirtualLine(clock), m_frames(std::move(frames)), m_cancelAfter(cancelAfterReplies), m_cancel(cancel) {}

private:
    void received(const QByteArray &bytes, qint64 atNs) override
    {
        for (char c : bytes) {
            const auto b = static_cast<std::uint8_t>(c);
            if (b != xmodem::kCrcRequest && b != xmodem::kAck && b != xmodem::kNak)
                continue;
            if (++m_replies == m_cancelAfter)
                m_cancel = true;
            if (m_next < m_frames.size())
                reply(m_frames.at(m_next++), atNs);
        }
    }

    Bytes m_frames;
    qsizetype m_next = 0;
    int m_replies = 0;
    int m_cancelAfter = 0;
    std::atomic_bool &m_cancel;
};


} // namespace transfertest
