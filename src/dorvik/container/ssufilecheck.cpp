// SPDX-License-Identifier: GPL-3.0-or-later
#include "ssufilecheck.h"

#include "platform/prompt.h"
#include "platform/wholefile.h"
#include "ssu/crc32.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

// Reads the file once, from start to end: the CRC runs over every byte but the last four, and the
// header is taken from the first piece read. A file it cannot open, or a directory, gives a scan
// with readable false and nothing else set.
SsuScan scanSsuFile(const QString &path)
{
    SsuScan scan;
    QFile file(path);
    if (path.isEmpty() || QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        return scan;
    // The length is taken before reading, so a file that gets shorter while it is read ends with
    // got <= 0 and is left unreadable.
    scan.length = file.size();

    constexpr qint64 kChunk = 1 << 20;
    QByteArray chunk(kChunk, Qt::Uninitialized);
    std::uint32_t crc = ssu::kCrcInitial;
    // The CRC is not part of its own sum. Example: a file of two 64 KB banks is 60 + 131072 + 4 =
    // 131136 bytes, so 131132 bytes are summed, in a single 1 MB piece.
    qint64 remaining = std::max<qint64>(0, scan.length - ssu::kCrcSize);
    bool first = true;
    while (remaining > 0) {
        const qint64 got = file.read(chunk.data(), std::min(kChunk, remaining));
        if (got <= 0)
            return scan;
        // A first piece shorter than the header happens only when the whole summed part is
        // shorter; later pieces never hold the header.
        if (first && got >= ssu::kHeaderSize) {
            ssu::Header header;
            std::copy_n(reinterpret_cast<const std::uint8_t *>(chunk.constData()), ssu::kHeaderSize, header.begin());
            scan.header = header;
        }
        first = false;
        crc = ssu::crc32Update(crc, chunk.constData(), static_cast<std::size_t>(got));
        remaining -= got;
    }
    if (!scan.header && scan.length >= ssu::kHeaderSize) {
        // Only a file of fewer than 64 bytes gets here: its header overlaps
        // its CRC.
        ssu::Header header;
        if (!file.seek(0) || file.read(reinterpret_cast<char *>(header.data()), ssu::kHeaderSize) != ssu::kHeaderSize)
            return scan;
        scan.header = header;
        // Puts the position back at the CRC, where a file of 64 bytes or more already stands once
        // the loop ends.
        file.seek(scan.length - ssu::kCrcSize);
    }
    // The stored CRC is big-endian. An empty file skips this, so it comes back readable with crcOk
    // false.
    if (scan.length >= ssu::kCrcSize) {
        std::uint8_t stored[ssu::kCrcSize];
        if (file.read(reinterpret_cast<char *>(stored), ssu::kCrcSize) != ssu::kCrcSize)
            return scan;
        scan.crcOk = ssu::readBigEndian32(stored) == crc;
    }
    scan.readable = true;
    return scan;
}

// The prompt is not used, so a wrong CRC and an unreadable file both give a silent false.
bool QMRCheckSSUFileCRC32(Prompt &, const QString &path)
{
    return scanSsuFile(path).crcOk;
}

// The checks run in a fixed order and the first one that fails gives the only warning: readable,
// CRC, header present, first header byte, length, file type.
bool CheckSSUFile(Prompt &prompt, const QString &path)
{
    const QString title = u"Check SSU"_s;
    const QString bad = u"Bad SSU File,"_s + path;
    const SsuScan scan = scanSsuFile(path);
    if (!scan.readable) {
        const QString reason = unreadableReason(path);
        prompt.warning(bad + u" Open file fail! (CRC = False)"_s + (reason.isEmpty() ? QString() : u" ("_s + reason + u")"_s),
                       title);
        return false;
    }
    if (!scan.crcOk) {
        prompt.warning(bad + u" File's CRC is Wrong!"_s, title);
        return false;
    }
    if (!scan.header) {
        prompt.warning(bad + u" Open file fail! (CRC = True)"_s, title);
        return false;
    }
    const ssu::Header &header = *scan.header;
    if (header[0] == 0xFF) {
        prompt.warning(u"The file type is not supported by this tool!"_s);
        return false;
    }
    if (scan.length == 0) {
        prompt.warning(bad + u" Zero File Length!"_s, title);
        return false;
    }
    const qint64 banksPart = scan.length - ssu::kHeaderSize - ssu::kCrcSize;
    // The length must be exactly one header, whole banks and a CRC, and must also equal the
    // header's length field. With 131136 bytes, 131072 remain, which is exactly two banks.
    if (banksPart < 0 || banksPart % ssu::kBankSize != 0 || ssu::fileLength(header) != scan.length) {
        prompt.warning(bad + u" File Length is Wrong!"_s, title);
        return false;
    }
    // Type codes from SuperSsu upward are refused.
    if (ssu::fileType(header) >= ssu::SuperSsu) {
        prompt.warning(bad + u" File Type is Wrong!"_s, title);
        return false;
    }
    return true;
}
