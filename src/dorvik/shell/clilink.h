// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/flashpart.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

class Prompt;
struct STBInfo;

// The transfers of Dorvik's command line: connect, request, 1K-XModem with
// a progress line on standard error, disconnect. Exit codes as run's.
namespace dorvikcli {

// Ctrl+C (SIGINT) and SIGTERM while a link command runs: the first one
// raises interrupted(), which the engines read as their Cancel, so a
// transfer tells the receiver, a link is ended, temporary files go and the
// port is let go before the program exits; a second one ends the program at
// once. Watched while an InterruptWatch lives.
class InterruptWatch {
public:
    InterruptWatch();
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch &) = delete;
    InterruptWatch &operator=(const InterruptWatch &) = delete;
};
const std::atomic_bool &interrupted();

// The exit status of a command ended by a signal, as a shell gives it.
inline constexpr int kInterruptedExit = 130;

// The KIND names of `dorvik receive` and the file type each asks for.
struct ReceiveKind {
    QString name;
    int fileType;
};
const QList<ReceiveKind> &receiveKinds();
std::optional<int> receiveKindType(const QString &name);

// Sends an SSU file into the flash of the receiver on device; with
// verifyAfter reads back what was written and compares it with the file. A
// database or default database with errors in the check is not sent
// unless force.
int sendFile(Prompt &prompt, const QString &device, const QString &settings, const QString &file,
             bool verifyAfter = false, bool force = false);

// Reads a part of the receiver's flash into output; bank is for type 15.
int receiveFile(Prompt &prompt, const QString &device, const QString &settings, int fileType, int bank,
                const QString &output);

// What a command that works on a linked receiver is handed: the receiver,
// a link whose engine draws its progress on standard error, the prompt the
// messages go to, and how to name the part that moves next.
struct OnLink {
    const STBInfo &receiver;
    flashpart::Link link;
    Prompt &prompt;
    std::function<void(const QString &label)> part;
};

// Runs check (when given) before any link is made, then connects on device,
// runs work and disconnects. The service record gets one line for action
// and file, however it ends.
int withLink(Prompt &prompt, const QString &action, const QString &device, const QString &settings,
             const QString &file, const std::function<bool(Prompt &)> &check,
             const std::function<int(OnLink &)> &work);

// The service record's line for `dorvik connect`; receiver is null when
// no link was made.
void logConnect(const QString &device, const STBInfo *receiver, bool done, const QString &message);

// `dorvik log`: the service record, one line per link command.
int printLog();

} // namespace dorvikcli
