// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Hands a line the test owns to a window that insists on owning its line:
// the window's copy forwards to the test's, which outlives it.

#include "link/serialport.h"

namespace transfertest {

class BorrowedPort final : public SerialPort {
public:
    explicit BorrowedPort(SerialPort &port) : m_port(port) {}
    bool open(const QString &name, const SerialSettings &settings) override { return m_port.open(name, settings); }
    void close() override { m_port.close(); }
    bool isOpen() const override { return m_port.isOpen(); }
    qint64 write(QByteArrayView bytes) override { return m_port.write(bytes); }
    qint64 bytesAvailable() override { return m_port.bytesAvailable(); }
    QByteArray read(qint64 maxSize) override { return m_port.read(maxSize); }
    void clear() override { m_port.clear(); }
    bool waitForInput(int ms) override { return m_port.waitForInput(ms); }

private:
    SerialPort &m_port;
};

class BorrowedClock final : public Clock {
public:
    explicit BorrowedClock(Clock &clock) : m_clock(clock) {}
    qint64 nowMs() override { return m_clock.nowMs(); }
    void sleep(int ms) override { m_clock.sleep(ms); }

private:
    Clock &m_clock;
};

} // namespace transfertest
