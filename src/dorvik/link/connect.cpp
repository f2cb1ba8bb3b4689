#include "connect.h"

#include "flashlayout/flashconfig.h"
#include "link/serialsettings.h"
#include "link/xmodem.h"
#include "platform/prompt.h"
#include "shell/documentstate.h"
#include "ssu/ansi.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// The wake-up: "Link" + CR, answered with three NAKs in a row.
constexpr int kWakeAttempts = 10;
constexpr int kWakeWaitMs = 2000;
constexpr int kWakeReadPasses = 5;
constexpr int kWakePassMaxBytes = 200;
constexpr int kWakeBytePauseMs = 10;
constexpr int kWakeBetweenPassesMs = 50;
constexpr int kWakeNaks = 3;

// The product information request and its acknowledgement.
constexpr int kRequestPollMs = 20;
constexpr int kRequestPolls = 100;
constexpr int kRequestTimeoutResends = 3;
// Around the CAN that clears a half-taken request before it is sent again.
constexpr int kCancelLeadMs = 10;
constexpr int kCancelSettleMs = 50;
// A receiver that refuses every frame would otherwise keep us resending
// until someone presses Cancel, and the command line has no Cancel.
constexpr int kRequestNakResends = 10;

// The reply: 128-byte blocks with an 8-bit checksum, asked for with C.
constexpr int kReplyPassMs = 20;
constexpr int kReplyIdlePasses = 300;
constexpr int kCrcRequestIntervalMs = 100;
constexpr int kBlockPauseMs = 10;
constexpr int kBlockPauses = 200;
constexpr int kReplyBlockSize = 128;
constexpr int kReplyBlockRest = 2 + kReplyBlockSize + 1; // number, complement, data, checksum
constexpr int kReplySize = 1024;

// The disconnect frame's acknowledgement.
constexpr int kDisconnectPollMs = 50;
constexpr int kDisconnectPolls = 51;

// Long waits are cut into slices so Cancel is seen within this time.
constexpr int kCancelSliceMs = 100;

std::uint8_t byteAt(const QByteArray &bytes, qsizetype i)
{
    return static_cast<std::uint8_t>(bytes.at(i));
}

// One run of an engine: the line, the clock and the window it reports to.
struct Session {
    SerialPort &port;
    Clock &clock;
    const LinkHooks &hooks;

    bool cancelled() const { return hooks.cancelled.load(); }
    qint64 now() { return clock.nowMs(); }

    void status(const QString &text) const
    {
        if (hooks.setStatus)
            hooks.setStatus(text);
    }

    void progress(LinkStep step) const
    {
        if (hooks.progress)
            hooks.progress(step);
    }

    bool openPort()
    {
        if (port.isOpen())
            return true;
        const std::optional<SerialSettings> settings = SerialSettings::parse(GetCommSettings());
        return settings && port.open(CommPortName(), *settings);
    }

    // Waits until input is waiting, ms have passed or the user cancels.
    bool waitInput(int ms)
    {
        const qint64 end = now() + ms;
        for (;;) {
            if (port.bytesAvailable() > 0)
                return true;
            const qint64 left = end - now();
            if (left <= 0 || cancelled())
                return false;
            if (port.waitForInput(static_cast<int>(std::min<qint64>(left, kCancelSliceMs))))
                return true;
        }
    }
};

enum class Step { Done, Failed, Cancelled };

Step wakeUp(Session &s)
{
    for (int attempt = 0; attempt < kWakeAttempts; ++attempt) {
        s.port.clear();
        s.port.write("Link\r");
        s.waitInput(kWakeWaitMs);
        for (int pass = 0; pass < kWakeReadPasses; ++pass) {
            if (s.cancelled())
                return Step::Cancelled;
            int naks = 0;
            for (int read = 0; read < kWakePassMaxBytes && naks < kWakeNaks && s.port.bytesAvailable() > 0;
                 ++read) {
                const QByteArray byte = s.port.read(1);
                naks = !byte.isEmpty() && byteAt(byte, 0) == xmodem::kNak ? naks + 1 : 0;
                s.clock.sleep(kWakeBytePauseMs);
                s.progress(LinkStep::WakeUp);
            }
            s.port.clear();
            if (s.cancelled())
                return Step::Cancelled;
            if (naks == kWakeNaks) {
                SendByte(s.port, xmodem::kAck);
                return Step::Done;
            }
            s.waitInput(kWakeBetweenPassesMs);
            s.progress(LinkStep::WakeUp);
        }
    }
    return s.cancelled() ? Step::Cancelled : Step::Failed;
}

Step requestProductInfo(Session &s)
{
    const QByteArray frame = xmodem::infoFrame(xmodem::ProductInfoRequest, QByteArray(xmodem::kInfoDataSize, '\xFF'));
    s.port.clear();
    s.port.write(frame);

    // The polls are counted in clock time: a wait that ends early on stray
    // bytes must not make the time-out shorter, nor a stream of them endless.
    qint64 deadline = s.now() + kRequestPolls * kRequestPollMs;
    int timeoutResends = 0;
    int nakResends = 0;
    for (;;) {
        if (s.cancelled())
            return Step::Cancelled;
        s.progress(LinkStep::ProductInfoRequest);
        if (s.waitInput(static_cast<int>(std::clamp<qint64>(deadline - s.now(), 0, kRequestPollMs)))) {
            const QByteArray got = s.port.read(s.port.bytesAvailable());
            for (const char c : got) {
                const auto byte = static_cast<std::uint8_t>(c);
                if (byte == xmodem::kAck)
                    return Step::Done;
                if (byte == xmodem::kNak) {
                    if (++nakResends > kRequestNakResends)
                        return Step::Failed;
                    s.port.clear();
                    s.port.write(frame);
                    deadline = s.now() + kRequestPolls * kRequestPollMs;
                    break;
                }
            }
        }
        if (s.now() < deadline)
            continue;
        if (timeoutResends == kRequestTimeoutResends)
            return Step::Failed;
        ++timeoutResends;
        s.clock.sleep(kCancelLeadMs);
        SendByte(s.port, xmodem::kCan);
        s.clock.sleep(kCancelSettleMs);
        s.port.clear();
        s.port.write(frame);
        deadline = s.now() + kRequestPolls * kRequestPollMs;
    }
}

enum class Reply { Done, TimedOut, RemoteCancelled, Cancelled };

enum class Block { New, Repeat, Refused };

// Takes the rest of a block whose SOH has just been read, and answers it.
// A new block's data goes into the reply buffer at its place.
Block takeBlock(Session &s, std::uint8_t expected, int goodBlocks, QByteArray &reply)
{
    for (int i = 0; i < kBlockPauses && s.port.bytesAvailable() < kReplyBlockRest; ++i)
        s.clock.sleep(kBlockPauseMs);
    if (s.port.bytesAvailable() < kReplyBlockRest)
        return Block::Refused; // what did come is dropped as stray bytes on the next passes
    const QByteArray rest = s.port.read(kReplyBlockRest);
    const std::uint8_t number = byteAt(rest, 0);
    const auto *data = reinterpret_cast<const std::uint8_t *>(rest.constData() + 2);
    const bool intact = number + byteAt(rest, 1) == 255
                        && XModem_CompareCheckSum(false, data, kReplyBlockSize, byteAt(rest, kReplyBlockRest - 1), 0);
    if (intact && number == expected) {
        SendByte(s.port, xmodem::kAck);
        // Blocks beyond the eighth are acknowledged but not kept.
        if (goodBlocks * kReplyBlockSize < kReplySize)
            reply.replace(goodBlocks * kReplyBlockSize, kReplyBlockSize,
                          QByteArrayView(rest.constData() + 2, kReplyBlockSize));
        return Block::New;
    }
    // A block sent again because our ACK was lost: acknowledge it once more
    // and keep what we have, or the receiver resends it until we time out.
    if (intact && goodBlocks > 0 && number == static_cast<std::uint8_t>(expected - 1)) {
        SendByte(s.port, xmodem::kAck);
        return Block::Repeat;
    }
    // What still waits belongs to the damaged block; left there, its bytes
    // would be read as SOH, EOT or CAN.
    s.port.clear();
    SendByte(s.port, xmodem::kNak);
    return Block::Refused;
}

Reply receiveReply(Session &s, QByteArray &reply)
{
    reply = QByteArray(kReplySize, '\0');
    std::uint8_t expected = 1;
    int goodBlocks = 0;
    // tmrLink: C every 100 ms of clock time until the first block starts.
    bool askingCrc = true;
    qint64 nextCrcRequest = s.now() + kCrcRequestIntervalMs;
    // Idle passes are counted in clock time, as in requestProductInfo.
    qint64 idleSince = s.now();
    for (;;) {
        if (s.cancelled())
            return Reply::Cancelled;
        if (askingCrc && s.now() >= nextCrcRequest) {
            SendByte(s.port, xmodem::kCrcRequest);
            nextCrcRequest = s.now() + kCrcRequestIntervalMs;
        }
        if (s.now() - idleSince > qint64(kReplyIdlePasses) * kReplyPassMs)
            return Reply::TimedOut;
        s.progress(LinkStep::ProductInfoReply);
        if (!s.waitInput(kReplyPassMs))
            continue;
        const QByteArray byte = s.port.read(1);
        if (byte.isEmpty())
            continue;
        switch (byteAt(byte, 0)) {
        case xmodem::kSoh: {
            askingCrc = false;
            if (takeBlock(s, expected, goodBlocks, reply) == Block::New) {
                ++goodBlocks;
                ++expected; // after 255 comes 0
                idleSince = s.now();
            }
            break;
        }
        case xmodem::kEot:
            SendByte(s.port, xmodem::kAck);
            return Reply::Done;
        case xmodem::kCan:
            return Reply::RemoteCancelled;
        default:
            // A stray byte means the start of a block was lost on the line:
            // the rest of it must not be read as SOH, EOT or CAN. The
            // receiver sends the block again when no answer comes.
            s.port.clear();
            break;
        }
    }
}

// What every way out of Connect after the port opened has in common.
void endUnlinked(Session &s)
{
    s.port.close();
    g_bLinked = false;
}

// A layout file for the model, holding what the receiver told us.
void writeLayoutFile(Prompt &prompt)
{
    if (g_STBInfo.productModel.isEmpty())
        return;
    const QString path = CreateFlashConfig(prompt, g_STBInfo.productModel);
    if (path.isEmpty())
        return;
    // A file left with the default layout would describe another receiver.
    if (!SaveFlashConfig(path)) {
        prompt.warning(u"Create Config File Failed!"_s);
        return;
    }
    g_strConfigFile = path;
}

} // namespace

void SendByte(SerialPort &port, std::uint8_t value)
{
    if (port.isOpen()) {
        const char byte = static_cast<char>(value);
        port.write(QByteArrayView(&byte, 1));
    }
}

QString PortInUseMessage()
{
    const QString port = g_strCommDevice.isEmpty() ? QString::number(g_nCommPort) : g_strCommDevice;
    return u"Serial port "_s + port + u" has used by other application, please close the serial port and retry!"_s;
}

ConnectResult ConnectSTB(SerialPort &port, Clock &clock, Prompt &prompt, const LinkHooks &hooks)
{
    Session s{port, clock, hooks};
    if (g_bLinked) {
        prompt.plain(u"Please disconnect and reset STB!"_s);
        return ConnectResult::AlreadyLinked;
    }
    s.status(u"Connecting with STB......"_s);
    if (!s.openPort()) {
        s.status(u"Connect with STB failed!"_s);
        prompt.information(PortInUseMessage());
        return ConnectResult::PortFailed;
    }
    ClearSTBInfo();

    const auto cancel = [&s] {
        endUnlinked(s);
        s.status(QString());
        return ConnectResult::Cancelled;
    };

    switch (wakeUp(s)) {
    case Step::Cancelled:
        return cancel();
    case Step::Failed:
        prompt.warning(u"Connect fail,Time out!!"_s, u"Err"_s);
        endUnlinked(s);
        return ConnectResult::NoAnswer;
    case Step::Done:
        break;
    }

    switch (requestProductInfo(s)) {
    case Step::Cancelled:
        cancel();
        prompt.plain(u"Timeout Get ACK Prodinfo"_s);
        return ConnectResult::Cancelled;
    case Step::Failed:
        endUnlinked(s);
        prompt.plain(u"Get Product info ACK Timeout"_s);
        return ConnectResult::NoAck;
    case Step::Done:
        break;
    }

    QByteArray reply;
    switch (receiveReply(s, reply)) {
    case Reply::Cancelled:
        return cancel();
    case Reply::TimedOut:
        endUnlinked(s);
        prompt.warning(u"Timeout Get Frame"_s);
        return ConnectResult::ReplyTimeout;
    case Reply::RemoteCancelled:
        prompt.plain(u"Remote user cancel, please reset STB."_s);
        endUnlinked(s);
        s.status(QString());
        return ConnectResult::RemoteCancelled;
    case Reply::Done:
        break;
    }

    port.close();
    if (!ParseProductInfo(reply)) {
        g_bLinked = false;
        prompt.warning(u"Get system information failed!"_s);
        s.status(u"Connect with STB failed!"_s);
        return ConnectResult::BadInfo;
    }
    g_strCaption = LinkedCaption(g_strAppTitle, g_STBInfo);
    writeLayoutFile(prompt);
    return ConnectResult::Connected;
}

DisconnectResult DisconnectSTB(SerialPort &port, Clock &clock, Prompt &prompt, const LinkHooks &hooks)
{
    Session s{port, clock, hooks};
    s.status(u"Disconnecting from STB......"_s);
    if (!s.openPort()) {
        s.status(u"Disconnect with STB failed!"_s);
        port.close();
        prompt.warning(PortInUseMessage());
        return DisconnectResult::PortFailed;
    }

    port.clear();
    port.write(xmodem::infoFrame(xmodem::Disconnect, QByteArray(xmodem::kInfoDataSize, char(xmodem::kSub))));

    // A lone ACK is an answer: waiting for a second byte before reading
    // would report a receiver that did answer as silent.
    bool acknowledged = false;
    bool cancelSeen = false;
    const qint64 deadline = s.now() + kDisconnectPolls * kDisconnectPollMs;
    while (!acknowledged && s.now() < deadline) {
        if (!cancelSeen && s.cancelled()) {
            // The user gave up on the receiver: the link is dropped now and
            // the wait runs out on a closed port.
            cancelSeen = true;
            port.close();
            g_bLinked = false;
        }
        s.progress(LinkStep::Disconnect);
        const int wait = static_cast<int>(std::min<qint64>(deadline - s.now(), kDisconnectPollMs));
        if (cancelSeen) {
            clock.sleep(wait);
            continue;
        }
        if (s.waitInput(wait))
            acknowledged = port.read(port.bytesAvailable()).contains(char(xmodem::kAck));
    }
    if (!acknowledged)
        prompt.warning(u"STB have no response, Please reset STB...."_s);

    SendByte(port, xmodem::kCr);
    port.close();
    ClearSTBInfo();
    g_strCaption = g_strAppTitle;
    return acknowledged ? DisconnectResult::Acknowledged : DisconnectResult::NoResponse;
}

bool ParseProductInfo(const QByteArray &data)
{
    if (data.size() < kReplySize)
        return false;
    const auto *p = reinterpret_cast<const std::uint8_t *>(data.constData());
    bool good = true;
    const auto u16 = [p](int at) { return (p[at] << 8) | p[at + 1]; };
    const auto u32 = [p, &good](int at) -> qint64 {
        const std::uint32_t v = (std::uint32_t(p[at]) << 24) | (std::uint32_t(p[at + 1]) << 16)
                                | (std::uint32_t(p[at + 2]) << 8) | std::uint32_t(p[at + 3]);
        // The receiver information keeps signed 32-bit numbers.
        if (v & 0x80000000u)
            good = false;
        return qint64(v);
    };
    const auto text = [&data](int at, int size) {
        QByteArrayView field(data.constData() + at, size);
        const qsizetype nul = field.indexOf('\0');
        return ssu::fromAnsi(nul < 0 ? field : field.first(nul));
    };

    STBInfo info;
    info.systemType = u16(12);
    info.vendorName = text(14, 16);
    info.chipName = text(30, 8);
    info.productModel = text(38, 16);
    info.softwareVersion = text(54, 8);
    info.nimType = text(62, 16);
    info.totalFlashBanks = u16(78);
    info.sdramSize = u16(80);
    info.e2promSize = u16(82);
    info.loaderStart = u16(84);
    info.loaderBanks = u16(86);
    info.app1Start = u16(88);
    info.app1Banks = u16(90);
    info.app2Start = u16(92);
    info.app2Banks = u16(94);
    info.wallpaperStart = u16(96);
    info.wallpaperBanks = u16(98);
    info.shareStart = u16(100);
    info.shareBanks = u16(102);
    info.powerOnLogoOffset = u32(104);
    info.defaultDbOffset = u32(108);
    info.systemParameterOffset = u32(112);
    info.remoteKeyOffset = u32(116);
    info.gpioOffset = u32(120);
    info.tvLogoOffset = u32(124);
    info.radioLogoOffset = u32(128);
    info.caStart = u16(160);
    info.caBanks = u16(162);
    info.dbStart = u16(164);
    const int dbBanksWithBackup = u16(166);
    info.backupFlag = u16(168) > 1 ? 1 : u16(168);
    info.dbVersion = u16(172);
    // A backup bank the database count does not hold would leave -1 banks
    // for every later bank calculation.
    if (!good || dbBanksWithBackup < info.backupFlag)
        return false;
    info.dbBanks = dbBanksWithBackup - info.backupFlag;

    g_STBInfo = info;
    g_bLinked = true;
    return true;
}

void ClearSTBInfo()
{
    g_STBInfo = STBInfo();
    g_strConfigFile.clear();
    g_bLinked = false;
}

QString LinkedCaption(const QString &appTitle, const STBInfo &info)
{
    static const char16_t *const systems[] = {u"DVB-S ", u"DVB-T ", u"DVB-C "};
    const QString system = info.systemType >= 0 && info.systemType <= 2
                               ? QString::fromUtf16(systems[info.systemType]) : QString();
    return appTitle + u"  "_s + system + info.vendorName;
}
