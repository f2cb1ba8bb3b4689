// SPDX-License-Identifier: GPL-3.0-or-later
// Reading back what was sent: which request reads it, and where the flash
// first differs from the file.
#include "flashmap.h"
#include "state/stbinfo.h"
#include "link/verify.h"
#include "ssu/ssuheader.h"
#include "testsupport.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds an SSU file: a header filled with 0xFF, then the given type, start bank and data offset,
// then pattern data seeded with type + 7, then kCrcSize zero bytes. The length field covers the
// whole file; for example, 10 data bytes give kHeaderSize + 10 + kCrcSize. writeCrc runs last,
// after every other byte is final.
QByteArray sentFile(int type, qint64 dataSize, int startBank = ssu::kAnyStartBank,
                    std::uint32_t offset = ssu::kUnfixedOffset)
{
    QByteArray file(ssu::kHeaderSize, '\xff');
    auto *h = reinterpret_cast<std::uint8_t *>(file.data());
    h[ssu::field::kFileType] = static_cast<std::uint8_t>(type);
    h[ssu::field::kStartBank] = static_cast<std::uint8_t>(startBank);
    ssu::writeBigEndian32(h + ssu::field::kFileDataOffset, offset);
    file += testsupport::patternBytes(dataSize, static_cast<quint32>(type + 7));
    file += QByteArray(ssu::kCrcSize, '\0');
    ssu::writeBigEndian32(reinterpret_cast<std::uint8_t *>(file.data()) + ssu::field::kFileLength,
                          static_cast<std::uint32_t>(file.size()));
    ssu::writeCrc(file);
    return file;
}

// Copies the first kHeaderSize bytes, so the file must be at least that long.
ssu::Header headerOf(const QByteArray &file)
{
    ssu::Header header;
    std::copy_n(reinterpret_cast<const std::uint8_t *>(file.constData()), ssu::kHeaderSize, header.begin());
    return header;
}

} // namespace

class TestVerify : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readBack_data();
    void readBack();
    void firstDifference_data();
    void firstDifference();
    void shortReadBack();
};

// These rows give the request readBackFor should choose for each file type. Database and logo read
// back as themselves at bank 0, offset 0. A specified bank is read by its number. System
// parameters and GPIO are read from the share banks at the receiver's own offsets. A logo with a
// fixed data offset is read from the share banks at that offset.
void TestVerify::readBack_data()
{
    const STBInfo info = defaultReceiver();
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<int>("fileType");
    QTest::addColumn<int>("bank");
    QTest::addColumn<qint64>("payloadOffset");
    QTest::newRow("database as itself") << sentFile(ssu::Database, 10) << int(ssu::Database) << 0 << qint64(0);
    QTest::newRow("logo as itself") << sentFile(ssu::TvLogo, 10) << int(ssu::TvLogo) << 0 << qint64(0);
    QTest::newRow("one bank by its number") << sentFile(ssu::SpecifiedBank, 10, 9) << int(ssu::SpecifiedBank) << 9
                                            << qint64(0);
    QTest::newRow("system parameters from the share banks")
        << sentFile(ssu::SystemParameter, 10) << int(ssu::ShareBank) << 0 << info.systemParameterOffset;
    QTest::newRow("GPIO from the share banks") << sentFile(ssu::Gpio, 10) << int(ssu::ShareBank) << 0
                                               << info.gpioOffset;
    QTest::newRow("logo at a place of its own")
        << sentFile(ssu::PowerOnLogo, 10, ssu::kAnyStartBank, 0x4000) << int(ssu::ShareBank) << 0 << qint64(0x4000);
}

void TestVerify::readBack()
{
    QFETCH(QByteArray, sent);
    QFETCH(int, fileType);
    QFETCH(int, bank);
    QFETCH(qint64, payloadOffset);
    const std::optional<verify::ReadBack> how = verify::readBackFor(headerOf(sent), defaultReceiver());
    QVERIFY(how);
    QCOMPARE(how->fileType, fileType);
    QCOMPARE(how->bank, bank);
    QCOMPARE(how->payloadOffset, payloadOffset);
}

// The spoilt bytes sit at edges: the first byte, the last byte of a bank, inside the fifth of five
// banks (4 × kBankSize + 17), and past the first share bank.
void TestVerify::firstDifference_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("bank");
    QTest::addColumn<qint64>("dataSize");
    QTest::addColumn<qint64>("spoilt"); // byte of the data spoilt in the flash
    QTest::newRow("database, last bank") << int(ssu::Database) << 0 << 5 * ssu::kBankSize << 4 * ssu::kBankSize + 17;
    QTest::newRow("wallpaper, first byte") << int(ssu::Wallpaper) << 0 << 2 * ssu::kBankSize << qint64(0);
    QTest::newRow("one bank, last byte") << int(ssu::SpecifiedBank) << 12 << ssu::kBankSize << ssu::kBankSize - 1;
    QTest::newRow("TV logo inside the share banks") << int(ssu::TvLogo) << 0 << qint64(5000) << qint64(4321);
    QTest::newRow("default database in the second share bank")
        << int(ssu::DefaultDatabase) << 0 << qint64(0xC000) << qint64(0x9000);
    QTest::newRow("remote keys") << int(ssu::RemoteControlKey) << 0 << qint64(300) << qint64(299);
    QTest::newRow("whole flash") << int(ssu::AllFlashBank) << 0 << 64 * ssu::kBankSize << 33 * ssu::kBankSize + 2;
}

// Written into the virtual receiver's flash and read back as it answers
// the request: clean, nothing differs; one byte spoilt in the flash, the
// difference is named at that byte's bank and offset.
void TestVerify::firstDifference()
{
    QFETCH(int, type);
    QFETCH(int, bank);
    QFETCH(qint64, dataSize);
    QFETCH(qint64, spoilt);

    const STBInfo info = defaultReceiver();
    // Only SpecifiedBank rows put a bank number in the header. Every other row leaves the start
    // bank free.
    const QByteArray sent = sentFile(type, dataSize, type == ssu::SpecifiedBank ? bank : ssu::kAnyStartBank);
    // Every flash byte is 0x5A before programming. programFlash returns an empty string when it
    // succeeds.
    QByteArray flash(qint64(info.totalFlashBanks) * ssu::kBankSize, '\x5a');
    QCOMPARE(stbsim::programFlash(info, flash, sent), QString());

    const std::optional<verify::ReadBack> how = verify::readBackFor(headerOf(sent), info);
    QVERIFY(how);
    QVERIFY(!verify::firstDifference(sent, stbsim::flashFile(info, flash, how->fileType, how->bank), *how));

    // flashArea gives where the type's data begins in the whole flash, so begin + spoilt is an
    // absolute flash offset. For example, for "whole flash" with the area beginning at 0, the
    // offset is 33 × kBankSize + 2, which should be reported as bank 33, offset 2.
    const std::optional<stbsim::FlashArea> area = stbsim::flashArea(info, type, bank);
    QVERIFY(area);
    const qint64 at = area->begin + spoilt;
    // Flipping the low bit changes the byte whatever value it holds.
    flash[at] = static_cast<char>(flash.at(at) ^ 1);
    const auto difference = verify::firstDifference(sent, stbsim::flashFile(info, flash, how->fileType, how->bank),
                                                    *how);
    QVERIFY(difference);
    QCOMPARE(difference->bank, int(at / ssu::kBankSize));
    QCOMPARE(difference->offset, at % ssu::kBankSize);
}

// A receiver that sends back less than was written: the first byte it did
// not send back is where the flash fails to hold the file.
void TestVerify::shortReadBack()
{
    // The sent file holds three banks of data, but the read-back holds only two. The shared seed
    // makes the read-back data match the sent data as far as it goes.
    const QByteArray sent = sentFile(ssu::Database, 3 * ssu::kBankSize);
    QByteArray back = sentFile(ssu::Database, 2 * ssu::kBankSize);
    // The read-back's header says it starts at bank 43 with offset 0. Its two banks are therefore
    // 43 and 44, so the first byte missing from it is at the start of bank 45.
    back[ssu::field::kStartBank] = 43;
    ssu::writeBigEndian32(reinterpret_cast<std::uint8_t *>(back.data()) + ssu::field::kFileDataOffset, 0);
    const std::optional<verify::ReadBack> how = verify::readBackFor(headerOf(sent), defaultReceiver());
    QVERIFY(how);
    const auto difference = verify::firstDifference(sent, back, *how);
    QVERIFY(difference);
    QCOMPARE(difference->bank, 45);
    QCOMPARE(difference->offset, 0);
    // The bank is printed in decimal and the offset as four hex digits after "0x".
    QCOMPARE(verify::differenceMessage(*difference), u"Verify failed: bank 45 differs from the file at offset 0x0000."_s);
}

QTEST_GUILESS_MAIN(TestVerify)
#include "test_verify.moc"
