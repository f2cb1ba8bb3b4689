// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The receiver's end of the serial line for the link engine targets: the
// fuzz input is what the receiver says, on virtual time.
//
// The input is one flags byte, then pieces, each a two-byte length (high
// byte first) and that many bytes; a last piece shorter than its length is
// whatever is left. The first piece is on its way from the start, and each
// time the engine writes, the next one starts to arrive, one byte per
// character time at 115200 baud, as a receiver answers what it hears. With
// flags bit 1 the last piece, once released, comes again and again without
// end: a receiver that never stops talking.
//
// Nothing here sleeps: the clock jumps to the next byte or to the end of a
// wait. An engine that keeps waiting long after the last byte arrived or was
// read, or that is still running after ten virtual minutes of a line that
// never stops, has no time-out of its own; one that polls without time
// passing or bytes being read spins: all abort, so libFuzzer reports them.

#include "link/serialport.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace fuzz {

struct LinkScript {
    // Bit 0: the target's own; bit 1: the last piece repeats for ever;
    // bits 2-7: the piece whose arrival presses Cancel (0: never).
    std::uint8_t flags = 0;
    QList<QByteArray> pieces;

    static constexpr std::uint8_t kEndless = 2;
    static std::uint8_t cancelAt(int piece) { return static_cast<std::uint8_t>(piece << 2); }
    bool endless() const { return flags & kEndless; }
    int cancelAtPiece() const { return flags >> 2; }

    static LinkScript parse(const std::uint8_t *data, std::size_t size)
    {
        LinkScript script;
        if (size == 0)
            return script;
        script.flags = data[0];
        std::size_t at = 1;
        while (at < size) {
            std::size_t length = data[at] << 8;
            if (at + 1 < size)
                length |= data[at + 1];
            at += 2;
            const std::size_t take = at < size ? std::min(length, size - at) : 0;
            script.pieces.append(QByteArray(reinterpret_cast<const char *>(data) + std::min(at, size),
                                            static_cast<qsizetype>(take)));
            at += take;
        }
        return script;
    }

    // Pieces longer than 65535 bytes are split, as the format cannot say more.
    QByteArray encode() const
    {
        QByteArray out(1, static_cast<char>(flags));
        for (const QByteArray &piece : pieces) {
            qsizetype at = 0;
            do {
                const qsizetype n = std::min<qsizetype>(piece.size() - at, 0xFFFF);
                out.append(static_cast<char>(n >> 8));
                out.append(static_cast<char>(n & 0xFF));
                out.append(piece.mid(at, n));
                at += n;
            } while (at < piece.size());
        }
        return out;
    }
};

// Virtual time in nanoseconds. Every jump is checked by the line.
class FuzzClock final : public Clock {
public:
    qint64 nowMs() override { return m_ns / 1'000'000; }
    void sleep(int ms) override
    {
        m_ns += qint64(std::max(ms, 0)) * 1'000'000;
        if (onJump)
            onJump();
    }
    qint64 ns() const { return m_ns; }
    void jumpTo(qint64 ns)
    {
        if (ns > m_ns) {
            m_ns = ns;
            if (onJump)
                onJump();
        }
    }

    std::function<void()> onJump;

private:
    qint64 m_ns = 1'000'000'000;
};

class ScriptedLine final : public SerialPort {
public:
    // 115200 baud, 8N1: 11,520 bytes a second.
    static constexpr qint64 kByteNs = 1'000'000'000 / 11520;
    // The longest an engine may go on waiting after the line went quiet.
    static constexpr qint64 kQuietLimitNs = 10 * 60 * qint64(1'000'000'000);
    // Bytes read or dropped before the buffers are trimmed.
    static constexpr qsizetype kTrimAt = 1 << 20;
    static constexpr int kSpinLimit = 1'000'000;

    ScriptedLine(FuzzClock &clock, const LinkScript &script, std::atomic_bool &cancel)
        : m_clock(clock)
        , m_pieces(script.pieces)
        , m_cancelAt(script.cancelAtPiece())
        , m_endless(script.endless() && !script.pieces.isEmpty() && !script.pieces.last().isEmpty())
        , m_cancel(cancel)
        , m_startNs(clock.ns())
    {
        m_clock.onJump = [this] { checkTime(); };
        release();
    }
    ~ScriptedLine() override { m_clock.onJump = nullptr; }
    ScriptedLine(const ScriptedLine &) = delete;
    ScriptedLine &operator=(const ScriptedLine &) = delete;

    bool open(const QString &, const SerialSettings &) override
    {
        if (m_open)
            return false;
        m_open = true;
        dropArrived(); // what came before opening is gone
        return true;
    }
    void close() override
    {
        dropArrived();
        m_open = false;
    }
    bool isOpen() const override { return m_open; }
    qint64 write(QByteArrayView bytes) override
    {
        if (!m_open)
            return -1;
        release();
        return bytes.size();
    }
    qint64 bytesAvailable() override
    {
        spin();
        topUp();
        return m_open ? arrived() - m_head : 0;
    }
    QByteArray read(qint64 maxSize) override
    {
        spin();
        topUp();
        if (!m_open || maxSize <= 0)
            return {};
        const qsizetype n = static_cast<qsizetype>(std::min<qint64>(maxSize, arrived() - m_head));
        const QByteArray out = m_wire.mid(m_head, n);
        consume(n);
        return out;
    }
    void clear() override
    {
        topUp();
        dropArrived();
    }
    bool waitForInput(int ms) override
    {
        spin();
        topUp();
        const qint64 until = m_clock.ns() + qint64(std::max(ms, 0)) * 1'000'000;
        if (m_open && m_head < m_wire.size() && m_arrival[static_cast<std::size_t>(m_head)] <= until) {
            m_clock.jumpTo(m_arrival[static_cast<std::size_t>(m_head)]);
            return true;
        }
        m_clock.jumpTo(until);
        return false;
    }

    // Pieces released so far (the first counts as one).
    int released() const { return m_next; }

private:
    void release()
    {
        if (m_next >= m_pieces.size())
            return;
        const QByteArray &piece = m_pieces.at(m_next++);
        if (m_next == m_cancelAt)
            m_cancel = true;
        send(piece);
    }
    void send(const QByteArray &piece)
    {
        qint64 t = std::max(m_clock.ns(), m_lastArrival);
        for (char c : piece) {
            m_wire.append(c);
            m_arrival.push_back(t += kByteNs);
        }
        m_lastArrival = t;
    }
    // Once the last piece is out, a line that never stops sends it again
    // before the one on its way has all arrived; what has been read goes.
    void topUp()
    {
        if (!m_endless || m_next < m_pieces.size())
            return;
        if (m_head >= kTrimAt) {
            m_wire.remove(0, m_head);
            m_arrival.erase(m_arrival.begin(), m_arrival.begin() + m_head);
            m_head = 0;
        }
        while (m_lastArrival <= m_clock.ns() + qint64(1'000'000'000))
            send(m_pieces.last());
    }
    qsizetype arrived() const
    {
        // Arrival times only grow: the first one still on its way ends what has come.
        const auto first = std::upper_bound(m_arrival.begin() + m_head, m_arrival.end(), m_clock.ns());
        return static_cast<qsizetype>(first - m_arrival.begin());
    }
    void dropArrived() { consume(arrived() - m_head); }
    void consume(qsizetype n)
    {
        if (n <= 0)
            return;
        m_head += n;
        m_lastProgress = m_clock.ns();
        m_spins = 0;
    }
    void spin()
    {
        if (m_clock.ns() != m_spinNs) {
            m_spinNs = m_clock.ns();
            m_spins = 0;
        } else if (++m_spins > kSpinLimit) {
            std::fprintf(stderr, "the engine polls the line without time passing\n");
            std::abort();
        }
    }
    void checkTime() const
    {
        if (m_endless && m_clock.ns() - m_startNs > kQuietLimitNs) {
            std::fprintf(stderr, "the engine still runs after ten minutes of a line that never stops\n");
            std::abort();
        }
        if (m_clock.ns() - std::max(m_lastArrival, m_lastProgress) > kQuietLimitNs) {
            std::fprintf(stderr, "the engine still waits ten minutes after the line went quiet\n");
            std::abort();
        }
    }

    FuzzClock &m_clock;
    QList<QByteArray> m_pieces;
    int m_cancelAt = 0;
    bool m_endless = false;
    std::atomic_bool &m_cancel;
    qint64 m_startNs = 0;
    int m_next = 0;
    bool m_open = false;
    QByteArray m_wire;             // every byte the receiver sent
    std::vector<qint64> m_arrival; // when each arrives
    qsizetype m_head = 0;          // bytes read or dropped so far
    qint64 m_lastArrival = 0;
    qint64 m_lastProgress = 0;
    qint64 m_spinNs = -1;
    int m_spins = 0;
};

} // namespace fuzz
