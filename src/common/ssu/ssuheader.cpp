// SPDX-License-Identifier: GPL-3.0-or-later
#include "ssuheader.h"

#include "ansi.h"
#include "crc32.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace ssu {


// Indexed by FileType code, 17 names for codes 0 to 16; SuperSsu (17) has no entry.
const QStringList &fileTypeNames()
{
    static const QStringList names = {
        u"Loader"_s,
        u"1st Application"_s,
        u"Loader & 1st Application"_s,
        u"2nd Application"_s,
        u"Wallpaper"_s,
        u"Power On Logo"_s,
        u"TV Logo"_s,
        u"Radio Logo"_s,
        u"Default Database"_s,
        u"System Parameter"_s,
        u"Remote Control Key"_s,
        u"GPIO"_s,
        u"CX"_s,
        u"Database"_s,
        u"Share Bank"_s,
        u"Specified Bank"_s,
        u"All Flash Bank"_s,
    };
    return names;
}

QString fileTypeName(int code)
{
    const QStringList &names = fileTypeNames();
    // Negative codes and codes from 17 up, SuperSsu included, give "".
    return code >= 0 && code < names.size() ? names[code] : QString();
}

// Most significant byte first: bytes 12 34 56 78 read as 0x12345678.
std::uint32_t readBigEndian32(const std::uint8_t *p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8)
        | std::uint32_t(p[3]);
}

void writeBigEndian32(std::uint8_t *p, std::uint32_t value)
{
    p[0] = static_cast<std::uint8_t>(value >> 24);
    p[1] = static_cast<std::uint8_t>(value >> 16);
    p[2] = static_cast<std::uint8_t>(value >> 8);
    p[3] = static_cast<std::uint8_t>(value);
}

// The bytes come back undecoded and untrimmed, including any zero padding that BuildSSUHeader left
// after a short text.
QByteArray textField(const Header &h, int offset, int size)
{
    return QByteArray(reinterpret_cast<const char *>(h.data() + offset), size);
}

std::uint32_t storedCrc(QByteArrayView file)
{
    Q_ASSERT(file.size() >= kCrcSize);
    // The CRC occupies the last four bytes, so a file of exactly four bytes has a CRC over
    // nothing.
    return readBigEndian32(reinterpret_cast<const std::uint8_t *>(file.data() + file.size() - kCrcSize));
}

std::uint32_t computedCrc(QByteArrayView file)
{
    Q_ASSERT(file.size() >= kCrcSize);
    // Starts from kCrcInitial and covers every byte except the trailing four.
    return crc32(file.data(), static_cast<std::size_t>(file.size() - kCrcSize));
}

bool crcMatches(QByteArrayView file)
{
    // A file shorter than four bytes is a mismatch here rather than reaching the asserts.
    return file.size() >= kCrcSize && storedCrc(file) == computedCrc(file);
}

void writeCrc(QByteArray &file)
{
    Q_ASSERT(file.size() >= kCrcSize);
    // computedCrc reads only the bytes before the CRC, so the old stored value does not affect the
    // new one.
    writeBigEndian32(reinterpret_cast<std::uint8_t *>(file.data() + file.size() - kCrcSize), computedCrc(file));
}

bool ReadSSUHeader(const QString &path, Header &header)
{
    QFile file(path);
    // An empty path or a folder counts as unreadable without trying to open it.
    if (path.isEmpty() || QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        return false;
    // On a short file the bytes that were read are already in header even though the result is
    // false.
    return file.read(reinterpret_cast<char *>(header.data()), kHeaderSize) == kHeaderSize;
}

namespace {

void putText(Header &h, int offset, int size, const QString &text)
{
    // Trimmed, converted to Windows-1252 and cut to the field size; a full-length text has no
    // terminating zero, and a shorter one leaves the zeros from header.fill, so "ACME" in the
    // 16-byte vendor field is 4 bytes and 12 zeros.
    const QByteArray bytes = toAnsi(text.trimmed()).left(size);
    std::copy(bytes.begin(), bytes.end(), h.begin() + offset);
}

// A value that does not fit its byte leaves the byte 0.
std::uint8_t byteOrZero(qint32 value)
{
    // For example, 256 and -1 both give 0.
    return value >= 0 && value <= 0xFF ? static_cast<std::uint8_t>(value) : 0;
}

std::uint32_t withoutBit31(qint32 value)
{
    // Clearing bit 31 turns -1 into 0x7FFFFFFF, the kUnfixedLength and kUnfixedOffset marker.
    return static_cast<std::uint32_t>(value) & 0x7FFFFFFFu;
}

} // namespace

bool BuildSSUHeader(const PendingHeader &p, Header &header)
{
    // Zeroing first makes the false return leave an all-zero header and gives the text fields
    // their zero padding.
    header.fill(0);
    if (p.vendorName.isEmpty() || p.chipName.isEmpty() || p.productModel.isEmpty() || p.softwareVersion.isEmpty())
        return false;

    putText(header, field::kVendorName, field::kVendorNameSize, p.vendorName);
    putText(header, field::kChipName, field::kChipNameSize, p.chipName);
    putText(header, field::kProductModel, field::kProductModelSize, p.productModel);
    putText(header, field::kSoftwareVersion, field::kSoftwareVersionSize, p.softwareVersion);
    header[field::kFileType] = byteOrZero(p.fileType);
    // Length takes bytes 49 to 52, big-endian, just before the start bank byte at 53.
    writeBigEndian32(header.data() + field::kFileLength, withoutBit31(p.fileLength));
    header[field::kStartBank] = byteOrZero(p.startBank);
    writeBigEndian32(header.data() + field::kFileDataOffset, withoutBit31(p.fileDataOffset));
    header[field::kDbSystemType] = 0;
    header[field::kDbVersion] = byteOrZero(p.dbVersion);
    return true;
}

} // namespace ssu
