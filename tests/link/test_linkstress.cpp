// SPDX-License-Identifier: GPL-3.0-or-later
// Many transfers each way over a bad line: the virtual receiver flips bits,
// loses bytes and drops out for seconds at a time, each transfer with its
// own seeded mix, on virtual time. Every transfer must either deliver the
// file byte for byte or end with a message, and leave the port closed.
// What each way came to is printed at the end.

#include "flashmap.h"
#include "link/connect.h"
#include "link/requests.h"
#include "link/serialsettings.h"
#include "link/transfer.h"
#include "scriptedprompt.h"
#include "state/documentstate.h"
#include "ssu/ssuheader.h"
#include "testsupport.h"
#include "virtualrig.h"

#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QTest>

#include <atomic>

using namespace Qt::Literals::StringLiterals;
using linkrequest::RequestResult;
using stbsim::VirtualReceiver;
using transfer::Outcome;
using Knobs = VirtualReceiver::Knobs;

namespace {

constexpr int kTransfers = 100;

// The line of transfer n: up to about one byte in 1,300 damaged and one in
// 2,500 lost, and on one transfer in three a dropout of 0.5 to 15 s about
// every 40 KB.
Knobs lineOf(int n)
{
    QRandomGenerator random(quint32(7919 * n + 1));
    Knobs knobs;
    knobs.noise = random.bounded(0.0008);
    knobs.loss = random.bounded(0.0004);
    if (random.bounded(3) == 0) {
        knobs.dropout = 0.000025;
        knobs.dropoutMs = 500 + random.bounded(14500);
    }
    knobs.noiseSeed = quint32(n + 1);
    return knobs;
}

using Rig = linktest::VirtualRig;

using testsupport::readFile;
using testsupport::writeFile;

// How many of each way delivered, and the messages the others ended with.
struct Tally {
    int delivered = 0;
    int dropouts = 0;
    QMap<QString, int> endings;

    void print(const char *way) const
    {
        qInfo().noquote() << way << delivered << "of" << kTransfers << "delivered," << dropouts << "dropouts on the line";
        for (auto it = endings.cbegin(); it != endings.cend(); ++it)
            qInfo().noquote() << "   " << it.value() << "x" << it.key();
    }
};

Tally g_send;
Tally g_receive;

} // namespace

class TestLinkStress : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void send_data();
    void send();
    void receive_data();
    void receive();
    void senderPace_data();
    void senderPace();
    void cleanupTestCase();
};

void TestLinkStress::send_data()
{
    QTest::addColumn<int>("n");
    for (int n = 0; n < kTransfers; ++n)
        QTest::newRow(qPrintable(u"transfer %1"_s.arg(n))) << n;
}

// One bank into the flash: written whole where it belongs, or the flash as
// it was (the receiver only writes a file whose CRC is right), and a
// message whenever the engine does not report the update.
void TestLinkStress::send()
{
    QFETCH(int, n);
    Rig rig;
    QVERIFY(rig.connect());
    rig.receiver.setLineKnobs(lineOf(n));
    const int bank = n % rig.linkState.stbInfo.totalFlashBanks;
    const qint64 flashSize = qint64(rig.linkState.stbInfo.totalFlashBanks) * ssu::kBankSize;
    const QByteArray before = testsupport::patternBytes(flashSize, quint32(n));
    rig.receiver.flash() = before;
    const QByteArray file = stbsim::flashFile(
        rig.linkState.stbInfo, testsupport::patternBytes(before.size(), quint32(n + 1000)), ssu::SpecifiedBank, bank);
    const QString path = rig.file(u"send.ssu"_s);
    writeFile(path, file);
    QByteArray expected = before;
    expected.replace(qsizetype(bank) * ssu::kBankSize, ssu::kBankSize, file.mid(ssu::kHeaderSize, ssu::kBankSize));

    // The main window's request on its port, then the transfer window's engine.
    rig.openLine();
    const RequestResult request =
        linkrequest::RequestSend(rig.line, rig.clock, rig.prompt, file.left(ssu::kHeaderSize), rig.cancel);
    rig.line.clear();
    rig.line.close();
    XModemTransfer engine = rig.engine();
    if (request == RequestResult::Accepted)
        engine.SendFile(path, QString(), transfer::kSendLimit);
    QVERIFY(!rig.line.isOpen());

    const QStringList messages = rig.prompt.texts();
    g_send.dropouts += rig.receiver.dropouts();
    if (engine.outcome() == Outcome::Updated) {
        QCOMPARE(messages, QStringList{u"Update Success!"_s});
        QVERIFY(rig.receiver.flash() == expected);
        ++g_send.delivered;
        return;
    }
    QVERIFY2(!messages.isEmpty(), "a failed send without a message");
    QVERIFY(!messages.contains(u"Update Success!"_s));
    QVERIFY(rig.receiver.flash() == before || rig.receiver.flash() == expected);
    ++g_send.endings[messages.join(u" / "_s)];
}

void TestLinkStress::receive_data()
{
    send_data();
}

// One bank out of the flash: the received file is the bank's SSU file byte
// for byte, or the user is told.
void TestLinkStress::receive()
{
    QFETCH(int, n);
    Rig rig;
    QVERIFY(rig.connect());
    rig.receiver.setLineKnobs(lineOf(kTransfers + n));
    const int bank = (n * 7) % rig.linkState.stbInfo.totalFlashBanks;
    const qint64 flashSize = qint64(rig.linkState.stbInfo.totalFlashBanks) * ssu::kBankSize;
    rig.receiver.flash() = testsupport::patternBytes(flashSize, quint32(n + 2000));
    const QString path = rig.file(u"received.ssu"_s);

    rig.openLine();
    const RequestResult request = linkrequest::RequestReceive(rig.line, rig.clock, rig.prompt, linkrequest::kSpecifiedBank,
                                                              bank, path, rig.cancel);
    rig.line.close();
    XModemTransfer engine = rig.engine();
    if (request == RequestResult::Accepted)
        engine.ReceiveFile(path);
    QVERIFY(!rig.line.isOpen());

    const QStringList messages = rig.prompt.texts();
    g_receive.dropouts += rig.receiver.dropouts();
    if (engine.outcome() == Outcome::Received) {
        QCOMPARE(messages, QStringList());
        QVERIFY(readFile(path)
                == stbsim::flashFile(rig.linkState.stbInfo, rig.receiver.flash(), ssu::SpecifiedBank, bank));
        ++g_receive.delivered;
        return;
    }
    QVERIFY2(!messages.isEmpty(), "a failed receive without a message");
    ++g_receive.endings[messages.join(u" / "_s)];
}

void TestLinkStress::senderPace_data()
{
    QTest::addColumn<int>("answerWaitMs");
    QTest::newRow("hasty sender, 1 s") << 1000;
    QTest::newRow("sender as it should be, 5 s") << 5000;
    QTest::newRow("patient sender, 10 s") << 10000;
}

// However long the receiver waits before sending a block again on its own,
// receives over a line that flips a bit in 5,000 bytes and loses one in
// 10,000 come through whole.
void TestLinkStress::senderPace()
{
    QFETCH(int, answerWaitMs);
    for (int n = 0; n < 10; ++n) {
        Knobs knobs;
        knobs.dataAnswerMs = answerWaitMs;
        TempAppPaths app;
        LinkState linkState;
        stbsim::VirtualClock clock;
        VirtualReceiver receiver(defaultReceiver(), knobs);
        stbsim::VirtualLine line{clock, receiver};
        ScriptedPrompt prompt;
        std::atomic_bool cancel{false};
        LinkHooks hooks{cancel};
        QVERIFY(ConnectSTB(linkState, app.paths().configFolder(), line, clock, prompt, hooks) == ConnectResult::Connected);
        Knobs noisy;
        noisy.noise = 1.0 / 5000;
        noisy.loss = 1.0 / 10000;
        noisy.noiseSeed = quint32(500 + n);
        receiver.setLineKnobs(noisy);
        const int bank = n % linkState.stbInfo.totalFlashBanks;
        const qint64 flashSize = qint64(linkState.stbInfo.totalFlashBanks) * ssu::kBankSize;
        receiver.flash() = testsupport::patternBytes(flashSize, quint32(n));
        const QString path = app.folder() + u"received.ssu"_s;
        line.open(u"sim"_s, SerialSettings{});
        const RequestResult request =
            linkrequest::RequestReceive(line, clock, prompt, linkrequest::kSpecifiedBank, bank, path, cancel);
        line.close();
        QCOMPARE(request, RequestResult::Accepted);
        XModemTransfer engine(line, clock, prompt, cancel, u"sim"_s, SerialSettings{});
        engine.ReceiveFile(path);
        QVERIFY(!line.isOpen());
        QCOMPARE(prompt.texts(), QStringList());
        QCOMPARE(engine.outcome(), Outcome::Received);
        QVERIFY(readFile(path) == stbsim::flashFile(linkState.stbInfo, receiver.flash(), ssu::SpecifiedBank, bank));
    }
}

void TestLinkStress::cleanupTestCase()
{
    g_send.print("send:");
    g_receive.print("receive:");
}

QTEST_GUILESS_MAIN(TestLinkStress)
#include "test_linkstress.moc"
