// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

struct STBInfo;

// The service record: one line for every connect, send, receive, backup and
// restore, appended to a file in the program's data folder, so a technician
// can show what was done to a receiver and how it ended. Each line is a JSON
// object, so names with any character in them come back as they went in and
// a damaged line costs that line only.
namespace transferlog {

struct Entry {
    QDateTime time;   // UTC
    QString action;   // "connect", "send", "receive", "backup", "restore"
    QString receiver; // vendor / chip / model / software version, "" when not linked
    QString port;
    QString file;     // "" when the action has none
    QString crc;      // the file's CRC-32 as 8 hex digits, "" when none
    QString outcome;  // "done", "failed", "cancelled", "refused" (the file was not offered), "written-not-verified"
    QString message;  // the last thing the user was told
    QString trace;    // the line trace running then; "" when none
};

// The log's file name in the data folder.
inline constexpr char kFileName[] = "transfer.log";
// The log in the data folder `folder`.
QString logFileIn(const QString &folder);

// The receiver as one line of the log.
QString receiverIdentity(const STBInfo &info);
// The CRC-32 a file ends with, as 8 hex digits; "" when it cannot be read.
QString fileCrc(const QString &path);

// Appends one entry. False with the reason when the log cannot be written;
// the transfer it records has happened all the same.
bool append(const QString &logFile, const Entry &entry, QString *why = nullptr);

struct Contents {
    QList<Entry> entries;
    int damagedLines = 0;
    QString error; // the file exists and cannot be read
};
Contents read(const QString &logFile);

// One entry as a line of text, for `dorvik log` and the log window.
QString format(const Entry &entry);

} // namespace transferlog
