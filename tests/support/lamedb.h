#pragma once

#include <QByteArray>
#include <QString>

namespace testsupport {

// The records file of a real channel database: the enigma2 service list at
// lamedbPath (satellites by orbital position, their transponders and their TV
// and radio services with ids and PIDs), numbered as a receiver would.
// Empty when the file cannot be read.
QByteArray lamedbRecords(const QString &lamedbPath);

// The service list of the field data (../shared/data/lamedb).
QString lamedbPath();

// A database file (8 banks and a backup bank, a "quillmar" receiver's header)
// holding the field data's service list, at ssuPath; false when it could not
// be made.
bool writeLamedbDatabase(const QString &ssuPath);

} // namespace testsupport
