// SPDX-License-Identifier: GPL-3.0-or-later
#include "linetrace.h"

#include "platform/privateprofile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace linetrace {

namespace {

// Sixteen bytes a line. The hex column is padded to 48 characters, so the text column lines up on
// short lines.
constexpr qsizetype kBytesALine = 16;

struct Trace {
    QFile file;
    QElapsedTimer since;
};

// Guards g_trace. Every reader and writer takes it, so bytes from any thread never interleave and
// a trace cannot be swapped out mid-write.
QMutex g_mutex;
std::unique_ptr<Trace> g_trace;

QByteArray stamp(Trace &trace)
{
    // Microseconds right-justified in 12 columns, e.g. 1204133000 ns gives "     1204133".
    return QByteArray::number(trace.since.nsecsElapsed() / 1000).rightJustified(12, ' ');
}

void writeBytes(const char *direction, QByteArrayView bytes)
{
    const QMutexLocker lock(&g_mutex);
    // Nothing is written when no trace runs or there are no bytes.
    if (!g_trace || bytes.isEmpty())
        return;
    // All lines of one call share one stamp, and the direction is padded to two so ">" and "<~"
    // lines align.
    const QByteArray time = stamp(*g_trace);
    QByteArray out;
    for (qsizetype at = 0; at < bytes.size(); at += kBytesALine) {
        // The last slice may be short: 20 bytes give a line of 16 and a line of 4.
        const QByteArrayView line = bytes.sliced(at, std::min(kBytesALine, bytes.size() - at));
        QByteArray hex;
        QByteArray text;
        for (const char c : line) {
            // The cast keeps a byte like 0xFF printing as "FF" rather than a negative number.
            // Bytes outside 0x20 to 0x7E show as '.' in the text column.
            hex += QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0').toUpper() + ' ';
            text += c >= 0x20 && c < 0x7F ? c : '.';
        }
        out += time + ' ' + QByteArray(direction).leftJustified(2, ' ') + ' ' + hex.leftJustified(3 * kBytesALine, ' ')
               + '|' + text + "|\n";
    }
    // Flushed after every call, so the file holds each line as soon as it is traced.
    g_trace->file.write(out);
    g_trace->file.flush();
}

void writeNote(const QString &note)
{
    const QMutexLocker lock(&g_mutex);
    if (!g_trace)
        return;
    g_trace->file.write(stamp(*g_trace) + " # " + note.toUtf8() + '\n');
    g_trace->file.flush();
}

} // namespace

bool start(const QString &path, QString *why)
{
    auto trace = std::make_unique<Trace>();
    trace->file.setFileName(path);
    // On failure the running trace, if any, goes on untouched.
    if (!trace->file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        if (why)
            *why = trace->file.errorString();
        return false;
    }
    trace->since.start();
    trace->file.write("# dorvik line trace: microseconds since the start, > to the receiver, < from it, "
                      "<~ from it and dropped unread\n");
    trace->file.flush();
    // The file is opened and headed outside the lock. Only the swap is locked, and it drops any
    // trace that was running.
    const QMutexLocker lock(&g_mutex);
    g_trace = std::move(trace);
    return true;
}

void stop()
{
    const QMutexLocker lock(&g_mutex);
    g_trace.reset();
}

QString file()
{
    const QMutexLocker lock(&g_mutex);
    return g_trace ? g_trace->file.fileName() : QString();
}

void opened(const QString &port, const QString &settings)
{
    writeNote(u"open "_s + port + u' ' + settings);
}

void closed(const QString &port)
{
    writeNote(u"close "_s + port);
}

void sent(QByteArrayView bytes)
{
    writeBytes(">", bytes);
}

void received(QByteArrayView bytes)
{
    writeBytes("<", bytes);
}

void dropped(QByteArrayView bytes)
{
    writeBytes("<~", bytes);
}

QString savedFile(const QString &settingsFile)
{
    // Trimmed, so a setting of blanks alone counts as no file.
    return ProfileDocument::load(settingsFile).readString(u"Transfer"_s, u"TraceFile"_s, QString()).trimmed();
}

bool saveFile(const QString &settingsFile, const QString &path)
{
    std::optional<ProfileDocument> settings = ProfileDocument::loadForWriting(settingsFile);
    // False when loading, writing or saving fails; the file is saved only after the write
    // succeeded.
    return settings && settings->writeString(u"Transfer"_s, u"TraceFile"_s, path) && settings->save(settingsFile);
}

bool follow(const QString &path, QString *why)
{
    // Asking for the running file keeps it, without reopening or a second header line.
    if (path == file())
        return true;
    stop();
    // The old trace is stopped before the new one starts. If the new one fails, no trace runs.
    return path.isEmpty() || start(path, why);
}

Scope::Scope(const QString &path, QString *why)
{
    if (path.isEmpty())
        return;
    // m_ok stays true for an empty path. m_started records that this object started a trace, and
    // only then does the destructor stop it.
    m_ok = m_started = start(path, why);
}

Scope::~Scope()
{
    if (m_started)
        stop();
}

} // namespace linetrace
