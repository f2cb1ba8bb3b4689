// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/backupset.h"
#include "link/flashpart.h"

#include <functional>

// Reading a whole receiver's flash into a backup folder, part by part over
// a link that is already made. Every finished part stays, and the manifest
// is rewritten after each, so a run that stops keeps what it read; a run
// that resumes reads only the parts the manifest still lacks.
namespace backup {

enum class Result { Done, Refused, Failed, Cancelled };

struct Events {
    // Before each part is read: its number from 0 and how many will be read.
    std::function<void(int index, int count, const backupset::Part &part)> partStarted;
    // How the user picks up a backup that stopped, in the words of the
    // program that runs it.
    QString resumeHint = QStringLiteral("Run it again with --resume to read the rest.");
};

// Backs up the linked receiver into dir (made when missing). A folder that
// already holds a manifest is refused unless resuming; resuming is refused
// when the manifest is of another receiver.
Result run(flashpart::Link &link, const STBInfo &receiver, const QString &dir, bool resume, const Events &events = {});

} // namespace backup
