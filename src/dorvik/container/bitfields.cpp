// SPDX-License-Identifier: GPL-3.0-or-later
#include "bitfields.h"

#include <QtGlobal>

namespace {

// True only when the whole field lies within byteCount bytes. The end is computed in 64 bits so a
// large offset cannot wrap. Offset 12 with 8 bits over 2 bytes ends at bit 20, past 16, so it is
// refused.
bool fits(int bitOffset, int bitCount, int byteCount)
{
    return bitOffset >= 0 && bitCount >= 1 && bitCount <= 32 && byteCount >= 0
        && qint64(bitOffset) + bitCount <= qint64(byteCount) * 8;
}

} // namespace

// Reads the field one bit at a time, most significant first, shifting each bit in at the low end.
// Offset 4, count 8 over bytes 0x12 0x34 gives 0x23.
std::uint32_t QMRInBits(const std::uint8_t *p, int bitOffset, int bitCount)
{
    Q_ASSERT(bitOffset >= 0 && bitCount >= 1 && bitCount <= 32);
    std::uint32_t value = 0;
    for (int i = bitOffset; i < bitOffset + bitCount; ++i)
        value = (value << 1) | ((p[i >> 3] >> (7 - (i & 7))) & 1u);
    return value;
}

std::uint32_t QMRInBitsEx(const std::uint8_t *p, int bitOffset, int bitCount, int byteCount)
{
    return fits(bitOffset, bitCount, byteCount) ? QMRInBits(p, bitOffset, bitCount) : 0;
}

void QMRWriteBits(std::uint8_t *p, int bitOffset, int bitCount, std::uint32_t value)
{
    Q_ASSERT(bitOffset >= 0 && bitCount >= 1 && bitCount <= 32);
    for (int k = 0; k < bitCount; ++k) {
        // Bit k of value goes to stream bit offset+count-1-k. Bits of value above bitCount are
        // never read.
        const int i = bitOffset + bitCount - 1 - k; // bit k of the value, from the lowest
        const auto mask = static_cast<std::uint8_t>(0x80u >> (i & 7));
        if ((value >> k) & 1u)
            p[i >> 3] |= mask;
        else
            p[i >> 3] &= static_cast<std::uint8_t>(~mask);
    }
}

bool QMRWriteBitsEx(std::uint8_t *p, int bitOffset, int bitCount, std::uint32_t value, int byteCount)
{
    // A field that does not fit is refused before any byte is touched.
    if (!fits(bitOffset, bitCount, byteCount))
        return false;
    QMRWriteBits(p, bitOffset, bitCount, value);
    return true;
}
