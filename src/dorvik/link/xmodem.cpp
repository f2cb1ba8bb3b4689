// SPDX-License-Identifier: GPL-3.0-or-later
#include "xmodem.h"

#include "ssu/crc32.h"
#include "ssu/ssuheader.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <cstring>
#include <vector>

namespace xmodem {

namespace {

constexpr std::array<std::uint16_t, 256> makeCrc16Table()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000u) ? (crc << 1) ^ 0x1021u : crc << 1;
        table[i] = static_cast<std::uint16_t>(crc);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kCrc16Table = makeCrc16Table();

const std::uint8_t *bytes(QByteArrayView view)
{
    return reinterpret_cast<const std::uint8_t *>(view.data());
}

std::uint8_t *bytes(QByteArray &array)
{
    return reinterpret_cast<std::uint8_t *>(array.data());
}

} // namespace

std::uint16_t crc16(const std::uint8_t *data, std::size_t size)
{
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < size; ++i)
        crc = static_cast<std::uint16_t>((crc << 8) ^ kCrc16Table[((crc >> 8) ^ data[i]) & 0xFFu]);
    return crc;
}

std::uint8_t checksum8(const std::uint8_t *data, std::size_t size)
{
    unsigned sum = 0;
    for (std::size_t i = 0; i < size; ++i)
        sum += data[i];
    return static_cast<std::uint8_t>(sum);
}

QByteArray infoFrame(int type, QByteArrayView data60)
{
    if (data60.size() > kInfoDataSize)
        return {};
    std::array<std::uint8_t, kInfoDataSize> data{};
    if (!data60.isEmpty())
        std::memcpy(data.data(), data60.data(), static_cast<std::size_t>(data60.size()));
    QByteArray frame(kInfoFrameSize, '\0');
    XModemCreateInfoFrame(type, data.data(), bytes(frame));
    return frame;
}

QByteArray dataBlock(int blockNumber, QByteArrayView data)
{
    if (data.size() > kBlockDataSize)
        return {};
    QByteArray block(kBlockSize, '\0');
    XModemCreateOneBlock(blockNumber, static_cast<int>(data.size()), bytes(data), bytes(block));
    return block;
}

} // namespace xmodem

using namespace xmodem;

void XModemCreateInfoFrame(int frameType, const std::uint8_t *data, std::uint8_t *frame)
{
    std::uint8_t *payload = frame + 3;
    frame[0] = kSoh;
    frame[1] = 0x00;
    frame[2] = 0xFF;
    payload[0] = static_cast<std::uint8_t>(frameType);
    if (data)
        std::memcpy(payload + 1, data, kInfoDataSize);
    else
        std::memset(payload + 1, 0, kInfoDataSize);
    std::memset(payload + 1 + kInfoDataSize, kSub, kInfoPayloadSize - 1 - kInfoDataSize);
    frame[kInfoFrameSize - 1] = checksum8(payload, kInfoPayloadSize);
}

int XModemCreateOneBlock(int blockNumber, int size, const std::uint8_t *data, std::uint8_t *block)
{
    // Only 1K blocks go over this link, and the buffer is sized for one; a
    // larger count would write past it, a 128-byte SOH block would leave a
    // caller expecting 1029 bytes with stale ones at the end.
    if (size < 0 || size > kBlockDataSize || (size > 0 && !data))
        return 0;
    const auto number = static_cast<std::uint8_t>(blockNumber);
    std::uint8_t *payload = block + 3;
    block[0] = kStx;
    block[1] = number;
    block[2] = static_cast<std::uint8_t>(0xFF - number);
    if (size > 0)
        std::memcpy(payload, data, static_cast<std::size_t>(size));
    std::memset(payload + size, kSub, static_cast<std::size_t>(kBlockDataSize - size));
    const std::uint16_t crc = crc16(payload, kBlockDataSize);
    block[kBlockSize - 2] = static_cast<std::uint8_t>(crc >> 8);
    block[kBlockSize - 1] = static_cast<std::uint8_t>(crc & 0xFFu);
    return kBlockSize;
}

bool XModem_CompareCheckSum(bool mode, const std::uint8_t *data, int length, int receivedCheck,
                            [[maybe_unused]] int reserved)
{
    if (length < 0 || (length > 0 && !data))
        return false;
    const auto size = static_cast<std::size_t>(length);
    const int computed = mode ? crc16(data, size) : checksum8(data, size);
    return computed == receivedCheck;
}

bool XModem_CheckSSUFile_CRC(const QString &path)
{
    // A device or pipe could stream forever; only regular files are SSU files.
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;

    // The last four bytes are only known at the end of the stream, so each
    // read keeps its final four back and puts them in front of the next one.
    // Going by the stream rather than size() stays right if the file changes
    // under us.
    constexpr qint64 kChunk = 1024 * 1024;
    constexpr int kTail = 4;
    std::vector<std::uint8_t> buffer(kTail + kChunk);
    qint64 held = 0;
    std::uint32_t crc = ssu::kCrcInitial;
    for (;;) {
        const qint64 got = file.read(reinterpret_cast<char *>(buffer.data() + held), kChunk);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        const qint64 total = held + got;
        const qint64 ready = total > kTail ? total - kTail : 0;
        crc = ssu::crc32Update(crc, buffer.data(), static_cast<std::size_t>(ready));
        held = total - ready;
        std::memmove(buffer.data(), buffer.data() + ready, static_cast<std::size_t>(held));
    }
    if (held < kTail)
        return false;
    return ssu::readBigEndian32(buffer.data()) == crc;
}
