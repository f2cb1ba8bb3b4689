// SPDX-License-Identifier: GPL-3.0-or-later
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
#include <cmath>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;
using namespace transfer;
using namespace xmodem;
using namespace transfer::engine;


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
    , m_gapFloorMs(kGapFloorMs + int(std::ceil(charsMs(m_settings, kGapChars))))
    , m_gapMs(m_gapFloorMs)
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
// more, loudly, in case it missed the first CAN in a block it was reading,
// and the port stays open until the line has fallen quiet, so that the
// next frame on it is not read as part of the transfer.
void XModemTransfer::unload()
{
    if (!m_port.isOpen())
        return;
    m_port.clear();
    if (m_bCancelled) {
        m_port.write(QByteArray(kUnloadCanCount, static_cast<char>(kCan)));
        waitForQuiet(kQuietAfterCanMs, kResyncLimitMs);
    }
    m_port.close();
}

// Lets the line fall quiet for quietMs, dropping what arrives, for at most
// limitMs.
void XModemTransfer::waitForQuiet(int quietMs, int limitMs)
{
    const qint64 until = m_clock.nowMs() + limitMs;
    qint64 quietFrom = m_clock.nowMs();
    for (;;) {
        if (m_port.bytesAvailable() > 0) {
            m_port.read(m_port.bytesAvailable());
            quietFrom = m_clock.nowMs();
        }
        const qint64 now = m_clock.nowMs();
        if (now - quietFrom >= quietMs || now >= until || m_port.lost())
            break;
        m_port.waitForInput(int(std::min<qint64>(quietMs - (now - quietFrom), until - now)));
    }
    m_pending.clear();
    m_port.clear();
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
    m_copiesOut = 0;
    m_answersIn = 0;
    m_lateAnswers = 0;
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
    ++m_copiesOut;
    m_lastStrayMs = -1;
    // Written behind what is still going out, it leaves after that.
    const qint64 start = std::max(m_clock.nowMs(), m_lineFreeMs);
    m_blockOutMs = start + m_blockLineMs;
    m_lineFreeMs = m_blockOutMs + 1;
}

void XModemTransfer::resendBlock(const QString &why)
{
    writeBlock();
    show(Field::ErrorMessage, u"Block "_s + QString::number(m_blockNumber) + why);
    showCount(Field::RetryCount, ++m_blockRetries);
    showCount(Field::TotalRetryCount, ++m_totalRetries);
}

// An ACK or NAK that a copy of the block before still owed: it comes while
// the current block is still on its way out, before the receiver can have
// read it. True when the answer just read is such a one, and is dropped.
bool XModemTransfer::lateAnswer()
{
    if (m_lateAnswers <= 0)
        return false;
    if (m_clock.nowMs() >= m_blockOutMs) {
        m_lateAnswers = 0;
        return false;
    }
    --m_lateAnswers;
    return true;
}

// C where an answer is due: the receiver asks for the file from the start
// when it sends C alone (or only Cs); a C in a line of text is chatter.
bool XModemTransfer::requestAlone()
{
    for (;;) {
        if (available() <= 0 && !waitInput(m_gapMs) && available() <= 0)
            return true;
        const QByteArray next = take(1);
        if (next.isEmpty())
            return true;
        if (static_cast<std::uint8_t>(next.at(0)) != kCrcRequest) {
            m_pending.prepend(next); // read again as what it is
            return false;
        }
    }
}

// A byte that is no answer where the block's answer is due. True once the
// receiver has babbled for as long as the silence limit allows.
bool XModemTransfer::strayAnswer(int poll, int &silence)
{
    const qint64 now = m_clock.nowMs();
    if (now < m_blockOutMs)
        return false; // our own block is still on its way: line noise
    m_lastStrayMs = now;
    if (m_strayFromMs < 0)
        m_strayFromMs = now;
    if (now - m_strayFromMs < qint64(kSendSilenceLimit) * poll)
        return false;
    silence = kSendSilenceLimit;
    return true;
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
    m_pending.clear();
    m_lineFreeMs = 0;
    m_strayFromMs = -1;
    m_lastStrayMs = -1;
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
        if (available() <= 0) {
            if (m_lastStrayMs >= 0 && !eotSent) {
                // Bytes that were no answer, and the line has fallen quiet:
                // the answer came damaged, or not at all.
                const qint64 quiet = m_clock.nowMs() - m_lastStrayMs;
                if (quiet >= kLateAnswerQuietMs)
                    resendBlock(u" answer garbled, sent again."_s);
                else
                    waitInput(int(std::min<qint64>(poll, kLateAnswerQuietMs - quiet)));
                continue;
            }
            if (!waitInput(poll))
                ++silence;
            continue;
        }
        const QByteArray got = take(1);
        if (got.isEmpty())
            continue;
        const auto byte = static_cast<std::uint8_t>(got.at(0));
        const bool answer = byte == kAck || byte == kNak || byte == kCan || byte == kBusy || byte == kSuccess
                            || byte == kFailure || (byte == kCrcRequest && (eotSent || requestAlone()));
        if (!answer) {
            strayAnswer(poll, silence);
            continue;
        }
        m_strayFromMs = -1;
        m_lastStrayMs = -1;
        if ((byte == kAck || byte == kNak) && !eotSent && lateAnswer())
            continue;

        switch (byte) {
        case kAck:
            dropInput();
            if (!eotSent) {
                showCount(Field::Package, m_blockNumber);
                showProgress(std::min(file.pos(), m_fileLength), m_fileLength);
                if (m_nRemain < 1) {
                    writeByte(kEot);
                    dropInput();
                    eotSent = true;
                } else {
                    // Copies of this block the receiver has not answered
                    // yet will be answered while the next one goes out.
                    const int owed = std::max(0, m_copiesOut - m_answersIn - 1);
                    m_copiesOut = 0;
                    m_answersIn = 0;
                    ++m_blockNumber;
                    showCount(Field::Package, m_blockNumber);
                    sendNextBlock(file);
                    m_lateAnswers = owed;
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
            ++m_answersIn;
            resendBlock(u" refused, sent again."_s);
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
                dropInput();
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

// ------------------------------------------------------------------ input

qint64 XModemTransfer::available()
{
    return m_pending.size() + std::max<qint64>(0, m_port.bytesAvailable());
}

QByteArray XModemTransfer::take(qint64 maxSize)
{
    QByteArray out = m_pending.left(maxSize);
    m_pending.remove(0, out.size());
    if (out.size() < maxSize)
        out += m_port.read(maxSize - out.size());
    return out;
}

bool XModemTransfer::waitInput(int ms)
{
    return !m_pending.isEmpty() || m_port.waitForInput(ms);
}

void XModemTransfer::dropInput()
{
    m_pending.clear();
    m_port.clear();
}
