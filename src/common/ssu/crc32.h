// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

namespace ssu {

// CRC-32/MPEG-2: polynomial 0x04C11DB7, initial value 0xFFFFFFFF, most
// significant bit first, no final XOR. Check value of "123456789": 0x0376E6E7.
// Every SSU file ends in this CRC over all its other bytes, stored big-endian.
inline constexpr std::uint32_t kCrcPolynomial = 0x04C11DB7u;
inline constexpr std::uint32_t kCrcInitial = 0xFFFFFFFFu;

// Continues a CRC over more data; start with kCrcInitial. Uses the fastest
// path the processor offers (carry-less multiply, else slicing-by-8).
std::uint32_t crc32Update(std::uint32_t crc, const void *data, std::size_t size);

inline std::uint32_t crc32(const void *data, std::size_t size)
{
    return crc32Update(kCrcInitial, data, size);
}

namespace detail {
// The individual paths, exposed so that tests can hold each against the
// plain one-table loop.
std::uint32_t crc32Bytewise(std::uint32_t crc, const std::uint8_t *data, std::size_t size);
std::uint32_t crc32Slicing8(std::uint32_t crc, const std::uint8_t *data, std::size_t size);
bool clmulAvailable();
std::uint32_t crc32Clmul(std::uint32_t crc, const std::uint8_t *data, std::size_t size);
} // namespace detail

} // namespace ssu
