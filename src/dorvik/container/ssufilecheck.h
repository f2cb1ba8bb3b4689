// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ssu/ssuheader.h"

#include <QString>

#include <optional>

class Prompt;

// One pass over an SSU file: its length, its header (when it has 60 bytes)
// and whether its last four bytes hold the CRC of the rest. The file is read
// once, in pieces, so checking a whole flash image costs one CRC pass.
struct SsuScan {
    bool readable = false; // opened and read to the end
    qint64 length = 0;
    std::optional<ssu::Header> header;
    bool crcOk = false;
};
SsuScan scanSsuFile(const QString &path);

// True when the file's CRC is right. Shows nothing: the callers say why.
bool QMRCheckSSUFileCRC32(Prompt &prompt, const QString &path);

// The whole-file check before a file is opened: CRC, header, length in whole
// banks matching the length field, a file type Dorvik knows. Shows its own
// warning and gives false for a file it refuses; the file is only read.
bool CheckSSUFile(Prompt &prompt, const QString &path);
