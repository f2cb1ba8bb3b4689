// SPDX-License-Identifier: GPL-3.0-or-later
#include "virtualline.h"

namespace stbsim {

VirtualLine::VirtualLine(VirtualClock &clock, VirtualReceiver &receiver)
    : m_clock(clock)
    , m_receiver(receiver)
{
    // The clock calls this line at each moment it runs; the destructor detaches it so the clock no
    // longer calls it.
    m_clock.attach(this);
}

VirtualLine::~VirtualLine()
{
    m_clock.detach(this);
}

bool VirtualLine::open(const QString &name, const SerialSettings &settings)
{
    Q_UNUSED(settings);
    // Once the plug has been pulled the port stays unusable.
    if (m_openFails || m_open || lost())
        return false;
    m_name = name;
    m_open = true;
    ++m_opens;
    // Pumps with the port already marked open and then clears, so output made before opening is
    // thrown away rather than read later.
    pump(); // whatever came before opening is gone
    m_input.clear();
    return true;
}

void VirtualLine::close()
{
    m_open = false;
    m_input.clear();
}

void VirtualLine::runUntil(qint64 nowMs)
{
    m_receiver.advance(nowMs);
    pump();
}

void VirtualLine::pump()
{
    const QByteArray out = m_receiver.takeOutput();
    // Output is taken from the receiver even when closed or lost, so it is dropped rather than
    // kept for later.
    if (m_open && !lost())
        m_input.append(out);
}

qint64 VirtualLine::write(QByteArrayView bytes)
{
    if (!m_open || lost())
        return -1;
    m_written.append(bytes);
    // Bytes reach the receiver at once, stamped with the clock's time, and any reply it makes
    // right away is read in.
    m_receiver.receive(bytes, m_clock.nowMs());
    pump();
    return bytes.size();
}

qint64 VirtualLine::bytesAvailable()
{
    // Lets the receiver catch up to the clock before counting.
    runUntil(m_clock.nowMs());
    return m_input.size();
}

QByteArray VirtualLine::read(qint64 maxSize)
{
    runUntil(m_clock.nowMs());
    const QByteArray out = m_input.left(maxSize);
    m_input.remove(0, out.size());
    return out;
}

void VirtualLine::clear()
{
    runUntil(m_clock.nowMs());
    m_input.clear();
}

bool VirtualLine::waitForInput(int ms)
{
    // The clock checks this after the line has run at each moment, so the wait ends at the very
    // moment a reply shows up.
    return m_clock.advance(ms, [this] { return m_open && !m_input.isEmpty(); });
}

} // namespace stbsim
