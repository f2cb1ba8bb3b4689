// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>

// A byte trace of the serial line: while it runs, every byte the program
// writes to or reads from a serial port goes into a text file with its
// direction and the time in microseconds since the trace began, sixteen
// bytes a line, so a technician can send it with a complaint and anyone can
// grep it:
//
//        1204133 > 4C 69 6E 6B 0D                                   |Link.|
//        1206187 < 15 15 15                                         |...|
//
// ">" goes to the receiver, "<" comes from it, "<~" came from it and was
// dropped unread (an input buffer emptied), "#" lines note the port opening
// and closing. The real serial port reports to it; any thread may.
namespace linetrace {

// Starts a trace into path, appending to what is there. False with the
// reason when the file cannot be written.
bool start(const QString &path, QString *why = nullptr);
void stop();
// The file of the running trace; "" when none runs.
QString file();

void opened(const QString &port, const QString &settings);
void closed(const QString &port);
void sent(QByteArrayView bytes);
void received(QByteArrayView bytes);
void dropped(QByteArrayView bytes);

// The window's setting: the file it traces the line into, kept in the
// settings file ([Transfer] TraceFile); "" for none.
QString savedFile(const QString &settingsFile);
[[nodiscard]] bool saveFile(const QString &settingsFile, const QString &path);
// Runs the trace into path from now on, or none when path is "". False
// with the reason when the file cannot be written.
bool follow(const QString &path, QString *why = nullptr);

// Starts the trace for the life of the object when path is not "".
class Scope final {
public:
    explicit Scope(const QString &path, QString *why = nullptr);
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;
    bool ok() const { return m_ok; }

private:
    bool m_started = false;
    bool m_ok = true;
};

} // namespace linetrace
