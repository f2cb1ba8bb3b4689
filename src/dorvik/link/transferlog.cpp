// SPDX-License-Identifier: GPL-3.0-or-later
#include "transferlog.h"

#include "link/linetrace.h"

#include "state/stbinfo.h"
#include "ssu/ssuheader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace transferlog {

// Returns "" only when vendor, chip and model are all empty; a software version alone does not
// count. Otherwise all four fields are joined with " / ", and empty ones still keep their place,
// e.g. "V /  / M / 1.2".
QString receiverIdentity(const STBInfo &info)
{
    if (info.vendorName.isEmpty() && info.chipName.isEmpty() && info.productModel.isEmpty())
        return {};
    return QStringList{info.vendorName, info.chipName, info.productModel, info.softwareVersion}.join(u" / "_s);
}

QString logFileIn(const QString &folder)
{
    return QDir(folder).filePath(QLatin1String(kFileName));
}

// Gives the last ssu::kCrcSize bytes of the file as uppercase hex. It returns "" when the file
// cannot be opened, is shorter than that, cannot seek there, or reads short.
QString fileCrc(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < ssu::kCrcSize || !file.seek(file.size() - ssu::kCrcSize))
        return {};
    const QByteArray tail = file.read(ssu::kCrcSize);
    if (tail.size() != ssu::kCrcSize)
        return {};
    return QString::fromLatin1(tail.toHex().toUpper());
}

bool append(const QString &logFile, const Entry &entry, QString *why)
{
    // The time is stored as UTC in ISO form so that read() can parse it back. Every field is
    // written even when it is empty.
    QJsonObject object{
        {u"time"_s, entry.time.toUTC().toString(Qt::ISODate)},
        {u"action"_s, entry.action},
        {u"receiver"_s, entry.receiver},
        {u"port"_s, entry.port},
        {u"file"_s, entry.file},
        {u"crc"_s, entry.crc},
        {u"outcome"_s, entry.outcome},
        {u"message"_s, entry.message},
    };
    // The trace of the line, when one ran, so a complaint can name both.
    const QString trace = entry.trace.isEmpty() ? linetrace::file() : entry.trace;
    if (!trace.isEmpty())
        object.insert(u"trace"_s, QFileInfo(trace).absoluteFilePath());
    QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact);
    line += '\n';
    // One write of a whole line in append mode: two programs logging at
    // once do not cut into each other's lines.
    QFile file(logFile);
    // An open, short write or failed flush all give false, with the file's error text in why when
    // the caller asked for it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(line) != line.size() || !file.flush()) {
        if (why)
            *why = file.errorString();
        return false;
    }
    return true;
}

Contents read(const QString &logFile)
{
    Contents contents;
    QFile file(logFile);
    // A log that does not exist yet reads as empty with no error. Only one that exists but cannot
    // be opened sets error.
    if (!file.exists())
        return contents;
    if (!file.open(QIODevice::ReadOnly)) {
        contents.error = file.errorString();
        return contents;
    }
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty())
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(line);
        const QJsonObject o = document.object();
        const QDateTime time = QDateTime::fromString(o.value(u"time"_s).toString(), Qt::ISODate);
        // A line that is not a JSON object, or has no valid time or no action, is counted in
        // damagedLines and skipped, so the lines after it still load.
        if (!document.isObject() || !time.isValid() || o.value(u"action"_s).toString().isEmpty()) {
            ++contents.damagedLines;
            continue;
        }
        contents.entries.append({time, o.value(u"action"_s).toString(), o.value(u"receiver"_s).toString(),
                                 o.value(u"port"_s).toString(), o.value(u"file"_s).toString(),
                                 o.value(u"crc"_s).toString(), o.value(u"outcome"_s).toString(),
                                 o.value(u"message"_s).toString(), o.value(u"trace"_s).toString()});
    }
    return contents;
}

namespace {

// Texts from a receiver or a file name could hold control characters; in a
// one-line-per-entry listing they would break the line or reach the terminal
// as an escape sequence.
QString printable(QString text)
{
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control)
            c = u'?';
    return text;
}

} // namespace

QString format(const Entry &e)
{
    // The time, action and outcome are always shown. Each other field appears only when it is
    // non-empty, and the CRC goes in parentheses after the file name.
    QStringList fields{e.time.toUTC().toString(u"yyyy-MM-dd HH:mm:ss'Z'"_s), e.action, e.outcome};
    if (!e.receiver.isEmpty())
        fields << e.receiver;
    if (!e.port.isEmpty())
        fields << e.port;
    if (!e.file.isEmpty())
        fields << e.file + (e.crc.isEmpty() ? QString() : u" (CRC "_s + e.crc + u')');
    if (!e.message.isEmpty())
        fields << e.message;
    if (!e.trace.isEmpty())
        fields << u"trace "_s + e.trace;
    // Control characters are replaced after joining, so they are caught in every field, the trace
    // path included.
    return printable(fields.join(u"  "_s));
}

} // namespace transferlog
