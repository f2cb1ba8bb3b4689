// SPDX-License-Identifier: GPL-3.0-or-later
// What real receivers do that a receiver written from the description does
// not: stop in the middle of a block they send, print before their answers,
// restart after an update, babble.

#include "virtualreceiver.h"

#include "link/xmodem.h"

#include <algorithm>
#include <utility>

namespace stbsim {

void VirtualReceiver::sendWithPause(const QByteArray &block)
{
    const bool dataBlock = block.size() > 1;
    const int every = std::max(m_knobs.blockPauseEvery, 1);
    if (!dataBlock || m_knobs.blockPauseMs <= 0 || m_blocksSent++ % every != 0) {
        send(block);
        return;
    }
    const int size = int(block.size());
    const int at = m_knobs.blockPauseAt >= 0 ? std::clamp(m_knobs.blockPauseAt, 1, size - 1)
                                             : 1 + int(m_random.bounded(size - 1));
    send(block.left(at));
    ++m_pausesMade;
    m_pausedRest = block.mid(at);
    if (m_knobs.blockPauseMs >= kForever) {
        m_pausedUntil = kNever; // hung: the rest never comes, nothing is heard
        return;
    }
    const qint64 onLineMs = m_knobs.lineBytesPerSecond > 0 ? qint64(at) * 1000 / m_knobs.lineBytesPerSecond : 0;
    m_pausedUntil = m_now + onLineMs + m_knobs.blockPauseMs;
}

void VirtualReceiver::ackDataBlock()
{
    if (m_knobs.babbleMs > 0 && m_knobs.babbleAfterBlocks > 0 && m_acksSent == m_knobs.babbleAfterBlocks) {
        m_babbling = true; // stuck in place of this ACK
        m_nextBabbleMs = m_now + m_knobs.babbleMs;
        return;
    }
    const int every = std::max(m_knobs.chatterEvery, 1);
    const bool chatters = m_acksSent++ % every == 0 && !m_knobs.chatter.isEmpty();
    if (chatters)
        send(m_knobs.chatter);
    if (chatters && m_knobs.chatterLeadMs > 0) {
        const qint64 at = std::max(m_now + m_knobs.chatterLeadMs, m_paced.empty() ? 0 : m_paced.back().first);
        m_paced.emplace_back(at, char(xmodem::kAck));
        return;
    }
    sendByte(xmodem::kAck);
}

void VirtualReceiver::restartIfAsked()
{
    if (m_knobs.restartAfterVerdictMs < 0 || m_verdict != xmodem::kSuccess)
        return;
    endTransfer();
    m_state = State::Asleep;
    m_answerDeadline = kNever;
    m_deafUntil = m_now + std::min(m_knobs.restartAfterVerdictMs, kForever);
}

void VirtualReceiver::startBabble()
{
    m_babbling = m_knobs.babbleMs > 0 && m_knobs.babbleAfterBlocks <= 0;
    m_nextBabbleMs = m_babbling ? m_now + m_knobs.babbleMs : kNever;
}

bool VirtualReceiver::holdingInput(QByteArrayView bytes)
{
    if (m_now < m_deafUntil || m_babbling)
        return true; // restarting, or stuck: nothing is heard
    if (m_pausedRest.isEmpty())
        return false;
    // Inside a pause the firmware does not read its UART; what arrives
    // waits there until the block is out.
    m_heldInput.append(bytes);
    return true;
}

void VirtualReceiver::advanceHardware()
{
    if (!m_pausedRest.isEmpty() && m_now >= m_pausedUntil) {
        m_pausedUntil = kNever;
        send(std::exchange(m_pausedRest, QByteArray()));
        const QByteArray held = std::exchange(m_heldInput, QByteArray());
        for (const char c : held)
            if (const std::optional<std::uint8_t> byte = onLine(static_cast<std::uint8_t>(c)))
                onByte(*byte);
    }
    while (m_now >= m_nextBabbleMs) {
        if (m_state != State::Transfer || m_knobs.babbleMs <= 0) {
            m_nextBabbleMs = kNever;
            break;
        }
        m_babbling = false; // the one thing it still sends
        sendByte('.');
        m_babbling = true;
        m_nextBabbleMs += m_knobs.babbleMs;
    }
}

qint64 VirtualReceiver::nextHardwareEventMs() const
{
    return std::min(m_pausedRest.isEmpty() ? kNever : m_pausedUntil, m_nextBabbleMs);
}

} // namespace stbsim
