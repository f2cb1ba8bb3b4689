// SPDX-License-Identifier: GPL-3.0-or-later
#include "flashlayout/flashconfig.h"
#include "container/layoutkeys.h"
#include "link/connect.h"
#include "link/linksession.h"
#include "link/qtserialport.h"
#include "link/serialsettings.h"
#include "state/stbinfo.h"
#include "link/xmodem.h"
#include "platform/privateprofile.h"
#include "receiverconfig.h"
#include "scriptedprompt.h"
#include "state/documentstate.h"
#include "testdata.h"
#include "testsupport.h"
#include "virtualline.h"

#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <atomic>

using namespace Qt::Literals::StringLiterals;
using stbsim::VirtualReceiver;
using Knobs = VirtualReceiver::Knobs;

// These types are used as QTest data columns, which needs them registered as metatypes for QFETCH.
Q_DECLARE_METATYPE(Knobs)
Q_DECLARE_METATYPE(STBInfo)
Q_DECLARE_METATYPE(LinkStep)
Q_DECLARE_METATYPE(ConnectResult)
Q_DECLARE_METATYPE(DisconnectResult)
Q_DECLARE_METATYPE(prompt::Icon)

namespace {

// The base window caption. A linked receiver appends two spaces, the system type and the vendor,
// as the connects rows show.
const QString kTitle = u"Quillmar DB Tool - v0.1.0"_s;

// Everything a link command runs against: the link session, a virtual
// receiver on virtual time, a scripted prompt and the connecting window's
// hooks.
struct Rig {
    // The receiver is built from the given layout record and misbehaviour knobs. Every status text
    // the connect reports is collected in statuses.
    explicit Rig(const Knobs &knobs = {}, const STBInfo &info = defaultReceiver())
        : receiver(info, knobs)
    {
        hooks.setStatus = [this](const QString &text) { statuses << text; };
    }

    ConnectResult connect()
    {
        // ConnectSTB writes the model's layout file under the temporary app's config folder, so no
        // test touches a real one.
        return ConnectSTB(link, app.paths().configFolder(), line, clock, prompt, hooks);
    }
    DisconnectResult disconnect() { return DisconnectSTB(link, line, clock, prompt, hooks); }

    // The link as the window's session holds it, its caption included.
    LinkSession session{nullptr, kTitle};
    // Members are initialised in declaration order. The session exists before this reference binds
    // to its state, and the clock and receiver exist before the line, as cancel does before hooks.
    LinkState &link = session.state();
    TempAppPaths app;
    stbsim::VirtualClock clock;
    VirtualReceiver receiver;
    stbsim::VirtualLine line{clock, receiver};
    ScriptedPrompt prompt;
    std::atomic_bool cancel{false};
    LinkHooks hooks{cancel};
    QStringList statuses;
};

// Two records are the same when the receiver would describe them alike.
QByteArray described(const STBInfo &info)
{
    // Records are compared as the product-info bytes the virtual receiver would send for them, so
    // fields that reply does not carry are ignored.
    return VirtualReceiver::productInfo(info);
}

qsizetype framesOfType(const QByteArray &written, int type, char fill)
{
    // Counts complete info frames of the given type with every data byte equal to fill among the
    // bytes written to the line.
    return written.count(xmodem::infoFrame(type, QByteArray(xmodem::kInfoDataSize, fill)));
}

void expectOnlyMessage(const ScriptedPrompt &prompt, const QString &text, const QString &title, prompt::Icon icon)
{
    // Exactly one message was shown, with the given title and icon.
    QCOMPARE(prompt.texts(), QStringList{text});
    QCOMPARE(prompt.messages().first().title, title);
    QCOMPARE(prompt.messages().first().icon, icon);
}

void expectUnlinked(const Rig &rig)
{
    // Unlinked means the flag is clear, the port is closed, the record equals a
    // default-constructed one and no layout file is named.
    QVERIFY(!rig.link.bLinked);
    QVERIFY(!rig.line.isOpen());
    QCOMPARE(described(rig.link.stbInfo), described(STBInfo()));
    QCOMPARE(rig.link.strConfigFile, QString());
}

} // namespace

class TestConnect : public QObject {
    Q_OBJECT

private Q_SLOTS:

    void connects_data();
    void connects();
    void recoversFrom_data();
    void recoversFrom();
    void failsWithMessage_data();
    void failsWithMessage();
    void pacedNaks_data();
    void pacedNaks();
    void portLost_data();
    void portLost();
    void cancel_data();
    void cancel();
    void refusesWhileLinked();
    void portInUse_data();
    void portInUse();

    void parseProductInfo_data();
    void parseProductInfo();

    void disconnect_data();
    void disconnect();

    void serialSettings_data();
    void serialSettings();

    void realProgramOnPseudoTerminal();
};

void TestConnect::connects_data()
{
    QTest::addColumn<STBInfo>("receiver");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("layoutFile");

    QTest::newRow("default receiver") << defaultReceiver() << kTitle + u"  DVB-S quillmar"_s << u"pelorine.ini"_s;
    // Unlike the default, its layout differs from the one a new layout file
    // starts with.
    STBInfo other = defaultReceiver();
    // Every field the layout file keeps differs from the default receiver, so a file left at its
    // starting values would fail the comparison.
    other.systemType = 1;
    other.vendorName = u"brenna"_s;
    other.productModel = u"ostrava"_s;
    other.caBanks = 2;
    other.dbStart = 44;
    other.dbBanks = 6;
    other.backupFlag = 0;
    other.tvLogoOffset = 0x9000;
    QTest::newRow("DVB-T receiver") << other << kTitle + u"  DVB-T brenna"_s << u"ostrava.ini"_s;
    // Every field as large as the reply can carry it.
    STBInfo largest = defaultReceiver();
    largest.systemType = 2;
    largest.vendorName = u"abcdefghijklmnop"_s;
    largest.productModel = u"ABCDEFGHIJKLMNOP"_s;
    largest.totalFlashBanks = 300; // the virtual receiver keeps a flash of that size
    // Each 16-bit layout field is set to 65535, through pointers to members.
    for (int STBInfo::*bank : {&STBInfo::loaderStart, &STBInfo::app1Banks,
                               &STBInfo::shareStart, &STBInfo::caBanks, &STBInfo::dbStart, &STBInfo::dbVersion})
        largest.*bank = 65535;
    largest.dbBanks = 65534;
    for (qint64 STBInfo::*offset : {&STBInfo::powerOnLogoOffset, &STBInfo::tvLogoOffset, &STBInfo::radioLogoOffset,
                                    &STBInfo::defaultDbOffset})
        largest.*offset = 0x7FFFFFFF;
    // systemType 2 shows up as DVB-C in the caption.
    QTest::newRow("largest values") << largest << kTitle + u"  DVB-C abcdefghijklmnop"_s << u"ABCDEFGHIJKLMNOP.ini"_s;
}

void TestConnect::connects()
{
    QFETCH(STBInfo, receiver);
    QFETCH(QString, caption);
    QFETCH(QString, layoutFile);

    Rig rig({}, receiver);
    QCOMPARE(rig.connect(), ConnectResult::Connected);

    QCOMPARE(rig.prompt.texts(), QStringList());
    QVERIFY(rig.link.bLinked);
    // Linking closes the port again. The receiver is linked, but the line is not held open.
    QVERIFY(!rig.line.isOpen());
    QCOMPARE(rig.statuses.first(), u"Connecting with STB......"_s);
    QCOMPARE(rig.link.stbInfo.vendorName, receiver.vendorName);
    QCOMPARE(rig.link.stbInfo.dbBanks, receiver.dbBanks);
    QCOMPARE(described(rig.link.stbInfo), described(receiver));
    QCOMPARE(rig.session.caption(), caption);
    // One product-info reply was sent, so there were no retries.
    QCOMPARE(rig.receiver.repliesDone(), 1);

    // The layout file of the model holds what the receiver reported.
    QCOMPARE(rig.link.strConfigFile, rig.app.folder() + u"Config/"_s + layoutFile);
    const ProfileDocument file = ProfileDocument::load(rig.link.strConfigFile);
    const QList<LayoutKey> &keys = layoutKeys();
    for (qsizetype i = 0; i < keys.size(); ++i)
        QCOMPARE(file.readString(keys[i].section, keys[i].key), layoutValue(receiver, i));
    // And it loads back as it was written.
    const STBInfo taken = rig.link.stbInfo;
    // The record is cleared first, so each value compared after loading must come from the file.
    rig.link.stbInfo = STBInfo();
    QVERIFY(LoadFlashConfig(rig.prompt, rig.link.strConfigFile, rig.link.stbInfo));
    for (qsizetype i = 0; i < keys.size(); ++i)
        QCOMPARE(layoutValue(rig.link.stbInfo, i), layoutValue(taken, i));
}

void TestConnect::recoversFrom_data()
{
    QTest::addColumn<Knobs>("knobs");
    Knobs k;

    k = {};
    // Two NAKs, a stray byte that breaks the run, then the three NAKs in a row that count as an
    // answer.
    k.wakeAnswer = QByteArray("\x15\x15x\x15\x15\x15");
    QTest::newRow("wake-up NAK NAK x NAK NAK NAK") << k;
    k = {};
    k.frameNaks = 3;
    QTest::newRow("request refused three times") << k;
    k = {};
    k.badBlocks = 3;
    QTest::newRow("bad checksums") << k;
    k = {};
    k.lostBlockAcks = 2;
    QTest::newRow("block sent again after a lost ACK") << k;
    k = {};
    // Eleven blocks, more than the eight the row name singles out.
    k.replyBlocks = 11;
    QTest::newRow("more than eight blocks") << k;
    k = {};
    k.replyBlocks = 2;
    QTest::newRow("two blocks") << k;
    k = {};
    k.blockBehindAck = true;
    QTest::newRow("first block right behind the ACK") << k;
    for (const quint32 seed : {11u, 155u, 293u}) {
        k = {};
        // Each byte is corrupted with probability 0.004. Three fixed seeds keep the runs
        // repeatable.
        k.noise = 0.004;
        k.noiseSeed = seed;
        QTest::addRow("noise, seed %u", seed) << k;
    }
}

void TestConnect::recoversFrom()
{
    QFETCH(Knobs, knobs);
    Rig rig(knobs);
    QCOMPARE(rig.connect(), ConnectResult::Connected);
    QCOMPARE(rig.prompt.texts(), QStringList());
    QVERIFY(rig.link.bLinked);
    QCOMPARE(described(rig.link.stbInfo), described(defaultReceiver()));
    if (knobs.noise > 0)
        QVERIFY2(rig.receiver.flippedBytes() > 0, "the noise never struck");
    if (knobs.blockBehindAck) // taken as it came, not only once sent again
        QCOMPARE(rig.receiver.blocksResent(), 0);
}

void TestConnect::failsWithMessage_data()
{
    QTest::addColumn<Knobs>("knobs");
    QTest::addColumn<ConnectResult>("result");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    QTest::addColumn<prompt::Icon>("icon");
    QTest::addColumn<int>("wakeUps");
    QTest::addColumn<int>("requests");
    QTest::addColumn<qint64>("atLeastMs");

    // Ten attempts of the 2 s wait and five 50 ms passes.
    constexpr qint64 kWakeUpGivesUp = 10 * (2000 + 5 * 50);
    // The request and three resends, each waiting 100 polls of 20 ms.
    constexpr qint64 kRequestGivesUp = 4 * 100 * 20;

    Knobs k;
    k.silent = true;
    QTest::newRow("no answer") << k << ConnectResult::NoAnswer << u"Connect fail,Time out!!"_s << u"Err"_s
                               << prompt::Icon::Warning << 10 << 0 << kWakeUpGivesUp;
    k = {};
    k.wakeAnswer = QByteArray("\x15\x15x\x15\x15");
    // The longest run of NAKs here is two, so no attempt connects. Ten wake-ups are still spent,
    // but there is no lower bound on time.
    QTest::newRow("never three NAKs in a row")
        << k << ConnectResult::NoAnswer << u"Connect fail,Time out!!"_s << u"Err"_s << prompt::Icon::Warning << 10
        << 0 << qint64(0);
    k = {};
    k.ignoreFrames = true;
    QTest::newRow("request never acknowledged")
        << k << ConnectResult::NoAck << u"Get Product info ACK Timeout"_s << QString() << prompt::Icon::None << 1
        << 4 << kRequestGivesUp;
    k = {};
    k.frameNaks = 1000;
    QTest::newRow("request always refused")
        << k << ConnectResult::NoAck << u"Get Product info ACK Timeout"_s << QString() << prompt::Icon::None << 1
        << 11 << qint64(0);
    k = {};
    k.stopAfterBlocks = 3;
    QTest::newRow("reply stops") << k << ConnectResult::ReplyTimeout << u"Timeout Get Frame"_s << QString()
                                 << prompt::Icon::Warning << 1 << 1 << qint64(300 * 20);
    k = {};
    k.cancelAfterBlocks = 2;
    QTest::newRow("receiver cancels") << k << ConnectResult::RemoteCancelled
                                      << u"Remote user cancel, please reset STB."_s << QString()
                                      << prompt::Icon::None << 1 << 1 << qint64(0);
}

void TestConnect::failsWithMessage()
{
    QFETCH(Knobs, knobs);
    QFETCH(ConnectResult, result);
    QFETCH(QString, message);
    QFETCH(QString, title);
    QFETCH(prompt::Icon, icon);
    QFETCH(int, wakeUps);
    QFETCH(int, requests);
    QFETCH(qint64, atLeastMs);

    Rig rig(knobs);
    // What an earlier link left must not survive a failed one.
    rig.link.stbInfo = defaultReceiver();
    rig.link.strConfigFile = u"old.ini"_s;

    QCOMPARE(rig.connect(), result);
    expectOnlyMessage(rig.prompt, message, title, icon);
    expectUnlinked(rig);
    // Each wake-up writes "Link\r", and each product-info request is a frame filled with 0xFF.
    QCOMPARE(rig.line.written().count("Link\r"), wakeUps);
    QCOMPARE(framesOfType(rig.line.written(), xmodem::ProductInfoRequest, '\xFF'), requests);
    QVERIFY2(rig.clock.nowMs() >= atLeastMs, qPrintable(QString::number(rig.clock.nowMs())));
}

void TestConnect::pacedNaks_data()
{
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<ConnectResult>("result");
    QTest::addColumn<qint64>("fromMs");
    QTest::addColumn<qint64>("toMs");

    // Whatever comes within the 2 s after "Link" is read in one pass, so
    // three NAKs connect at the first attempt when they fit in it. Once
    // they do not, no pass ever sees three in a row: ten attempts of 2 s and
    // five short passes each, and the connect gives up.
    for (const int gap : {0, 10, 20, 50, 100, 500})
        QTest::addRow("NAKs %d ms apart", gap) << gap << ConnectResult::Connected << qint64(2 * gap)
                                               << qint64(2 * gap + 500);
    // At 1900 ms apart the third NAK would come at 3800 ms, past the 2 s pass. The run gives up
    // between 22500 and 24000 ms, which allows short passes of up to 80 ms.
    QTest::newRow("NAKs 1900 ms apart") << 1900 << ConnectResult::NoAnswer << qint64(10 * (2000 + 5 * 50))
                                        << qint64(10 * (2000 + 5 * 80));
    QTest::newRow("silent") << -1 << ConnectResult::NoAnswer << qint64(10 * (2000 + 5 * 50))
                            << qint64(10 * (2000 + 5 * 80));
}

void TestConnect::pacedNaks()
{
    QFETCH(int, gapMs);
    QFETCH(ConnectResult, result);
    QFETCH(qint64, fromMs);
    QFETCH(qint64, toMs);

    Knobs k;
    // A negative gap marks the silent row. The gap passed on is clamped to zero.
    k.silent = gapMs < 0;
    k.nakGapMs = std::max(gapMs, 0);
    Rig rig(k);
    QCOMPARE(rig.connect(), result);
    // A connect that succeeds wakes the receiver once; one that gives up does so ten times.
    QCOMPARE(rig.line.written().count("Link\r"), result == ConnectResult::Connected ? 1 : 10);
    QVERIFY2(rig.clock.nowMs() >= fromMs && rig.clock.nowMs() <= toMs, qPrintable(QString::number(rig.clock.nowMs())));
    if (result == ConnectResult::Connected)
        QCOMPARE(described(rig.link.stbInfo), described(defaultReceiver()));
    else
        expectOnlyMessage(rig.prompt, u"Connect fail,Time out!!"_s, u"Err"_s, prompt::Icon::Warning);
}

void TestConnect::portLost_data()
{
    QTest::addColumn<qint64>("atMs");
    QTest::addRow("right after it opens") << qint64(1);
    QTest::addRow("while waiting") << qint64(120);
}

void TestConnect::portLost()
{
    QFETCH(qint64, atMs);
    // Gone before it opens: a port that does not open, with its usual message.
    {
        Rig rig;
        // At time 0 the port is gone before it opens. That counts as a failed open and shows the
        // port-in-use message.
        rig.line.pullPlugAt(0);
        QCOMPARE(rig.connect(), ConnectResult::PortFailed);
        expectOnlyMessage(rig.prompt, PortInUseMessage(rig.hooks.comm), QString(), prompt::Icon::Information);
    }
    {
        Rig rig;
        rig.line.pullPlugAt(atMs);
        QCOMPARE(rig.connect(), ConnectResult::PortLost);
        expectOnlyMessage(rig.prompt, PortLostMessage(CommPortLabel(rig.hooks.comm)), QString(), prompt::Icon::Warning);
        expectUnlinked(rig);
        // Given up at once, not after the time-outs of a silent receiver.
        QVERIFY2(rig.clock.nowMs() < atMs + 200, qPrintable(QString::number(rig.clock.nowMs())));
    }
    // Gone while linked: Disconnect lets go of the link all the same (the
    // receiver, asleep, would not answer the frame anyway).
    Rig rig;
    // The linked state is set by hand, and the caption follows it at once.
    rig.link.bLinked = true;
    rig.link.stbInfo = defaultReceiver();
    QCOMPARE(rig.session.caption(), LinkedCaption(kTitle, rig.link.stbInfo));
    rig.line.pullPlugAt(atMs);
    QCOMPARE(rig.disconnect(), DisconnectResult::PortLost);
    expectOnlyMessage(rig.prompt, PortLostMessage(CommPortLabel(rig.hooks.comm)), QString(), prompt::Icon::Warning);
    expectUnlinked(rig);
    // Losing the port still resets the caption to the bare title.
    QCOMPARE(rig.session.caption(), kTitle);
    QVERIFY2(rig.clock.nowMs() < atMs + 200, qPrintable(QString::number(rig.clock.nowMs())));
}

void TestConnect::cancel_data()
{
    QTest::addColumn<LinkStep>("step");
    QTest::addColumn<Knobs>("knobs");
    QTest::addColumn<QStringList>("messages");

    // The receiver stalls in the step, so Cancel is what ends it.
    Knobs k;
    k.silent = true;
    QTest::newRow("wake-up") << LinkStep::WakeUp << k << QStringList();
    k = {};
    k.ignoreFrames = true;
    // Cancelling during the request still reports the acknowledgement time-out.
    QTest::newRow("request") << LinkStep::ProductInfoRequest << k << QStringList{u"Timeout Get ACK Prodinfo"_s};
    k = {};
    k.stopAfterBlocks = 1;
    QTest::newRow("reply") << LinkStep::ProductInfoReply << k << QStringList();
}

void TestConnect::cancel()
{
    QFETCH(LinkStep, step);
    QFETCH(Knobs, knobs);
    QFETCH(QStringList, messages);

    Rig rig(knobs);
    rig.hooks.progress = [&rig, step](LinkStep at) {
        if (at == step)
            rig.cancel = true;
    };
    QCOMPARE(rig.connect(), ConnectResult::Cancelled);
    QCOMPARE(rig.prompt.texts(), messages);
    // A cancelled connect clears the status text.
    QCOMPARE(rig.statuses.last(), QString());
    expectUnlinked(rig);
}

void TestConnect::refusesWhileLinked()
{
    Rig rig;
    rig.link.bLinked = true;
    rig.link.stbInfo = defaultReceiver();
    QCOMPARE(rig.connect(), ConnectResult::AlreadyLinked);
    expectOnlyMessage(rig.prompt, u"Please disconnect and reset STB!"_s, QString(), prompt::Icon::None);
    QVERIFY(rig.link.bLinked);
    QCOMPARE(rig.link.stbInfo.vendorName, u"quillmar"_s);
    // The connect is refused before the port is ever opened.
    QCOMPARE(rig.line.opens(), 0);
}

void TestConnect::portInUse_data()
{
    QTest::addColumn<bool>("disconnecting");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("message");
    QTest::addColumn<prompt::Icon>("icon");
    QTest::addColumn<QString>("status");

    // With no device name the message names the port by number, port 1.
    QTest::newRow("connect, COM port")
        << false << QString()
        << u"Serial port 1 has used by other application, please close the serial port and retry!"_s
        << prompt::Icon::Information << u"Connect with STB failed!"_s;
    QTest::newRow("disconnect, device")
        << true << u"/dev/ttyUSB3"_s
        << u"Serial port /dev/ttyUSB3 has used by other application, please close the serial port and retry!"_s
        << prompt::Icon::Warning << u"Disconnect with STB failed!"_s;
}

void TestConnect::portInUse()
{
    QFETCH(bool, disconnecting);
    QFETCH(QString, device);
    QFETCH(QString, message);
    QFETCH(prompt::Icon, icon);
    QFETCH(QString, status);

    Rig rig;
    rig.hooks.comm.strCommDevice = device;
    // Every open of the line fails from here on.
    rig.line.setOpenFails(true);
    if (disconnecting) {
        rig.link.bLinked = true;
        QCOMPARE(rig.disconnect(), DisconnectResult::PortFailed);
        // Nothing reached the receiver, so the link is not given up.
        QVERIFY(rig.link.bLinked);
    } else {
        QCOMPARE(rig.connect(), ConnectResult::PortFailed);
        QVERIFY(!rig.link.bLinked);
    }
    expectOnlyMessage(rig.prompt, message, QString(), icon);
    // The last status tells whether a connect or a disconnect failed.
    QCOMPARE(rig.statuses.last(), status);
}

void TestConnect::parseProductInfo_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<int>("dbBanks");
    QTest::addColumn<int>("backupFlag");
    QTest::addColumn<QString>("caption");

    const QByteArray base = VirtualReceiver::productInfo(defaultReceiver());
    // with copies the default reply and overwrites bytes at an offset. At 12 sits the big-endian
    // system type, at 14 the vendor, at 166 the database bank count followed by the backup flag.
    const auto with = [&base](int at, QByteArray bytes) { return QByteArray(base).replace(at, bytes.size(), bytes); };
    const QString dvbs = kTitle + u"  DVB-S quillmar"_s;

    QTest::newRow("default receiver") << base << true << u"quillmar"_s << 4 << 1 << dvbs;
    QTest::newRow("DVB-T") << with(12, QByteArray("\0\1", 2)) << true << u"quillmar"_s << 4 << 1
                           << kTitle + u"  DVB-T quillmar"_s;
    QTest::newRow("DVB-C") << with(12, QByteArray("\0\2", 2)) << true << u"quillmar"_s << 4 << 1
                           << kTitle + u"  DVB-C quillmar"_s;
    QTest::newRow("unknown system") << with(12, QByteArray("\0\7", 2)) << true << u"quillmar"_s << 4 << 1
                                    << kTitle + u"  quillmar"_s;
    // A reported 6 banks with the backup flag set come out as 5 banks, and a flag of 2 reads as 1.
    // Without the flag the 6 stay 6.
    QTest::newRow("backup flag 2 counts as 1") << with(166, QByteArray("\0\6\0\2", 4)) << true << u"quillmar"_s
                                               << 5 << 1 << dvbs;
    QTest::newRow("no backup") << with(166, QByteArray("\0\6\0\0", 4)) << true << u"quillmar"_s << 6 << 0 << dvbs;
    QTest::newRow("vendor fills its field")
        << with(14, "ABCDEFGHIJKLMNOP") << true << u"ABCDEFGHIJKLMNOP"_s << 4 << 1 << kTitle + u"  DVB-S ABCDEFGHIJKLMNOP"_s;
    QTest::newRow("Windows-1252 vendor") << with(14, QByteArray("\x80uro\0", 5)) << true << u"\u20acuro"_s << 4
                                         << 1 << kTitle + u"  DVB-S \u20acuro"_s;
    QTest::newRow("top bit in an offset") << with(104, "\x80") << false << QString() << 0 << 0 << kTitle;
    QTest::newRow("top bit in the last offset") << with(128, "\xff") << false << QString() << 0 << 0 << kTitle;
    // Zero database banks with the backup flag set are refused.
    QTest::newRow("backup but no database bank") << with(166, QByteArray("\0\0\0\1", 4)) << false << QString() << 0
                                                 << 0 << kTitle;
    // 1023 bytes is too short, so a reply must be at least 1024 bytes.
    QTest::newRow("short data") << base.left(1023) << false << QString() << 0 << 0 << kTitle;
}

void TestConnect::parseProductInfo()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, ok);
    QFETCH(QString, vendor);
    QFETCH(int, dbBanks);
    QFETCH(int, backupFlag);
    QFETCH(QString, caption);

    LinkSession session(nullptr, kTitle);
    LinkState &link = session.state();
    QCOMPARE(ParseProductInfo(link, data), ok);
    // Parsing alone sets the linked flag and, through the session, the caption. After a failure
    // the caption stays the bare title.
    QCOMPARE(link.bLinked, ok);
    QCOMPARE(link.stbInfo.vendorName, vendor);
    QCOMPARE(link.stbInfo.dbBanks, dbBanks);
    QCOMPARE(link.stbInfo.backupFlag, backupFlag);
    QCOMPARE(session.caption(), caption);
}

void TestConnect::disconnect_data()
{
    QTest::addColumn<bool>("connectFirst");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<DisconnectResult>("result");
    QTest::addColumn<QStringList>("messages");

    const QStringList noResponse{u"STB have no response, Please reset STB...."_s};
    QTest::newRow("acknowledged") << true << false << DisconnectResult::Acknowledged << QStringList();
    // The linked state is faked, so the receiver never linked and does not acknowledge the frame.
    QTest::newRow("receiver asleep") << false << false << DisconnectResult::NoResponse << noResponse;
    QTest::newRow("cancelled") << false << true << DisconnectResult::NoResponse << noResponse;
}

void TestConnect::disconnect()
{
    QFETCH(bool, connectFirst);
    QFETCH(bool, cancelled);
    QFETCH(DisconnectResult, result);
    QFETCH(QStringList, messages);

    Rig rig;
    if (connectFirst) {
        QCOMPARE(rig.connect(), ConnectResult::Connected);
    } else {
        rig.link.bLinked = true;
        rig.link.stbInfo = defaultReceiver();
        rig.link.strConfigFile = u"pelorine.ini"_s;
    }
    // The port goes the moment Cancel is seen.
    int passes = 0;
    bool droppedAtOnce = false;
    // The first progress call raises Cancel. The second shows whether the port was already closed
    // by then.
    rig.hooks.progress = [&](LinkStep) {
        if (!cancelled)
            return;
        if (++passes == 1)
            rig.cancel = true;
        else if (passes == 2)
            droppedAtOnce = !rig.line.isOpen();
    };
    QCOMPARE(rig.disconnect(), result);
    QCOMPARE(rig.prompt.texts(), messages);
    QCOMPARE(rig.statuses.last(), u"Disconnecting from STB......"_s);
    expectUnlinked(rig);
    QCOMPARE(rig.session.caption(), kTitle);
    // Exactly one disconnect frame, filled with kSub, goes out whichever way the disconnect ends.
    QCOMPARE(framesOfType(rig.line.written(), xmodem::Disconnect, char(xmodem::kSub)), 1);
    // The receiver counts a disconnect only when it was really linked.
    QCOMPARE(rig.receiver.disconnects(), int(connectFirst));
    if (cancelled)
        QVERIFY(droppedAtOnce);
    else
        QVERIFY(rig.line.written().endsWith('\r'));
}

void TestConnect::serialSettings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("baud");
    QTest::addColumn<char>("parity");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<double>("stopBits");

    QTest::newRow("usual") << u"115200,n,8,1"_s << true << 115200 << 'n' << 8 << 1.0;
    // Blanks around fields are ignored and the parity letter is lowered.
    QTest::newRow("blanks and capitals") << u" 9600 , E , 7 , 2 "_s << true << 9600 << 'e' << 7 << 2.0;
    QTest::newRow("one and a half") << u"4800,o,5,1.5"_s << true << 4800 << 'o' << 5 << 1.5;
    // In failing rows the expected values are placeholders, since the test returns before checking
    // them.
    QTest::newRow("empty") << QString() << false << 0 << 'n' << 0 << 0.0;
    QTest::newRow("three fields") << u"115200,n,8"_s << false << 0 << 'n' << 0 << 0.0;
    QTest::newRow("no speed") << u",n,8,1"_s << false << 0 << 'n' << 0 << 0.0;
    QTest::newRow("unknown parity") << u"115200,x,8,1"_s << false << 0 << 'n' << 0 << 0.0;
    QTest::newRow("nine data bits") << u"115200,n,9,1"_s << false << 0 << 'n' << 0 << 0.0;
    QTest::newRow("three stop bits") << u"115200,n,8,3"_s << false << 0 << 'n' << 0 << 0.0;
}

void TestConnect::serialSettings()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    const std::optional<SerialSettings> settings = SerialSettings::parse(text);
    QCOMPARE(settings.has_value(), ok);
    if (!ok)
        return;
    QTEST(settings->baudRate, "baud");
    QTEST(settings->parity, "parity");
    QTEST(settings->dataBits, "dataBits");
    QTEST(settings->stopBits, "stopBits");
}

void TestConnect::realProgramOnPseudoTerminal()
{
    // Skips the test when the simulator program is not available.
    STBSIM_OR_SKIP();
    TempAppPaths app;
    STBInfo receiver = defaultReceiver();
    receiver.productModel = u"ostrava"_s;
    const QString config = app.folder() + u"receiver.ini"_s;
    QVERIFY(stbsim::saveReceiverConfig(config, receiver));

    QProcess simulator;
    // --banks 128 sets the flash size the linked record must report.
    simulator.start(QStringLiteral(STBSIM_PROGRAM), {u"--config"_s, config, u"--banks"_s, u"128"_s});
    QVERIFY2(simulator.waitForStarted(), qPrintable(simulator.errorString()));
    // If a QVERIFY returns early, the guard still stops the simulator and waits for it.
    const auto stop = qScopeGuard([&simulator] {
        simulator.terminate();
        simulator.waitForFinished(5000);
    });
    // The simulator prints its pseudo-terminal's device path as its first line of output.
    QVERIFY(simulator.waitForReadyRead(5000));
    const QString device = QString::fromLocal8Bit(simulator.readLine()).trimmed();
    QVERIFY2(QFileInfo::exists(device), qPrintable(device));

    QtSerialPort port;
    SteadyClock clock;
    ScriptedPrompt prompt;
    std::atomic_bool cancel{false};
    LinkHooks hooks(cancel);
    hooks.comm.strCommDevice = device;

    LinkState link;
    QCOMPARE(ConnectSTB(link, app.paths().configFolder(), port, clock, prompt, hooks), ConnectResult::Connected);
    QCOMPARE(prompt.texts(), QStringList());
    QCOMPARE(link.stbInfo.productModel, u"ostrava"_s);
    QCOMPARE(link.stbInfo.totalFlashBanks, 128);
    QCOMPARE(link.stbInfo.vendorName, u"quillmar"_s);
    // The real port is also closed after linking, just as on the virtual line.
    QVERIFY(!port.isOpen());

    QCOMPARE(DisconnectSTB(link, port, clock, prompt, hooks), DisconnectResult::Acknowledged);
    QCOMPARE(prompt.texts(), QStringList());
    QVERIFY(!link.bLinked);

    simulator.terminate();
    // An explicit stop, so the test can check that the simulator exits normally with code 0.
    QVERIFY(simulator.waitForFinished(5000));
    QCOMPARE(simulator.exitStatus(), QProcess::NormalExit);
    QCOMPARE(simulator.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestConnect)
#include "test_connect.moc"
