// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer.h"

#include "link/xmodem.h"
#include "platform/prompt.h"
#include "ssu/ssuheader.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;
using namespace transfer;
using namespace xmodem;

namespace {

// The file length less this is what the size limit and the statistics count.
constexpr qint64 kUncountedBytes = 16;

constexpr int kSendPollMs = 20;
constexpr int kSendSilenceLimit = 501; // polls: about 10 s at 20 ms
// While the receiver writes its flash it sends busy bytes; the poll grows by
// 4 ms per 64 KB bank so the silence limit covers the programming time.
constexpr double kBusyMsPerBank = 4.0;

constexpr int kReceivePollMs = 20;
constexpr int kReceiveSilenceLimit = 100; // about 2 s
// The receive engine's waits follow the speed of the line. At 115200 baud a
// character takes 87 µs, and the bytes of a block come back to back; USB
// serial adapters hand them over in chunks, a few milliseconds apart while a
// block streams in and at most 16 ms late (their latency timer). So a pause
// of kGapFloorMs plus kGapChars characters means the sender has stopped: a
// block that has not come whole by then is short (a byte was lost), and
// bytes that are not a block have all passed.
constexpr int kGapFloorMs = 20;
constexpr int kGapChars = 16;
// After a whole block that is refused the sender is already waiting for
// its answer: the line only has to be seen quiet for a moment before the
// NAK, in case something more is on its way.
constexpr int kWholeQuietFloorMs = 2;
constexpr int kWholeQuietChars = 8;
// A line that never falls quiet is NAKed anyway once this is up.
constexpr int kResyncLimitMs = 3000;
constexpr int kErrorLimit = 10;

constexpr int kCancelPauseMs = 10;
constexpr int kUnloadCanCount = 5;
constexpr int kTickMs = 1000;

// SerialPort only tells us that open failed. The numbers are the ones the
// classic Windows serial control and runtime give for a port that cannot be
// opened and a path that cannot be written.
constexpr int kPortOpenErrorNumber = 8002;
constexpr int kFileAccessErrorNumber = 75;

const QString kSendCaption = u"Send file with 1K-XModem CRC protocol."_s;
const QString kReceiveCaption = u"Receive data with 1K-XModem CRC protocol."_s;

// Milliseconds that `chars` characters take on a line with these settings.
double charsMs(const SerialSettings &settings, int chars)
{
    const double bits = 1 + settings.dataBits + (settings.parity == 'n' ? 0 : 1) + settings.stopBits;
    return chars * bits * 1000.0 / std::max(settings.baudRate, 1);
}

QString hhnnss(qint64 ms)
{
    const qint64 seconds = std::max<qint64>(0, ms / 1000);
    return u"%1:%2:%3"_s.arg(seconds / 3600, 2, 10, QChar(u'0'))
        .arg(seconds / 60 % 60, 2, 10, QChar(u'0'))
        .arg(seconds % 60, 2, 10, QChar(u'0'));
}

// "###,###": thousands grouped, and nothing at all for zero.
QString thousands(double value)
{
    const qint64 n = qRound64(value);
    if (n == 0)
        return {};
    QString digits = QString::number(std::llabs(n));
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    return n < 0 ? u"-"_s + digits : digits;
}

QString kb(qint64 bytes)
{
    return QString::number(qRound64(static_cast<double>(bytes) / 1024.0)) + u"KB"_s;
}

QString hex4(int value)
{
    return u"%1"_s.arg(value, 4, 16, QChar(u'0')).toUpper();
}

} // namespace

// Timer1 and Timer2 of the window: driven by the engine's clock, so the
// statistics follow virtual time in tests and need no event loop.
class XModemTransfer::Statistics {
public:
    explicit Statistics(Clock &clock) : m_clock(clock) {}

    void start()
    {
        m_on = true;
        m_startMs = m_clock.nowMs();
        m_nextMs = m_startMs + kTickMs;
        lastElapsedMs = 0;
        lastPosition = 0;
    }
    bool isOn() const { return m_on; }
    qint64 startMs() const { return m_startMs; }
    // True once for every tick that has come due since the last call; ticks
    // missed while the engine was busy fold into one, as timers do.
    bool due()
    {
        if (!m_on)
            return false;
        const qint64 now = m_clock.nowMs();
        if (now < m_nextMs)
            return false;
        m_elapsedMs = now - m_startMs;
        while (m_nextMs <= now)
            m_nextMs += kTickMs;
        return true;
    }
    qint64 elapsedMs() const { return m_elapsedMs; }

    // For the receive rate: the change since the last tick.
    qint64 lastElapsedMs = 0;
    qint64 lastPosition = 0;

private:
    Clock &m_clock;
    bool m_on = false;
    qint64 m_startMs = 0;
    qint64 m_nextMs = 0;
    qint64 m_elapsedMs = 0;
};

XModemTransfer::XModemTransfer(SerialPort &port, Clock &clock, Prompt &prompt,
                               const std::atomic_bool &cancelled, QString portName,
                               SerialSettings settings, TransferView view)
    : m_port(port)
    , m_clock(clock)
    , m_prompt(prompt)
    , m_bCancelled(cancelled)
    , m_portName(std::move(portName))
    , m_settings(settings)
    , m_view(std::move(view))
    , m_gapMs(kGapFloorMs + int(std::ceil(charsMs(m_settings, kGapChars))))
    , m_wholeQuietMs(kWholeQuietFloorMs + int(std::ceil(charsMs(m_settings, kWholeQuietChars))))
    , m_blockLineMs(std::max(0, int(charsMs(m_settings, xmodem::kBlockSize)) - 1))
{
}

void XModemTransfer::show(Field field, const QString &text) const
{
    if (m_view.setText)
        m_view.setText(field, text);
}

void XModemTransfer::showProgress(qint64 value, qint64 maximum) const
{
    if (m_view.setProgress)
        m_view.setProgress(value, maximum);
}

void XModemTransfer::writeByte(std::uint8_t byte)
{
    const char c = static_cast<char>(byte);
    m_port.write(QByteArrayView(&c, 1));
}

bool XModemTransfer::openPort()
{
    if (m_port.isOpen() || m_port.open(m_portName, m_settings))
        return true;
    m_prompt.warning(u"Error "_s + QString::number(kPortOpenErrorNumber) + u":"_s + u"\n"_s
                     + u"The port "_s + m_portName + u" cannot be opened."_s);
    m_port.close();
    m_outcome = Outcome::PortFailed;
    return false;
}

// What the window does as it unloads: the receiver hears of a cancel once
// more, loudly, in case it missed the first CAN in a block it was reading.
void XModemTransfer::unload()
{
    if (!m_port.isOpen())
        return;
    m_port.clear();
    if (m_bCancelled)
        m_port.write(QByteArray(kUnloadCanCount, static_cast<char>(kCan)));
    m_port.close();
}

// ---------------------------------------------------------------- sending

bool transfer::CheckSendable(Prompt &prompt, const QString &path, qint64 limit)
{
    if (!XModem_CheckSSUFile_CRC(path)) {
        prompt.warning(u"File CRC Err "_s);
        return false;
    }
    const qint64 total = QFileInfo(path).size() - kUncountedBytes;
    if (total > limit) {
        prompt.warning(u"The file size, "_s + QString::number(total) + u", is too large. The size should be in "_s
                           + QString::number(limit) + u" bytes."_s,
                       u"Send File"_s);
        return false;
    }
    return true;
}

qint16 XModemTransfer::SendFile(const QString &strFilename, const QString &strDummyFile, qint64 nLimitLength)
{
    m_bStop = false;
    m_outcome = Outcome::Refused;
    if (!CheckSendable(m_prompt, strFilename, nLimitLength))
        return kResultDone;
    m_fileLength = QFileInfo(strFilename).size();
    m_nTotal = m_fileLength - kUncountedBytes;

    const QString shown = strDummyFile.isEmpty() ? strFilename : strDummyFile;
    if (m_view.setPath)
        m_view.setPath(shown);
    show(Field::Send, u"0"_s + u"KB"_s + u" / "_s + kb(m_fileLength));
    if (m_view.showView)
        m_view.showView(Mode::Send, kSendCaption);

    QFile file(strFilename);
    const qint16 result = runSendEngine(file);
    file.close();
    unload();
    return result;
}

void XModemTransfer::startSend(QFile &file, Statistics &timer1)
{
    timer1.start();
    if (m_firstBlockMs < 0)
        m_firstBlockMs = m_clock.nowMs();
    m_nRemain = m_fileLength;
    showProgress(0, m_fileLength);
    file.seek(0);
    m_blockNumber = 1;
    sendNextBlock(file);
    m_blockRetries = 0;
    m_totalRetries = 0;
    showCount(Field::RetryCount, 0);
    showCount(Field::TotalRetryCount, 0);
}

void XModemTransfer::sendNextBlock(QFile &file)
{
    // A short read pads the block; the receiver goes by the header's length.
    const QByteArray data = file.read(kBlockDataSize);
    m_block = xmodem::dataBlock(m_blockNumber, data);
    writeBlock();
    m_nRemain -= kBlockDataSize;
    show(Field::Send, kb(file.pos()) + u" / "_s + kb(m_fileLength));
}

void XModemTransfer::writeBlock()
{
    m_port.write(m_block);
    m_blockOutMs = m_clock.nowMs() + m_blockLineMs;
}

qint16 XModemTransfer::runSendEngine(QFile &file)
{
    // It passed its CRC check a moment ago; unreadable now, it fails the same.
    if (!file.open(QIODevice::ReadOnly)) {
        m_prompt.warning(u"File CRC Err "_s);
        return kResultDone;
    }
    if (!openPort())
        return kResultStopped;

    int poll = kSendPollMs;
    int silence = 0;
    bool eotSent = false;
    Statistics timer1(m_clock);
    m_firstBlockMs = -1;
    m_transferMs = 0;
    startSend(file, timer1);

    for (;;) {
        if (timer1.due()) {
            const qint64 elapsed = timer1.elapsedMs();
            // Past the last block the count runs below zero: nothing remains.
            const qint64 remain = std::max<qint64>(0, m_nRemain);
            const qint64 sent = m_nTotal - remain;
            show(Field::SpendTime, hhnnss(elapsed));
            if (sent > 0)
                show(Field::ExpectRemainTime,
                     hhnnss(qRound64(static_cast<double>(elapsed) / static_cast<double>(sent) * static_cast<double>(remain))));
            if (elapsed >= kTickMs)
                show(Field::TransferRate, thousands(static_cast<double>(sent) * 1000.0 / static_cast<double>(elapsed)) + u" bps"_s);
        }
        if (m_bStop)
            return kResultStopped;
        if (m_bCancelled) {
            m_clock.sleep(kCancelPauseMs);
            writeByte(kCan);
            m_prompt.information(u"User cancel..."_s);
            m_outcome = Outcome::UserCancelled;
            return kResultUserCancelled;
        }
        if (silence >= kSendSilenceLimit) {
            m_prompt.warning(u"Send timeout!"_s);
            m_outcome = Outcome::TimedOut;
            return kResultDone;
        }
        if (m_port.bytesAvailable() <= 0) {
            if (!m_port.waitForInput(poll))
                ++silence;
            continue;
        }
        const QByteArray got = m_port.read(1);
        if (got.isEmpty())
            continue;

        switch (static_cast<std::uint8_t>(got.at(0))) {
        case kAck:
            m_port.clear();
            if (!eotSent) {
                showCount(Field::Package, m_blockNumber);
                showProgress(std::min(file.pos(), m_fileLength), m_fileLength);
                if (m_nRemain < 1) {
                    writeByte(kEot);
                    m_port.clear();
                    eotSent = true;
                } else {
                    ++m_blockNumber;
                    showCount(Field::Package, m_blockNumber);
                    sendNextBlock(file);
                    showCount(Field::RetryCount, 0);
                    showCount(Field::TotalRetryCount, m_totalRetries);
                    if (m_blockRetries > 0)
                        show(Field::ErrorMessage, QString());
                    m_blockRetries = 0;
                }
            }
            silence = 0;
            break;
        case kNak:
            if (eotSent)
                break;
            writeBlock();
            show(Field::ErrorMessage, u"Block "_s + QString::number(m_blockNumber) + u" refused, sent again."_s);
            showCount(Field::RetryCount, ++m_blockRetries);
            showCount(Field::TotalRetryCount, ++m_totalRetries);
            break;
        case kCan:
            if (eotSent)
                break;
            m_prompt.information(u"Receiver cancelled the transfer!!"_s);
            m_bStop = true;
            m_outcome = Outcome::PeerCancelled;
            return kResultStopped;
        case kCrcRequest:
            // The receiver lost track and wants the file from the start.
            if (!eotSent)
                startSend(file, timer1);
            break;
        case kBusy:
            if (eotSent) {
                writeByte(kAck);
                m_port.clear();
            }
            poll = std::max(kSendPollMs,
                            static_cast<int>(qRound64(static_cast<double>(m_fileLength) / 65536.0 * kBusyMsPerBank)));
            break;
        case kSuccess:
            if (!eotSent)
                break;
            finishSendFigures();
            writeByte(kAck);
            m_prompt.information(u"Update Success!"_s, u"Info"_s);
            m_outcome = Outcome::Updated;
            return kResultDone;
        case kFailure:
            if (!eotSent)
                break;
            finishSendFigures();
            m_prompt.warning(u"Update fail!"_s, u"Info"_s);
            writeByte(kAck);
            m_outcome = Outcome::UpdateFailed;
            return kResultDone;
        default:
            // Once the block is out, a byte that is no answer is an ACK or a
            // NAK damaged on the line. Sending the block again is right for
            // both (a receiver acknowledges a block it already has), and
            // beats waiting for the receiver to ask again.
            if (eotSent || m_clock.nowMs() < m_blockOutMs)
                break;
            writeBlock();
            show(Field::ErrorMessage,
                 u"Block "_s + QString::number(m_blockNumber) + u" answer garbled, sent again."_s);
            showCount(Field::RetryCount, ++m_blockRetries);
            showCount(Field::TotalRetryCount, ++m_totalRetries);
            break;
        }
    }
}

// The verdict has come: the figures of the whole transfer, however short it
// was, before the message about it waits for a click.
void XModemTransfer::finishSendFigures()
{
    m_transferMs = std::max<qint64>(1, m_clock.nowMs() - m_firstBlockMs);
    show(Field::SpendTime, hhnnss(m_transferMs));
    show(Field::ExpectRemainTime, hhnnss(0));
    show(Field::TransferRate,
         thousands(static_cast<double>(m_nTotal) * 1000.0 / static_cast<double>(m_transferMs)) + u" bps"_s);
}

// -------------------------------------------------------------- receiving

qint16 XModemTransfer::ReceiveFile(const QString &strFilename)
{
    m_bStop = false;
    m_outcome = Outcome::NotRun;
    if (!openPort())
        return kResultStopped;

    if (m_view.setPath)
        m_view.setPath(strFilename);
    if (m_view.showView)
        m_view.showView(Mode::Receive, kReceiveCaption);
    // What arrives goes into a file of its own beside the target, which is
    // replaced only by a file that came whole with its CRC right: a failed,
    // timed-out or cancelled receive leaves what was there as it was, and
    // nothing beside it.
    const QFileInfo target(strFilename);
    QTemporaryFile file(target.absoluteDir().filePath(u"."_s + target.fileName() + u".XXXXXX.part"_s));
    if (!file.open()) {
        m_prompt.warning(u"Error "_s + QString::number(kFileAccessErrorNumber) + u":"_s + u"\n"_s + file.errorString());
        m_port.close();
        m_outcome = Outcome::PortFailed;
        return kResultStopped;
    }

    const qint16 result = runReceiveEngine(file);
    m_port.clear();
    file.close();
    finishReceivedFile(file.fileName(), strFilename);
    unload();
    return result;
}

qint16 XModemTransfer::runReceiveEngine(QFile &file)
{
    m_port.clear();
    m_errors = 0;
    m_totalErrors = 0;
    m_repeats = 0;
    showCount(Field::RetryCount, 0);
    showCount(Field::TotalRetryCount, 0);
    writeByte(kCrcRequest);
    int expected = 1;
    m_silence = 0;
    m_timer3 = true;
    m_strayFromMs = -1;
    m_transferMs = 0;
    Statistics timer2(m_clock);

    for (;;) {
        if (timer2.due()) {
            const qint64 elapsed = timer2.elapsedMs();
            const qint64 position = file.pos();
            show(Field::Timer, hhnnss(elapsed));
            if (position == timer2.lastPosition || elapsed <= timer2.lastElapsedMs)
                show(Field::Rate, u"0"_s + u" bps"_s);
            else
                show(Field::Rate, thousands(static_cast<double>(position - timer2.lastPosition) * 1000.0
                                            / static_cast<double>(elapsed - timer2.lastElapsedMs))
                                      + u" bps"_s);
            show(Field::Data, kb(position));
            timer2.lastElapsedMs = elapsed;
            timer2.lastPosition = position;
        }
        if (m_silence > kReceiveSilenceLimit) {
            show(Field::ErrorMessage, u"Receive package time out!"_s);
            m_silence = 0;
            m_strayFromMs = -1;
            if (!errorStep(m_wholeQuietMs))
                return kResultStopped;
        }
        if (m_bCancelled) {
            m_clock.sleep(kCancelPauseMs);
            writeByte(kCan);
            m_prompt.plain(u"User cancel transmittion."_s);
            m_outcome = Outcome::UserCancelled;
            return kResultUserCancelled;
        }
        if (m_port.bytesAvailable() <= 0 && !m_port.waitForInput(kReceivePollMs))
            ++m_silence;

        while (m_port.bytesAvailable() > 0) {
            const QByteArray got = m_port.read(1);
            if (got.isEmpty())
                break;
            const auto byte = static_cast<std::uint8_t>(got.at(0));
            if (byte == kSoh || byte == kStx) {
                m_strayFromMs = -1;
                if (!timer2.isOn())
                    timer2.start();
                if (!receiveBlock(byte, file, expected))
                    return kResultStopped;
            } else if (byte == kEot && byteAlone()) {
                if (timer2.isOn()) {
                    // The figures of the whole transfer, however short.
                    m_transferMs = std::max<qint64>(1, m_clock.nowMs() - timer2.startMs());
                    show(Field::Timer, hhnnss(m_transferMs));
                    show(Field::Rate, thousands(static_cast<double>(file.pos()) * 1000.0
                                                / static_cast<double>(m_transferMs))
                                          + u" bps"_s);
                    show(Field::Data, kb(file.pos()));
                }
                writeByte(kAck);
                m_outcome = Outcome::Received;
                return kResultDone;
            } else if (byte == kCan && cancelAlone()) {
                m_prompt.information(u"Sender cancelled the transfer!!"_s);
                m_bStop = true;
                m_outcome = Outcome::PeerCancelled;
                return kResultStopped;
            } else if (!m_timer3 || byte == kEot || byte == kCan) {
                // Where a block should start: the rest of one whose start
                // was lost. Let it pass, then ask for the block again.
                show(Field::ErrorMessage, u"Block start lost."_s);
                if (!errorStep(m_gapMs))
                    return kResultStopped;
                break;
            } else if (strayUntilTimeout()) {
                break;
            }
        }
        if (m_bStop)
            return kResultStopped;
    }
}

// Before the first block stray bytes are dropped, but a line that never
// stops babbling must not hold the time-out off for ever: the time they keep
// coming counts as silence. True when that time is up.
bool XModemTransfer::strayUntilTimeout()
{
    const qint64 now = m_clock.nowMs();
    if (m_strayFromMs < 0) {
        m_strayFromMs = now;
        return false;
    }
    if (now - m_strayFromMs <= qint64(kReceiveSilenceLimit) * kReceivePollMs)
        return false;
    m_silence = kReceiveSilenceLimit + 1;
    return true;
}

// Takes bytes into packet until it holds `need`, or until no byte has come
// for m_gapMs. What has arrived is taken at once, so every wait is for new
// bytes, and a wait that ends empty looks once more before it counts: a
// slow reader must not call a block short whose bytes are already here.
bool XModemTransfer::readPacket(QByteArray &packet, int need)
{
    qint64 lastByteMs = m_clock.nowMs();
    for (;;) {
        const QByteArray got = m_port.read(need - packet.size());
        const qint64 now = m_clock.nowMs();
        if (!got.isEmpty()) {
            packet += got;
            lastByteMs = now;
        }
        if (packet.size() >= need)
            return true;
        const qint64 left = lastByteMs + m_gapMs - now;
        if (left <= 0 && m_port.bytesAvailable() <= 0)
            return false;
        if (left > 0)
            m_port.waitForInput(int(left));
    }
}

// Reads the rest of a block whose first byte was `header`; false when the
// transfer has to end.
bool XModemTransfer::receiveBlock(int header, QFile &file, int &expected)
{
    const bool crcBlock = header == kStx;
    const int dataSize = crcBlock ? kBlockDataSize : kInfoPayloadSize;
    const int need = 2 + dataSize + (crcBlock ? 2 : 1);

    QByteArray packet;
    if (!readPacket(packet, need)) {
        show(Field::ErrorMessage, u"Packet length "_s + QString::number(packet.size()) + u" is not enough."_s);
        m_silence = 0;
        // The line has just been quiet for m_gapMs.
        return errorStep(0);
    }

    const auto at = [&packet](int i) { return static_cast<int>(static_cast<std::uint8_t>(packet.at(i))); };
    const int number = at(0);
    const int complement = at(1);
    if (number + complement != 255) {
        show(Field::ErrorMessage, u"Block numbers ["_s + QString::number(number, 16).toUpper() + u":"_s
                                      + QString::number(complement, 16).toUpper() + u"] are not match."_s);
        return errorStep(m_wholeQuietMs);
    }
    if (number == expected % 256) {
        const QByteArray data = packet.mid(2, dataSize);
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(data.constData());
        const int check = crcBlock ? at(need - 2) * 256 + at(need - 1) : at(need - 1);
        bool good = XModem_CompareCheckSum(crcBlock, bytes, dataSize, check, 0);
        // Having asked with C, a standard sender closes its 128-byte blocks
        // (lrzsz sends the tail of a file in them) with a CRC-16 rather than
        // the checksum: one byte more, the first of which is already here.
        if (!good && !crcBlock && readPacket(packet, need + 1))
            good = XModem_CompareCheckSum(true, bytes, dataSize, check * 256 + at(need), 0);
        if (!good) {
            const int computed = crcBlock ? xmodem::crc16(bytes, kBlockDataSize) : xmodem::checksum8(bytes, kInfoPayloadSize);
            show(Field::ErrorMessage, u"Checksum not match!! ["_s + hex4(check) + u":"_s + hex4(computed) + u"]"_s);
            return errorStep(m_wholeQuietMs);
        }
        file.write(data);
        showCount(Field::Package, expected);
        showCount(Field::RetryCount, 0);
        showCount(Field::TotalRetryCount, m_totalErrors);
        show(Field::ErrorMessage, QString());
        m_timer3 = false;
        m_port.clear();
        writeByte(kAck);
        m_errors = 0;
        m_repeats = 0;
        ++expected;
        m_silence = 0;
    } else if (number == (expected + 255) % 256) {
        // Our ACK got lost and the sender repeats: we have the data already.
        // A sender that repeats it for ever does not hear us: past the error
        // limit the repeats count as errors and end the transfer as bad
        // blocks do.
        if (++m_repeats > kErrorLimit)
            return errorStep(m_wholeQuietMs);
        m_port.clear();
        writeByte(kAck);
        m_silence = 0;
    } else {
        show(Field::ErrorMessage, u"Packet number error!! ["_s + QString::number(expected) + u":"_s
                                      + QString::number(number) + u"]"_s);
        return errorStep(m_wholeQuietMs);
    }
    return true;
}

// A refused block: NAK it once the line has been quiet for quietMs, or give
// up after too many in a row. False when the transfer has to end.
bool XModemTransfer::errorStep(int quietMs)
{
    ++m_errors;
    ++m_totalErrors;
    showCount(Field::RetryCount, m_errors);
    showCount(Field::TotalRetryCount, m_totalErrors);
    if (m_errors > kErrorLimit) {
        m_prompt.warning(u"Too many errors!!"_s);
        m_bStop = true;
        m_outcome = Outcome::TooManyErrors;
        // Left unanswered, the receiver would go on sending into a line no
        // one reads and miss the next command: tell it we gave up, as loudly
        // as a cancel, so that a disconnect finds it listening.
        m_port.clear();
        m_port.write(QByteArray(kUnloadCanCount, static_cast<char>(kCan)));
        return false;
    }
    waitForQuiet(quietMs);
    writeByte(kNak);
    return true;
}

// Drops what arrives until the line has been quiet for quietMs, or at most
// kResyncLimitMs.
void XModemTransfer::waitForQuiet(int quietMs)
{
    const qint64 until = m_clock.nowMs() + kResyncLimitMs;
    qint64 quietFrom = m_clock.nowMs();
    for (;;) {
        if (m_port.bytesAvailable() > 0) {
            m_port.read(m_port.bytesAvailable());
            quietFrom = m_clock.nowMs();
        }
        const qint64 now = m_clock.nowMs();
        if (now - quietFrom >= quietMs || now >= until)
            break;
        m_port.waitForInput(int(std::min<qint64>(quietMs - (now - quietFrom), until - now)));
    }
    m_port.clear();
}

// True when no byte follows within m_gapMs: the byte just read was sent on
// its own.
bool XModemTransfer::byteAlone()
{
    return m_port.bytesAvailable() <= 0 && !m_port.waitForInput(m_gapMs) && m_port.bytesAvailable() <= 0;
}

// CAN where a block should start: a cancel when it comes alone or with more
// CAN bytes only.
bool XModemTransfer::cancelAlone()
{
    for (;;) {
        if (byteAlone())
            return true;
        const QByteArray more = m_port.read(m_port.bytesAvailable());
        if (more.count(static_cast<char>(kCan)) != more.size())
            return false;
    }
}

// XModem only moves whole blocks, so the file arrives padded to the next
// 1024 bytes. The SSU header knows the real length: cut the file to it when
// the value is believable, so the received file opens and its CRC (in the
// last four bytes) is where the check looks for it.
void XModemTransfer::finishReceivedFile(const QString &path, const QString &target)
{
    QFile file(path);
    if (file.open(QIODevice::ReadWrite)) {
        const qint64 received = file.size();
        const QByteArray header = file.read(ssu::kHeaderSize);
        if (header.size() == ssu::kHeaderSize) {
            const qint64 length = ssu::readBigEndian32(
                reinterpret_cast<const std::uint8_t *>(header.constData()) + ssu::field::kFileLength);
            if (length >= ssu::kHeaderSize + ssu::kCrcSize && length < received)
                file.resize(length);
        }
        file.close();
    }
    if (!XModem_CheckSSUFile_CRC(path)) {
        m_prompt.warning(u"File CRC Err "_s);
        if (m_outcome == Outcome::Received)
            m_outcome = Outcome::DamagedFile;
    }
    if (m_outcome != Outcome::Received)
        return;
    // Replaced in one step: a full disk or a failing write leaves the old
    // file whole.
    QFile whole(path);
    QSaveFile out(target);
    const bool saved = whole.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly)
                       && out.write(whole.readAll()) == whole.size() && out.commit();
    if (!saved) {
        m_prompt.warning(u"Error "_s + QString::number(kFileAccessErrorNumber) + u":"_s + u"\n"_s
                         + (out.error() != QFileDevice::NoError ? out.errorString() : whole.errorString()));
        m_outcome = Outcome::PortFailed;
    }
}
