// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class Prompt;

// The transfers of Dorvik's command line: connect, request, 1K-XModem with
// a progress line on standard error, disconnect. Exit codes as run's.
namespace dorvikcli {

// The KIND names of `dorvik receive` and the file type each asks for.
struct ReceiveKind {
    QString name;
    int fileType;
};
const QList<ReceiveKind> &receiveKinds();
std::optional<int> receiveKindType(const QString &name);

// Sends an SSU file into the flash of the receiver on device.
int sendFile(Prompt &prompt, const QString &device, const QString &settings, const QString &file);

// Reads a part of the receiver's flash into output; bank is for type 15.
int receiveFile(Prompt &prompt, const QString &device, const QString &settings, int fileType, int bank,
                const QString &output);

} // namespace dorvikcli
