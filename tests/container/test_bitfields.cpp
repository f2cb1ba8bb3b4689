// SPDX-License-Identifier: GPL-3.0-or-later
#include "container/bitfields.h"

#include <QByteArray>
#include <QTest>

class TestBitFields : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fields_data();
    void fields();
    void writesLeaveNeighbours();
    void boundedForms();
};

void TestBitFields::fields_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("count");
    QTest::addColumn<quint32>("value");

    // bit 0 is the top bit of the first byte
    QTest::newRow("first bit") << QByteArray("\x80", 1) << 0 << 1 << 1u;
    QTest::newRow("last bit of a byte") << QByteArray("\x01", 1) << 7 << 1 << 1u;
    QTest::newRow("16 bits big-endian") << QByteArray("\x12\x34", 2) << 0 << 16 << 0x1234u;
    QTest::newRow("two bits in the middle") << QByteArray("\x18", 1) << 3 << 2 << 3u;
    // A 13-bit audio PID behind three flag bits: 0x1FFF in bytes 29-30.
    QTest::newRow("13 bits across a byte") << QByteArray("\x1f\xff", 2) << 3 << 13 << 0x1FFFu;
    QTest::newRow("13 bits, PID 0x0100") << QByteArray("\x01\x00", 2) << 3 << 13 << 0x100u;
    // The favourite mask: list n is bit 16 - n of the stream; lists 1 and 3.
    QTest::newRow("favourite mask") << QByteArray("\x00\x05", 2) << 1 << 15 << 5u;
    QTest::newRow("favourite list 8") << QByteArray("\x00\x80", 2) << 1 << 15 << 128u;
    QTest::newRow("14-bit PCN") << QByteArray("\x3f\xff", 2) << 2 << 14 << 0x3FFFu;
    QTest::newRow("32 bits at an odd offset") << QByteArray("\x7f\xff\xff\xff\x80", 5) << 1 << 32 << 0xFFFFFFFFu;
}

void TestBitFields::fields()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, offset);
    QFETCH(int, count);
    QFETCH(quint32, value);
    const auto *p = reinterpret_cast<const std::uint8_t *>(bytes.constData());
    QCOMPARE(QMRInBits(p, offset, count), value);

    // Writing the value into zeros gives the same bytes, wherever the
    // fixture's other bits are clear.
    QByteArray written(bytes.size(), '\0');
    QMRWriteBits(reinterpret_cast<std::uint8_t *>(written.data()), offset, count, value);
    QCOMPARE(written, bytes);
}

void TestBitFields::writesLeaveNeighbours()
{
    QByteArray bytes(3, '\xff');
    auto *p = reinterpret_cast<std::uint8_t *>(bytes.data());
    QMRWriteBits(p, 3, 13, 0);
    QCOMPARE(bytes, QByteArray("\xe0\x00\xff", 3));
    // Wider than the field: only the low bits are kept.
    QMRWriteBits(p, 3, 13, 0x12345);
    QCOMPARE(QMRInBits(p, 3, 13), 0x12345u & 0x1FFFu);
    QCOMPARE(QMRInBits(p, 0, 3), 7u);
    QCOMPARE(static_cast<unsigned char>(bytes[2]), 0xFFu);
}

void TestBitFields::boundedForms()
{
    QByteArray bytes("\xab\xcd", 2);
    auto *p = reinterpret_cast<std::uint8_t *>(bytes.data());
    QCOMPARE(QMRInBitsEx(p, 0, 16, 2), 0xABCDu);
    QCOMPARE(QMRInBitsEx(p, 1, 16, 2), 0u); // one bit too far
    QCOMPARE(QMRInBitsEx(p, -1, 4, 2), 0u);
    QVERIFY(!QMRWriteBitsEx(p, 9, 8, 0, 2));
    QCOMPARE(bytes, QByteArray("\xab\xcd", 2));
    QVERIFY(QMRWriteBitsEx(p, 8, 8, 0x11, 2));
    QCOMPARE(bytes, QByteArray("\xab\x11", 2));
}

QTEST_GUILESS_MAIN(TestBitFields)
#include "test_bitfields.moc"
