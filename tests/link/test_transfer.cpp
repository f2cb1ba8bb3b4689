// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/transfer.h"
#include "link/xmodem.h"
#include "ptyport.h"
#include "scriptedprompt.h"
#include "ssu/ssuheader.h"
#include "testsupport.h"
#include "transferpeers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace transfertest;
using transfer::Field;
using transfer::Outcome;

namespace {

// An SSU file as the receiver holds one: header length field and CRC right.
QByteArray ssuFile(qsizetype size, quint32 seed, quint32 headerLength = 0)
{
    // The length field is written before the CRC, so the CRC covers the final header; a non-zero
    // headerLength lets a test put a wrong length in the header.
    QByteArray file = testsupport::patternBytes(size, seed);
    ssu::writeBigEndian32(reinterpret_cast<std::uint8_t *>(file.data()) + ssu::field::kFileLength,
                          headerLength ? headerLength : static_cast<quint32>(size));
    ssu::writeCrc(file);
    return file;
}

// The file cut into the 1029-byte blocks a sender puts on the line.
Bytes blocksOf(const QByteArray &file)
{
    Bytes blocks;
    // Blocks are numbered from 1 in 1024-byte steps, with a short last piece for a file that is
    // not a multiple of 1024; 257 * 1024 + 100 bytes gives 258 blocks.
    for (qsizetype at = 0, n = 1; at < file.size(); at += 1024, ++n)
        blocks << xmodem::dataBlock(static_cast<int>(n), file.mid(at, 1024));
    return blocks;
}

// What stands at the target before a receive.
const QByteArray kOlderFile = "an older file, to be replaced"_ba;

QByteArray padded(const QByteArray &file)
{
    // Rounds up to whole blocks and fills with SUB bytes: 3000 bytes gives 3 blocks, 3072 bytes,
    // so 72 SUB bytes are added.
    const qsizetype blocks = (file.size() + 1023) / 1024;
    return file + QByteArray(blocks * 1024 - file.size(), ch(xmodem::kSub));
}

// The window as the engine sees it: every text each label was given.
struct Rig {
    // Each Rig owns its own temporary folder, fake clock, prompt and cancel flag, so no test sees
    // another's state.
    TempAppPaths temp;
    FakeClock clock;
    ScriptedPrompt prompt;
    std::atomic_bool cancelled{false};
    QHash<Field, QStringList> texts;
    QString path;

    // Without a clock given, the engine runs on the rig's fake clock.
    XModemTransfer transfer(SerialPort &port) { return transfer(port, clock); }
    XModemTransfer transfer(SerialPort &port, Clock &engineClock)
    {
        transfer::TransferView view;
        // Every text is appended rather than replacing the last, so a test can check the last
        // value or the whole history of a label.
        view.setText = [this](Field f, const QString &t) { texts[f] << t; };
        view.setPath = [this](const QString &p) { path = p; };
        return XModemTransfer(port, engineClock, prompt, cancelled, u"COM1"_s, SerialSettings{}, view);
    }
    QString file(const QString &name) const { return temp.folder() + name; }
    // Empty texts are dropped, leaving only the error messages that were actually shown.
    QStringList errorTexts() const
    {
        QStringList shown = texts.value(Field::ErrorMessage);
        shown.removeAll(QString());
        return shown;
    }
};

// A receiver that answers every block with the same byte, for ever.
class SameAnswer final : public VirtualLine {
public:
    SameAnswer(FakeClock &clock, std::uint8_t answer) : VirtualLine(clock), m_answer(answer) {}

private:
    // Only writes of a full block size get the answer; an EOT or any other short write gets
    // nothing.
    void received(const QByteArray &bytes, qint64 atNs) override
    {
        if (bytes.size() == xmodem::kBlockSize)
            reply(QByteArray(1, ch(m_answer)), atNs);
    }
    std::uint8_t m_answer;
};

// A line that never stops babbling: a stray byte every character time,
// whatever is said to it. After ten minutes it falls silent, so an engine
// that would wait on it for ever ends and the test can say so.
class BabblingLine final : public SerialPort {
public:
    // Stray bytes come one per character time of the virtual line.
    static constexpr qint64 kByteNs = VirtualLine::kByteNs;
    // Ten minutes, in nanoseconds.
    static constexpr qint64 kLimitNs = 600 * qint64(1'000'000'000);

    explicit BabblingLine(FakeClock &clock) : m_clock(clock), m_startNs(clock.ns()) {}

    // Opening always succeeds.
    bool open(const QString &, const SerialSettings &) override { return m_open = true; }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    qint64 write(QByteArrayView bytes) override
    {
        // Everything the engine writes is kept so the test can compare it byte for byte.
        m_written += bytes.toByteArray();
        return bytes.size();
    }
    // Bytes available are those produced so far less those already read, and none while the line
    // is closed.
    qint64 bytesAvailable() override { return m_open ? produced() - m_consumed : 0; }
    QByteArray read(qint64 maxSize) override
    {
        const qint64 n = std::min(maxSize, bytesAvailable());
        m_consumed += n;
        return QByteArray(n, 'x');
    }
    // Clearing skips everything produced up to now; the next byte still comes one character time
    // after the last one consumed.
    void clear() override { m_consumed = produced(); }
    // If nothing is waiting, the next byte is due at start + (consumed + 1) * kByteNs; when that
    // falls before the deadline and inside the ten minutes, the clock jumps to it and input is
    // reported, otherwise the clock jumps to the deadline and the wait fails.
    bool waitForInput(int ms) override
    {
        if (bytesAvailable() > 0)
            return true;
        const qint64 until = m_clock.ns() + qint64(ms) * 1'000'000;
        const qint64 next = m_startNs + (m_consumed + 1) * kByteNs;
        if (next <= until && next - m_startNs <= kLimitNs) {
            m_clock.setNs(next);
            return true;
        }
        m_clock.setNs(until);
        return false;
    }
    // True once the clock is past the limit, that is, once the line has stopped producing bytes.
    bool fellSilent() const { return m_clock.ns() - m_startNs > kLimitNs; }

    QByteArray m_written;

private:
    // Bytes produced since the start, capped at the limit, so no more arrive after ten minutes.
    qint64 produced() const { return std::min(m_clock.ns() - m_startNs, kLimitNs) / kByteNs; }

    FakeClock &m_clock;
    qint64 m_startNs;
    qint64 m_consumed = 0;
    bool m_open = false;
};

} // namespace

// These types are declared as metatypes so they can serve as QTest data columns.
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(transfertest::ReceiverScript)

class TestTransfer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void send_data();
    void send();
    void sendTimesOut_data();
    void sendTimesOut();
    void sendGivesUp_data();
    void sendGivesUp();
    void receiveGivesUpOnBabble();
    void sendChecksFirst_data();
    void sendChecksFirst();
    void receive_data();
    void receive();
    void receivePortFails();
    void throughput();
    void sendToRx();
    void receiveFromSx();
};

void TestTransfer::send_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<ReceiverScript>("script");
    // Block numbers as the receiver saw them, one byte per block, repeats and restarts included.
    QTest::addColumn<QByteArray>("numbers"); // the number byte of each block, in line order
    QTest::addColumn<QByteArray>("afterEot");
    QTest::addColumn<QString>("message");
    QTest::addColumn<qint16>("result");
    QTest::addColumn<Outcome>("outcome");

    // Builds the bytes from..to inclusive, so run(1, 3) + run(3, 5) reads 1,2,3,3,4,5.
    const auto run = [](int from, int to) {
        QByteArray n;
        for (int i = from; i <= to; ++i)
            n += ch(static_cast<std::uint8_t>(i));
        return n;
    };
    const QByteArray ack(1, ch(xmodem::kAck));
    // 4 * 1024 + 300 = 4396 bytes, which makes five blocks with a short fifth one.
    const qsizetype five = 4 * 1024 + 300; // five blocks, the last one short

    QTest::newRow("all acknowledged") << five << ReceiverScript{} << run(1, 5) << ack << u"Update Success!"_s
                                      << qint16(0) << Outcome::Updated;
    ReceiverScript nak;
    nak.nakAt = 3;
    // A NAK at block 3 sends block 3 again and then carries on.
    QTest::newRow("NAK sends the block again") << five << nak << run(1, 3) + run(3, 5) << ack << u"Update Success!"_s
                                               << qint16(0) << Outcome::Updated;
    ReceiverScript garbledAck;
    garbledAck.garbleAt = 3;
    QTest::newRow("a garbled ACK sends the block again")
        << five << garbledAck << run(1, 3) + run(3, 5) << ack << u"Update Success!"_s << qint16(0) << Outcome::Updated;
    ReceiverScript garbledNak = garbledAck;
    garbledNak.nakAt = 3;
    QTest::newRow("a garbled NAK sends the block again")
        << five << garbledNak << run(1, 3) + run(3, 5) << ack << u"Update Success!"_s << qint16(0) << Outcome::Updated;
    ReceiverScript stray;
    stray.strayAt = 3;
    // A stray byte is not taken as the answer to the block being sent, so nothing is sent twice.
    QTest::newRow("a stray byte while the block goes out is no answer")
        << five << stray << run(1, 5) << ack << u"Update Success!"_s << qint16(0) << Outcome::Updated;
    ReceiverScript restart;
    restart.restartAt = 3;
    // A C at block 3 starts over: 1,2,3, then 1 to 5.
    QTest::newRow("C starts over from block 1") << five << restart << run(1, 3) + run(1, 5) << ack
                                                << u"Update Success!"_s << qint16(0) << Outcome::Updated;
    // 257 * 1024 + 5 bytes makes 258 blocks; numbers wrap at 256, so the line carries 1 to 255,
    // then 0, 1, 2.
    QTest::newRow("block 256 goes out as 0") << qsizetype(257 * 1024 + 5) << ReceiverScript{}
                                             << run(1, 255) + run(0, 2) << ack << u"Update Success!"_s << qint16(0)
                                             << Outcome::Updated;
    ReceiverScript busy;
    busy.verdict = {{300, xmodem::kBusy}, {300, xmodem::kBusy}, {300, xmodem::kNak}, {300, xmodem::kSuccess}};
    QTest::newRow("busy while flashing, a stray NAK, then success")
        << five << busy << run(1, 5) << ack + ack + ack << u"Update Success!"_s << qint16(0) << Outcome::Updated;
    ReceiverScript failure;
    failure.verdict = {{100, xmodem::kBusy}, {100, xmodem::kFailure}};
    // A flash failure still returns 0; only the outcome and the message tell it apart from
    // success.
    QTest::newRow("flash failed") << five << failure << run(1, 5) << ack + ack << u"Update fail!"_s << qint16(0)
                                  << Outcome::UpdateFailed;
    ReceiverScript cancel;
    cancel.cancelAt = 2;
    // Cancels return negative results: -1 when the receiver cancels, -2 when the user does.
    QTest::newRow("receiver cancels") << five << cancel << run(1, 2) << QByteArray()
                                      << u"Receiver cancelled the transfer!!"_s << qint16(-1) << Outcome::PeerCancelled;
    ReceiverScript user;
    user.userCancelAt = 2;
    QTest::newRow("user cancels") << five << user << run(1, 2) << QByteArray() << u"User cancel..."_s << qint16(-2)
                                  << Outcome::UserCancelled;
}

void TestTransfer::send()
{
    QFETCH(qsizetype, size);
    QFETCH(ReceiverScript, script);
    QFETCH(QByteArray, numbers);
    QFETCH(QByteArray, afterEot);
    QFETCH(QString, message);
    QFETCH(qint16, result);
    QFETCH(Outcome, outcome);

    Rig rig;
    const QByteArray file = ssuFile(size, 7);
    testsupport::writeFile(rig.file(u"out.ssu"_s), file);
    ReceiverPeer peer(rig.clock, script, rig.cancelled);
    XModemTransfer xfer = rig.transfer(peer);

    // The result is the engine's return code, checked alongside its outcome and messages.
    QCOMPARE(xfer.SendFile(rig.file(u"out.ssu"_s), QString(), transfer::kSendLimit), result);
    QCOMPARE(xfer.outcome(), outcome);
    QCOMPARE(rig.prompt.texts(), QStringList{message});
    QCOMPARE(peer.m_numbers, numbers);
    QCOMPARE(peer.m_afterEot, afterEot);
    // The port is closed at the end whatever the outcome.
    QVERIFY(!peer.isOpen());
    if (outcome == Outcome::Updated || outcome == Outcome::UpdateFailed) {
        QCOMPARE(rig.prompt.messages().first().title, u"Info"_s);
        QCOMPARE(peer.m_eots, 1);
        QVERIFY(peer.m_data == padded(file));
        // The Package label ends at the block count: 4396 bytes gives (4396 + 1023) / 1024 = 5.
        QCOMPARE(rig.texts.value(Field::Package).last(), QString::number((size + 1023) / 1024));
    }
    if (outcome == Outcome::UserCancelled)
        QVERIFY(peer.m_written.endsWith(QByteArray(6, ch(xmodem::kCan))));
    if (script.nakAt || script.garbleAt)
        QCOMPARE(rig.texts.value(Field::TotalRetryCount).last(), u"1"_s);
    if (script.garbleAt)
        QCOMPARE(rig.errorTexts(), QStringList{u"Block 3 answer garbled, sent again."_s});
}

void TestTransfer::sendTimesOut_data()
{
    QTest::addColumn<ReceiverScript>("script");
    QTest::addColumn<int>("pollMs");

    ReceiverScript silent;
    silent.silent = true;
    // The poll interval differs by row, and the time-out is measured in polls below.
    QTest::newRow("receiver never answers") << silent << 20;
    // A 1 MB file: 16 banks of 4 ms each once the receiver says it is busy.
    ReceiverScript busy;
    busy.verdict = {{0, xmodem::kBusy}};
    QTest::newRow("busy, then nothing more") << busy << 64;
}

void TestTransfer::sendTimesOut()
{
    QFETCH(ReceiverScript, script);
    QFETCH(int, pollMs);

    Rig rig;
    // A 1 MB file, so the transfer is still running when the receiver goes quiet.
    testsupport::writeFile(rig.file(u"out.ssu"_s), ssuFile(1024 * 1024, 3));
    ReceiverPeer peer(rig.clock, script, rig.cancelled);
    XModemTransfer xfer = rig.transfer(peer);
    const qint64 start = rig.clock.ns();

    QCOMPARE(xfer.SendFile(rig.file(u"out.ssu"_s), QString(), transfer::kSendLimit), qint16(0));
    QCOMPARE(rig.prompt.texts(), QStringList{u"Send timeout!"_s});
    QCOMPARE(xfer.outcome(), Outcome::TimedOut);
    // 501 silent polls after the last thing the receiver said.
    const qint64 silentMs = (rig.clock.ns() - std::max(start, peer.m_lastReplyNs)) / 1'000'000;
    // At least 501 polls and at most 502 plus 200 ms: with 20 ms polls that is 10,020 to 10,240
    // ms.
    QVERIFY2(silentMs >= 501 * pollMs && silentMs <= 502 * pollMs + 200, qPrintable(QString::number(silentMs)));
}

void TestTransfer::sendGivesUp_data()
{
    QTest::addColumn<int>("answer");

    // Three kinds of answer that never accept a block.
    QTest::newRow("every block NAKed") << int(xmodem::kNak);
    QTest::newRow("every block answered with C") << int(xmodem::kCrcRequest);
    // Flipping the top bit of ACK gives a byte that is not ACK.
    QTest::newRow("every answer garbled") << int(xmodem::kAck ^ 0x80);
}

// A receiver that never takes a block, yet keeps answering, does not keep
// the send going: the time each block takes on the line counts as silence
// (no ACK resets it), so it ends in the send time-out.
void TestTransfer::sendGivesUp()
{
    QFETCH(int, answer);

    Rig rig;
    testsupport::writeFile(rig.file(u"out.ssu"_s), ssuFile(3000, 3));
    // Every full block gets the same answer, so no block is ever accepted.
    SameAnswer peer(rig.clock, static_cast<std::uint8_t>(answer));
    XModemTransfer xfer = rig.transfer(peer);

    QCOMPARE(xfer.SendFile(rig.file(u"out.ssu"_s), QString(), transfer::kSendLimit), qint16(0));
    QCOMPARE(rig.prompt.texts(), QStringList{u"Send timeout!"_s});
    QCOMPARE(xfer.outcome(), Outcome::TimedOut);
    // The port is closed after giving up.
    QVERIFY(!peer.isOpen());
}

// Stray bytes before the first block are dropped, but a line that never
// stops babbling still times out, NAK after NAK, to "Too many errors!!".
void TestTransfer::receiveGivesUpOnBabble()
{
    Rig rig;
    // A line that sends stray bytes whatever is written to it, until ten minutes have passed.
    BabblingLine line(rig.clock);
    XModemTransfer xfer = rig.transfer(line);

    QCOMPARE(xfer.ReceiveFile(rig.file(u"in.ssu"_s)), qint16(-1));
    // The engine must give up while the line is still babbling, not merely once it has fallen
    // silent.
    QVERIFY2(!line.fellSilent(), "only ended once the line fell silent");
    QCOMPARE(xfer.outcome(), Outcome::TooManyErrors);
    QCOMPARE(rig.prompt.texts(), (QStringList{u"Too many errors!!"_s, u"File CRC Err "_s}));
    // Eleven time-outs in a row are needed before the engine gives up.
    QCOMPARE(rig.errorTexts(), QStringList(11, u"Receive package time out!"_s));
    // Giving up, it tells the sender so with five CAN.
    QCOMPARE(line.m_written, QByteArray(1, ch(xmodem::kCrcRequest)) + QByteArray(10, ch(xmodem::kNak))
                                 + QByteArray(5, ch(xmodem::kCan)));
    QVERIFY(!line.isOpen());
}

void TestTransfer::sendChecksFirst_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");

    // The refusal message shows that the largest accepted size is limit + 16, 8388608 bytes.
    constexpr qint64 limit = transfer::kSendLimit;
    QByteArray badCrc = ssuFile(5000, 2);
    // Flipping one bit in the body breaks the file's CRC without changing its length.
    badCrc[100] = ch(static_cast<std::uint8_t>(badCrc.at(100) ^ 1));
    QTest::newRow("limit + 16 is sent") << ssuFile(limit + 16, 4) << QString() << QString();
    QTest::newRow("one byte more is refused")
        << ssuFile(limit + 17, 4) << u"The file size, 8388609, is too large. The size should be in 8388608 bytes."_s
        << u"Send File"_s;
    QTest::newRow("wrong CRC is refused") << badCrc << u"File CRC Err "_s << QString();
}

void TestTransfer::sendChecksFirst()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    QFETCH(QString, title);

    Rig rig;
    testsupport::writeFile(rig.file(u"out.ssu"_s), file);
    ReceiverPeer peer(rig.clock, ReceiverScript{}, rig.cancelled);
    XModemTransfer xfer = rig.transfer(peer);
    // The second argument is the name shown as the path, checked below when the file is sent.
    QCOMPARE(xfer.SendFile(rig.file(u"out.ssu"_s), u"Database.ssu"_s, transfer::kSendLimit), qint16(0));

    if (message.isEmpty()) {
        QCOMPARE(rig.prompt.texts(), QStringList{u"Update Success!"_s});
        QCOMPARE(rig.path, u"Database.ssu"_s);
        QVERIFY(peer.m_data == padded(file));
    } else {
        QCOMPARE(rig.prompt.texts(), QStringList{message});
        QCOMPARE(rig.prompt.messages().first().title, title);
        QCOMPARE(xfer.outcome(), Outcome::Refused);
        // A refused file puts nothing at all on the line.
        QVERIFY(peer.m_written.isEmpty());
    }
}

void TestTransfer::receive_data()
{
    QTest::addColumn<Bytes>("frames");
    // With 0, Cancel is never pressed.
    QTest::addColumn<int>("cancelAfter"); // Cancel pressed after this many replies
    QTest::addColumn<QByteArray>("replies");
    QTest::addColumn<QStringList>("errors"); // "Error Message:" texts, in order
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<qint16>("result");
    QTest::addColumn<QByteArray>("saved");

    const QByteArray file = ssuFile(3000, 5); // three blocks, the last one padded
    const Bytes b = blocksOf(file);
    const QByteArray eot(1, ch(xmodem::kEot));
    // C, A and N stand for CRC request, ACK and NAK; any other letter gives CAN.
    const auto replies = [](const char *codes) {
        QByteArray out;
        for (const char *c = codes; *c; ++c)
            out += ch(*c == 'C' ? xmodem::kCrcRequest : *c == 'A' ? xmodem::kAck : *c == 'N' ? xmodem::kNak : xmodem::kCan);
        return out;
    };
    // The last two bytes of the second block, its CRC, are set to 12 34; the expected text shows
    // 1234 against the CRC of the 1024 payload bytes after the three header bytes, in upper-case
    // hex padded to four digits.
    QByteArray badCrc = b[1];
    badCrc[1027] = 0x12;
    badCrc[1028] = 0x34;
    const QString badCrcText = u"Checksum not match!! [1234:%1]"_s.arg(
        QString::number(xmodem::crc16(reinterpret_cast<const std::uint8_t *>(b[1].constData()) + 3, 1024), 16)
            .toUpper()
            .rightJustified(4, u'0'));
    QByteArray badComplement = b[1];
    // Block 2 keeps its number, but its complement byte is set to FC.
    badComplement[2] = ch(0xFC);
    // The first 501 bytes of block 1, which the engine reports as length 500.
    const QByteArray shortBlock = b[0].left(501);
    const QStringList fileCrcErr{u"File CRC Err "_s};
    // Only a file that arrived whole with its CRC right replaces the old one.
    const QByteArray older = kOlderFile;

    // "CAAAA" is one C to start, an ACK for each of the three blocks and one for EOT; the saved
    // file is cut to the header's length, not to the padded 3072 bytes.
    QTest::newRow("whole file, cut to its header's length")
        << Bytes{b[0], b[1], b[2], eot} << 0 << replies("CAAAA") << QStringList() << QStringList() << qint16(0) << file;
    // A repeated block is acknowledged again, but its data is written only once.
    QTest::newRow("repeats acknowledged, not written twice")
        << Bytes{b[0], b[1], b[1], b[2], b[2], eot} << 0 << replies("CAAAAAA") << QStringList() << QStringList()
        << qint16(0) << file;
    QTest::newRow("bad CRC")
        << Bytes{b[0], badCrc, b[1], b[2], eot} << 0 << replies("CANAAA") << QStringList{badCrcText} << QStringList()
        << qint16(0) << file;
    // Block 3 arriving where block 2 is due is NAKed; the sender then sends 2 and 3 in order.
    QTest::newRow("block skipped") << Bytes{b[0], b[2], b[1], b[2], eot} << 0 << replies("CANAAA")
                                   << QStringList{u"Packet number error!! [2:3]"_s} << QStringList() << qint16(0) << file;
    QTest::newRow("number and complement disagree")
        << Bytes{b[0], badComplement, b[1], b[2], eot} << 0 << replies("CANAAA")
        << QStringList{u"Block numbers [2:FC] are not match."_s} << QStringList() << qint16(0) << file;
    QTest::newRow("block cut short") << Bytes{shortBlock, b[0], b[1], b[2], eot} << 0 << replies("CNAAAA")
                                     << QStringList{u"Packet length 500 is not enough."_s} << QStringList() << qint16(0)
                                     << file;
    QTest::newRow("sender slow to start") << Bytes{QByteArray(), b[0], b[1], b[2], eot} << 0 << replies("CNAAAA")
                                          << QStringList{u"Receive package time out!"_s} << QStringList() << qint16(0)
                                          << file;
    // Bytes where a block should start are taken for the rest of a block
    // whose start was lost: the line is let fall quiet, then the block is
    // asked for again. The EOT and CAN bytes among them end nothing.
    QTest::newRow("noise between blocks asks for the block again")
        << Bytes{b[0], "\x00\x04\x18\x7F"_ba + b[1], b[1], b[2], eot} << 0 << replies("CANAAA")
        << QStringList{u"Block start lost."_s} << QStringList() << qint16(0) << file;
    QTest::newRow("the rest of a block whose start was lost begins with EOT")
        << Bytes{b[0], "\x04"_ba + b[1].mid(4), b[1], b[2], eot} << 0 << replies("CANAAA")
        << QStringList{u"Block start lost."_s} << QStringList() << qint16(0) << file;

    // Giving up, the engine tells the sender so, as loudly as a cancel.
    const QByteArray giveUp(5, ch(xmodem::kCan));
    Bytes tenBad{b[0]};
    for (int i = 0; i < 10; ++i)
        tenBad << badCrc;
    // Ten bad blocks in a row, each NAKed, still recover once the good block arrives.
    QTest::newRow("ten bad blocks in a row recover")
        << (tenBad + Bytes{b[1], b[2], eot}) << 0 << replies("CANNNNNNNNNNAAA") << QStringList(10, badCrcText)
        << QStringList() << qint16(0) << file;
    // The eleventh bad block in a row ends the transfer with five CAN, and the older file stays.
    QTest::newRow("eleven end the transfer")
        << (tenBad + Bytes{badCrc, b[1]}) << 0 << replies("CANNNNNNNNNN") + giveUp << QStringList(11, badCrcText)
        << QStringList{u"Too many errors!!"_s, u"File CRC Err "_s} << qint16(-1) << older;

    // Our ACKs never reach it: ten repeats are acknowledged, the next ones
    // count as errors.
    QTest::newRow("a block repeated for ever") << Bytes(22, b[0]) << 0 << replies("CAAAAAAAAAAANNNNNNNNNN") + giveUp
                                               << QStringList() << QStringList{u"Too many errors!!"_s, u"File CRC Err "_s}
                                               << qint16(-1) << older;
    QTest::newRow("sender cancels") << Bytes{b[0], "\x18"_ba} << 0 << replies("CA") << QStringList()
                                    << QStringList{u"Sender cancelled the transfer!!"_s, u"File CRC Err "_s} << qint16(-1)
                                    << older;
    // Cancel is pressed after two replies, so the engine answers C, then A, then six CAN.
    QTest::newRow("user cancels") << Bytes{b[0], b[1], b[2], eot} << 2 << replies("CA") + QByteArray(6, ch(xmodem::kCan))
                                  << QStringList()
                                  << QStringList{u"User cancel transmittion."_s, u"File CRC Err "_s} << qint16(-2)
                                  << older;

    // 128-byte blocks: with the 8-bit checksum as plain XModem closes them,
    // or with a CRC-16 as an XModem-CRC sender does (lrzsz for a file's tail).
    const QByteArray small = ssuFile(300, 6);
    // Each 128-byte block is SOH, the number, 255 minus the number, the payload padded with SUB,
    // then either a big-endian CRC-16 or one checksum byte; 300 bytes give three blocks.
    for (const bool crc : {false, true}) {
        Bytes soh;
        for (int n = 1; n <= 3; ++n) {
            QByteArray payload = small.mid((n - 1) * 128, 128);
            payload += QByteArray(128 - payload.size(), ch(xmodem::kSub));
            const auto *data = reinterpret_cast<const std::uint8_t *>(payload.constData());
            const std::uint16_t crc16 = xmodem::crc16(data, 128);
            soh << QByteArray(1, ch(xmodem::kSoh)) + ch(static_cast<std::uint8_t>(n))
                    + ch(static_cast<std::uint8_t>(255 - n)) + payload
                    + (crc ? QByteArray(1, ch(static_cast<std::uint8_t>(crc16 >> 8))) + ch(static_cast<std::uint8_t>(crc16))
                           : QByteArray(1, ch(xmodem::checksum8(data, 128))));
        }
        QTest::newRow(crc ? "128-byte blocks with CRC-16" : "128-byte blocks with checksum")
            << (soh + Bytes{eot}) << 0 << replies("CAAAA") << QStringList() << QStringList() << qint16(0) << small;
    }

    const QByteArray big = ssuFile(257 * 1024 + 100, 8);
    // The reply check is skipped for this row because replies is left empty.
    QTest::newRow("block 256 arrives as 0") << (blocksOf(big) + Bytes{eot}) << 0 << QByteArray() << QStringList()
                                            << QStringList() << qint16(0) << big;

    const QByteArray unfixed = ssuFile(3000, 9, ssu::kUnfixedLength);
    // With kUnfixedLength in the header the padding stays on, the file CRC fails, the older file
    // stays, and the result is still 0 with a damaged-file message.
    QTest::newRow("length not believable: padding kept")
        << (blocksOf(unfixed) + Bytes{eot}) << 0 << replies("CAAAA") << QStringList() << fileCrcErr << qint16(0)
        << older;
}

void TestTransfer::receive()
{
    QFETCH(Bytes, frames);
    QFETCH(int, cancelAfter);
    QFETCH(QByteArray, replies);
    QFETCH(QStringList, errors);
    QFETCH(QStringList, messages);
    QFETCH(qint16, result);
    QFETCH(QByteArray, saved);

    Rig rig;
    const QString path = rig.file(u"in.ssu"_s);
    // The older file is put in place first, so the test can tell whether it was replaced.
    testsupport::writeFile(path, kOlderFile);
    SenderPeer peer(rig.clock, frames, cancelAfter, rig.cancelled);
    XModemTransfer xfer = rig.transfer(peer);

    QCOMPARE(xfer.ReceiveFile(path), result);
    // An empty replies column skips the check on what the engine wrote.
    if (!replies.isEmpty())
        QCOMPARE(peer.m_written, replies);
    QCOMPARE(rig.errorTexts(), errors);
    QCOMPARE(rig.prompt.texts(), messages);
    QVERIFY(testsupport::readFile(path) == saved);
    // Nothing is left beside it, whatever the end.
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList({u"*in.ssu*"_s}, QDir::Files | QDir::Hidden),
             QStringList{u"in.ssu"_s});
    QCOMPARE(rig.path, path);
    QVERIFY(!peer.isOpen());
    if (result == 0)
        QCOMPARE(xfer.outcome(), messages.isEmpty() ? Outcome::Received : Outcome::DamagedFile);
}

void TestTransfer::receivePortFails()
{
    Rig rig;
    SenderPeer peer(rig.clock, {}, 0, rig.cancelled);
    // A port that cannot be opened fails the receive before anything is written.
    peer.m_openable = false;
    XModemTransfer xfer = rig.transfer(peer);
    QCOMPARE(xfer.ReceiveFile(rig.file(u"in.ssu"_s)), qint16(-1));
    QCOMPARE(xfer.outcome(), Outcome::PortFailed);
    QCOMPARE(rig.prompt.messages().size(), 1);
    // One message, beginning with "Error ".
    QVERIFY(rig.prompt.texts().first().startsWith(u"Error "_s));
    QVERIFY(peer.m_written.isEmpty());
}

// Both engines against a receiver or sender that answers at once, on a line
// modelled at 11,520 bytes/s: only the line may limit the rate.
void TestTransfer::throughput()
{
    const QByteArray file = ssuFile(1024 * 1024, 11);
    for (const bool sending : {true, false}) {
        Rig rig;
        const QString path = rig.file(u"x.ssu"_s);
        ReceiverScript noVerdict;
        // The receiver gives success at once, so the flash wait adds no time.
        noVerdict.verdict = {{0, xmodem::kSuccess}};
        ReceiverPeer receiver(rig.clock, noVerdict, rig.cancelled);
        SenderPeer sender(rig.clock, blocksOf(file) + Bytes{QByteArray(1, ch(xmodem::kEot))}, 0, rig.cancelled);
        // Both peers are built, but only the one matching the direction is used.
        XModemTransfer xfer = rig.transfer(sending ? static_cast<SerialPort &>(receiver) : static_cast<SerialPort &>(sender));
        const qint64 start = rig.clock.ns();
        if (sending) {
            testsupport::writeFile(path, file);
            QCOMPARE(xfer.SendFile(path, QString(), transfer::kSendLimit), qint16(0));
            QCOMPARE(xfer.outcome(), Outcome::Updated);
        } else {
            QCOMPARE(xfer.ReceiveFile(path), qint16(0));
            QCOMPARE(xfer.outcome(), Outcome::Received);
            QVERIFY(testsupport::readFile(path) == file);
        }
        const double seconds = static_cast<double>(rig.clock.ns() - start) / 1e9;
        const double rate = static_cast<double>(file.size()) / seconds;
        // The rate is printed for the test log; it is not part of the checks.
        qInfo("%s 1 MB: %.2f s virtual, %.0f payload bytes/s = %.1f %% of 11,520 bytes/s", sending ? "send" : "receive",
              seconds, rate, 100.0 * rate / 11520.0);
        // 1024 of every 1030 bytes on the line are payload: about 99 %.
        QVERIFY2(rate > 0.97 * 11520.0, qPrintable(QString::number(rate)));
        // The last statistics, a second before the end.
        QCOMPARE(rig.texts.value(sending ? Field::SpendTime : Field::Timer).last(), u"00:01:31"_s);
        const QString shown = rig.texts.value(sending ? Field::TransferRate : Field::Rate).last();
        // The rate text is checked only for its start and its unit.
        QVERIFY2(shown.startsWith(u"11,"_s) && shown.endsWith(u" bps"_s), qPrintable(shown));
    }
}

// Our sender against lrzsz's rx, over a pseudo-terminal.
void TestTransfer::sendToRx()
{
    Rig rig;
    PtyPort pty;
    QVERIFY(!pty.slaveName().isEmpty());
    QProcess rx;
    const auto cleanup = qScopeGuard([&rx] { stopPeer(rx); });
    // rx runs in CRC mode, quiet, writing got.bin in the temporary folder.
    QVERIFY2(startPeer(rx, pty, u"rx"_s, {u"-c"_s, u"-q"_s, u"got.bin"_s}, rig.temp.folder()),
             "rx from lrzsz is not installed or does not start");

    const QByteArray file = ssuFile(130 * 1024 + 77, 12);
    testsupport::writeFile(rig.file(u"out.ssu"_s), file);
    // The send command has taken rx's C before the transfer begins.
    pty.open({}, {});
    QDeadlineTimer deadline(10000);
    while (pty.bytesAvailable() == 0 && !deadline.hasExpired())
        pty.waitForInput(20);
    QCOMPARE(pty.read(1), QByteArray(1, ch(xmodem::kCrcRequest)));

    // rx runs in real time, so the engine needs a real clock instead of the fake one.
    SteadyClock clock;
    XModemTransfer xfer = rig.transfer(pty, clock);
    // rx gives no verdict on flash: it just leaves once the file is in.
    QCOMPARE(xfer.SendFile(rig.file(u"out.ssu"_s), QString(), transfer::kSendLimit), qint16(0));
    // A time-out is the expected end here, since rx gives no verdict after the file.
    QCOMPARE(rig.prompt.texts(), QStringList{u"Send timeout!"_s});
    QVERIFY(finished(rx));
    QCOMPARE(rx.exitCode(), 0);
    const QByteArray got = testsupport::readFile(rig.file(u"got.bin"_s));
    // rx keeps the SUB padding, so what it received equals the padded file.
    QVERIFY(got == padded(file));
}

// lrzsz's sx -k sending to our receiver.
void TestTransfer::receiveFromSx()
{
    Rig rig;
    PtyPort pty;
    QVERIFY(!pty.slaveName().isEmpty());
    const QByteArray file = ssuFile(200 * 1024 + 555, 13);
    testsupport::writeFile(rig.file(u"src.ssu"_s), file);
    QProcess sx;
    const auto cleanup = qScopeGuard([&sx] { stopPeer(sx); });
    // sx -k sends 1024-byte blocks; -q keeps it quiet.
    QVERIFY2(startPeer(sx, pty, u"sx"_s, {u"-k"_s, u"-q"_s, u"src.ssu"_s}, rig.temp.folder()),
             "sx from lrzsz is not installed or does not start");

    SteadyClock clock;
    XModemTransfer xfer = rig.transfer(pty, clock);
    const qint16 result = xfer.ReceiveFile(rig.file(u"in.ssu"_s));
    QCOMPARE(result, qint16(0));
    QCOMPARE(xfer.outcome(), Outcome::Received);
    QVERIFY(rig.prompt.texts().isEmpty());
    QVERIFY(finished(sx));
    QCOMPARE(sx.exitCode(), 0);
    // The received file is cut back to its exact size, so no padding remains.
    QVERIFY(testsupport::readFile(rig.file(u"in.ssu"_s)) == file);
}

// The transfer tests need no GUI, so a plain core application runs them.
QTEST_GUILESS_MAIN(TestTransfer)
#include "test_transfer.moc"
