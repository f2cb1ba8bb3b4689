// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// Fields of the records exchanged with the store, in a bit stream that starts
// at p: bit 0 is the most significant bit of p[0], bit 8 that of p[1], and a
// value is stored most significant bit first (so 16-bit fields on byte
// boundaries are big-endian). Fields are 1 to 32 bits wide.

// The value of the field. The Ex forms are bounded: only byteCount bytes from
// p may be touched, and a field reaching beyond them reads as 0 and is not
// written.
std::uint32_t QMRInBits(const std::uint8_t *p, int bitOffset, int bitCount);
std::uint32_t QMRInBitsEx(const std::uint8_t *p, int bitOffset, int bitCount, int byteCount);

// Stores value into the field, leaving every other bit as it was. A value
// wider than its field keeps only its low bitCount bits.
void QMRWriteBits(std::uint8_t *p, int bitOffset, int bitCount, std::uint32_t value);
bool QMRWriteBitsEx(std::uint8_t *p, int bitOffset, int bitCount, std::uint32_t value, int byteCount);
