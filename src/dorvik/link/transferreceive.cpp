// SPDX-License-Identifier: GPL-3.0-or-later
// The receive engine of XModemTransfer.
#include "transfer.h"

#include "link/transferengine.h"
#include "link/xmodem.h"
#include "platform/prompt.h"
#include "ssu/ssuheader.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace transfer;
using namespace transfer::engine;
using namespace xmodem;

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
    dropInput();
    file.close();
    finishReceivedFile(file.fileName(), strFilename);
    unload();
    return result;
}

qint16 XModemTransfer::runReceiveEngine(QFile &file)
{
    dropInput();
    m_wholeBlocks = 0;
    m_longestGapMs = 0;
    m_pauseGapMs = 0;
    updateGap();
    m_restOwed = false;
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
        if (available() <= 0 && !waitInput(kReceivePollMs))
            ++m_silence;

        while (available() > 0) {
            const QByteArray got = take(1);
            if (got.isEmpty())
                break;
            const auto byte = static_cast<std::uint8_t>(got.at(0));
            if (byte == kSoh || byte == kStx) {
                m_strayFromMs = -1;
                m_restOwed = false;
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
            } else if (m_restOwed) {
                // The rest of a short block that has had its answer, come
                // later than the sender's usual pause: let it pass unanswered.
                m_restOwed = false;
                waitForQuiet(m_gapMs, kResyncLimitMs);
                break;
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
// The longest wait between bytes of a block that comes whole is learnt.
bool XModemTransfer::readPacket(QByteArray &packet, int need)
{
    m_lastByteMs = m_clock.nowMs();
    qint64 longestGap = 0;
    for (;;) {
        const QByteArray got = take(need - packet.size());
        const qint64 now = m_clock.nowMs();
        if (!got.isEmpty()) {
            packet += got;
            longestGap = std::max(longestGap, now - m_lastByteMs);
            m_lastByteMs = now;
        }
        if (packet.size() >= need) {
            ++m_wholeBlocks;
            m_longestGapMs = std::max(m_longestGapMs, longestGap);
            updateGap();
            return true;
        }
        const qint64 left = m_lastByteMs + m_gapMs - now;
        if (left <= 0 && available() <= 0)
            return false;
        if (left > 0)
            waitInput(int(left));
    }
}

void XModemTransfer::updateGap()
{
    const qint64 chars = m_gapFloorMs - kGapFloorMs;
    const qint64 seen = m_wholeBlocks == 0 ? kFirstGapMs + chars : m_gapFloorMs + 2 * m_longestGapMs;
    m_gapMs = int(std::min<qint64>(std::max(seen, m_pauseGapMs), kGapCeilingMs));
}

// Whether a whole packet (number, complement, data, check) is a block sent
// as it should be.
static bool intactPacket(const QByteArray &packet, bool crcBlock)
{
    const auto at = [&packet](qsizetype i) { return int(static_cast<std::uint8_t>(packet.at(i))); };
    const int dataSize = crcBlock ? kBlockDataSize : kInfoPayloadSize;
    const auto *data = reinterpret_cast<const std::uint8_t *>(packet.constData() + 2);
    const int check = crcBlock ? at(2 + dataSize) * 256 + at(3 + dataSize) : at(2 + dataSize);
    return at(0) + at(1) == 255 && XModem_CompareCheckSum(crcBlock, data, dataSize, check, 0);
}

// A short block has had its NAK, the one answer it gets. Whether the sender
// had only paused shows in what comes next: the bytes it lacked, making it
// whole. Then the pause is learnt and the rest dropped (the sender sends the
// block again for the NAK). Otherwise what came is the start of what
// follows, read again from the top, and the rest, if it still comes, goes
// unanswered.
void XModemTransfer::settleShortCopy(const QByteArray &packet, int need)
{
    const qint64 lastByteMs = m_lastByteMs;
    const qint64 until = m_clock.nowMs() + kGapCeilingMs;
    const qsizetype missing = need - packet.size();
    qint64 firstLateMs = -1;
    QByteArray rest;
    while (rest.size() < missing) {
        const QByteArray got = take(missing - rest.size());
        if (!got.isEmpty() && firstLateMs < 0)
            firstLateMs = m_clock.nowMs();
        rest += got;
        const qint64 left = until - m_clock.nowMs();
        if (rest.size() >= missing || left <= 0 || m_port.lost() || m_bCancelled)
            break;
        waitInput(int(left));
    }
    if (rest.size() == missing && intactPacket(packet + rest, packet.size() > 0 && need == 2 + kBlockDataSize + 2)) {
        m_pauseGapMs = std::max(m_pauseGapMs, m_gapFloorMs + (firstLateMs - lastByteMs) * 3 / 2);
        updateGap();
        m_restOwed = false;
        return;
    }
    m_pending.prepend(rest);
    m_restOwed = true;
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
        if (!errorStep(0))
            return false;
        settleShortCopy(packet, need);
        return true;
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
        dropInput();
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
        dropInput();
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
        giveUp();
        return false;
    }
    waitForQuiet(quietMs, kResyncLimitMs);
    writeByte(kNak);
    return true;
}

// Left unanswered, the sender would go on sending into a line no one reads
// and miss the next command: tell it we gave up, as loudly as a cancel, and
// let the line fall quiet, so that the frame that follows (a disconnect) is
// not read with the CANs as one damaged frame.
void XModemTransfer::giveUp()
{
    dropInput();
    m_port.write(QByteArray(kUnloadCanCount, static_cast<char>(kCan)));
    waitForQuiet(kQuietAfterCanMs, kResyncLimitMs);
}

// True when no byte follows within m_gapMs: the byte just read was sent on
// its own.
bool XModemTransfer::byteAlone()
{
    return available() <= 0 && !waitInput(m_gapMs) && available() <= 0;
}

// CAN where a block should start: a cancel when it comes alone or with more
// CAN bytes only.
bool XModemTransfer::cancelAlone()
{
    for (;;) {
        if (byteAlone())
            return true;
        const QByteArray more = take(available());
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
