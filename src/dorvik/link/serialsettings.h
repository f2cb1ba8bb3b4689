// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The RS-232 settings of a link, read from the settings file at start and
// changed by the Configuration dialog. The main window owns the ones in use
// (a command-line run its own); the exchanges get a copy taken on the
// caller's thread. They live in the "RS232" section of the settings file:
//   CommPort=1              COM port number, 1 = COM1
//   Settings=115200,n,8,1   speed, parity (e o n m s), data bits, stop bits
//   Handshaking=0           0 none, 1 XOn/XOff, 2 RTS, 3 RTS and XOn/XOff
//   Device=/dev/ttyUSB0     only when the port is a device rather than a
//                           COM number; the Windows tools ignore it
// Handshaking is kept and shown but never applied to the port: the link
// always runs without flow control.
inline constexpr int kDefaultCommPort = 1;
inline constexpr int kDefaultHandshaking = 0;
inline const QString kDefaultCommSettings = QStringLiteral("115200,n,8,1");

struct CommSettings {
    int nCommPort = kDefaultCommPort;
    QString strCommSettings = kDefaultCommSettings;
    int nHandshaking = kDefaultHandshaking;
    // The device the link opens instead of COM nCommPort; "" for the COM
    // port. USB adapters and pseudo-terminals have no COM number on Linux.
    QString strCommDevice;
};

// Reads the section into comm; a missing file or key gives the default.
// A blank "Settings" also gives the default: the link cannot open a port with
// no speed, and the dialog would otherwise offer the first item of each list.
void ReadCommSettings(const QString &settingsFile, CommSettings &comm);
// Writes comm into the section, keeping the rest of the file. "Device"
// is written while a device is set; after that it is emptied rather than left
// naming a device no longer in use. False when the file cannot be read or
// written; the file is then unchanged.
[[nodiscard]] bool WriteCommSettings(const CommSettings &comm, const QString &settingsFile);

// A text value of the settings file: blanks trimmed, at most 1023 characters,
// defaultValue when the file or key is missing.
QString ReadIniString(const QString &section, const QString &key, const QString &defaultValue,
                      const QString &settingsFile);

// The name the link opens the port by (as QSerialPort::setPortName takes it):
// the device when one is set, otherwise COM nCommPort. On Windows that is
// "COMn". Elsewhere COM n is the n-th standard serial port: COM1 is /dev/ttyS0,
// COM2 /dev/ttyS1 and so on, as Linux numbers the PC's own ports from 0, so a
// settings file brought from Windows still names the same connector. A number
// below 1 names no port and gives "", which the link fails to open.
QString CommPortName(const CommSettings &comm);
// The port as the user set it, for messages: the device when one is set,
// otherwise the COM number.
QString CommPortLabel(const CommSettings &comm);
