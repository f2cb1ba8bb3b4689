// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/backupset.h"
#include "link/flashpart.h"

#include <QStringList>

#include <atomic>

#include <functional>
#include <optional>

// Writing a backup back into a receiver. Everything that can be checked is
// checked before the first byte goes out: the manifest, every file against
// it, the receiver against the one backed up, the download rule for every
// file. Then the parts go out in a safe order, the loader only when asked
// for by name.
namespace restore {

enum class Result { Done, Refused, Failed, Cancelled };

struct Options {
    bool verify = false;
    QStringList only;   // kinds; empty: every part but the loader
    bool force = false; // the user has confirmed writing into another receiver
};

// What a checked backup folder will write, in order.
struct Plan {
    QString dir;
    backupset::Manifest manifest;
    QList<backupset::File> parts;
};

// The order parts are written in: what the receiver needs least to start
// first, the applications after, the loader last. The parts inside the
// share banks go with the share banks unless named.
QList<backupset::File> writeOrder(const backupset::Manifest &manifest, const QStringList &only);

// Reads and checks a backup folder, before any link is made. Nothing, with
// the message shown, when the folder or any of its files cannot be trusted.
std::optional<Plan> prepare(Prompt &prompt, const QString &dir, const Options &options);

// What a prepared restore will do, for the question asked before anything
// is written: the receiver on the line, whose backup it is and when it was
// read, and the parts in the order they go out.
QString summary(const Plan &plan, const STBInfo &receiver, const Options &options);

struct Events {
    // Before each part is written: its number from 0, how many, and which.
    std::function<void(int index, int count, const backupset::File &file)> partStarted;
    // Before a written part is read back.
    std::function<void(int index, int count, const backupset::File &file)> verifyStarted;
    // Read between parts: stops the restore once the part on the line is
    // written, where the link's own cancel would stop it half-way.
    const std::atomic_bool *stopBetweenParts = nullptr;
};

// Writes a prepared backup into the linked receiver.
Result run(flashpart::Link &link, const STBInfo &receiver, const Plan &plan, const Options &options,
           const Events &events = {});

} // namespace restore
