// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// The data of a flash bank file (a channel database, a picture) is kept in
// its banks as a block that can be verified on its own:
//
//   0  4  magic "QMRB"
//   4  1  layout version, 1
//   5  1  kind: the file type of the data (4, 5, 6, 7, 8 or 13)
//   6  1  role: 0 main copy, 1 backup copy
//   7  1  encoding: 0 stored as is, 1 zlib stream, 2 no copy (did not fit)
//   8  1  data bank count of the file
//   9  1  backup bank count of the file
//  10  2  0
//  12  4  stored length S, big-endian
//  16  4  data length D (after decoding), big-endian
//  20  S  the stored bytes
//  20+S 4 CRC-32/MPEG-2 of bytes 0 to 19+S, big-endian
//
// and every byte after it up to the end of its banks is 0xFF, as erased
// flash reads.
namespace datablock {

inline constexpr char kMagic[] = "QMRB";
inline constexpr int kVersion = 1;
inline constexpr int kHeaderSize = 20;
inline constexpr int kOverhead = kHeaderSize + 4;
// No data of ours comes near this; a length beyond it is damage.
inline constexpr qint64 kMaxDataLength = 16 * 1024 * 1024;

enum class Role : std::uint8_t { Main = 0, Backup = 1 };
enum class Encoding : std::uint8_t { Stored = 0, Zlib = 1, Absent = 2 };

struct Info {
    int kind = 0;
    Role role = Role::Main;
    Encoding encoding = Encoding::Stored;
    int dataBanks = 0;
    int backupBanks = 0;
};

// Fills region (a whole number of banks) with 0xFF and puts a block holding
// data at its start. False, and region unchanged, when it does not fit.
[[nodiscard]] bool write(QByteArray &region, const Info &info, QByteArrayView data);

// The backup copy of data for a region of capacity bytes: as it is when it
// fits, else compressed when that fits, else a block that says there is no
// copy. Never fails.
void writeBackup(QByteArray &region, Info info, QByteArrayView data);

struct Read {
    bool ok = false;
    Info info;
    QByteArray data;
    QString problem; // why it is not ok, for the messages
};

// Reads and verifies the block at the start of region: magic, version,
// lengths within the region, CRC, and the decoding of a compressed copy.
Read read(QByteArrayView region);

} // namespace datablock
