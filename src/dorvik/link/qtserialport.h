// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/serialport.h"

#include <QElapsedTimer>
#include <QSerialPort>

// The real line: a QSerialPort used without an event loop, from the thread
// the link engine runs on. Without an event loop QSerialPort only learns of
// new bytes inside its waitFor... calls, so every query pulls first.
class QtSerialPort final : public SerialPort {
public:
    QtSerialPort() = default;

    bool open(const QString &name, const SerialSettings &settings) override;
    void close() override;
    bool isOpen() const override;
    qint64 write(QByteArrayView bytes) override;
    qint64 bytesAvailable() override;
    QByteArray read(qint64 maxSize) override;
    void clear() override;
    bool waitForInput(int ms) override;
    bool lost() override;
    PortOpenFailure openFailure() const override { return m_openFailure; }
    QString openFailureReason() const override { return m_openFailureReason; }

private:
    void pull();
    void noteOpenFailure(const QString &name);
    void askLowLatency();
    void restoreLatency();

    QSerialPort m_port;
    bool m_lowLatencySet = false; // by us, to be undone on close
    PortOpenFailure m_openFailure = PortOpenFailure::Busy;
    QString m_openFailureReason;
};

// Whether a port of that name is there to open: a device node, or a port
// the system lists.
bool PortPresent(const QString &name);

// Wall time. sleep blocks the calling thread: the engines run on a worker
// thread, so the window stays live without events being processed here.
class SteadyClock final : public Clock {
public:
    SteadyClock() { m_timer.start(); }
    qint64 nowMs() override { return m_timer.elapsed(); }
    void sleep(int ms) override;

private:
    QElapsedTimer m_timer;
};
