// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ssu/ssuheader.h"

#include <QString>

class Prompt;

// Our format library: it puts channel databases and picture data into the
// banks of SSU files and takes them out again. The data sits in each file's
// banks as a verified block (see datablock.h); a database may keep a backup
// copy in backup banks after its data banks. Every file written here passes
// the whole-file check: whole 64 KB banks, the length field equal to the
// real length, the CRC right. Files are written through a temporary file, so
// a failure leaves the old file as it was. Each routine shows its own
// message (through prompt) when it fails and returns false.

// A wallpaper file always has this many banks.
inline constexpr int kWallpaperBanks = 2;

// What parsing a database found besides its records: its data and backup
// bank counts, and whether the records came from the backup copy, its data
// banks being damaged (the file on disk then needs a save to be whole).
struct DbBanks {
    int dataBanks = 0;
    int backupBanks = 0;
    bool fromBackup = false;
};

// Parsing: the data of the file goes to out (the records file of a database,
// the picture data of a logo or the wallpaper). A database's bank counts go
// to banks when given.
[[nodiscard]] bool QMRParseDbFile(Prompt &prompt, const QString &ssu, const QString &out, DbBanks *banks = nullptr);
[[nodiscard]] bool QMRParseDefDbFile(Prompt &prompt, const QString &ssu, const QString &out);
[[nodiscard]] bool QMRParseLogoFile(Prompt &prompt, int kind, const QString &ssu, const QString &out);
[[nodiscard]] bool QMRParseWallpaperFile(Prompt &prompt, const QString &ssu, const QString &out);

// Creating: a new file of that kind with header and empty data (an empty
// database, no picture yet). Replaces a file of that name.
[[nodiscard]] bool QMRCreateDbFile(Prompt &prompt, const ssu::Header &header, const QString &ssu, int dataBanks, int backupBanks);
[[nodiscard]] bool QMRCreateDefDbFile(Prompt &prompt, const ssu::Header &header, const QString &ssu, int banks);
[[nodiscard]] bool QMRCreateLogoFile(Prompt &prompt, const ssu::Header &header, const QString &ssu, int banks);
[[nodiscard]] bool QMRCreateWallpaperFile(Prompt &prompt, const ssu::Header &header, const QString &ssu);

// Writing: the content of the file at data (records or picture data) into
// the banks of ssu, with header and the length and CRC completed. The kind
// of a logo comes from the header's file type.
[[nodiscard]] bool QMRWriteToDbFile(Prompt &prompt, const ssu::Header &header, const QString &data, const QString &ssu,
                      int dataBanks, int backupBanks);
[[nodiscard]] bool QMRWriteToDefDbFile(Prompt &prompt, const ssu::Header &header, const QString &data, const QString &ssu,
                         int banks);
[[nodiscard]] bool QMRWriteToLogoFile(Prompt &prompt, const ssu::Header &header, const QString &data, const QString &ssu,
                        int banks);
[[nodiscard]] bool QMRWriteToWallpaperFile(Prompt &prompt, const ssu::Header &header, const QString &data, const QString &ssu);

// The last check before a file is sent: a file of a kind that carries our
// data (wallpaper, logos, default database, database) is sent only when its
// data block is intact and of its own kind. Other kinds pass.
bool QMRCheckFlashHeaderOfShareBank(Prompt &prompt, int fileType, const QString &ssu);

// The most satellites, transponders, services (of both types together) and
// favourite lists a database may hold. A database at these limits takes
// 1,047,658 bytes of records: 16 data banks.
int QMRGetMaximumNetworks(int reserved = 0);
int QMRGetMaximumTransports(int reserved = 0);
int QMRGetMaximumServices(int reserved = 0);
int QMRGetMaximumFavorites();
