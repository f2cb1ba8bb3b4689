// SPDX-License-Identifier: GPL-3.0-or-later
#include "pacedline.h"

#include <algorithm>
#include <limits>

namespace stbsim {

namespace {

// Upper bound for the guard in run: an event time in ms is turned into ns only when it is below
// this bound divided by 1'000'000, so the multiplication cannot overflow.
constexpr qint64 kNeverNs = std::numeric_limits<qint64>::max();

} // namespace

// The time for one byte is 1e9 ns divided by the rate, with integer division; a rate of zero or
// less counts as 1 so there is no division by zero. At the default 11520 bytes/s a byte takes
// 86805 ns.
PacedLine::PacedLine(VirtualReceiver &receiver, int bytesPerSecond)
    : m_receiver(receiver)
    , m_byteNs(1'000'000'000LL / std::max(bytesPerSecond, 1))
{
    m_receiver.setLineBytesPerSecond(bytesPerSecond);
}

bool PacedLine::open(const QString &, const SerialSettings &)
{
    // A second open fails and leaves the line as it is.
    if (m_open)
        return false;
    // Runs the line up to the present without moving time, so the receiver gets what is due and
    // its output is on the line before the already-arrived bytes are dropped. Bytes still crossing
    // stay queued.
    run(m_ns, false);
    // What arrived while nobody listened is gone.
    while (!m_fromReceiver.empty() && m_fromReceiver.front().first <= m_ns)
        m_fromReceiver.pop_front();
    m_open = true;
    return true;
}

void PacedLine::close()
{
    // Only bytes that have already arrived are dropped; bytes still crossing in either direction
    // stay queued.
    clear();
    m_open = false;
}

qint64 PacedLine::write(QByteArrayView bytes)
{
    if (!m_open)
        return -1;
    // Bytes go out back to back, starting when both the present and the end of the last write
    // allow. From m_ns = 0, three bytes arrive at 86805, 173610 and 260415 ns, and m_outFree
    // becomes 260415. Nothing is delivered here; run hands the bytes over when their time comes.
    qint64 t = std::max(m_ns, m_outFree);
    for (const char c : bytes)
        m_toReceiver.emplace_back(t += m_byteNs, c);
    m_outFree = t;
    return bytes.size();
}

qint64 PacedLine::bytesAvailable()
{
    // Counts the leading bytes whose arrival time has passed. Arrival times in m_fromReceiver do
    // not decrease, so the first later byte ends the count.
    run(m_ns, false);
    const auto arrived = std::find_if(m_fromReceiver.cbegin(), m_fromReceiver.cend(),
                                      [this](const auto &byte) { return byte.first > m_ns; });
    return m_open ? std::distance(m_fromReceiver.cbegin(), arrived) : 0;
}

QByteArray PacedLine::read(qint64 maxSize)
{
    run(m_ns, false);
    QByteArray out;
    // Stops at maxSize or at the first byte still on the line. A closed line, or a maxSize of zero
    // or less, gives an empty result.
    while (m_open && out.size() < maxSize && !m_fromReceiver.empty() && m_fromReceiver.front().first <= m_ns) {
        out.append(m_fromReceiver.front().second);
        m_fromReceiver.pop_front();
    }
    return out;
}

void PacedLine::clear()
{
    // Unlike close, this leaves the line open.
    run(m_ns, false);
    while (!m_fromReceiver.empty() && m_fromReceiver.front().first <= m_ns)
        m_fromReceiver.pop_front();
}

bool PacedLine::waitForInput(int ms)
{
    // A negative wait counts as 0. Time ends at the arrival of the first byte or at the deadline,
    // whichever comes first.
    return run(m_ns + qint64(std::max(ms, 0)) * 1'000'000, true);
}

void PacedLine::sleep(int ms)
{
    // Runs the whole span without stopping for input; bytes that arrive meanwhile wait to be read.
    run(m_ns + qint64(std::max(ms, 0)) * 1'000'000, false);
}

bool PacedLine::inputArrived() const
{
    return m_open && !m_fromReceiver.empty() && m_fromReceiver.front().first <= m_ns;
}

// Hands the receiver every byte that has reached it by now.
void PacedLine::deliver()
{
    // All due bytes go to the receiver in one call, stamped with the present truncated to ms.
    QByteArray batch;
    while (!m_toReceiver.empty() && m_toReceiver.front().first <= m_ns) {
        batch.append(m_toReceiver.front().second);
        m_toReceiver.pop_front();
    }
    if (!batch.isEmpty())
        m_receiver.receive(batch, nowMs());
    // Runs even when nothing was delivered, so the receiver's own timers fire.
    m_receiver.advance(nowMs());
}

// Puts what the receiver said on its side of the line.
void PacedLine::collect()
{
    // The receiver's output is put on its side of the line back to back, from the later of the
    // present and the end of its previous output.
    const QByteArray out = m_receiver.takeOutput();
    qint64 t = std::max(m_ns, m_inFree);
    for (const char c : out)
        handOver(t += m_byteNs, c);
    // If the open chunk's latency timer has run out by the present or by the time the line goes
    // quiet, the chunk is handed over at the timer moment and not later.
    m_inFree = t;
    // A chunk the latency timer closes before more can come.
    if (m_chunkStart >= 0 && m_chunkStart + m_latencyNs <= std::max(m_ns, m_inFree))
        closeChunk(m_chunkStart + m_latencyNs);
}

void PacedLine::setAdapter(int latencyMs, int jitterMs, quint32 seed)
{
    // Negative values count as 0, and a latency of 0 turns the chunking in handOver off. The seed
    // makes the jitter the same from run to run.
    m_latencyNs = qint64(std::max(latencyMs, 0)) * 1'000'000;
    m_jitterNs = qint64(std::max(jitterMs, 0)) * 1'000'000;
    m_random.seed(seed);
}

// A byte off the line at lineNs, into the adapter (or straight to us).
void PacedLine::handOver(qint64 lineNs, char byte)
{
    constexpr int kChunkBytes = 62;
    // Without an adapter a byte can be read at the moment it comes off the line.
    if (m_latencyNs <= 0) {
        m_fromReceiver.emplace_back(lineNs, byte);
        return;
    }
    // A byte that comes at or after the timer closes the previous chunk at the timer moment, and
    // then starts a new chunk.
    if (m_chunkStart >= 0 && lineNs >= m_chunkStart + m_latencyNs)
        closeChunk(m_chunkStart + m_latencyNs);
    if (m_chunkStart < 0)
        m_chunkStart = lineNs;
    m_inChunk.emplace_back(lineNs, byte);
    // A full chunk is handed over at its last byte's line time. At 86805 ns a byte, 62 bytes span
    // about 5.3 ms, so a steady stream fills chunks before a longer latency timer runs out.
    if (++m_chunkBytes == kChunkBytes)
        closeChunk(lineNs);
}

void PacedLine::closeChunk(qint64 atNs)
{
    // QRandomGenerator::bounded(double) gives a value in [0, m_jitterNs), truncated to whole ns.
    const qint64 jitter = m_jitterNs > 0 ? qint64(m_random.bounded(double(m_jitterNs))) : 0;
    // Each byte of the chunk gets the same time. The maximum keeps a later chunk with a smaller
    // jitter from overtaking an earlier one.
    m_lastHandover = std::max(m_lastHandover, atNs + jitter);
    for (const auto &byte : m_inChunk)
        m_fromReceiver.emplace_back(m_lastHandover, byte.second);
    m_inChunk.clear();
    m_chunkStart = -1;
    m_chunkBytes = 0;
}

bool PacedLine::run(qint64 until, bool stopOnInput)
{
    for (;;) {
        // Each step first moves due bytes both ways, so a call with until equal to m_ns does one
        // step without moving time.
        deliver();
        collect();
        if (stopOnInput && inputArrived())
            return true;
        if (m_ns >= until)
            return false;
        // Time jumps to the earliest of: the limit, the next byte reaching the receiver, the next
        // byte reaching us (only when waiting for input), the chunk timer, and the receiver's next
        // event. Timers that are already due are raised to m_ns + 1 so the loop always moves on.
        qint64 next = until;
        if (!m_toReceiver.empty())
            next = std::min(next, m_toReceiver.front().first);
        if (stopOnInput && m_open && !m_fromReceiver.empty())
            next = std::min(next, m_fromReceiver.front().first);
        if (m_chunkStart >= 0)
            next = std::min(next, std::max(m_chunkStart + m_latencyNs, m_ns + 1));
        const qint64 event = m_receiver.nextEventMs();
        if (event != VirtualReceiver::kNever && event < kNeverNs / 1'000'000)
            next = std::min(next, std::max(event * 1'000'000, m_ns + 1));
        // Time never goes back.
        m_ns = std::max(next, m_ns);
    }
}

} // namespace stbsim
