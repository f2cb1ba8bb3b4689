// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/serialport.h"
#include "virtualreceiver.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <deque>
#include <utility>

namespace stbsim {

// A serial line to a VirtualReceiver that moves bytes at the speed of a real
// one, on virtual time kept in nanoseconds: each byte takes 1/bytesPerSecond
// to cross, one after the other in each direction, both directions at once.
// It is the clock of the engines that use it too. A wait for input jumps
// straight to the next thing that happens, so a transfer that takes minutes
// on the line takes moments to run, and its line time is exact.
class PacedLine final : public SerialPort, public Clock {
public:
    // 115200 baud, 8N1: ten bits a byte.
    static constexpr int k115200Baud8N1 = 11520;

    explicit PacedLine(VirtualReceiver &receiver, int bytesPerSecond = k115200Baud8N1);

    bool open(const QString &name, const SerialSettings &settings) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    qint64 write(QByteArrayView bytes) override;
    qint64 bytesAvailable() override;
    QByteArray read(qint64 maxSize) override;
    void clear() override;
    bool waitForInput(int ms) override;

    // Puts a USB serial adapter between the receiver and us: what the
    // receiver sends is handed over in chunks, each once it holds 62 bytes
    // (a USB packet less its status) or once latencyMs have passed since its
    // first byte came (the adapter's latency timer), plus a random delay of
    // up to jitterMs (the bus and the host's scheduling). 0: no adapter.
    // What we send passes at once, as through a real adapter.
    void setAdapter(int latencyMs, int jitterMs, quint32 seed = 1);

    qint64 nowMs() override { return m_ns / 1'000'000; }
    void sleep(int ms) override;
    qint64 nowNs() const { return m_ns; }

private:
    using Timed = std::deque<std::pair<qint64, char>>; // arrival time, byte

    // Lets time run to `until` (or to the first byte that arrives for us when
    // stopOnInput); true when it stopped for input.
    bool run(qint64 until, bool stopOnInput);
    void deliver();
    void collect();
    void handOver(qint64 lineNs, char byte);
    void closeChunk(qint64 atNs);
    bool inputArrived() const;

    VirtualReceiver &m_receiver;
    qint64 m_byteNs;
    qint64 m_ns = 0;
    bool m_open = false;
    Timed m_toReceiver;
    Timed m_fromReceiver;
    qint64 m_outFree = 0; // when our side of the line is free again
    qint64 m_inFree = 0;  // the receiver's side

    // The adapter.
    qint64 m_latencyNs = 0;
    qint64 m_jitterNs = 0;
    QRandomGenerator m_random;
    qint64 m_chunkStart = -1;   // line time of the open chunk's first byte
    int m_chunkBytes = 0;
    qint64 m_lastHandover = 0;  // handovers keep their order
    std::deque<std::pair<qint64, char>> m_inChunk; // line time, byte
};

} // namespace stbsim
