// SPDX-License-Identifier: GPL-3.0-or-later
#include "pacedline.h"

#include <algorithm>
#include <limits>

namespace stbsim {

namespace {

constexpr qint64 kNeverNs = std::numeric_limits<qint64>::max();

} // namespace

PacedLine::PacedLine(VirtualReceiver &receiver, int bytesPerSecond)
    : m_receiver(receiver)
    , m_byteNs(1'000'000'000LL / std::max(bytesPerSecond, 1))
{
}

bool PacedLine::open(const QString &, const SerialSettings &)
{
    if (m_open)
        return false;
    run(m_ns, false);
    // What arrived while nobody listened is gone.
    while (!m_fromReceiver.empty() && m_fromReceiver.front().first <= m_ns)
        m_fromReceiver.pop_front();
    m_open = true;
    return true;
}

void PacedLine::close()
{
    clear();
    m_open = false;
}

qint64 PacedLine::write(QByteArrayView bytes)
{
    if (!m_open)
        return -1;
    qint64 t = std::max(m_ns, m_outFree);
    for (const char c : bytes)
        m_toReceiver.emplace_back(t += m_byteNs, c);
    m_outFree = t;
    return bytes.size();
}

qint64 PacedLine::bytesAvailable()
{
    run(m_ns, false);
    const auto arrived = std::find_if(m_fromReceiver.cbegin(), m_fromReceiver.cend(),
                                      [this](const auto &byte) { return byte.first > m_ns; });
    return m_open ? std::distance(m_fromReceiver.cbegin(), arrived) : 0;
}

QByteArray PacedLine::read(qint64 maxSize)
{
    run(m_ns, false);
    QByteArray out;
    while (m_open && out.size() < maxSize && !m_fromReceiver.empty() && m_fromReceiver.front().first <= m_ns) {
        out.append(m_fromReceiver.front().second);
        m_fromReceiver.pop_front();
    }
    return out;
}

void PacedLine::clear()
{
    run(m_ns, false);
    while (!m_fromReceiver.empty() && m_fromReceiver.front().first <= m_ns)
        m_fromReceiver.pop_front();
}

bool PacedLine::waitForInput(int ms)
{
    return run(m_ns + qint64(std::max(ms, 0)) * 1'000'000, true);
}

void PacedLine::sleep(int ms)
{
    run(m_ns + qint64(std::max(ms, 0)) * 1'000'000, false);
}

bool PacedLine::inputArrived() const
{
    return m_open && !m_fromReceiver.empty() && m_fromReceiver.front().first <= m_ns;
}

// Hands the receiver every byte that has reached it by now.
void PacedLine::deliver()
{
    QByteArray batch;
    while (!m_toReceiver.empty() && m_toReceiver.front().first <= m_ns) {
        batch.append(m_toReceiver.front().second);
        m_toReceiver.pop_front();
    }
    if (!batch.isEmpty())
        m_receiver.receive(batch, nowMs());
    m_receiver.advance(nowMs());
}

// Puts what the receiver said on its side of the line.
void PacedLine::collect()
{
    const QByteArray out = m_receiver.takeOutput();
    qint64 t = std::max(m_ns, m_inFree);
    for (const char c : out)
        m_fromReceiver.emplace_back(t += m_byteNs, c);
    m_inFree = t;
}

bool PacedLine::run(qint64 until, bool stopOnInput)
{
    for (;;) {
        deliver();
        collect();
        if (stopOnInput && inputArrived())
            return true;
        if (m_ns >= until)
            return false;
        qint64 next = until;
        if (!m_toReceiver.empty())
            next = std::min(next, m_toReceiver.front().first);
        if (stopOnInput && m_open && !m_fromReceiver.empty())
            next = std::min(next, m_fromReceiver.front().first);
        const qint64 event = m_receiver.nextEventMs();
        if (event != VirtualReceiver::kNever && event < kNeverNs / 1'000'000)
            next = std::min(next, std::max(event * 1'000'000, m_ns + 1));
        m_ns = std::max(next, m_ns);
    }
}

} // namespace stbsim
