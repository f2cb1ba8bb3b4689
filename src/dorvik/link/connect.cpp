// SPDX-License-Identifier: GPL-3.0-or-later
#include "connect.h"

#include "flashlayout/flashconfig.h"
#include "link/serialsettings.h"
#include "link/xmodem.h"
#include "platform/prompt.h"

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
// A refused reply block is NAKed once the line has been quiet this long
// (the rest of a damaged block has passed), at most after the limit.
constexpr int kReplyQuietMs = 60;
constexpr int kReplyQuietLimitMs = 1000;
// Without a byte for this long after a block, the answer to it (or the
// block sent again) went missing: NAK, rather than wait for a sender that
// tries again only after 10 s, beyond our idle limit.
constexpr int kReplyRenakMs = 2000;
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

    bool lost() const { return port.lost(); }
    // Nothing more to wait for: the user gave up or the port is gone.
    bool over() const { return cancelled() || port.lost(); }

    bool openPort()
    {
        if (port.isOpen())
            return true;
        const std::optional<SerialSettings> settings = SerialSettings::parse(hooks.comm.strCommSettings);
        const QString name = CommPortName(hooks.comm);
        return settings && port.open(name, *settings);
    }

    // Waits until input is waiting, ms have passed, the user cancels or the
    // port is gone. Used where the next step reads one byte.
    bool waitInput(int ms)
    {
        const qint64 end = now() + ms;
        for (;;) {
            if (port.bytesAvailable() > 0)
                return true;
            const qint64 left = end - now();
            if (left <= 0 || over())
                return false;
            if (port.waitForInput(static_cast<int>(std::min<qint64>(left, kCancelSliceMs))))
                return true;
        }
    }
};

enum class Step { Done, Failed, Cancelled, Lost };

Step stopped(const Session &s)
{
    return s.lost() ? Step::Lost : Step::Cancelled;
}

// Whether a read pass over these bytes would come to three NAKs in a row.
bool passFindsNaks(const QByteArray &input)
{
    int naks = 0;
    for (qsizetype i = 0; i < std::min<qsizetype>(input.size(), kWakePassMaxBytes); ++i) {
        naks = byteAt(input, i) == xmodem::kNak ? naks + 1 : 0;
        if (naks == kWakeNaks)
            return true;
    }
    return false;
}

// The fixed pauses of the wake-up. Bytes that arrive meanwhile are kept in
// input, which stands for the port's input buffer; the pause ends early only
// when the next read pass has its three NAKs there, never at the first byte:
// a receiver that paces its NAKs must still have them all read in one pass.
void pauseForNaks(Session &s, QByteArray &input, int ms)
{
    const qint64 end = s.now() + ms;
    for (;;) {
        input += s.port.read(s.port.bytesAvailable());
        if (passFindsNaks(input) || s.over())
            return;
        const qint64 left = end - s.now();
        if (left <= 0)
            return;
        s.port.waitForInput(static_cast<int>(std::min<qint64>(left, kCancelSliceMs)));
    }
}

// One read pass: bytes one at a time, a short pause after each, until three
// NAKs in a row, 200 bytes or nothing more waiting. The input is emptied
// afterwards whatever it held.
bool readPass(Session &s, QByteArray &input)
{
    int naks = 0;
    for (int read = 0; read < kWakePassMaxBytes && naks < kWakeNaks; ++read) {
        if (input.isEmpty())
            input = s.port.read(s.port.bytesAvailable());
        if (input.isEmpty())
            break;
        naks = byteAt(input, 0) == xmodem::kNak ? naks + 1 : 0;
        input.remove(0, 1);
        s.clock.sleep(kWakeBytePauseMs);
        s.progress(LinkStep::WakeUp);
    }
    input.clear();
    s.port.clear();
    return naks == kWakeNaks;
}

Step wakeUp(Session &s)
{
    QByteArray input;
    const int attempts = std::clamp(s.hooks.wakeAttempts, 1, kWakeAttempts);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        input.clear();
        s.port.clear();
        s.port.write("Link\r");
        pauseForNaks(s, input, kWakeWaitMs);
        for (int pass = 0; pass < kWakeReadPasses; ++pass) {
            if (s.over())
                return stopped(s);
            const bool naks = readPass(s, input);
            if (s.over())
                return stopped(s);
            if (naks) {
                SendByte(s.port, xmodem::kAck);
                return Step::Done;
            }
            pauseForNaks(s, input, kWakeBetweenPassesMs);
            s.progress(LinkStep::WakeUp);
        }
    }
    return s.over() ? stopped(s) : Step::Failed;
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
        if (s.over())
            return stopped(s);
        s.progress(LinkStep::ProductInfoRequest);
        // One byte at a time: what follows the ACK (a receiver may send its
        // first block right behind it) stays waiting for the reply's loop.
        if (s.waitInput(static_cast<int>(std::clamp<qint64>(deadline - s.now(), 0, kRequestPollMs)))) {
            const QByteArray got = s.port.read(1);
            const int byte = got.isEmpty() ? -1 : byteAt(got, 0);
            if (byte == xmodem::kAck)
                return Step::Done;
            if (byte == xmodem::kNak) {
                if (++nakResends > kRequestNakResends)
                    return Step::Failed;
                s.port.clear();
                s.port.write(frame);
                deadline = s.now() + kRequestPolls * kRequestPollMs;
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

enum class Reply { Done, TimedOut, RemoteCancelled, Cancelled, Lost };

enum class Block { New, Repeat, Refused };

// Refuses a reply block with NAK once what is left of it has passed: its
// bytes must not be read as SOH, EOT or CAN, and the sender sends the block
// again for each NAK, so one copy gets one.
void refuseBlock(Session &s)
{
    const qint64 until = s.now() + kReplyQuietLimitMs;
    qint64 quietFrom = s.now();
    for (;;) {
        if (s.port.bytesAvailable() > 0) {
            s.port.read(s.port.bytesAvailable());
            quietFrom = s.now();
        }
        const qint64 now = s.now();
        if (now - quietFrom >= kReplyQuietMs || now >= until || s.over())
            break;
        s.port.waitForInput(static_cast<int>(std::min<qint64>(kReplyQuietMs - (now - quietFrom), until - now)));
    }
    s.port.clear();
    SendByte(s.port, xmodem::kNak);
}

// Takes the rest of a block whose SOH has just been read, and answers it.
// A new block's data goes into the reply buffer at its place.
Block takeBlock(Session &s, std::uint8_t expected, int goodBlocks, QByteArray &reply)
{
    // Up to 200 pauses of 10 ms, ended as soon as the whole block is there.
    // What has come is taken at once, so every wait is for new bytes.
    QByteArray rest;
    const qint64 end = s.now() + qint64(kBlockPauses) * kBlockPauseMs;
    for (;;) {
        rest += s.port.read(kReplyBlockRest - rest.size());
        if (rest.size() >= kReplyBlockRest || s.now() >= end || s.lost())
            break;
        s.port.waitForInput(static_cast<int>(std::min<qint64>(end - s.now(), kBlockPauseMs)));
    }
    if (rest.size() < kReplyBlockRest) {
        refuseBlock(s); // a block cut short: a byte of it was lost
        return Block::Refused;
    }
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
    refuseBlock(s);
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
    qint64 heardMs = s.now(); // the last byte, or the last NAK
    for (;;) {
        if (s.over())
            return s.lost() ? Reply::Lost : Reply::Cancelled;
        if (askingCrc && s.now() >= nextCrcRequest) {
            SendByte(s.port, xmodem::kCrcRequest);
            nextCrcRequest = s.now() + kCrcRequestIntervalMs;
        }
        if (s.now() - idleSince > qint64(kReplyIdlePasses) * kReplyPassMs)
            return Reply::TimedOut;
        if (!askingCrc && s.now() - heardMs >= kReplyRenakMs) {
            SendByte(s.port, xmodem::kNak);
            heardMs = s.now();
        }
        s.progress(LinkStep::ProductInfoReply);
        if (!s.waitInput(kReplyPassMs))
            continue;
        heardMs = s.now();
        const QByteArray byte = s.port.read(1);
        if (byte.isEmpty())
            continue;
        switch (byteAt(byte, 0)) {
        case xmodem::kSoh: {
            askingCrc = false;
            const Block block = takeBlock(s, expected, goodBlocks, reply);
            heardMs = s.now();
            if (block == Block::New) {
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
            // A stray byte means the start of a block was lost on the line
            // (or is chatter): refused once the line is quiet.
            refuseBlock(s);
            heardMs = s.now();
            break;
        }
    }
}

// A layout file for the model, holding what the receiver told us.
void writeLayoutFile(LinkState &link, const QString &configFolder, Prompt &prompt)
{
    if (link.stbInfo.productModel.isEmpty())
        return;
    const QString path = CreateFlashConfig(prompt, configFolder, link.stbInfo.productModel);
    if (path.isEmpty())
        return;
    // A file left with the default layout would describe another receiver.
    if (!SaveFlashConfig(path, link.stbInfo)) {
        prompt.warning(u"Create Config File Failed!"_s);
        return;
    }
    link.strConfigFile = path;
}

// Every way out of the connect exchange after the port opened closes it.
ConnectReply ended(Session &s, ConnectResult result)
{
    s.port.close();
    return ConnectReply{result, STBInfo()};
}

ConnectReply lostPort(Session &s, Prompt &prompt)
{
    s.port.close();
    s.status(u"Connect with STB failed!"_s);
    prompt.warning(PortLostMessage(CommPortLabel(s.hooks.comm)));
    return ConnectReply{ConnectResult::PortLost, STBInfo()};
}

} // namespace

void SendByte(SerialPort &port, std::uint8_t value)
{
    if (port.isOpen()) {
        const char byte = static_cast<char>(value);
        port.write(QByteArrayView(&byte, 1));
    }
}

QString PortInUseMessage(const CommSettings &comm)
{
    return u"Serial port "_s + CommPortLabel(comm) + u" has used by other application, please close the serial port and retry!"_s;
}

QString PortOpenFailedMessage(const SerialPort &port, const QString &portName, const QString &busyMessage)
{
    const QString reason = port.openFailureReason();
    switch (port.openFailure()) {
    case PortOpenFailure::Busy:
        return busyMessage;
    case PortOpenFailure::Missing:
        return u"Serial port "_s + portName + u" does not exist: "_s + reason;
    case PortOpenFailure::Denied:
        return u"Serial port "_s + portName + u" cannot be opened for lack of rights: "_s + reason;
    case PortOpenFailure::Other:
        break;
    }
    return u"Serial port "_s + portName + u" cannot be opened: "_s + reason;
}

QString PortLostMessage(const QString &portName)
{
    return u"Serial port "_s + portName
           + u" is gone: the link with the STB is closed. Check the cable and the STB, then connect again."_s;
}

ConnectReply ReadReceiverInfo(SerialPort &port, Clock &clock, Prompt &prompt, const LinkHooks &hooks)
{
    Session s{port, clock, hooks};
    s.status(u"Connecting with STB......"_s);
    if (!s.openPort()) {
        s.status(u"Connect with STB failed!"_s);
        prompt.information(PortOpenFailedMessage(port, CommPortLabel(hooks.comm), PortInUseMessage(hooks.comm)));
        return ConnectReply{ConnectResult::PortFailed, STBInfo()};
    }

    const auto cancel = [&s] {
        s.status(QString());
        return ended(s, ConnectResult::Cancelled);
    };

    switch (wakeUp(s)) {
    case Step::Cancelled:
        return cancel();
    case Step::Lost:
        return lostPort(s, prompt);
    case Step::Failed:
        prompt.warning(u"Connect fail,Time out!!"_s, u"Err"_s);
        return ended(s, ConnectResult::NoAnswer);
    case Step::Done:
        break;
    }

    switch (requestProductInfo(s)) {
    case Step::Cancelled: {
        const ConnectReply reply = cancel();
        prompt.plain(u"Timeout Get ACK Prodinfo"_s);
        return reply;
    }
    case Step::Lost:
        return lostPort(s, prompt);
    case Step::Failed: {
        const ConnectReply reply = ended(s, ConnectResult::NoAck);
        prompt.plain(u"Get Product info ACK Timeout"_s);
        return reply;
    }
    case Step::Done:
        break;
    }

    QByteArray data;
    switch (receiveReply(s, data)) {
    case Reply::Cancelled:
        return cancel();
    case Reply::Lost:
        return lostPort(s, prompt);
    case Reply::TimedOut: {
        const ConnectReply reply = ended(s, ConnectResult::ReplyTimeout);
        prompt.warning(u"Timeout Get Frame"_s);
        return reply;
    }
    case Reply::RemoteCancelled: {
        prompt.plain(u"Remote user cancel, please reset STB."_s);
        const ConnectReply reply = ended(s, ConnectResult::RemoteCancelled);
        s.status(QString());
        return reply;
    }
    case Reply::Done:
        break;
    }

    port.close();
    const std::optional<STBInfo> info = ReadProductInfo(data);
    if (!info) {
        prompt.warning(u"Get system information failed!"_s);
        s.status(u"Connect with STB failed!"_s);
        return ConnectReply{ConnectResult::BadInfo, STBInfo()};
    }
    return ConnectReply{ConnectResult::Connected, *info};
}

void TakeReceiverInfo(LinkState &link, const STBInfo &info, const QString &configFolder, Prompt &prompt)
{
    link.stbInfo = info;
    link.bLinked = true;
    writeLayoutFile(link, configFolder, prompt);
}

ConnectResult ConnectSTB(LinkState &link, const QString &configFolder, SerialPort &port, Clock &clock, Prompt &prompt,
                         const LinkHooks &hooks)
{
    if (link.bLinked) {
        prompt.plain(u"Please disconnect and reset STB!"_s);
        return ConnectResult::AlreadyLinked;
    }
    const ConnectReply reply = ReadReceiverInfo(port, clock, prompt, hooks);
    if (reply.result == ConnectResult::Connected)
        TakeReceiverInfo(link, reply.info, configFolder, prompt);
    else if (reply.result != ConnectResult::PortFailed)
        ClearSTBInfo(link);
    return reply.result;
}

DisconnectResult SayGoodbye(SerialPort &port, Clock &clock, Prompt &prompt, const LinkHooks &hooks)
{
    Session s{port, clock, hooks};
    s.status(u"Disconnecting from STB......"_s);
    if (!s.openPort()) {
        s.status(u"Disconnect with STB failed!"_s);
        port.close();
        // A port that is gone will not come back for a retry: the link is
        // over. One another program holds may be freed, and keeps it.
        if (port.lost()) {
            prompt.warning(PortLostMessage(CommPortLabel(hooks.comm)));
            return DisconnectResult::PortLost;
        }
        prompt.warning(PortOpenFailedMessage(port, CommPortLabel(hooks.comm), PortInUseMessage(hooks.comm)));
        return DisconnectResult::PortFailed;
    }

    const QByteArray frame = xmodem::infoFrame(xmodem::Disconnect, QByteArray(xmodem::kInfoDataSize, char(xmodem::kSub)));
    port.clear();
    port.write(frame);
    int nakResends = 0;

    // A lone ACK is an answer: waiting for a second byte before reading
    // would report a receiver that did answer as silent.
    bool acknowledged = false;
    bool cancelSeen = false;
    const qint64 deadline = s.now() + kDisconnectPolls * kDisconnectPollMs;
    while (!acknowledged && s.now() < deadline && !s.lost()) {
        if (!cancelSeen && s.cancelled()) {
            // The user gave up on the receiver: the port is let go now and
            // the wait runs out on a closed port.
            cancelSeen = true;
            port.close();
        }
        s.progress(LinkStep::Disconnect);
        const int wait = static_cast<int>(std::min<qint64>(deadline - s.now(), kDisconnectPollMs));
        if (cancelSeen) {
            clock.sleep(wait);
            continue;
        }
        if (!s.waitInput(wait))
            continue;
        const QByteArray answer = port.read(port.bytesAvailable());
        acknowledged = answer.contains(char(xmodem::kAck));
        // A NAK asks for the frame again: the receiver read it damaged (or
        // with the rest of a transfer). The link is closed only once it said so.
        if (!acknowledged && answer.contains(char(xmodem::kNak)) && nakResends++ < kRequestNakResends) {
            port.clear();
            port.write(frame);
        }
    }
    const bool lost = !acknowledged && s.lost();
    if (lost)
        prompt.warning(PortLostMessage(CommPortLabel(hooks.comm)));
    else if (!acknowledged)
        prompt.warning(u"STB have no response, Please reset STB...."_s);

    SendByte(port, xmodem::kCr);
    port.close();
    if (lost)
        return DisconnectResult::PortLost;
    return acknowledged ? DisconnectResult::Acknowledged : DisconnectResult::NoResponse;
}

DisconnectResult DisconnectSTB(LinkState &link, SerialPort &port, Clock &clock, Prompt &prompt,
                               const LinkHooks &hooks)
{
    const DisconnectResult result = SayGoodbye(port, clock, prompt, hooks);
    if (result != DisconnectResult::PortFailed)
        ClearSTBInfo(link);
    return result;
}
