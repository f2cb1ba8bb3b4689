// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ssu/ssuheader.h"

#include <QString>

#include <cstdint>
#include <optional>

class Prompt;

// The header of an SSU file as the File Header Info dialog and `dorvik info`
// show it.
struct SsuHeaderInfo {
    QString vendorName;
    QString chipName;
    QString productModel;
    QString softwareVersion;
    int fileType = 0;
    int startBank = 0;
    std::uint32_t fileDataOffset = 0;
    int dbVersion = 0;

    static SsuHeaderInfo fromHeader(const ssu::Header &header);

    QString startBankText() const;
    // "0x" and upper-case hex digits, "0x0" for zero.
    QString fileDataOffsetText() const;
    QString dbVersionText() const;
    // Database files are the ones whose DB version the user has to see;
    // the dialog and `dorvik info` leave it out for every other type.
    bool hasDbVersion() const { return fileType == ssu::Database; }
};

// Reads the header of the file at path. On failure shows why ("SSUInfo
// Error") and gives nothing.
std::optional<SsuHeaderInfo> readSsuHeaderInfo(Prompt &prompt, const QString &path);
