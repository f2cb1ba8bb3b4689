// SPDX-License-Identifier: GPL-3.0-or-later
// Whole transfers against the virtual receiver on virtual time: connect,
// the request, the 1K-XModem engine and what ends up in the flash or in the
// received file.

#include "container/ssufilecheck.h"
#include "flashmap.h"
#include "link/connect.h"
#include "link/requests.h"
#include "link/serialsettings.h"
#include "link/transfer.h"
#include "link/xmodem.h"
#include "scriptedprompt.h"
#include "state/documentstate.h"
#include "ssu/ssuheader.h"
#include "testsupport.h"
#include "virtualrig.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <atomic>

using namespace Qt::Literals::StringLiterals;
using linkrequest::RequestResult;
using stbsim::VirtualReceiver;
using transfer::Outcome;
using Knobs = VirtualReceiver::Knobs;

// These declarations let Knobs, RequestResult and Outcome be used as QTest data columns and read
// back with QFETCH.
Q_DECLARE_METATYPE(Knobs)
Q_DECLARE_METATYPE(RequestResult)
Q_DECLARE_METATYPE(Outcome)

namespace {

// A flash image with something in every byte, so a block in the wrong
// place shows.
QByteArray patternFlash(const STBInfo &info, quint32 seed)
{
    // The image is totalFlashBanks × kBankSize bytes, filled from the seed. Different seeds give
    // different contents.
    return testsupport::patternBytes(qint64(info.totalFlashBanks) * ssu::kBankSize, seed);
}

// Inherits VirtualRig's constructors, so a Rig can be built with or without Knobs.
struct Rig : linktest::VirtualRig {
    using VirtualRig::VirtualRig;

    // The main window's part: the request on its port, which is closed
    // before the transfer window opens its own.
    RequestResult requestSend(const QString &path)
    {
        // The result of open is not checked. If the file cannot be read, read(60) hands the
        // request an empty array.
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        openLine();
        // Only the first 60 bytes of the file go with the request.
        const RequestResult result = linkrequest::RequestSend(line, clock, prompt, f.read(60), cancel);
        line.clear();
        line.close();
        return result;
    }
    // type and bank name the flash area asked for, and path is passed on with the request.
    RequestResult requestReceive(int type, int bank, const QString &path)
    {
        openLine();
        const RequestResult result = linkrequest::RequestReceive(line, clock, prompt, type, bank, path, cancel);
        line.close();
        return result;
    }
};

// QVERIFY here fails the test but returns from this helper only; the caller carries on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // Gives an empty array when the file cannot be opened, so a missing file never compares equal
    // to a non-empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestLinkTransfer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sendWritesFlash_data();
    void sendWritesFlash();
    void receiveReadsFlash_data();
    void receiveReadsFlash();
    void sendMisbehaving_data();
    void sendMisbehaving();
    void receiveMisbehaving_data();
    void receiveMisbehaving();
    void receiverChecksHeader_data();
    void receiverChecksHeader();
    void receiverWaitsOutDamagedBlock();
    void receiverTakesRepeatOfBlockNumberedOne();
};

void TestLinkTransfer::sendWritesFlash_data()
{
    QTest::addColumn<int>("fileType");
    QTest::addColumn<int>("bank");
    QTest::addColumn<Knobs>("knobs");

    // Only the SpecifiedBank row uses its bank number; every other type passes 0.
    QTest::newRow("database") << int(ssu::Database) << 0 << Knobs{};
    QTest::newRow("whole flash") << int(ssu::AllFlashBank) << 0 << Knobs{};
    QTest::newRow("one bank") << int(ssu::SpecifiedBank) << 44 << Knobs{};
    QTest::newRow("TV logo") << int(ssu::TvLogo) << 0 << Knobs{};
    // Five NAKs of the request, four NAKs of data blocks and five busy bytes, all of which a whole
    // send must ride out.
    Knobs naks;
    naks.requestNaks = 5;
    naks.dataBlockNaks = 4;
    naks.busyBytes = 5;
    QTest::newRow("NAKs and busy bytes") << int(ssu::Wallpaper) << 0 << naks;
    // Bytes damaged and lost both ways, blocks and control bytes alike.
    for (quint32 seed = 1; seed <= 8; ++seed) {
        // Eight seeds give eight different patterns of damaged and lost bytes at the same rates.
        Knobs noise;
        noise.noise = 0.0003;
        noise.loss = 0.0002;
        noise.noiseSeed = seed;
        QTest::newRow(qPrintable(u"noise and loss %1"_s.arg(seed))) << int(ssu::Database) << 0 << noise;
    }
    // Loss only: noise is left at its default, and the seed still picks which bytes go.
    Knobs loss;
    loss.loss = 0.0005;
    loss.noiseSeed = 5;
    QTest::newRow("lost bytes") << int(ssu::Database) << 0 << loss;
}

// The file goes into the banks its header names and nowhere else.
void TestLinkTransfer::sendWritesFlash()
{
    QFETCH(int, fileType);
    QFETCH(int, bank);
    QFETCH(Knobs, knobs);

    Rig rig(knobs);
    QVERIFY(rig.connect());
    const STBInfo &info = rig.linkState.stbInfo;
    const QByteArray before = patternFlash(info, 1);
    rig.receiver.flash() = before;
    // The same kind of file read from another receiver's flash.
    const QByteArray file = stbsim::flashFile(info, patternFlash(info, 2), fileType, bank);
    const QString path = rig.file(u"send.ssu"_s);
    writeFile(path, file);

    // The request has to be accepted before the engine runs on its own opening of the line.
    QCOMPARE(rig.requestSend(path), RequestResult::Accepted);
    XModemTransfer engine = rig.engine();
    engine.SendFile(path, QString(), transfer::kSendLimit);
    QCOMPARE(rig.prompt.texts(), QStringList{u"Update Success!"_s});
    QCOMPARE(engine.outcome(), Outcome::Updated);

    // flashArea gives the first byte and the size of the part of the flash the file's header
    // names.
    const std::optional<stbsim::FlashArea> area = stbsim::flashArea(info, fileType, bank);
    QVERIFY(area);
    QByteArray expected = before;
    // The flash data is the file minus its first 60 and last 4 bytes. A file of N bytes gives N −
    // 64 bytes of data.
    QByteArray data = file.mid(60, file.size() - 64);
    // For a TV logo, only the first area->size bytes of that data are expected in the flash.
    if (fileType == ssu::TvLogo)
        data.truncate(area->size);
    // Only the area's bytes change; everything outside it must stay the pattern it started as.
    expected.replace(area->begin, data.size(), data);
    QVERIFY(rig.receiver.flash() == expected);
    // The ACK of its verdict may have been lost: it gives up asking.
    rig.clock.sleep(20000);
    // After 20 s of virtual time, the receiver is back in the Linked state.
    QCOMPARE(rig.receiver.state(), VirtualReceiver::State::Linked);
    // Holds both ways: noisy rows must really have flipped bytes, and clean rows none.
    QCOMPARE(rig.receiver.flippedBytes() > 0, knobs.noise > 0);
}

void TestLinkTransfer::receiveReadsFlash_data()
{
    QTest::addColumn<int>("fileType");
    QTest::addColumn<int>("bank");
    QTest::addColumn<Knobs>("knobs");

    QTest::newRow("database") << int(ssu::Database) << 0 << Knobs{};
    QTest::newRow("whole flash") << int(ssu::AllFlashBank) << 0 << Knobs{};
    QTest::newRow("bank 63") << int(ssu::SpecifiedBank) << 63 << Knobs{};
    QTest::newRow("radio logo") << int(ssu::RadioLogo) << 0 << Knobs{};
    QTest::newRow("loader and first application") << int(ssu::LoaderAndFirstApplication) << 0 << Knobs{};
    Knobs bad;
    bad.requestNaks = 2;
    bad.badDataBlocks = 5;
    // Set to 0 explicitly, so no block ACKs are lost in this row.
    bad.lostBlockAcks = 0;
    QTest::newRow("NAKs and bad blocks") << int(ssu::DefaultDatabase) << 0 << bad;
    Knobs noise;
    noise.noise = 0.0005;
    noise.noiseSeed = 7;
    QTest::newRow("noise") << int(ssu::Database) << 0 << noise;
}

// What arrives is the receiver's flash as an SSU file that Dorvik opens.
void TestLinkTransfer::receiveReadsFlash()
{
    QFETCH(int, fileType);
    QFETCH(int, bank);
    QFETCH(Knobs, knobs);

    Rig rig(knobs);
    QVERIFY(rig.connect());
    rig.receiver.flash() = patternFlash(rig.linkState.stbInfo, 3);
    const QString path = rig.file(u"received.ssu"_s);

    QCOMPARE(rig.requestReceive(fileType, bank, path), RequestResult::Accepted);
    XModemTransfer engine = rig.engine();
    engine.ReceiveFile(path);
    QCOMPARE(rig.prompt.texts(), QStringList());
    QCOMPARE(engine.outcome(), Outcome::Received);

    const QByteArray received = readFile(path);
    // The expected file is built from the same flash the receiver was sending from.
    QVERIFY(received == stbsim::flashFile(rig.linkState.stbInfo, rig.receiver.flash(), fileType, bank));
    // The received file must also pass the program's own SSU check without a message.
    QVERIFY(CheckSSUFile(rig.prompt, path));
    QCOMPARE(rig.prompt.texts(), QStringList());
    ssu::Header header;
    QVERIFY(ssu::ReadSSUHeader(path, header));
    // The header's file type must be the one that was asked for.
    QCOMPARE(ssu::fileType(header), fileType);
    QCOMPARE(rig.receiver.flippedBytes() > 0, knobs.noise > 0);
}

void TestLinkTransfer::sendMisbehaving_data()
{
    QTest::addColumn<Knobs>("knobs");
    QTest::addColumn<RequestResult>("request");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QStringList>("messages");

    // k is reset with {} before each row, so each row sets only the knobs it names.
    Knobs k;
    k.refuseRequests = true;
    QTest::newRow("request refused") << k << RequestResult::Refused << Outcome::NotRun
                                     << QStringList{u"Connect to STB Failed!"_s};
    k = {};
    k.refuseInsteadOfC = true;
    QTest::newRow("0xAC instead of C") << k << RequestResult::UpdateFailed << Outcome::NotRun
                                       << QStringList{u"Update fail!!"_s};
    k = {};
    k.requestNaks = 6;
    QTest::newRow("request NAKed six times") << k << RequestResult::NoAnswer << Outcome::NotRun
                                             << QStringList{u"Send request frame failed!"_s};
    k = {};
    k.failVerdict = true;
    QTest::newRow("flash write fails") << k << RequestResult::Accepted << Outcome::UpdateFailed
                                       << QStringList{u"Update fail!"_s};
    k = {};
    k.transferCancelAfterBlocks = 3;
    QTest::newRow("cancelled by the receiver") << k << RequestResult::Accepted << Outcome::PeerCancelled
                                               << QStringList{u"Receiver cancelled the transfer!!"_s};
    k = {};
    k.silentInTransfer = true;
    // On a send, this silence shows up in the request step as NotReady, so the engine never runs.
    QTest::newRow("silent once accepted") << k << RequestResult::NotReady << Outcome::NotRun
                                          << QStringList{u"Wait CCHR Timeout!"_s};
}

// Every refusal is reported once and leaves the flash as it was.
void TestLinkTransfer::sendMisbehaving()
{
    QFETCH(Knobs, knobs);
    QFETCH(RequestResult, request);
    QFETCH(Outcome, outcome);
    QFETCH(QStringList, messages);

    Rig rig(knobs);
    QVERIFY(rig.connect());
    // The flash as the rig left it. No row may change it.
    const QByteArray before = rig.receiver.flash();
    const QString path = rig.file(u"send.ssu"_s);
    writeFile(path, stbsim::flashFile(rig.linkState.stbInfo, patternFlash(rig.linkState.stbInfo, 4), ssu::Database));

    QCOMPARE(rig.requestSend(path), request);
    XModemTransfer engine = rig.engine();
    // The engine runs only after an accepted request; otherwise its outcome stays NotRun.
    if (request == RequestResult::Accepted)
        engine.SendFile(path, QString(), transfer::kSendLimit);
    QCOMPARE(engine.outcome(), outcome);
    QCOMPARE(rig.prompt.texts(), messages);
    // Even the accepted rows, which fail or are cancelled during the transfer, must leave the
    // flash unchanged.
    QVERIFY(rig.receiver.flash() == before);
}

void TestLinkTransfer::receiveMisbehaving_data()
{
    QTest::addColumn<Knobs>("knobs");
    QTest::addColumn<RequestResult>("request");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QStringList>("messages");

    Knobs k;
    k.cancelRequests = true;
    QTest::newRow("request cancelled") << k << RequestResult::PeerCancelled << Outcome::NotRun
                                       << QStringList{u"Remote user cancel..."_s};
    k = {};
    k.refuseRequests = true;
    QTest::newRow("request refused") << k << RequestResult::Refused << Outcome::NotRun
                                     << QStringList{u"UPDATE FAIL..."_s};
    k = {};
    k.requestNaks = 1000;
    QTest::newRow("request NAKed for ever") << k << RequestResult::NoAnswer << Outcome::NotRun
                                            << QStringList{u"Send request frame Timeout!"_s};
    k = {};
    k.transferCancelAfterBlocks = 2;
    // When a receive ends early, the CRC check that follows adds "File CRC Err " after the first
    // message.
    QTest::newRow("cancelled by the receiver")
        << k << RequestResult::Accepted << Outcome::PeerCancelled
        << QStringList{u"Sender cancelled the transfer!!"_s, u"File CRC Err "_s};
    k = {};
    k.silentInTransfer = true;
    QTest::newRow("silent once accepted") << k << RequestResult::Accepted << Outcome::TooManyErrors
                                          << QStringList{u"Too many errors!!"_s, u"File CRC Err "_s};
    k = {};
    k.badDataBlocks = 1000;
    QTest::newRow("every block damaged") << k << RequestResult::Accepted << Outcome::TooManyErrors
                                         << QStringList{u"Too many errors!!"_s, u"File CRC Err "_s};
}

// However a receive ends short of a whole file, the file that stood at the
// chosen place is left byte for byte, and nothing is left beside it.
void TestLinkTransfer::receiveMisbehaving()
{
    QFETCH(Knobs, knobs);
    QFETCH(RequestResult, request);
    QFETCH(Outcome, outcome);
    QFETCH(QStringList, messages);

    Rig rig(knobs);
    QVERIFY(rig.connect());
    const QString path = rig.file(u"received.ssu"_s);
    const STBInfo &info = rig.linkState.stbInfo;
    // A complete older file already stands at the target path before the receive starts.
    const QByteArray older = stbsim::flashFile(info, patternFlash(info, 6), ssu::Database);
    writeFile(path, older);
    QCOMPARE(rig.requestReceive(ssu::Database, 0, path), request);
    XModemTransfer engine = rig.engine();
    if (request == RequestResult::Accepted)
        engine.ReceiveFile(path);
    QCOMPARE(engine.outcome(), outcome);
    QCOMPARE(rig.prompt.texts(), messages);
    // The older file must still be there, byte for byte.
    QVERIFY(readFile(path) == older);
    // Hidden files are listed too, so no partial or temporary file with "received" in its name may
    // remain.
    QCOMPARE(QDir(rig.app.folder()).entryList({u"*received*"_s}, QDir::Files | QDir::Hidden),
             QStringList{u"received.ssu"_s});

    // However it ended, the receiver is left listening: the disconnect
    // that follows is answered.
    rig.openLine();
    // The receiver still answers a goodbye, however the transfer ended.
    QCOMPARE(SayGoodbye(rig.line, rig.clock, rig.prompt, rig.hooks), DisconnectResult::Acknowledged);
}

void TestLinkTransfer::receiverChecksHeader_data()
{
    // at is a byte offset into the file and bytes overwrite from there. An empty bytes leaves the
    // file unchanged. refusal is text expected in the receiver's reason for refusing.
    QTest::addColumn<int>("at");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("refusal"); // "" when taken

    QTest::newRow("its own") << 0 << QByteArray() << QString();
    // The first 48 bytes are all 0xff, and the file is still taken.
    QTest::newRow("for any receiver") << 0 << QByteArray(48, '\xff') << QString();
    QTest::newRow("another product") << 24 << "ostrava\0"_ba << u"another receiver"_s;
    QTest::newRow("another start bank") << 53 << "\x28"_ba << u"start bank 40"_s;
    QTest::newRow("Super SSU 2.0") << 48 << "\x11"_ba << u"file type 17"_s;
    QTest::newRow("length not fixed") << 49 << "\x7f\xff\xff\xff"_ba << u"does not fit"_s;
    QTest::newRow("longer than its banks") << 49 << "\x00\x06\x00\x40"_ba << u"does not fit"_s;
}

// A file the receiver cannot take is refused with 0xAC before any data.
void TestLinkTransfer::receiverChecksHeader()
{
    QFETCH(int, at);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, refusal);

    Rig rig;
    QVERIFY(rig.connect());
    QByteArray file = stbsim::flashFile(rig.linkState.stbInfo, patternFlash(rig.linkState.stbInfo, 5), ssu::Database);
    // Replaces exactly bytes.size() bytes, so the file keeps its length.
    file.replace(at, bytes.size(), bytes);
    // The CRC is rewritten after the change, so only the altered field, never a bad CRC, can be
    // the reason for a refusal.
    ssu::writeCrc(file);
    const QString path = rig.file(u"header.ssu"_s);
    writeFile(path, file);
    if (refusal.isEmpty()) {
        QCOMPARE(rig.requestSend(path), RequestResult::Accepted);
        QCOMPARE(rig.prompt.texts(), QStringList());
        return;
    }
    QCOMPARE(rig.requestSend(path), RequestResult::Refused);
    QCOMPARE(rig.prompt.texts(), QStringList{u"Connect to STB Failed!"_s});
    // The receiver's stated reason must contain the expected text, and it is printed if it does
    // not.
    QVERIFY2(rig.receiver.lastRefusal().contains(refusal), qPrintable(rig.receiver.lastRefusal()));
}

// The first block arrives with its STX damaged and SOH bytes in its data:
// the receiver lets all of it pass and NAKs once the line is quiet, without
// taking an SOH in it for a request frame (each refused with a NAK of its
// own, which had the tool send the block again and again), then takes the
// block when it comes whole.
void TestLinkTransfer::receiverWaitsOutDamagedBlock()
{
    Rig rig;
    QVERIFY(rig.connect());
    // Turns a protocol constant into a char for QByteArray.
    const auto ch = [](int byte) { return static_cast<char>(byte); };
    // Every flash byte is SOH, so every data byte of the block is an SOH as well.
    const QByteArray flash(qint64(rig.linkState.stbInfo.totalFlashBanks) * ssu::kBankSize, ch(xmodem::kSoh));
    const QByteArray file = stbsim::flashFile(rig.linkState.stbInfo, flash, ssu::Database);
    const QString path = rig.file(u"soh.ssu"_s);
    writeFile(path, file);
    QCOMPARE(rig.requestSend(path), RequestResult::Accepted);

    rig.openLine();
    // Block 1 carries the first kBlockDataSize bytes of the file.
    const QByteArray block = xmodem::dataBlock(1, file.mid(0, xmodem::kBlockDataSize));
    QByteArray damaged = block;
    // XOR with 0x40 replaces the leading STX with a different byte, so the block has no valid
    // start.
    damaged[0] = ch(xmodem::kStx ^ 0x40);
    rig.line.write(damaged);
    // After 10 ms there is still no answer, even though the block's data is full of SOH bytes.
    rig.clock.sleep(10);
    QCOMPARE(rig.line.read(100), QByteArray());
    // Once the line has been quiet for another 100 ms, exactly one NAK comes.
    rig.clock.sleep(100);
    QCOMPARE(rig.line.read(100), QByteArray(1, ch(xmodem::kNak)));
    // The block is sent again whole, and one ACK is the only reply.
    rig.line.write(block);
    rig.clock.sleep(10);
    QCOMPARE(rig.line.read(100), QByteArray(1, ch(xmodem::kAck)));
}

// Block 257 is numbered 1 on the line. Sent again because its ACK was lost,
// it is a repeat, not the file starting over.
void TestLinkTransfer::receiverTakesRepeatOfBlockNumberedOne()
{
    Rig rig;
    QVERIFY(rig.connect());
    const STBInfo &info = rig.linkState.stbInfo;
    const QByteArray file = stbsim::flashFile(info, patternFlash(info, 3), ssu::FirstApplication);
    // More than 258 blocks are needed, so that block 257 and at least one block after it exist.
    QVERIFY(file.size() > 258 * xmodem::kBlockDataSize);
    const QString path = rig.file(u"app1.ssu"_s);
    writeFile(path, file);
    QCOMPARE(rig.requestSend(path), RequestResult::Accepted);

    rig.openLine();
    // send(n) writes block n, holding the n-th slice of the file, then reads whatever answer came
    // within 5 ms.
    const auto send = [&rig, &file](int n) {
        rig.line.write(xmodem::dataBlock(n, file.mid(qsizetype(n - 1) * xmodem::kBlockDataSize, xmodem::kBlockDataSize)));
        rig.clock.sleep(5);
        return rig.line.read(100);
    };
    const QByteArray ack(1, static_cast<char>(xmodem::kAck));
    // This is rounded-up division: for example, a file 2.5 blocks long gives 3 blocks.
    const int blocks = int((file.size() + xmodem::kBlockDataSize - 1) / xmodem::kBlockDataSize);
    for (int n = 1; n <= blocks; ++n) {
        QCOMPARE(send(n), ack);
        // Block 257 is sent twice, and the repeat is acknowledged like the first copy.
        if (n == 257)
            QCOMPARE(send(n), ack);
    }
    // EOT ends the file, and its ACK comes within 1 s.
    rig.line.write(QByteArray(1, static_cast<char>(xmodem::kEot)));
    QVERIFY(rig.line.waitForInput(1000));
    QCOMPARE(rig.line.read(1), ack);
    // After 2 s, exactly one flash write must have happened, so the repeated block neither
    // restarted the file nor caused a second write.
    rig.clock.sleep(2000);
    QCOMPARE(rig.receiver.flashWrites(), 1);
}

QTEST_GUILESS_MAIN(TestLinkTransfer)
#include "test_linktransfer.moc"
