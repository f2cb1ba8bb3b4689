// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace ssu {

// An SSU file: a 60-byte header, the payload (whole 64 KB flash banks in the
// files Dorvik makes) and a big-endian CRC-32 of everything before it.
inline constexpr int kHeaderSize = 60;
inline constexpr int kCrcSize = 4;
inline constexpr qint64 kBankSize = 65536;

using Header = std::array<std::uint8_t, kHeaderSize>;

// Byte offsets and sizes of the header fields.
namespace field {
inline constexpr int kVendorName = 0, kVendorNameSize = 16;
inline constexpr int kChipName = 16, kChipNameSize = 8;
inline constexpr int kProductModel = 24, kProductModelSize = 16;
inline constexpr int kSoftwareVersion = 40, kSoftwareVersionSize = 8;
inline constexpr int kFileType = 48;
inline constexpr int kFileLength = 49;
inline constexpr int kStartBank = 53;
inline constexpr int kFileDataOffset = 54;
inline constexpr int kDbSystemType = 58;
inline constexpr int kDbVersion = 59;
} // namespace field

enum FileType : int {
    Loader = 0,
    FirstApplication = 1,
    LoaderAndFirstApplication = 2,
    SecondApplication = 3,
    Wallpaper = 4,
    PowerOnLogo = 5,
    TvLogo = 6,
    RadioLogo = 7,
    DefaultDatabase = 8,
    SystemParameter = 9,
    RemoteControlKey = 10,
    Gpio = 11,
    Cx = 12,
    Database = 13,
    ShareBank = 14,
    SpecifiedBank = 15,
    AllFlashBank = 16,
    SuperSsu = 17, // Super SSU 2.0: known to the converter only
};

// Markers in a header for values that are not fixed.
inline constexpr std::uint32_t kUnfixedLength = 0x7FFFFFFFu;
inline constexpr std::uint32_t kUnfixedOffset = 0x7FFFFFFFu;
inline constexpr std::uint8_t kAnyStartBank = 0xFF;

// The names of the file types 0 to 16, in code order, as the header dialog
// lists them.
const QStringList &fileTypeNames();
// The name of a file type, or "" for a code without one.
QString fileTypeName(int code);

std::uint32_t readBigEndian32(const std::uint8_t *p);
void writeBigEndian32(std::uint8_t *p, std::uint32_t value);

inline int fileType(const Header &h) { return h[field::kFileType]; }
inline std::uint32_t fileLength(const Header &h) { return readBigEndian32(h.data() + field::kFileLength); }
inline int startBank(const Header &h) { return h[field::kStartBank]; }
inline std::uint32_t fileDataOffset(const Header &h) { return readBigEndian32(h.data() + field::kFileDataOffset); }
inline int dbSystemType(const Header &h) { return h[field::kDbSystemType]; }
inline int dbVersion(const Header &h) { return h[field::kDbVersion]; }

// The raw bytes of a text field.
QByteArray textField(const Header &h, int offset, int size);

// The CRC stored in the last four bytes of a whole file, and the one its
// other bytes give. Both need at least four bytes.
std::uint32_t storedCrc(QByteArrayView file);
std::uint32_t computedCrc(QByteArrayView file);
bool crcMatches(QByteArrayView file);
// Recomputes the CRC into the last four bytes.
void writeCrc(QByteArray &file);

// The values from which BuildSSUHeader makes a header; the wizards and the
// New command fill them from what the user chose.
struct PendingHeader {
    QString vendorName;
    QString chipName;
    QString productModel;
    QString softwareVersion;
    qint32 fileType = 0;
    qint32 fileLength = 0;
    qint32 startBank = 0;
    qint32 fileDataOffset = 0;
    qint32 dbSystemType = 0;
    qint32 dbVersion = 0;
};

// Reads the first 60 bytes of the file. False when the file cannot be opened
// or is shorter.
bool ReadSSUHeader(const QString &path, Header &header);
// Builds a header from pending. False (and an all-zero header) when one of
// the four texts is empty.
bool BuildSSUHeader(const PendingHeader &pending, Header &header);

} // namespace ssu
