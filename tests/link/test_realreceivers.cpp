// SPDX-License-Identifier: GPL-3.0-or-later
// The link against receivers that behave as real hardware does: senders that
// stop inside a block, receivers that print before their answers or
// restart after an update, and receivers that babble or hang for good. On
// virtual time, over the instant line and over one paced at 115200 baud.

#include "flashmap.h"
#include "link/connect.h"
#include "link/detect.h"
#include "link/flashpart.h"
#include "link/requests.h"
#include "link/serialsettings.h"
#include "link/transfer.h"
#include "link/verify.h"
#include "pacedline.h"
#include "scriptedprompt.h"
#include "ssu/ssuheader.h"
#include "testsupport.h"
#include "virtualrig.h"

#include <QTest>

#include <atomic>

using namespace Qt::Literals::StringLiterals;
using linkrequest::RequestResult;
using stbsim::VirtualReceiver;
using transfer::Outcome;
using Knobs = VirtualReceiver::Knobs;

Q_DECLARE_METATYPE(Knobs)

namespace {

using testsupport::readFile;
using testsupport::writeFile;

// A line, its clock and a receiver, the way one test wants them: the
// instant virtual line, or one paced at 115200 baud.
struct Line {
    Line(const Knobs &knobs, bool paced)
        : receiver(defaultReceiver(), knobs)
    {
        if (paced) {
            pacedLine = std::make_unique<stbsim::PacedLine>(receiver);
        } else {
            clock = std::make_unique<stbsim::VirtualClock>();
            virtualLine = std::make_unique<stbsim::VirtualLine>(*clock, receiver);
        }
    }
    SerialPort &port() { return pacedLine ? static_cast<SerialPort &>(*pacedLine) : *virtualLine; }
    Clock &time() { return pacedLine ? static_cast<Clock &>(*pacedLine) : *clock; }
    qint64 nowMs() { return time().nowMs(); }

    bool connect()
    {
        hooks.comm.strCommDevice = u"sim"_s;
        const ConnectReply reply = ReadReceiverInfo(port(), time(), prompt, hooks);
        info = reply.info;
        return reply.result == ConnectResult::Connected;
    }
    flashpart::Link link(transfer::TransferView view = {})
    {
        return flashpart::Link{port(), time(), prompt, cancel, u"sim"_s, SerialSettings{}, std::move(view)};
    }

    VirtualReceiver receiver;
    std::unique_ptr<stbsim::VirtualClock> clock;
    std::unique_ptr<stbsim::VirtualLine> virtualLine;
    std::unique_ptr<stbsim::PacedLine> pacedLine;
    ScriptedPrompt prompt;
    std::atomic_bool cancel{false};
    LinkHooks hooks{cancel};
    STBInfo info;
    TempAppPaths app;
};

// The retries the engine reports, in total.
transfer::TransferView countRetries(int &retries)
{
    transfer::TransferView view;
    view.setText = [&retries](transfer::Field field, const QString &text) {
        if (field == transfer::Field::TotalRetryCount)
            retries = text.toInt();
    };
    return view;
}

// A file of one bank for the receiver's bank 10, and the flash it leaves.
struct BankFile {
    QByteArray file;
    QByteArray flashAfter;
};

BankFile bankFile(const STBInfo &info, const QByteArray &flashBefore, quint32 seed)
{
    constexpr int kBank = 10;
    BankFile b;
    b.file = stbsim::flashFile(info, testsupport::patternBytes(flashBefore.size(), seed), ssu::SpecifiedBank, kBank);
    b.flashAfter = flashBefore;
    b.flashAfter.replace(qsizetype(kBank) * ssu::kBankSize, ssu::kBankSize, b.file.mid(ssu::kHeaderSize, ssu::kBankSize));
    return b;
}

} // namespace

class TestRealReceivers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pausingSender_data();
    void pausingSender();
    void chattyReceiver_data();
    void chattyReceiver();
    void restartAfterUpdate();
    void kindWithoutReadBack();
    void badReceivers_data();
    void badReceivers();
    void connectOnNoisyLine();
    void findReceiver();
};

void TestRealReceivers::pausingSender_data()
{
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<int>("every");
    QTest::addColumn<bool>("paced");
    for (const bool paced : {false, true}) {
        const char *line = paced ? "115200 baud" : "instant";
        for (const int ms : {25, 100, 500, 1500}) {
            QTest::addRow("%d ms in every block, %s", ms, line) << ms << 1 << paced;
            QTest::addRow("%d ms in one block of 9, %s", ms, line) << ms << 9 << paced;
        }
    }
}

// A sender that stops inside its blocks (at a random byte each time) is
// read whole every time, and each pause costs at most one retry: the wait
// learns the pauses the sender makes.
void TestRealReceivers::pausingSender()
{
    QFETCH(int, pauseMs);
    QFETCH(int, every);
    QFETCH(bool, paced);
    for (quint32 seed = 1; seed <= 3; ++seed) {
        Knobs knobs;
        knobs.blockPauseMs = pauseMs;
        knobs.blockPauseEvery = every;
        knobs.noiseSeed = seed;
        Line line(knobs, paced);
        QVERIFY(line.connect());
        line.receiver.flash() = testsupport::patternBytes(line.receiver.flash().size(), seed);
        const QString path = line.app.folder() + u"bank.ssu"_s;
        int retries = 0;
        flashpart::Link link = line.link(countRetries(retries));
        QVERIFY(flashpart::receive(link, ssu::SpecifiedBank, 7, path));
        QCOMPARE(line.prompt.texts(), QStringList());
        QVERIFY(readFile(path) == stbsim::flashFile(line.info, line.receiver.flash(), ssu::SpecifiedBank, 7));
        QVERIFY(line.receiver.pausesMade() > 0);
        QVERIFY2(retries <= line.receiver.pausesMade(),
                 qPrintable(u"%1 retries for %2 pauses"_s.arg(retries).arg(line.receiver.pausesMade())));
        QVERIFY(!line.port().isOpen());
    }
}

void TestRealReceivers::chattyReceiver_data()
{
    QTest::addColumn<Knobs>("knobs");
    QTest::addColumn<bool>("paced");
    QTest::addColumn<bool>("exactlyOnce");

    const QList<QByteArray> chatters{"."_ba, "\r\nFlash write OK\r\n"_ba, "CRC ok, C\r\n"_ba};
    for (const bool paced : {false, true}) {
        const char *line = paced ? "115200 baud" : "instant";
        for (const QByteArray &chatter : chatters) {
            Knobs k;
            k.chatter = chatter;
            QTest::addRow("\"%s\" before every ACK, %s", chatter.trimmed().constData(), line) << k << paced << true;
            k.chatterEvery = 5;
            k.dataBlockNaks = 1;
            QTest::addRow("\"%s\" before some ACKs and a NAK, %s", chatter.trimmed().constData(), line)
                << k << paced << true;
        }
    }
    // The ACK comes long after the text: the block has gone out again by
    // then, and the answers of both copies come in; the second must not be
    // taken for the next block's.
    Knobs k;
    k.chatter = "Writing flash...\r\n"_ba;
    k.chatterLeadMs = 400;
    QTest::newRow("text, ACK 400 ms later, 115200 baud") << k << true << false;
    k.chatterEvery = 3;
    k.dataBlockNaks = 2;
    QTest::newRow("text, ACK 400 ms later, some, NAKs, 115200 baud") << k << true << false;
}

// A receiver that prints before its ACKs is sent every block in order, and
// exactly once when its ACK follows the text at once; never a block ahead.
void TestRealReceivers::chattyReceiver()
{
    QFETCH(Knobs, knobs);
    QFETCH(bool, paced);
    QFETCH(bool, exactlyOnce);

    Line line(knobs, paced);
    QVERIFY(line.connect());
    const BankFile b = bankFile(line.info, line.receiver.flash(), 3);
    const QString path = line.app.folder() + u"send.ssu"_s;
    writeFile(path, b.file);
    flashpart::Link link = line.link();
    QVERIFY(flashpart::send(link, path));
    QCOMPARE(line.prompt.texts(), QStringList{u"Update Success!"_s});
    QVERIFY(line.receiver.flash() == b.flashAfter);
    const int blocks = int((b.file.size() + xmodem::kBlockDataSize - 1) / xmodem::kBlockDataSize);
    QCOMPARE(line.receiver.blocksTaken(), blocks);
    if (exactlyOnce)
        QCOMPARE(line.receiver.repeatsTaken(), 0);
}

// A receiver that restarts into its new software after "Update Success!"
// has been written to: the read-back cannot be had, and that is said as
// such, not as a failure. The goodbye is not answered either.
void TestRealReceivers::restartAfterUpdate()
{
    Knobs knobs;
    knobs.restartAfterVerdictMs = VirtualReceiver::kForever;
    Line line(knobs, true);
    QVERIFY(line.connect());
    const BankFile b = bankFile(line.info, line.receiver.flash(), 4);
    const QString path = line.app.folder() + u"send.ssu"_s;
    writeFile(path, b.file);
    flashpart::Link link = line.link();
    QVERIFY(flashpart::send(link, path));
    QCOMPARE(flashpart::verify(link, line.info, path), verify::Result::NotVerified);
    QCOMPARE(line.prompt.texts(),
             (QStringList{u"Update Success!"_s, u"Written; not verified: Send request frame Timeout!"_s}));
    QVERIFY(line.receiver.flash() == b.flashAfter);
    QCOMPARE(SayGoodbye(line.port(), line.time(), line.prompt, line.hooks), DisconnectResult::NoResponse);
    QCOMPARE(line.prompt.texts().last(), u"STB have no response, Please reset STB...."_s);
    QVERIFY(!line.port().isOpen());
    QCOMPARE(readFile(path), b.file);
}

// A kind the receiver cannot send back is written and not verified, which
// is no failure.
void TestRealReceivers::kindWithoutReadBack()
{
    Line line({}, false);
    QVERIFY(line.connect());
    QByteArray file = bankFile(line.info, line.receiver.flash(), 6).file;
    file[ssu::field::kFileType] = char(ssu::AllFlashBank + 1);
    const QString path = line.app.folder() + u"super.ssu"_s;
    writeFile(path, file);
    flashpart::Link link = line.link();
    QCOMPARE(flashpart::verify(link, line.info, path), verify::Result::NotVerified);
    QCOMPARE(line.prompt.texts(), QStringList{
                                      u"Written; not verified: a file of this kind cannot be read back from the receiver."_s});
}

void TestRealReceivers::badReceivers_data()
{
    QTest::addColumn<Knobs>("knobs");
    QTest::addColumn<bool>("sending");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("withinSeconds");

    Knobs k;
    k.babbleMs = 7;
    QTest::newRow("babbles once asked to receive") << k << true << QStringList{u"Wait CCHR Timeout!"_s} << 15;
    k.babbleAfterBlocks = 5;
    QTest::newRow("babbles after five blocks it received") << k << true << QStringList{u"Send timeout!"_s} << 15;
    k.babbleAfterBlocks = 0;
    QTest::newRow("babbles while it sends")
        << k << false << QStringList{u"Too many errors!!"_s, u"File CRC Err "_s} << 90;
    k = {};
    k.blockPauseMs = VirtualReceiver::kForever;
    k.blockPauseAt = 500;
    QTest::newRow("hangs inside a block")
        << k << false << QStringList{u"Too many errors!!"_s, u"File CRC Err "_s} << 60;
    k.blockPauseAt = 1;
    QTest::newRow("hangs right after the block's first byte")
        << k << false << QStringList{u"Too many errors!!"_s, u"File CRC Err "_s} << 60;
}

// Receivers that never come to an end of what they do: each transfer ends
// with its message within its limits, the port closed, the user's file as
// it was, and the receiver's flash untouched by half a file.
void TestRealReceivers::badReceivers()
{
    QFETCH(Knobs, knobs);
    QFETCH(bool, sending);
    QFETCH(QStringList, messages);
    QFETCH(int, withinSeconds);

    Line line(knobs, true);
    QVERIFY(line.connect());
    const QByteArray flashBefore = line.receiver.flash();
    const BankFile b = bankFile(line.info, flashBefore, 5);
    const QString path = line.app.folder() + u"file.ssu"_s;
    writeFile(path, b.file);
    flashpart::Link link = line.link();
    const qint64 start = line.nowMs();
    const bool done = sending ? flashpart::send(link, path) : flashpart::receive(link, ssu::SpecifiedBank, 10, path);
    QVERIFY(!done);
    QCOMPARE(line.prompt.texts(), messages);
    QVERIFY2(line.nowMs() - start <= withinSeconds * 1000, qPrintable(QString::number(line.nowMs() - start)));
    QVERIFY(!line.port().isOpen());
    QCOMPARE(readFile(path), b.file);
    QVERIFY(line.receiver.flash() == flashBefore);
}

// At one flipped bit in 5,000 bytes and one lost byte in 10,000, every
// connect comes through: a damaged reply block is asked for again.
void TestRealReceivers::connectOnNoisyLine()
{
    int failed = 0;
    for (quint32 seed = 1; seed <= 100; ++seed) {
        Knobs knobs;
        knobs.noise = 1.0 / 5000;
        knobs.loss = 1.0 / 10000;
        knobs.noiseSeed = seed;
        Line line(knobs, true);
        if (!line.connect() || line.info.productModel != defaultReceiver().productModel) {
            ++failed;
            qInfo() << "seed" << seed << line.prompt.texts();
        }
        QVERIFY(!line.port().isOpen());
    }
    QCOMPARE(failed, 0);
}

// Finding the receiver: a port where one answers is named with its vendor
// and model and left unlinked; one where nothing answers is let go after
// two "Link" texts.
void TestRealReceivers::findReceiver()
{
    Line there({}, false);
    const QList<detect::Found> found =
        detect::FindReceivers({u"/dev/ttyUSB0"_s}, u"115200,n,8,1"_s, there.port(), there.time(), there.cancel);
    QCOMPARE(found.size(), 1);
    QCOMPARE(detect::Describe(found, 1), QStringList{u"/dev/ttyUSB0: quillmar pelorine"_s});
    QCOMPARE(there.receiver.disconnects(), 1);
    QVERIFY(!there.port().isOpen());

    Knobs silent;
    silent.silent = true;
    Line nothing(silent, false);
    const qint64 start = nothing.nowMs();
    const QList<detect::Found> none =
        detect::FindReceivers({u"/dev/ttyS0"_s}, u"115200,n,8,1"_s, nothing.port(), nothing.time(), nothing.cancel);
    QVERIFY(none.isEmpty());
    QVERIFY2(nothing.nowMs() - start <= 6000, qPrintable(QString::number(nothing.nowMs() - start)));
    QCOMPARE(detect::Describe(none, 3), QStringList{u"No receiver answered on 3 ports."_s});
    QVERIFY(nothing.prompt.texts().isEmpty());
}

QTEST_GUILESS_MAIN(TestRealReceivers)
#include "test_realreceivers.moc"
