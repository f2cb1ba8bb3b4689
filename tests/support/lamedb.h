// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace testsupport {

// The records file of a real channel database: the enigma2 service list at
// lamedbPath (satellites by orbital position, their transponders and their TV
// and radio services with ids and PIDs), numbered as a receiver would.
// Empty when the file cannot be read.
QByteArray lamedbRecords(const QString &lamedbPath);

// Our own small service list (tests/data/lamedb): three satellites, TV,
// HD, data and both kinds of radio service, names with control codes, blanks
// and more letters than a record holds, an AC-3-only service.
QString lamedbPath();

// A database file (8 banks and a backup bank, a "quillmar" receiver's header)
// holding the service list at lamedb, at ssuPath; false when it could not be
// made.
bool writeLamedbDatabase(const QString &ssuPath, const QString &lamedb = lamedbPath());
// The same with the records file records, in dataBanks and backupBanks.
bool writeRecordsDatabase(const QString &ssuPath, const QByteArray &records, int dataBanks, int backupBanks);

} // namespace testsupport
