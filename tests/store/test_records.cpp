// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/records.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The records are the format firmware reads: these tests pin each field to
// its bytes and bits, written out by hand from the format description.
class TestRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void satelliteFields();
    void transponderFields();
    void serviceFields();
    void names_data();
    void names();
};

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

} // namespace

void TestRecords::satelliteFields()
{
    // name "Astra", position 192, LNB 9750/10600, 12 V on, 22 kHz off, motor 22,
    // DiSEqC 4, LNB power 4, LNB type 2, DiSEqC tone burst on, tone burst 1,
    // 7 transponders, satellite number 4.
    const QByteArray bytes = hex("4173747261 0000000000000000000000 00c0 2616 2968 96 92 a0 00 0007 0004");
    const records::Satellite s = records::decodeSatellite(bytes.constData());
    QCOMPARE(records::satelliteName(s.name), u"Astra"_s);
    QCOMPARE(s.longitude, 192);
    QCOMPARE(s.lnb, 9750);
    QCOMPARE(s.lnbHi, 10600);
    QCOMPARE(s.control12V, 1);
    QCOMPARE(s.tone22K, 0);
    QCOMPARE(s.motorPosition, 22); // byte 22 = 0x96: bits 2-7 = 010110
    QCOMPARE(s.diseqc, 4);         // byte 23 = 0x92: bits 0-2 = 100
    QCOMPARE(s.lnbPower, 4);       //                 bits 3-5 = 100
    QCOMPARE(s.lnbType, 2);        //                 bits 6-7 = 10
    QCOMPARE(s.diseqcToneburst, 1); // byte 24 = 0xa0: bit 0 = 1
    QCOMPARE(s.toneBurst, 1);       //                 bits 1-2 = 01
    QCOMPARE(s.transponderCount, 7);
    QCOMPARE(s.satNo, 4);
    QCOMPARE(records::encode(s), bytes);
}

void TestRecords::transponderFields()
{
    // LO 9750, 11494 MHz, 22000, polarisation 1, 12 V 0, 22 kHz 1, DiSEqC 3,
    // DiSEqC tone burst 1, tone burst 2, network 1, stream 1093, 5 services, TP 2.
    const QByteArray bytes = hex("2616 2ce6 55f0 ae 80 0001 0445 0005 0002");
    const records::Transponder t = records::decodeTransponder(bytes.constData());
    QCOMPARE(t.localFrequency, 9750);
    QCOMPARE(t.frequency, 11494);
    QCOMPARE(t.symbolRate, 22000);
    QCOMPARE(t.polarization, 1); // byte 6 = 0xae = 1010 1110
    QCOMPARE(t.control12V, 0);
    QCOMPARE(t.tone22K, 1);
    QCOMPARE(t.diseqc, 3);
    QCOMPARE(t.diseqcToneburst, 1);
    QCOMPARE(t.toneBurst, 2); // byte 7 = 0x80: bits 0-1 = 10
    QCOMPARE(t.orgNid, 1);
    QCOMPARE(t.tpid, 1093);
    QCOMPARE(t.serviceCount, 5);
    QCOMPARE(t.transportNo, 2);
    QCOMPARE(records::encode(t), bytes);
}

void TestRecords::serviceFields()
{
    QByteArray bytes(44, '\0');
    bytes.replace(0, 9, "Das Erste");
    bytes[20] = 1;                                 // radio
    bytes.replace(21, 8, hex("6dca0064 00ff 0065")); // sid 28106, PMT 100, PCR 255, video 101
    bytes.replace(29, 2, hex("a066"));             // AC-3 1, multi-audio 1, audio PID 0x66
    bytes.replace(31, 2, hex("0068"));             // teletext 104
    bytes[33] = static_cast<char>(0xFF);           // lock, scrambled, HDTV, favourite bit, audio ch 1, mode 3
    bytes[34] = static_cast<char>(200);            // volume
    bytes.replace(35, 2, hex("8082"));             // skip; favourite mask 130 (lists 2 and 8)
    bytes.replace(37, 2, hex("ffff"));             // CA system 65535
    bytes.replace(39, 2, hex("3039"));             // PCN 0x3039 & 0x3fff
    bytes.replace(41, 2, hex("0102"));             // channel 258
    const records::Service s = records::decodeService(bytes.constData());
    QCOMPARE(records::serviceName(s.name), u"Das Erste"_s);
    QCOMPARE(s.serviceType, 1);
    QCOMPARE(s.serviceId, 28106);
    QCOMPARE(s.pmtPid, 100);
    QCOMPARE(s.pcrPid, 255);
    QCOMPARE(s.vidPid, 101);
    QCOMPARE(s.ac3Flag, 1);
    QCOMPARE(s.multiAudio, 1);
    QCOMPARE(s.audPid, 0x66);
    QCOMPARE(s.ttxPid, 104);
    QCOMPARE(s.parentLock, 1);
    QCOMPARE(s.scramble, 1);
    QCOMPARE(s.hdtv, 1);
    QCOMPARE(s.favoriteBit, 1);
    QCOMPARE(s.audioChannel, 1);
    QCOMPARE(s.audioMode, 3);
    QCOMPARE(s.audioVol, 200);
    QCOMPARE(s.skip, 1);
    QCOMPARE(s.favoriteMask, 130);
    QCOMPARE(s.caSystemId, 65535);
    QCOMPARE(s.pcn, 0x3039);
    QCOMPARE(s.channelNo, 258);
    QByteArray expected = bytes;
    expected[33] = static_cast<char>(0xEF); // bit 3 is reserved and written as 0
    QCOMPARE(records::encode(s), expected);
}

void TestRecords::names_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("service");
    QTest::newRow("plain, blanks trimmed") << QByteArray("  ZDF  \0junk", 12) << u"ZDF"_s;
    QTest::newRow("apostrophe") << "Mum's TV"_ba << u"Mum's TV"_s;
    QTest::newRow("two-byte set, 8 bytes") << QByteArray("\x13\x01\xc4\xe3\xba\xc3\xb0\xa1", 8) << u"----"_s;
    QTest::newRow("two-byte set, 0x14") << QByteArray("\x14\x01\xc4\xe3\xba", 5) << u"---"_s;
    QTest::newRow("high bytes pair up") << QByteArray("TV\xc4\xe3X", 5) << u"TV-X"_s;
    QTest::newRow("Windows-1252 below 129") << QByteArray("\x80 5", 3) << u"\u20ac 5"_s;
    QTest::newRow("high byte at the end") << QByteArray("AB\xff", 3) << u"AB-"_s;
}

void TestRecords::names()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, service);
    QCOMPARE(records::serviceName(bytes), service);
    QCOMPARE(records::nameBytes(u"Caf\u00e9 \u4e00"_s, 8), QByteArray("Caf\xe9 ?\0\0", 8));
    QCOMPARE(records::nameBytes(u"ABCDEFGHIJKLMNOPQRST-cut"_s, 20), "ABCDEFGHIJKLMNOPQRST"_ba);
    QCOMPARE(records::satelliteName(QByteArray("Hot\xe9", 4)), u"Hot\u00e9"_s);
}

QTEST_GUILESS_MAIN(TestRecords)
#include "test_records.moc"
