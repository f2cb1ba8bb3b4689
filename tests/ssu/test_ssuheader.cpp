// SPDX-License-Identifier: GPL-3.0-or-later
#include "ssu/ssuheader.h"
#include "testsupport.h"

#include <QDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Checks the SSU header: the file-type name table, how BuildSSUHeader packs text and numbers into
// fixed byte positions, its refusal of empty text, and ReadSSUHeader on good, short and missing
// files.
class TestSsuHeader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fileTypeNames();
    void buildsTextFields_data();
    void buildsTextFields();
    void buildsNumbers();
    void refusesMissingText_data();
    void refusesMissingText();
    void readsHeader();
};

namespace {

// All four text fields are non-empty, so BuildSSUHeader accepts the result unless a test clears
// one; the vendor comes from the caller so rows can vary it.
ssu::PendingHeader filled(const QString &vendor = u"quillmar"_s)
{
    ssu::PendingHeader p;
    p.vendorName = vendor;
    p.chipName = u"731"_s;
    p.productModel = u"pelorine"_s;
    p.softwareVersion = u"0.01a"_s;
    return p;
}

QByteArray bytesOf(const ssu::Header &h, int offset, int size)
{
    return ssu::textField(h, offset, size);
}

} // namespace

void TestSsuHeader::fileTypeNames()
{
    const QStringList &names = ssu::fileTypeNames();
    // The table holds 17 names. SuperSsu and -1 both fall outside it, so each gets an empty
    // string.
    QCOMPARE(names.size(), 17);
    QCOMPARE(names.first(), u"Loader"_s);
    QCOMPARE(ssu::fileTypeName(ssu::LoaderAndFirstApplication), u"Loader & 1st Application"_s);
    QCOMPARE(ssu::fileTypeName(ssu::Database), u"Database"_s);
    QCOMPARE(names.last(), u"All Flash Bank"_s);
    QCOMPARE(ssu::fileTypeName(ssu::SuperSsu), QString());
    QCOMPARE(ssu::fileTypeName(-1), QString());
}

void TestSsuHeader::buildsTextFields_data()
{
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<QByteArray>("field");
    // The vendor occupies 16 bytes at offset 0. Shorter text is padded with NUL, 16 characters
    // fill the field with no terminator, and longer text is cut to 16.
    QTest::newRow("padded with NUL") << u"abc"_s << QByteArray("abc\0\0\0\0\0\0\0\0\0\0\0\0\0", 16);
    QTest::newRow("16 characters, no NUL") << u"ABCDEFGHIJKLMNOP"_s << "ABCDEFGHIJKLMNOP"_ba;
    QTest::newRow("17 cut to 16") << u"ABCDEFGHIJKLMNOPQ"_s << "ABCDEFGHIJKLMNOP"_ba;
    QTest::newRow("blanks trimmed") << u"  ab  "_s << QByteArray("ab\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16);
    // Each character becomes one byte: é becomes 0xE9, € becomes 0x80, and a character with no
    // single-byte form becomes '?'.
    QTest::newRow("ANSI") << u"\u00e9\u20ac\u4e00"_s << QByteArray("\xe9\x80?\0\0\0\0\0\0\0\0\0\0\0\0\0", 16);
}

void TestSsuHeader::buildsTextFields()
{
    QFETCH(QString, vendor);
    QFETCH(QByteArray, field);
    ssu::PendingHeader p = filled(vendor);
    // The chip field is eight bytes at offset 16, so the ninth character is dropped.
    p.chipName = u"123456789"_s; // eight at most
    ssu::Header h;
    QVERIFY(ssu::BuildSSUHeader(p, h));
    QCOMPARE(bytesOf(h, 0, 16), field);
    QCOMPARE(bytesOf(h, 16, 8), "12345678"_ba);
    QCOMPARE(bytesOf(h, 24, 16), QByteArray("pelorine\0\0\0\0\0\0\0\0", 16));
    QCOMPARE(bytesOf(h, 40, 8), QByteArray("0.01a\0\0\0", 8));
}

void TestSsuHeader::buildsNumbers()
{
    ssu::PendingHeader p = filled();
    p.fileType = ssu::Database;
    // 0x80000000 + 64 + 327680 keeps only 64 + 327680 = 327744 = 0x00050040, which is stored
    // big-endian at offset 49 as 00 05 00 40.
    p.fileLength = static_cast<qint32>(0x80000000u + 64 + 5 * 65536); // bit 31 is not stored
    p.startBank = 300;                                                 // does not fit: 0
    p.fileDataOffset = 0x12345678;
    p.dbSystemType = 2; // Dorvik always writes 0
    p.dbVersion = 1;
    ssu::Header h;
    QVERIFY(ssu::BuildSSUHeader(p, h));
    // The Database file type is stored as 13.
    QCOMPARE(ssu::fileType(h), 13);
    QCOMPARE(ssu::fileLength(h), 64u + 5 * 65536);
    QCOMPARE(bytesOf(h, 49, 4), QByteArray("\x00\x05\x00\x40", 4));
    QCOMPARE(ssu::startBank(h), 0);
    QCOMPARE(ssu::fileDataOffset(h), 0x12345678u);
    QCOMPARE(ssu::dbSystemType(h), 0);
    QCOMPARE(ssu::dbVersion(h), 1);
}

void TestSsuHeader::refusesMissingText_data()
{
    QTest::addColumn<int>("missing");
    for (int i = 0; i < 4; ++i)
        QTest::addRow("text %d", i) << i;
}

void TestSsuHeader::refusesMissingText()
{
    QFETCH(int, missing);
    ssu::PendingHeader p = filled();
    // Pointers let each row clear a different text field, chosen by the row index 0 to 3.
    QString *texts[] = {&p.vendorName, &p.chipName, &p.productModel, &p.softwareVersion};
    texts[missing]->clear();
    p.fileType = ssu::Database;
    ssu::Header h;
    // Filling the header with 0xAA first shows that a refused build zeroes the whole header rather
    // than leaving it untouched.
    h.fill(0xAA);
    QVERIFY(!ssu::BuildSSUHeader(p, h));
    QVERIFY(std::all_of(h.begin(), h.end(), [](std::uint8_t b) { return b == 0; }));
}

void TestSsuHeader::readsHeader()
{
    TempAppPaths dir;
    const QString good = dir.folder() + u"good.ssu"_s;
    const QByteArray content = testsupport::patternBytes(64);
    testsupport::writeFile(good, content);
    ssu::Header h;
    QVERIFY(ssu::ReadSSUHeader(good, h));
    // Only the first 60 bytes are compared, so ReadSSUHeader is expected to fill those from the
    // file.
    QCOMPARE(bytesOf(h, 0, 60), content.left(60));

    const QString shortFile = dir.folder() + u"short.ssu"_s;
    testsupport::writeFile(shortFile, content.left(59));
    // A 59-byte file is rejected, so at least 60 bytes must be present.
    QVERIFY(!ssu::ReadSSUHeader(shortFile, h));
    QVERIFY(!ssu::ReadSSUHeader(dir.folder() + u"missing.ssu"_s, h));
    // A path that does not exist and a path that names a folder both fail.
    QVERIFY(!ssu::ReadSSUHeader(dir.folder(), h));
}

QTEST_GUILESS_MAIN(TestSsuHeader)
#include "test_ssuheader.moc"
