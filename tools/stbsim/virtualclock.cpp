// SPDX-License-Identifier: GPL-3.0-or-later
#include "virtualclock.h"

#include <algorithm>

namespace stbsim {

void VirtualClock::runParties()
{
    for (Party *party : m_parties)
        party->runUntil(m_now);
}

bool VirtualClock::advance(int ms, const std::function<bool()> &until)
{
    const qint64 end = m_now + std::max(ms, 0);
    for (;;) {
        runParties();
        if (until && until())
            return true;
        if (m_now >= end)
            return false;
        qint64 next = end;
        for (const Party *party : m_parties) {
            const qint64 at = party->nextEventMs();
            // A party that is late is run now and must not hold time still.
            if (at > m_now)
                next = std::min(next, at);
        }
        m_now = next;
    }
}

} // namespace stbsim
