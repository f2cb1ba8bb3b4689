// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/xmodem.h"
#include "ssu/ssuheader.h"
#include "testsupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <numeric>

using namespace Qt::Literals::StringLiterals;

class TestXModem : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void crc16();
    void compareCheckSum_data();
    void compareCheckSum();
    void infoFrame_data();
    void infoFrame();
    void block_data();
    void block();
    void checkSsuFile_data();
    void checkSsuFile();
    void checkSsuFileRejectsNonFiles();
    void standardReceiverAcceptsOurBlocks();
};

namespace {

// Gives the unsigned-byte view of a QByteArray's storage that the C-style xmodem calls take; the
// pointer holds only while the array is left unchanged.
const std::uint8_t *u8(const QByteArray &bytes)
{
    return reinterpret_cast<const std::uint8_t *>(bytes.constData());
}

// Returns the byte as 0..255 rather than a possibly negative char, so comparisons against
// constants such as 0xFF or kSoh hold for high bytes.
int byteAt(const QByteArray &bytes, qsizetype i)
{
    return static_cast<std::uint8_t>(bytes.at(i));
}

// The plain bit-at-a-time CRC, to hold the table against.
std::uint16_t crc16Bitwise(const QByteArray &data)
{
    // Starts from 0, the CRC-16/XMODEM initial value; each byte is xored into the high half and
    // then shifted out one bit at a time, folding in 0x1021 whenever the top bit falls off, masked
    // back to 16 bits each step.
    unsigned crc = 0;
    for (char c : data) {
        crc ^= static_cast<unsigned>(static_cast<std::uint8_t>(c)) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = ((crc & 0x8000u) ? (crc << 1) ^ 0x1021u : crc << 1) & 0xFFFFu;
    }
    return static_cast<std::uint16_t>(crc);
}

// Plain sum of count bytes starting at from, with no reduction; callers take % 256 themselves.
// from + count must stay within the array, as at() requires.
int byteSum(const QByteArray &bytes, qsizetype from, qsizetype count)
{
    int sum = 0;
    for (qsizetype i = from; i < from + count; ++i)
        sum += byteAt(bytes, i);
    return sum;
}

// Waits for the next byte from the peer; -1 when none comes in time.
int nextByte(QProcess &peer, int timeoutMs = 10000)
{
    // One deadline bounds the whole wait, so repeated wake-ups that bring no data cannot stretch
    // it past timeoutMs.
    QDeadlineTimer deadline(timeoutMs);
    while (peer.bytesAvailable() == 0) {
        // A peer that has exited sends nothing more, so give up at once instead of waiting out the
        // deadline.
        if (deadline.hasExpired() || peer.state() != QProcess::Running)
            return -1;
        // remainingTime can reach 0 just before expiry; qMax with 1 keeps waitForReadyRead from
        // getting a value it would not treat as a short wait.
        peer.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
    }
    char c = 0;
    peer.getChar(&c);
    // Casting through uint8_t returns bytes above 0x7F as 128..255, which keeps -1 free to mean a
    // timeout.
    return static_cast<std::uint8_t>(c);
}

} // namespace

void TestXModem::crc16()
{
    // 0x31C3 is the published CRC-16/XMODEM check value for the nine ASCII digits.
    QCOMPARE(xmodem::crc16(u8("123456789"_ba), 9), 0x31C3);
    // Zero length with a null pointer must give back the initial value without reading anything.
    QCOMPARE(xmodem::crc16(nullptr, 0), 0);
    // The check value only touches nine table entries; every byte value and
    // a long run reach all of them.
    QByteArray all(256, '\0');
    // Fills the 256 bytes with each byte value once, in order.
    std::iota(all.begin(), all.end(), '\0');
    // Both the full byte range and a 4099-byte pattern run must agree with the bitwise reference,
    // so every table entry is exercised.
    for (const QByteArray &data : {all, testsupport::patternBytes(4099, 3)})
        QCOMPARE(xmodem::crc16(u8(data), static_cast<std::size_t>(data.size())), crc16Bitwise(data));
}

void TestXModem::compareCheckSum_data()
{
    QTest::addColumn<bool>("crcMode");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("check");
    QTest::addColumn<bool>("matches");

    // "123456789": CRC-16 0x31C3, byte sum 0x1DD.
    const QByteArray good = "123456789"_ba;
    // '0' and '1' differ in a single bit (0x30 against 0x31), so this row is one flipped bit.
    const QByteArray flipped = "023456789"_ba;
    QTest::newRow("crc good") << true << good << 0x31C3 << true;
    QTest::newRow("crc one bit flipped") << true << flipped << 0x31C3 << false;
    // The right CRC with its two bytes swapped must fail, which shows the check value is read high
    // byte first.
    QTest::newRow("crc bytes swapped") << true << good << 0xC331 << false;
    // No data gives CRC 0, which matches a check value of 0.
    QTest::newRow("crc of nothing") << true << QByteArray() << 0 << true;
    // Sum mode compares only the low byte: 0x1DD % 256 = 0xDD.
    QTest::newRow("sum good") << false << good << 0xDD << true;
    QTest::newRow("sum one bit flipped") << false << flipped << 0xDD << false;
    // The unreduced sum 0x1DD must not match, so the comparison reduces the sum but not the check
    // value.
    QTest::newRow("sum not taken modulo 256") << false << good << 0x1DD << false;
    QTest::newRow("sum against the crc") << false << good << 0x31C3 << false;
}

void TestXModem::compareCheckSum()
{
    QFETCH(bool, crcMode);
    QFETCH(QByteArray, data);
    QFETCH(int, check);
    QFETCH(bool, matches);
    // Every row passes the same trailing 0; only the mode, the data and the check value vary.
    QCOMPARE(XModem_CompareCheckSum(crcMode, u8(data), static_cast<int>(data.size()), check, 0), matches);
}

void TestXModem::infoFrame_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("data");

    QTest::newRow("receive request") << int(xmodem::ReceiveRequest) << testsupport::patternBytes(60, 1);
    QTest::newRow("send request") << int(xmodem::SendRequest) << testsupport::patternBytes(60, 2);
    QTest::newRow("product information") << int(xmodem::ProductInfoRequest) << QByteArray(60, '\xFF');
    // An empty data column makes the test pass nullptr, and the frame must then carry 60 zero
    // bytes instead.
    QTest::newRow("disconnect, no data") << int(xmodem::Disconnect) << QByteArray();
}

void TestXModem::infoFrame()
{
    QFETCH(int, type);
    QFETCH(QByteArray, data);

    // The buffer is one byte longer than a frame and pre-filled; if that last byte still reads
    // 0x5A after the call, nothing was written past the frame.
    QByteArray frame(xmodem::kInfoFrameSize + 1, '\x5A'); // one guard byte
    XModemCreateInfoFrame(type, data.isEmpty() ? nullptr : u8(data),
                          reinterpret_cast<std::uint8_t *>(frame.data()));
    QCOMPARE(byteAt(frame, xmodem::kInfoFrameSize), 0x5A);
    frame.chop(1);

    // The checked layout is SOH, number 0 and its complement 0xFF, the type, 60 data bytes at
    // 4..63 and 67 SUB bytes at 64..130.
    QCOMPARE(byteAt(frame, 0), xmodem::kSoh);
    QCOMPARE(byteAt(frame, 1), 0x00);
    QCOMPARE(byteAt(frame, 2), 0xFF);
    QCOMPARE(byteAt(frame, 3), type);
    QCOMPARE(frame.mid(4, 60), data.isEmpty() ? QByteArray(60, '\0') : data);
    QCOMPARE(frame.mid(64, 67), QByteArray(67, '\x1A'));
    // The checksum covers the 128 bytes from the type through the padding, mod 256. For Disconnect
    // that is type + 0 + 67 * 0x1A = type + 1742, and 1742 % 256 = 206.
    QCOMPARE(byteAt(frame, 131), byteSum(frame, 3, 128) % 256);

    // The QByteArray wrapper must produce exactly the bytes of the pointer-based builder.
    QCOMPARE(xmodem::infoFrame(type, data), frame);
}

void TestXModem::block_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("numberByte");

    // numberByte is number % 256, so 256 gives 0x00 and 257 gives 0x01 again; -1 marks rows the
    // builder must refuse.
    QTest::newRow("first") << 1 << 1024 << 0x01;
    QTest::newRow("255") << 255 << 1024 << 0xFF;
    QTest::newRow("256 wraps to 0") << 256 << 1024 << 0x00;
    QTest::newRow("257") << 257 << 1024 << 0x01;
    QTest::newRow("short last piece") << 3 << 300 << 0x03;
    // Even a size of 0 yields a full block, consisting entirely of SUB padding.
    QTest::newRow("no data at all") << 4 << 0 << 0x04;
    QTest::newRow("more than fits") << 5 << 1025 << -1;
    QTest::newRow("negative size") << 6 << -1 << -1;
}

void TestXModem::block()
{
    QFETCH(int, number);
    QFETCH(int, size);
    QFETCH(int, numberByte);

    // The source holds exactly `size` bytes, as a last piece of a file would.
    const QByteArray data = testsupport::patternBytes(qMax(size, 0), static_cast<quint32>(number));
    const QByteArray untouched(xmodem::kBlockSize + 1, '\x5A'); // one guard byte
    QByteArray block = untouched;
    const int written = XModemCreateOneBlock(number, size, u8(data), reinterpret_cast<std::uint8_t *>(block.data()));

    // A refusal returns 0 and leaves the whole buffer, guard byte included, exactly as it was.
    if (numberByte < 0) {
        QCOMPARE(written, 0);
        QCOMPARE(block, untouched);
        // dataBlock takes its size from the array, so only the 1025-byte row gives it anything to
        // refuse.
        if (size > 1024)
            QVERIFY(xmodem::dataBlock(number, data).isEmpty());
        return;
    }
    QCOMPARE(written, xmodem::kBlockSize);
    QCOMPARE(byteAt(block, xmodem::kBlockSize), 0x5A);
    block.chop(1);

    QCOMPARE(byteAt(block, 0), xmodem::kStx);
    QCOMPARE(byteAt(block, 1), numberByte);
    // The complement byte is 0xFF minus the number byte; for block 3 it is 0xFC.
    QCOMPARE(byteAt(block, 2), 0xFF - numberByte);
    const QByteArray payload = block.mid(3, 1024);
    QCOMPARE(payload.left(size), data);
    // The rest of the 1024-byte payload is SUB; the 300-byte row gets 724 of them.
    QCOMPARE(payload.mid(size), QByteArray(1024 - size, '\x1A'));
    // High byte first: a CRC-16/XMODEM run over data and its own CRC in that
    // order comes out 0, the other order does not.
    QCOMPARE(xmodem::crc16(u8(block) + 3, 1026), 0);
    // The two CRC bytes are rebuilt high byte first into the check value that CRC mode compares
    // against.
    QVERIFY(XModem_CompareCheckSum(true, u8(payload), 1024,
                                   byteAt(block, 1027) * 256 + byteAt(block, 1028), 0));

    // The QByteArray wrapper must yield the same 1029 bytes that the checks above picked apart.
    QCOMPARE(xmodem::dataBlock(number, data), block);
}

void TestXModem::checkSsuFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("crcOk");

    // Each row starts from pattern bytes seeded by their own size, on which ssu::writeCrc stores a
    // valid CRC.
    const auto withCrc = [](qsizetype size) {
        QByteArray file = testsupport::patternBytes(size, static_cast<quint32>(size));
        ssu::writeCrc(file);
        return file;
    };
    // The array is taken by value, so flipping bit 0x10 at one offset leaves the row it came from
    // intact.
    const auto flipped = [](QByteArray file, qsizetype at) {
        file[at] = static_cast<char>(file.at(at) ^ 0x10);
        return file;
    };
    constexpr qsizetype kChunk = 1024 * 1024; // how much the check reads at once

    const QByteArray small = withCrc(60 + 4096 + 4);
    QTest::newRow("good") << small << true;
    QTest::newRow("bit flipped in the header") << flipped(small, 5) << false;
    QTest::newRow("bit flipped in the crc") << flipped(small, small.size() - 1) << false;
    QTest::newRow("only a crc, of nothing") << "\xFF\xFF\xFF\xFF"_ba << true;
    // Fewer than four bytes cannot hold a CRC and must fail rather than be read in part.
    QTest::newRow("shorter than a crc") << "\xFF\xFF\xFF"_ba << false;
    QTest::newRow("empty") << QByteArray() << false;
    // The crc straddling the end of a read, and a bit past the first one.
    QTest::newRow("crc across reads") << withCrc(kChunk + 2) << true;
    QTest::newRow("exactly one read") << withCrc(kChunk) << true;
    // kChunk + 7 falls inside the second read of a file that takes three reads, so damage beyond
    // the first read is still caught.
    QTest::newRow("bit flipped in the second read") << flipped(withCrc(2 * kChunk + 60), kChunk + 7) << false;
}

void TestXModem::checkSsuFile()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, crcOk);
    // Each row gets its own temporary folder, so one row's file never reaches another.
    TempAppPaths temp;
    const QString path = temp.folder() + u"file.ssu"_s;
    testsupport::writeFile(path, file);
    QCOMPARE(XModem_CheckSSUFile_CRC(path), crcOk);
}

void TestXModem::checkSsuFileRejectsNonFiles()
{
    TempAppPaths temp;
    // A missing path, a directory and an empty path must all return false rather than be checked
    // as empty data.
    QVERIFY(!XModem_CheckSSUFile_CRC(temp.folder() + u"missing.ssu"_s));
    QVERIFY(QDir(temp.folder()).mkdir(u"folder.ssu"_s));
    QVERIFY(!XModem_CheckSSUFile_CRC(temp.folder() + u"folder.ssu"_s));
    QVERIFY(!XModem_CheckSSUFile_CRC(QString()));
}

// lrzsz's rx as an independent receiver: it checks every block's number and
// CRC and writes what it accepts. 257 full blocks take the number through
// the 255 -> 0 wrap; one corrupted block proves that rx really checks.
void TestXModem::standardReceiverAcceptsOurBlocks()
{
    const QString rx = QStandardPaths::findExecutable(u"rx"_s);
    if (rx.isEmpty())
        QFAIL("rx from lrzsz is not installed; scripts/setup installs it");

    TempAppPaths temp;
    QProcess peer;
    // rx writes received.bin relative to its working directory, which keeps the output inside the
    // temporary folder.
    peer.setWorkingDirectory(temp.folder());
    // Separate channels keep rx's stderr out of stdout, which nextByte reads as the protocol
    // stream.
    peer.setProcessChannelMode(QProcess::SeparateChannels);
    // -c asks for CRC-16 blocks; rx talks over its stdin and stdout and needs
    // no terminal.
    peer.start(rx, {u"-c"_s, u"-q"_s, u"received.bin"_s});
    QVERIFY2(peer.waitForStarted(5000), qPrintable(peer.errorString()));
    // The guard kills rx on every early return from a failed QCOMPARE, so no process outlives the
    // test.
    const auto cleanup = qScopeGuard([&peer] {
        if (peer.state() != QProcess::NotRunning) {
            peer.kill();
            peer.waitForFinished(5000);
        }
    });

    // 257 * 1024 + 300 bytes make 258 blocks; the last holds 300 data bytes and 724 SUB bytes.
    const QByteArray data = testsupport::patternBytes(257 * 1024 + 300, 9);
    // rx starts the transfer by sending the CRC request that -c asks for; any other first byte
    // fails the test.
    QCOMPARE(nextByte(peer), xmodem::kCrcRequest);

    QByteArray block(xmodem::kBlockSize, '\0');
    auto *out = reinterpret_cast<std::uint8_t *>(block.data());
    int number = 1;
    for (qsizetype at = 0; at < data.size(); at += 1024, ++number) {
        const int size = static_cast<int>(qMin<qsizetype>(1024, data.size() - at));
        QCOMPARE(XModemCreateOneBlock(number, size, u8(data) + at, out), xmodem::kBlockSize);
        // Block 2 first goes out with one payload bit flipped (block offset 500, data byte 497 of
        // that block); rx must NAK it before the intact copy is sent.
        if (number == 2) {
            QByteArray corrupted = block;
            corrupted[500] = static_cast<char>(corrupted.at(500) ^ 0x01);
            peer.write(corrupted);
            QCOMPARE(nextByte(peer), xmodem::kNak);
        }
        peer.write(block);
        // The failure message prints the reply, where -1 means rx sent nothing in time.
        const int reply = nextByte(peer);
        QVERIFY2(reply == xmodem::kAck,
                 qPrintable(u"block %1: reply %2"_s.arg(number).arg(reply)));
    }

    // Some receivers NAK the first EOT to make sure it was no line noise.
    peer.write("\x04"_ba);
    int reply = nextByte(peer);
    if (reply == xmodem::kNak) {
        peer.write("\x04"_ba);
        reply = nextByte(peer);
    }
    QCOMPARE(reply, xmodem::kAck);
    // Closing stdin lets rx see the end of its input and exit.
    peer.closeWriteChannel();
    QVERIFY(peer.waitForFinished(10000));
    QCOMPARE(peer.exitStatus(), QProcess::NormalExit);
    // On a non-zero exit code, rx's stderr becomes the failure message.
    QVERIFY2(peer.exitCode() == 0, peer.readAllStandardError().constData());

    // XModem only knows whole blocks: rx keeps the SUB padding of the last.
    const QByteArray received = testsupport::readFile(temp.folder() + u"received.bin"_s);
    // 258 blocks of 1024 bytes come to 264,192 bytes.
    QCOMPARE(received.size(), 258 * 1024);
    QVERIFY(received.left(data.size()) == data);
    // Everything past the real data must be SUB, here 724 bytes.
    QCOMPARE(received.mid(data.size()), QByteArray(received.size() - data.size(), '\x1A'));
}

QTEST_GUILESS_MAIN(TestXModem)
#include "test_xmodem.moc"
