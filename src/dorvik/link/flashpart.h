// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/serialport.h"
#include "link/serialsettings.h"
#include "link/transfer.h"
#include "link/verify.h"

#include <QString>

#include <atomic>

class Prompt;
struct STBInfo;

// One part of a linked receiver's flash moved over the line: asked for and
// received, or offered and sent, or read back and compared. Each opens the
// port for its request, closes it for the engine, and shows its messages;
// the link itself (connect, disconnect) is the caller's. The command line,
// backup and restore all go through these, so a part moves the same way
// whoever asks.
namespace flashpart {

struct Link {
    SerialPort &port;
    Clock &clock;
    Prompt &prompt;
    const std::atomic_bool &cancelled;
    QString portName;
    SerialSettings settings;
    // What the engine reports while a part moves.
    transfer::TransferView view;
};

// After a cancel the receiver drops what it was doing once the line has
// been quiet for a moment; a request sent sooner would be taken for the
// rest of the transfer and go unheard.
inline constexpr int kQuietAfterCancelMs = 1000;

// Asks for a part of the flash and receives it into path; path is replaced
// only by a file that arrived whole with its CRC right.
bool receive(Link &link, int fileType, int bank, const QString &path);

// Offers an SSU file and sends it: true when the receiver reports its flash
// written. The file's own checks (CRC, size) come first, so a file that
// would be refused is never announced.
bool send(Link &link, const QString &file);

// Reads back the part a sent file went to and compares it with the file:
// "Verified: ...", the first bank and offset that differ, or, when it cannot
// be read back, "Written; not verified: " and why.
verify::Result verify(Link &link, const STBInfo &receiver, const QString &file);

} // namespace flashpart
