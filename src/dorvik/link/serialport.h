// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The line settings of the serial port, as the settings file keeps them:
// "speed,parity,data bits,stop bits", e.g. "115200,n,8,1".
struct SerialSettings {
    int baudRate = 115200;
    char parity = 'n'; // e, o, n, m, s
    int dataBits = 8;
    double stopBits = 1; // 1, 1.5 or 2

    static std::optional<SerialSettings> parse(const QString &text);
};

// Why a port did not open, as far as the system tells.
enum class PortOpenFailure {
    Busy,    // another program has it (or the failure says nothing more)
    Missing, // there is no such device
    Denied,  // the user may not open it
    Other,   // the system refused it for another reason, given in the text
};

// The serial line to the receiver, as the link engines use it. The program
// wraps a QSerialPort; tests use an in-memory line wired to the virtual
// receiver. The engines poll: they read what has arrived and wait for more.
class SerialPort {
public:
    virtual ~SerialPort() = default;

    virtual bool open(const QString &name, const SerialSettings &settings) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual qint64 write(QByteArrayView bytes) = 0;
    // Bytes that have arrived and not been read yet.
    virtual qint64 bytesAvailable() = 0;
    virtual QByteArray read(qint64 maxSize) = 0;
    // Drops every byte that has arrived and not been read (the input buffer).
    virtual void clear() = 0;
    // Waits until at least one byte has arrived or ms have passed, whichever
    // comes first; true when input is waiting. A wait that finds bytes
    // returns at once, so the line runs at full speed while every time-out
    // still counts its full polls.
    virtual bool waitForInput(int ms) = 0;
    // True once the device has gone away under an open port (an adapter
    // pulled out, a receiver's pseudo-terminal closed): nothing more will
    // pass, and the engines stop waiting.
    virtual bool lost() { return false; }
    // After open failed: why, and the system's own words for it.
    virtual PortOpenFailure openFailure() const { return PortOpenFailure::Busy; }
    virtual QString openFailureReason() const { return {}; }
};

// Time as the engines see it: the steady clock in the program; virtual time
// in tests, so that a 23-second time-out passes in microseconds.
class Clock {
public:
    virtual ~Clock() = default;
    virtual qint64 nowMs() = 0;
    virtual void sleep(int ms) = 0;
};
