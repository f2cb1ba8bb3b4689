// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/serialport.h"

#include <QList>

#include <functional>
#include <limits>

namespace stbsim {

// Time for tests: it stands still until someone sleeps or waits, then jumps
// straight to the next moment anything has to happen. Everything attached
// runs at each of those moments, so a receiver's time-outs fire on the way.
class VirtualClock final : public Clock {
public:
    // Something that acts as time passes.
    class Party {
    public:
        virtual ~Party() = default;
        // The next moment it has something to do; kNever when nothing.
        virtual qint64 nextEventMs() const = 0;
        virtual void runUntil(qint64 nowMs) = 0;
    };
    static constexpr qint64 kNever = std::numeric_limits<qint64>::max();

    qint64 nowMs() override { return m_now; }
    void sleep(int ms) override { advance(ms); }

    // Lets up to ms pass, stopping early at the first moment `until` holds;
    // returns whether it did.
    bool advance(int ms, const std::function<bool()> &until = {});

    void attach(Party *party) { m_parties.append(party); }
    void detach(Party *party) { m_parties.removeAll(party); }

private:
    void runParties();

    qint64 m_now = 0;
    QList<Party *> m_parties;
};

} // namespace stbsim
