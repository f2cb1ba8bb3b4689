// SPDX-License-Identifier: GPL-3.0-or-later
#include "crc32.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define SSU_HAVE_CLMUL 1
#include <immintrin.h>
#endif

namespace ssu {
namespace {

using Table = std::array<std::uint32_t, 256>;

// tables[0] is the classic table: the CRC register after shifting one byte
// through it. tables[k][b] is the same for byte b followed by k zero bytes.
constexpr std::array<Table, 8> makeTables()
{
    std::array<Table, 8> tables{};
    for (std::uint32_t b = 0; b < 256; ++b) {
        std::uint32_t crc = b << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ kCrcPolynomial : crc << 1;
        tables[0][b] = crc;
    }
    for (std::size_t k = 1; k < tables.size(); ++k)
        for (std::size_t b = 0; b < 256; ++b) {
            const std::uint32_t prev = tables[k - 1][b];
            tables[k][b] = (prev << 8) ^ tables[0][prev >> 24];
        }
    return tables;
}

constexpr std::array<Table, 8> kTables = makeTables();

inline std::uint32_t loadBigEndian32(const std::uint8_t *p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16)
        | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

} // namespace

namespace detail {

std::uint32_t crc32Bytewise(std::uint32_t crc, const std::uint8_t *data, std::size_t size)
{
    const Table &t = kTables[0];
    for (std::size_t i = 0; i < size; ++i)
        crc = (crc << 8) ^ t[(crc >> 24) ^ data[i]];
    return crc;
}

std::uint32_t crc32Slicing8(std::uint32_t crc, const std::uint8_t *data, std::size_t size)
{
    const auto &t = kTables;
    while (size >= 8) {
        const std::uint32_t hi = crc ^ loadBigEndian32(data);
        const std::uint32_t lo = loadBigEndian32(data + 4);
        crc = t[7][hi >> 24] ^ t[6][(hi >> 16) & 0xFF] ^ t[5][(hi >> 8) & 0xFF] ^ t[4][hi & 0xFF]
            ^ t[3][lo >> 24] ^ t[2][(lo >> 16) & 0xFF] ^ t[1][(lo >> 8) & 0xFF] ^ t[0][lo & 0xFF];
        data += 8;
        size -= 8;
    }
    return crc32Bytewise(crc, data, size);
}

#if SSU_HAVE_CLMUL

namespace {

// x^n mod P, as a 32-bit polynomial (bit i = coefficient of x^i).
constexpr std::uint64_t xPowModP(unsigned n)
{
    std::uint32_t r = 1;
    for (unsigned i = 0; i < n; ++i)
        r = (r & 0x80000000u) ? (r << 1) ^ kCrcPolynomial : r << 1;
    return r;
}

// The data is folded as 128-bit big-endian polynomials. A block X = H*x^64 + L
// moved forward by d bits is congruent to H*(x^(d+64) mod P) + L*(x^d mod P),
// a product of at most 95 bits: carry-less multiplies keep it exact.
struct FoldConstants {
    std::uint64_t high;
    std::uint64_t low;
};
constexpr FoldConstants kFold128{xPowModP(128 + 64), xPowModP(128)};
constexpr FoldConstants kFold512{xPowModP(512 + 64), xPowModP(512)};

__attribute__((target("pclmul,ssse3"))) inline __m128i loadReversed(const std::uint8_t *p)
{
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), reverse);
}

__attribute__((target("pclmul,ssse3"))) inline __m128i fold(__m128i x, __m128i k)
{
    return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00));
}

} // namespace

bool clmulAvailable()
{
    static const bool available = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
    return available;
}

__attribute__((target("pclmul,ssse3"))) std::uint32_t crc32Clmul(std::uint32_t crc, const std::uint8_t *data,
                                                                   std::size_t size)
{
    if (size < 128)
        return crc32Slicing8(crc, data, size);

    const __m128i k512 = _mm_set_epi64x(static_cast<long long>(kFold512.high), static_cast<long long>(kFold512.low));
    const __m128i k128 = _mm_set_epi64x(static_cast<long long>(kFold128.high), static_cast<long long>(kFold128.low));

    // The running CRC enters as the first 32 message bits.
    __m128i a0 = _mm_xor_si128(loadReversed(data), _mm_set_epi32(static_cast<int>(crc), 0, 0, 0));
    __m128i a1 = loadReversed(data + 16);
    __m128i a2 = loadReversed(data + 32);
    __m128i a3 = loadReversed(data + 48);
    data += 64;
    size -= 64;

    // Four independent lanes hide the multiplier's latency.
    while (size >= 64) {
        a0 = _mm_xor_si128(fold(a0, k512), loadReversed(data));
        a1 = _mm_xor_si128(fold(a1, k512), loadReversed(data + 16));
        a2 = _mm_xor_si128(fold(a2, k512), loadReversed(data + 32));
        a3 = _mm_xor_si128(fold(a3, k512), loadReversed(data + 48));
        data += 64;
        size -= 64;
    }
    __m128i acc = _mm_xor_si128(fold(a0, k128), a1);
    acc = _mm_xor_si128(fold(acc, k128), a2);
    acc = _mm_xor_si128(fold(acc, k128), a3);
    while (size >= 16) {
        acc = _mm_xor_si128(fold(acc, k128), loadReversed(data));
        data += 16;
        size -= 16;
    }

    // acc is congruent to everything read so far, aligned at its end; the
    // register after shifting its 16 bytes through a zero CRC is the CRC so far.
    alignas(16) std::uint8_t folded[16];
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    _mm_store_si128(reinterpret_cast<__m128i *>(folded), _mm_shuffle_epi8(acc, reverse));
    return crc32Slicing8(crc32Slicing8(0, folded, sizeof folded), data, size);
}

#else

bool clmulAvailable()
{
    return false;
}

std::uint32_t crc32Clmul(std::uint32_t crc, const std::uint8_t *data, std::size_t size)
{
    return crc32Slicing8(crc, data, size);
}

#endif

} // namespace detail

std::uint32_t crc32Update(std::uint32_t crc, const void *data, std::size_t size)
{
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    if (detail::clmulAvailable())
        return detail::crc32Clmul(crc, bytes, size);
    return detail::crc32Slicing8(crc, bytes, size);
}

} // namespace ssu
