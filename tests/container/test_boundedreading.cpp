// SPDX-License-Identifier: GPL-3.0-or-later
#include "container/datablock.h"
#include "container/qmrdb.h"
#include "scriptedprompt.h"
#include "ssu/crc32.h"
#include "ssu/ssuheader.h"
#include "testsupport.h"

#include <QTest>

#include <cstring>

using namespace Qt::Literals::StringLiterals;

// A compressed copy is inflated no further than the length it declares: a
// file of a megabyte must not make the reader take a gigabyte.
class TestBoundedReading : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void compressedCopy_data();
    void compressedCopy();
    void bombInADatabaseFile();
};

namespace {

constexpr int kBank = 65536;

// A block at the start of a region of banks, with the stored bytes and the
// declared data length given.
QByteArray block(const QByteArray &stored, quint32 dataLength, int regionBanks = 2, int role = 1)
{
    QByteArray region(regionBanks * kBank, '\xff');
    auto *b = reinterpret_cast<std::uint8_t *>(region.data());
    std::memcpy(b, datablock::kMagic, 4);
    b[4] = datablock::kVersion;
    b[5] = ssu::Database;
    b[6] = std::uint8_t(role);
    b[7] = std::uint8_t(datablock::Encoding::Zlib);
    b[8] = 1;
    b[9] = 1;
    b[10] = b[11] = 0;
    ssu::writeBigEndian32(b + 12, quint32(stored.size()));
    ssu::writeBigEndian32(b + 16, dataLength);
    std::memcpy(b + datablock::kHeaderSize, stored.constData(), size_t(stored.size()));
    const qsizetype end = datablock::kHeaderSize + stored.size();
    ssu::writeBigEndian32(b + end, ssu::crc32(b, size_t(end)));
    return region;
}

QByteArray zlibOf(const QByteArray &data)
{
    return qCompress(data, 9).mid(4); // without qCompress's own length
}

} // namespace

void TestBoundedReading::compressedCopy_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<quint32>("declared");
    QTest::addColumn<bool>("ok");
    const QByteArray data = testsupport::patternBytes(5000);
    QTest::newRow("as declared") << zlibOf(data) << quint32(5000) << true;
    QTest::newRow("more than declared") << zlibOf(data) << quint32(4999) << false;
    QTest::newRow("less than declared") << zlibOf(data) << quint32(5001) << false;
    // 64 MiB of zeros in about 64 KB: refused after inflating a thousand
    // bytes, not after taking 64 MiB.
    QTest::newRow("bomb") << zlibOf(QByteArray(64 * 1024 * 1024, '\0')) << quint32(1000) << false;
    QTest::newRow("beyond 16 MiB") << zlibOf(QByteArray(100, '\0')) << quint32(16 * 1024 * 1024 + 1) << false;
    QTest::newRow("not a zlib stream") << "not compressed at all"_ba << quint32(21) << false;
}

void TestBoundedReading::compressedCopy()
{
    QFETCH(QByteArray, stored);
    QFETCH(quint32, declared);
    QFETCH(bool, ok);
    const datablock::Read r = datablock::read(block(stored, declared, 2));
    QCOMPARE(r.ok, ok);
    if (ok)
        QCOMPARE(r.data.size(), qsizetype(declared));
}

void TestBoundedReading::bombInADatabaseFile()
{
    // A database whose main block is damaged and whose backup copy is a
    // bomb: refused as damaged, in moments.
    TempAppPaths dir;
    QByteArray file(ssu::kHeaderSize, '\0');
    file[ssu::field::kFileType] = char(ssu::Database);
    QByteArray main(kBank, '\xff');
    std::memcpy(main.data(), datablock::kMagic, 4);
    file += main;
    file += block(zlibOf(QByteArray(32 * 1024 * 1024, '\0')), 100, 1);
    file += QByteArray(ssu::kCrcSize, '\0');
    ssu::writeBigEndian32(reinterpret_cast<std::uint8_t *>(file.data()) + ssu::field::kFileLength,
                          quint32(file.size()));
    ssu::writeCrc(file);
    testsupport::writeFile(dir.folder() + u"bomb.ssu"_s, file);
    ScriptedPrompt prompt;
    QVERIFY(!QMRParseDbFile(prompt, dir.folder() + u"bomb.ssu"_s, dir.folder() + u"out.bin"_s));
    QCOMPARE(prompt.messages().size(), 1);
    QVERIFY(!QFile::exists(dir.folder() + u"out.bin"_s));
}

QTEST_GUILESS_MAIN(TestBoundedReading)
#include "test_boundedreading.moc"
