// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/serialport.h"
#include "virtualclock.h"
#include "virtualreceiver.h"

#include <QByteArray>
#include <QString>

namespace stbsim {

// A serial port whose other end is a VirtualReceiver, on virtual time. Bytes
// travel at once; waiting for input and sleeping on the clock let the
// receiver run, and a wait ends the moment the receiver has said something.
// What the receiver sends while the port is closed is lost, as on a real
// line nobody listens to.
class VirtualLine final : public SerialPort, private VirtualClock::Party {
public:
    VirtualLine(VirtualClock &clock, VirtualReceiver &receiver);
    ~VirtualLine() override;
    VirtualLine(const VirtualLine &) = delete;
    VirtualLine &operator=(const VirtualLine &) = delete;

    bool open(const QString &name, const SerialSettings &settings) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    qint64 write(QByteArrayView bytes) override;
    qint64 bytesAvailable() override;
    QByteArray read(qint64 maxSize) override;
    void clear() override;
    bool waitForInput(int ms) override;

    bool lost() override { return m_clock.nowMs() >= m_lostAtMs; }

    // As a port another program holds: open fails.
    void setOpenFails(bool fails) { m_openFails = fails; }
    // As an adapter pulled out at that moment: from then on nothing passes
    // and the port cannot be opened.
    void pullPlugAt(qint64 atMs) { m_lostAtMs = atMs; }
    QString portName() const { return m_name; }
    int opens() const { return m_opens; }
    // Everything written to the receiver since the line was made.
    const QByteArray &written() const { return m_written; }

private:
    qint64 nextEventMs() const override { return m_receiver.nextEventMs(); }
    void runUntil(qint64 nowMs) override;
    void pump();

    VirtualClock &m_clock;
    VirtualReceiver &m_receiver;
    bool m_open = false;
    bool m_openFails = false;
    qint64 m_lostAtMs = VirtualReceiver::kNever;
    QString m_name;
    int m_opens = 0;
    QByteArray m_input;
    QByteArray m_written;
};

} // namespace stbsim
