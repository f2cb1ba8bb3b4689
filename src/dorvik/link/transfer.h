// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/serialport.h"

#include <QFile>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

class Prompt;

// The 1K-XModem CRC transfers of frmXModem: the window owns one
// XModemTransfer, calls SendFile or ReceiveFile on its worker thread and
// shows what the engine reports through TransferView. The engines are plain
// polling loops over SerialPort and Clock, so tests run them against a
// scripted line on virtual time.
namespace transfer {

enum class Mode { Send = 1, Receive = 2 };

// The labels of the two views. The send view has Package, Send, the retry
// counts, ErrorMessage and the three statistics; the receive view Package,
// the retry counts, ErrorMessage, Timer, Rate and Data.
enum class Field {
    Package,
    Send,
    RetryCount,
    TotalRetryCount,
    ErrorMessage,
    SpendTime,
    ExpectRemainTime,
    TransferRate,
    Timer,
    Rate,
    Data,
};

// How a transfer ended, finer than the 16-bit result the callers get.
enum class Outcome {
    NotRun,
    Refused,        // the file failed its checks before anything was sent
    PortFailed,     // the port or the file to receive into did not open, or
                    // the received file could not be put in place
    Updated,        // sent, and the receiver reports its flash written
    UpdateFailed,   // sent, and the receiver reports it could not write it
    Received,       // received whole, CRC right
    DamagedFile,    // received, but the CRC of what arrived is wrong
    TimedOut,
    PeerCancelled,
    TooManyErrors,
    UserCancelled,
};

// What the window shows. Every hook is optional; the engine calls them from
// its own thread, so the window forwards them by queued signals.
struct TransferView {
    // Which view to show and the window caption.
    std::function<void(Mode mode, const QString &caption)> showView;
    // The "Pathname:" box and its tooltip.
    std::function<void(const QString &path)> setPath;
    std::function<void(Field field, const QString &text)> setText;
    // The send progress bar, in bytes of the file.
    std::function<void(qint64 value, qint64 maximum)> setProgress;
};

// The results of SendFile and ReceiveFile.
inline constexpr qint16 kResultUserCancelled = -2;
inline constexpr qint16 kResultStopped = -1;
inline constexpr qint16 kResultDone = 0;

// The limit Dorvik sends files under: 8 MB for the file less 16 bytes.
inline constexpr qint64 kSendLimit = 8388608;

// The checks a file to send passes before anything goes on the line: its
// CRC, and its length less 16 within limit. False, with the message given,
// when it fails one. The commands run them before the request frame, so the
// receiver is never asked for a file that would be refused.
bool CheckSendable(Prompt &prompt, const QString &path, qint64 limit);

} // namespace transfer

class XModemTransfer {
public:
    // portName and settings open the port when the engine finds it closed.
    // cancelled is the window's Cancel button, read once a pass.
    XModemTransfer(SerialPort &port, Clock &clock, Prompt &prompt, const std::atomic_bool &cancelled,
                   QString portName, SerialSettings settings, transfer::TransferView view = {});

    // Sends an SSU file; strDummyFile, when not "", is shown instead of the
    // path; nLimitLength is the largest file length less 16 allowed.
    qint16 SendFile(const QString &strFilename, const QString &strDummyFile, qint64 nLimitLength);
    // Receives into strFilename, replacing it only with a file that arrived
    // whole with its CRC right; any other end leaves it as it was.
    qint16 ReceiveFile(const QString &strFilename);

    transfer::Outcome outcome() const { return m_outcome; }
    // How long the transfer itself took, from its first block to the
    // receiver's verdict (sending) or to the end of the file (receiving);
    // 0 when it did not get that far.
    qint64 transferMs() const { return m_transferMs; }

private:
    class Statistics;

    qint16 runSendEngine(QFile &file);
    void startSend(QFile &file, Statistics &timer1);
    void sendNextBlock(QFile &file);
    void finishSendFigures();
    void writeBlock();
    void resendBlock(const QString &why);
    bool lateAnswer();
    bool requestAlone();
    bool strayAnswer(int poll, int &silence);
    qint16 runReceiveEngine(QFile &file);
    bool readPacket(QByteArray &packet, int need);
    bool receiveBlock(int header, QFile &file, int &expected);
    void settleShortCopy(const QByteArray &packet, int need);
    void updateGap();
    bool errorStep(int quietMs);
    void waitForQuiet(int quietMs, int limitMs);
    void giveUp();
    bool byteAlone();
    bool cancelAlone();
    bool strayUntilTimeout();
    // The receive engine's input: the port, behind bytes read ahead that
    // turned out to belong to what follows.
    qint64 available();
    QByteArray take(qint64 maxSize);
    bool waitInput(int ms);
    void dropInput();
    void finishReceivedFile(const QString &path, const QString &target);
    bool openPort();
    void unload();

    void show(transfer::Field field, const QString &text) const;
    void showCount(transfer::Field field, qint64 count) const { show(field, QString::number(count)); }
    void showProgress(qint64 value, qint64 maximum) const;
    void writeByte(std::uint8_t byte);

    SerialPort &m_port;
    Clock &m_clock;
    Prompt &m_prompt;
    const std::atomic_bool &m_bCancelled;
    QString m_portName;
    SerialSettings m_settings;
    transfer::TransferView m_view;
    // Waits that follow the line's speed, in milliseconds: the pause after
    // which the sender has stopped, the quiet looked for after a whole block
    // that is refused, and the time a block takes to go out (less a
    // millisecond, so an answer right behind it counts).
    int m_gapFloorMs;
    int m_gapMs;
    // What the gap is learnt from: whole blocks read, the longest wait
    // between bytes of one, and the gap a pause inside a block asked for.
    int m_wholeBlocks = 0;
    qint64 m_longestGapMs = 0;
    qint64 m_pauseGapMs = 0;
    int m_wholeQuietMs;
    int m_blockLineMs;

    bool m_bStop = false;
    transfer::Outcome m_outcome = transfer::Outcome::NotRun;
    qint64 m_transferMs = 0;

    // Send state.
    qint64 m_nTotal = 0;
    qint64 m_nRemain = 0;
    qint64 m_fileLength = 0;
    int m_blockNumber = 0;
    int m_blockRetries = 0;
    int m_totalRetries = 0;
    QByteArray m_block;
    qint64 m_blockOutMs = 0; // when the block written last has left the line
    qint64 m_firstBlockMs = -1; // when block 1 first went out
    qint64 m_lineFreeMs = 0; // when all that was written has left it
    // Copies of the current block written and answers heard for them; the
    // answers still owed by copies of the block before, which are taken
    // for that block while the current one is still going out.
    int m_copiesOut = 0;
    int m_answersIn = 0;
    int m_lateAnswers = 0;
    qint64 m_lastStrayMs = -1; // when the last byte that is no answer came

    // Receive state.
    int m_errors = 0;
    int m_totalErrors = 0; // refused blocks in the whole transfer
    int m_repeats = 0; // repeats of the block last taken, in a row
    int m_silence = 0;
    bool m_timer3 = false;
    qint64 m_strayFromMs = -1; // when bytes that mean nothing began to come
    QByteArray m_pending;      // read ahead, to be read again
    bool m_restOwed = false;   // a short block was answered; its rest may come
    qint64 m_lastByteMs = 0;   // when the last byte of a block being read came
};
