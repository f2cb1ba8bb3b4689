// SPDX-License-Identifier: GPL-3.0-or-later
#include "datablock.h"

#include "ssu/crc32.h"
#include "ssu/ssuheader.h"

#include <zlib.h>

#include <cstring>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace datablock {

namespace {

std::uint8_t *u8(QByteArray &bytes)
{
    return reinterpret_cast<std::uint8_t *>(bytes.data());
}

const std::uint8_t *u8(QByteArrayView bytes)
{
    return reinterpret_cast<const std::uint8_t *>(bytes.data());
}

// Callers check fits first. The whole region is first set to 0xFF, so bytes after the CRC read as
// erased flash. The header and stored bytes are then written, followed by a CRC over both. With
// 100 stored bytes, the CRC sits at bytes 120 to 123. Each bank count is cut to its one header
// byte.
void put(QByteArray &region, const Info &info, QByteArrayView stored, qint64 dataLength)
{
    region.fill('\xff');
    std::uint8_t *b = u8(region);
    std::memcpy(b, kMagic, 4);
    b[4] = kVersion;
    b[5] = static_cast<std::uint8_t>(info.kind);
    b[6] = static_cast<std::uint8_t>(info.role);
    b[7] = static_cast<std::uint8_t>(info.encoding);
    b[8] = static_cast<std::uint8_t>(info.dataBanks);
    b[9] = static_cast<std::uint8_t>(info.backupBanks);
    b[10] = b[11] = 0;
    ssu::writeBigEndian32(b + 12, static_cast<std::uint32_t>(stored.size()));
    ssu::writeBigEndian32(b + 16, static_cast<std::uint32_t>(dataLength));
    if (!stored.isEmpty())
        std::memcpy(b + kHeaderSize, stored.data(), static_cast<std::size_t>(stored.size()));
    const qsizetype end = kHeaderSize + stored.size();
    ssu::writeBigEndian32(b + end, ssu::crc32(b, static_cast<std::size_t>(end)));
}

bool fits(const QByteArray &region, qsizetype storedSize)
{
    // Header and CRC take 24 bytes, so a 4096-byte region holds at most 4072 stored bytes.
    return storedSize + kOverhead <= region.size() && storedSize <= kMaxDataLength;
}

// The zlib stream inflated into exactly dataLength bytes, never more: a
// stream that would give more (or less) is damage, and stopping at the
// declared length keeps a small file from taking gigabytes of memory.
std::optional<QByteArray> inflateExactly(QByteArrayView stored, qint64 dataLength)
{
    QByteArray out(dataLength, Qt::Uninitialized);
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return std::nullopt;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stored.data()));
    z.avail_in = static_cast<uInt>(stored.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    // A single Z_FINISH call into a buffer of exactly dataLength bytes. A stream yielding more
    // runs out of room before Z_STREAM_END; one yielding less fails the total_out comparison.
    // inflateEnd runs in both cases.
    const int result = inflate(&z, Z_FINISH);
    const bool whole = result == Z_STREAM_END && qint64(z.total_out) == dataLength;
    inflateEnd(&z);
    if (!whole)
        return std::nullopt;
    return out;
}

Read refuse(const QString &problem)
{
    Read r;
    r.problem = problem;
    return r;
}

} // namespace

bool write(QByteArray &region, const Info &info, QByteArrayView data)
{
    if (!fits(region, data.size()))
        return false;
    // The encoding is forced to Stored whatever info says. When the data is too big, fits fails
    // before put, so region keeps its old bytes.
    Info stored = info;
    stored.encoding = Encoding::Stored;
    put(region, stored, data, data.size());
    return true;
}

void writeBackup(QByteArray &region, Info info, QByteArrayView data)
{
    // The role is forced to Backup, and the plain copy is tried before compression.
    info.role = Role::Backup;
    if (write(region, info, data))
        return;
    // qCompress puts the decoded length before the zlib stream; the block
    // keeps that length in its own header.
    const QByteArray compressed = qCompress(data.toByteArray(), 9).mid(4);
    if (fits(region, compressed.size())) {
        info.encoding = Encoding::Zlib;
        put(region, info, compressed, data.size());
        return;
    }
    // When even the compressed copy does not fit, an Absent block with no stored bytes still marks
    // the region, so read can say why no copy exists.
    info.encoding = Encoding::Absent;
    put(region, info, {}, 0);
}

Read read(QByteArrayView region)
{
    // Each check protects the next: size, magic and version first. The lengths are then held in
    // qint64 and bounded by the region, so the CRC position computed from them stays inside it. No
    // field is used before the CRC matches.
    if (region.size() < kOverhead)
        return refuse(u"the banks are too small for a data block"_s);
    const std::uint8_t *b = u8(region);
    if (std::memcmp(b, kMagic, 4) != 0)
        return refuse(u"no data block"_s);
    if (b[4] != kVersion)
        return refuse(u"a data block of an unknown layout"_s);
    const qint64 storedLength = ssu::readBigEndian32(b + 12);
    const qint64 dataLength = ssu::readBigEndian32(b + 16);
    if (storedLength + kOverhead > region.size() || dataLength > kMaxDataLength)
        return refuse(u"a data block longer than its banks"_s);
    const qsizetype end = kHeaderSize + storedLength;
    if (ssu::crc32(b, static_cast<std::size_t>(end)) != ssu::readBigEndian32(b + end))
        return refuse(u"a damaged data block"_s);

    Read r;
    // Kind and bank counts are taken from their bytes without range checks; only the encoding is
    // checked below.
    r.info.kind = b[5];
    r.info.role = static_cast<Role>(b[6]);
    r.info.encoding = static_cast<Encoding>(b[7]);
    r.info.dataBanks = b[8];
    r.info.backupBanks = b[9];
    const QByteArrayView stored = region.sliced(kHeaderSize, storedLength);
    switch (r.info.encoding) {
    case Encoding::Stored:
        // A copy stored as is must declare equal stored and decoded lengths.
        if (storedLength != dataLength)
            return refuse(u"a data block with contradicting lengths"_s);
        r.data = stored.toByteArray();
        break;
    case Encoding::Zlib: {
        std::optional<QByteArray> data = inflateExactly(stored, dataLength);
        if (!data)
            return refuse(u"a damaged compressed copy"_s);
        r.data = std::move(*data);
        break;
    }
    case Encoding::Absent:
        // Absent gets its own message, so a region holding no backup copy is told apart from
        // damage.
        return refuse(u"no backup copy (the data did not fit in the backup banks)"_s);
    default:
        return refuse(u"a data block of an unknown encoding"_s);
    }
    r.ok = true;
    return r;
}

} // namespace datablock
