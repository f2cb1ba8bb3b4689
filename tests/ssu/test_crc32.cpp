// SPDX-License-Identifier: GPL-3.0-or-later
#include "ssu/crc32.h"
#include "ssu/ssuheader.h"
#include "testsupport.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Qt test case whose private slots QTest runs as test functions; a slot ending in _data supplies
// the rows for the slot of the same name without that suffix.
class TestCrc32 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void checkValue();
    void pathsAgree_data();
    void pathsAgree();
    void continuesAcrossPieces();
    void fileCrc();
};

namespace {

using Path = std::uint32_t (*)(std::uint32_t, const std::uint8_t *, std::size_t);

// Gives ssu::crc32Update the Path signature, so the implementation it picks is checked on the same
// rows as the paths called directly.
std::uint32_t viaDispatch(std::uint32_t crc, const std::uint8_t *data, std::size_t size)
{
    return ssu::crc32Update(crc, data, size);
}

// Each entry is compared against crc32Bytewise, which serves as the reference; the name is printed
// when a path disagrees.
const std::pair<const char *, Path> kPaths[] = {
    {"slicing8", ssu::detail::crc32Slicing8},
    {"clmul", ssu::detail::crc32Clmul},
    {"dispatch", viaDispatch},
};

// The offset lets a test start the checksum at an address one or five bytes past the buffer start,
// so code with 8-, 16- or 64-byte blocks also runs on unaligned data.
const std::uint8_t *u8(const QByteArray &bytes, qsizetype offset = 0)
{
    return reinterpret_cast<const std::uint8_t *>(bytes.constData()) + offset;
}

} // namespace

void TestCrc32::checkValue()
{
    const QByteArray check = "123456789"_ba;
    // The bytewise reference and the public entry point must both give the same known check value
    // for this nine-byte string.
    QCOMPARE(ssu::detail::crc32Bytewise(ssu::kCrcInitial, u8(check), 9), 0x0376E6E7u);
    QCOMPARE(ssu::crc32(check.constData(), 9), 0x0376E6E7u);
    // Zero bytes leave the running value unchanged, so an empty input yields kCrcInitial itself.
    QCOMPARE(ssu::crc32(nullptr, 0), ssu::kCrcInitial);
    if (!ssu::detail::clmulAvailable())
        qInfo("carry-less multiply not available here: only the portable path is checked");
}

void TestCrc32::pathsAgree_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("offset");
    // Around the block sizes of each path (8, 16, 64, 128) and large buffers.
    for (int size : {1, 3, 7, 8, 9, 15, 16, 17, 63, 64, 65, 127, 128, 129, 143, 191, 192, 255, 1000, 4109, 131079})
        for (int offset : {0, 1, 5})
            QTest::addRow("%d bytes at +%d", size, offset) << size << offset;
}

void TestCrc32::pathsAgree()
{
    QFETCH(int, size);
    QFETCH(int, offset);
    // The buffer has offset extra leading bytes, so the slice at offset is exactly size bytes
    // long; seeding the pattern with size gives each size different content.
    const QByteArray data = testsupport::patternBytes(size + offset, static_cast<quint32>(size));
    // Nonzero and arbitrary start values show that each path continues from the crc it is given
    // rather than assuming the initial value.
    for (std::uint32_t start : {ssu::kCrcInitial, 0u, 0x12345678u}) {
        const std::uint32_t expected = ssu::detail::crc32Bytewise(start, u8(data, offset), size);
        for (const auto &[name, path] : kPaths)
            QVERIFY2(path(start, u8(data, offset), size) == expected, name);
    }
}

void TestCrc32::continuesAcrossPieces()
{
    const QByteArray data = testsupport::patternBytes(300000, 7);
    const std::uint32_t whole = ssu::crc32(data.constData(), data.size());
    // The cuts include both ends (1 and 299999) and an odd point past the middle, so the second
    // piece starts at every kind of alignment.
    for (qsizetype cut : {1, 4, 100, 4096, 150001, 299999}) {
        const std::uint32_t first = ssu::crc32Update(ssu::kCrcInitial, data.constData(), cut);
        QCOMPARE(ssu::crc32Update(first, data.constData() + cut, data.size() - cut), whole);
    }
}

void TestCrc32::fileCrc()
{
    // An SSU file of one bank: the last four bytes hold the CRC of the rest,
    // big-endian, and any flipped bit shows.
    QByteArray file = testsupport::patternBytes(64 + 65536, 3);
    // Overwrites the last four bytes with the CRC of everything before them.
    ssu::writeCrc(file);
    QVERIFY(ssu::crcMatches(file));
    const std::uint32_t crc = ssu::crc32(file.constData(), file.size() - 4);
    // The high byte of the CRC sits at size-4 and the low byte in the last position, which is
    // big-endian order.
    QCOMPARE(static_cast<std::uint8_t>(file[file.size() - 4]), static_cast<std::uint8_t>(crc >> 24));
    QCOMPARE(static_cast<std::uint8_t>(file[file.size() - 1]), static_cast<std::uint8_t>(crc));
    // The flips hit the first byte, a byte inside the 64-byte header, one in the bank data, and
    // the last byte of the stored CRC itself.
    for (qsizetype at : {qsizetype(0), qsizetype(59), qsizetype(40000), file.size() - 1}) {
        QByteArray damaged = file;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
        QVERIFY(!ssu::crcMatches(damaged));
    }
    // A three-byte input, shorter than the four-byte CRC, is refused.
    QVERIFY(!ssu::crcMatches("abc"_ba));
}

QTEST_GUILESS_MAIN(TestCrc32)
#include "test_crc32.moc"
