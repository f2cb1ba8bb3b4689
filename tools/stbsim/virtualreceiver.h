// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "state/stbinfo.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QRandomGenerator>
#include <QString>

#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <utility>

namespace stbsim {

// The receiver's end of the link, as a state machine driven by the bytes the
// tool sends and by time passing: the wake-up, the info frames, the product
// information reply, and files sent into its flash or read out of it with
// 1K-XModem CRC. It never waits itself, so the same object serves tests on
// virtual time (through VirtualLine or PacedLine) and the stbsim program on a
// pseudo-terminal in real time.
class VirtualReceiver {
public:
    // Ways to make it misbehave on purpose.
    struct Knobs {
        // What "Link" + CR is answered with.
        QByteArray wakeAnswer = QByteArray(3, '\x15');
        // Milliseconds between the bytes of that answer (0: all at once),
        // as a receiver that paces its NAKs.
        int nakGapMs = 0;
        // Hears everything, answers nothing.
        bool silent = false;
        // Sends the first reply block right behind the ACK of the product
        // information request, without waiting for C.
        bool blockBehindAck = false;
        // Answers the wake-up but neither ACKs nor NAKs any info frame.
        bool ignoreFrames = false;
        // Good info frames refused with NAK before one is taken.
        int frameNaks = 0;
        // Product information blocks first sent with a wrong checksum; each
        // goes out right when sent again.
        int badBlocks = 0;
        // ACKs of reply blocks it does not hear, as if lost on the line: the
        // block goes out again after resendTimeoutMs.
        int lostBlockAcks = 0;
        // Blocks of the product information reply; the data fills eight.
        int replyBlocks = 8;
        // Goes quiet for good after this many reply blocks (-1: never).
        int stopAfterBlocks = -1;
        // Sends CAN in place of the reply block after this many (-1: never).
        int cancelAfterBlocks = -1;
        // The chance of each byte on the line, either way, getting one bit
        // flipped; seeded, so a run can be repeated.
        double noise = 0;
        quint32 noiseSeed = 1;
        // How long a sent block or EOT waits for its answer before going
        // out again, and how often before the receiver gives up.
        int resendTimeoutMs = 1000;
        int maxResends = 10;
        // How long a data block or EOT it sends in a file transfer
        // waits for its answer before going out again: 5 s as a sender
        // should, 1000 for a hasty sender, 10000 for a patient one.
        int dataAnswerMs = 5000;

        // File transfers.
        // When it receives: a pause this long inside a block means the rest
        // was lost, and the block is refused with NAK. Its UART sees the
        // bytes of a block 87 µs apart at 115200 baud.
        int blockGapMs = 30;
        // Good request frames answered with NAK before one is taken.
        int requestNaks = 0;
        // Answers every request frame with 0xAC.
        bool refuseRequests = false;
        // Answers a receive request with CAN.
        bool cancelRequests = false;
        // Takes a send request, then answers 0xAC where C would come.
        bool refuseInsteadOfC = false;
        // CAN after this many data blocks, in place of the next answer or
        // block (-1: never).
        int transferCancelAfterBlocks = -1;
        // Good data blocks first refused with NAK (when it receives).
        int dataBlockNaks = 0;
        // Data blocks, resends included, that go out with a wrong CRC
        // before the first good one (when it sends).
        int badDataBlocks = 0;
        // Reports a failed flash write even for a good file.
        bool failVerdict = false;
        // A bad flash sector: a write that covers this bank reports success
        // but leaves one byte of it wrong (-1: none).
        int corruptBank = -1;
        // Busy bytes while it writes its flash, one each interval.
        int busyBytes = 1;
        int busyIntervalMs = 100;
        // Accepts a request, then says nothing more.
        bool silentInTransfer = false;
        // Hears this many transfer requests, then goes quiet for good, as a
        // receiver switched off or unplugged in the middle of a long job
        // (-1: never).
        int goneAfterRequests = -1;
        // The chance of each byte on the line, either way, being lost.
        double loss = 0;
        // The chance of each byte on the line, either way, being the last
        // one before the line goes dead for dropoutMs: nothing passes
        // either way until then, as with a loose plug.
        double dropout = 0;
        int dropoutMs = 3000;

        // Real hardware (realhardware.cpp).
        // When it sends a file: a pause this long inside a data block, as a
        // receiver whose firmware stops to read its flash (0: none), after
        // byte blockPauseAt of the block (-1: a random byte each time), in
        // one block of blockPauseEvery. A pause at or above kForever never
        // ends: the receiver hangs in the middle of a block.
        int blockPauseMs = 0;
        int blockPauseAt = -1;
        int blockPauseEvery = 1;
        // When it receives a file: these bytes (a stray character, a line of
        // debug text) go out right before the ACK of a data block, before
        // one ACK in chatterEvery.
        QByteArray chatter;
        int chatterEvery = 1;
        // Milliseconds between the chatter and the ACK behind it.
        int chatterLeadMs = 0;
        // After the success verdict it restarts into its new software: deaf
        // and mute this long (-1: no restart), then asleep until woken.
        int restartAfterVerdictMs = -1;
        // Once a transfer has begun it is stuck printing: a printable byte
        // every babbleMs without end, deaf to the tool (0: never).
        int babbleMs = 0;
        // When it receives a file: the babbling begins after this many
        // data blocks instead (0: at once).
        int babbleAfterBlocks = 0;
        // The speed of its UART in bytes a second, so that a pause starts
        // when the bytes before it have left (0: bytes leave at once). The
        // paced line sets it.
        int lineBytesPerSecond = 0;
    };
    static constexpr int kForever = 1'000'000'000;

    enum class State {
        Asleep,           // until "Link" + CR
        WaitingWakeAck,   // answered the wake-up
        Linked,           // takes info frames
        WaitingCrcRequest, // product information request taken, waiting for C
        SendingReply,     // a reply block is out, waiting for ACK or NAK
        WaitingEotAck,
        Quiet,            // stopAfterBlocks reached
        Transfer,         // a file transfer runs: see TransferStep
    };

    enum class TransferStep {
        None,
        ReceivingFile,     // sent C, takes the tool's blocks
        Programming,       // the file is whole; busy bytes, then the verdict
        WaitingVerdictAck,
        OfferingFile,      // receive request taken, waiting for C
        SendingFile,       // a data block is out, waiting for ACK or NAK
        WaitingFileEotAck,
    };

    static constexpr qint64 kNever = std::numeric_limits<qint64>::max();
    static constexpr int kBankSize = 64 * 1024;
    static constexpr int kProductInfoSize = 1024;

    explicit VirtualReceiver(const STBInfo &info = defaultReceiver());
    VirtualReceiver(const STBInfo &info, const Knobs &knobs);

    // Bytes from the tool, arriving at nowMs.
    void receive(QByteArrayView bytes, qint64 nowMs);
    // Time passing: resends what has waited too long for an answer.
    void advance(qint64 nowMs);
    // The next moment advance has something to do; kNever when nothing.
    qint64 nextEventMs() const;
    // What the receiver has sent since the last call.
    QByteArray takeOutput();

    const STBInfo &info() const { return m_info; }
    const Knobs &knobs() const { return m_knobs; }
    // Takes the line's knobs (noise, loss, dropouts and their seed) from
    // knobs, from now on: a clean connect, then a noisy transfer.
    void setLineKnobs(const Knobs &knobs);
    // The speed its UART sends at, for the timing of its pauses.
    void setLineBytesPerSecond(int bytesPerSecond) { m_knobs.lineBytesPerSecond = bytesPerSecond; }
    // The flash: totalFlashBanks banks of 64 KB, erased (0xFF) at first.
    QByteArray &flash() { return m_flash; }
    const QByteArray &flash() const { return m_flash; }

    // The product information as the receiver sends it: the fields of info
    // at their offsets, every number most significant byte first, the
    // database bank count including the backup bank.
    static QByteArray productInfo(const STBInfo &info);

    State state() const { return m_state; }
    TransferStep transferStep() const { return m_step; }
    // Files written into the flash, and the reason the last one was refused.
    int flashWrites() const { return m_flashWrites; }
    const QString &lastRefusal() const { return m_lastRefusal; }
    int wakeUps() const { return m_wakeUps; }
    int framesRefused() const { return m_framesRefused; }
    int blocksResent() const { return m_blocksResent; }
    int repliesDone() const { return m_repliesDone; }
    int disconnects() const { return m_disconnects; }
    int flippedBytes() const { return m_flippedBytes; }
    // Data blocks it took in a file it received, and copies of blocks it
    // already had (repeats).
    int blocksTaken() const { return m_blocksTaken; }
    int repeatsTaken() const { return m_repeatsTaken; }
    // Pauses it made inside blocks it sent.
    int pausesMade() const { return m_pausesMade; }
    int dropouts() const { return m_dropouts; }

private:
    void onByte(std::uint8_t byte);
    bool onWakeText(std::uint8_t byte);
    void onFrame();
    void startReply();
    void sendBlock();
    void sendAgain();
    void send(QByteArrayView bytes);
    void sendByte(std::uint8_t byte);
    // What the line does to a byte: flipped by noise, or lost (nothing).
    std::optional<std::uint8_t> onLine(std::uint8_t byte);
    // Sends m_lastSent again when no answer comes within ms (-1: the knob's).
    void expectAnswer(int ms = -1);

    // File transfers (virtualtransfer.cpp).
    // Type 1: the tool is about to send a file; header60 is its SSU header.
    void beginSendRequest(const QByteArray &header60);
    // Type 0: the tool asks for part of the flash.
    void beginReceiveRequest(const QByteArray &request60);
    // Counts a request against goneAfterRequests; true when it goes unheard.
    bool goneBeforeRequest();
    bool requestNakked();
    void onTransferByte(std::uint8_t byte);
    void takeBlockBytes();
    void takeBlock(const QByteArray &block);
    void fileReceived();
    void spoilWrittenBank(const QByteArray &file);
    qint64 fileLength() const; // of the file a send request announced
    void sendDataBlock();
    QByteArray damagedWhileLeft(QByteArray block);
    void resendForGarbledAnswer();
    void endTransfer();
    void advanceTransfer();

    // Real hardware (realhardware.cpp).
    // A data block as it goes out, with the knob's pause inside it.
    void sendWithPause(const QByteArray &block);
    // The ACK of a data block, with the knob's chatter before it.
    void ackDataBlock();
    // After the verdict: the restart the knob asks for, if any.
    void restartIfAsked();
    // True while bytes from the tool must wait: the receiver is inside a
    // pause, or deaf while it restarts.
    bool holdingInput(QByteArrayView bytes);
    void advanceHardware();
    void startBabble();
    qint64 nextHardwareEventMs() const;

    STBInfo m_info;
    Knobs m_knobs;
    QByteArray m_flash;
    QRandomGenerator m_random;

    State m_state = State::Asleep;
    qint64 m_now = 0;
    QByteArray m_output;
    QByteArray m_wakeText; // the last bytes heard, to spot "Link" + CR
    std::deque<std::pair<qint64, char>> m_paced; // wake answer bytes still to go out, with their time
    QByteArray m_frame;    // an info frame being collected
    qint64 m_frameDeadline = kNever;

    QByteArray m_reply;
    int m_block = 0; // reply blocks acknowledged so far
    QByteArray m_lastSent;
    qint64 m_answerDeadline = kNever;
    int m_resends = 0;
    int m_badBlocksLeft = 0;
    int m_frameNaksLeft = 0;
    int m_lostAcksLeft = 0;

    // File transfers.
    TransferStep m_step = TransferStep::None;
    QByteArray m_fileHeader;  // the header of a send request
    QByteArray m_file;        // the file arriving or going out
    QByteArray m_blockBytes;  // a data block being collected
    bool m_purging = false;   // dropping bytes until the line is quiet
    bool m_purgedOnlyCan = false;
    bool m_garbledResent = false; // the block went out again for a damaged answer
    int m_expected = 1;       // data blocks: next number in, or next out (from 1)
    int m_dataBlocks = 0;     // data blocks taken or acknowledged so far
    qint64 m_transferDeadline = kNever;
    int m_idlePeriods = 0;    // quiet seconds in a row while receiving
    int m_requestNaksLeft = 0;
    int m_dataNaksLeft = 0;
    int m_badDataLeft = 0;
    int m_busyLeft = 0;
    std::uint8_t m_verdict = 0;
    int m_flashWrites = 0;
    QString m_lastRefusal;

    int m_wakeUps = 0;
    int m_framesRefused = 0;
    int m_blocksResent = 0;
    int m_repliesDone = 0;
    int m_disconnects = 0;
    int m_flippedBytes = 0;
    int m_dropouts = 0;
    qint64 m_deadUntil = 0;
    int m_requestsHeard = 0;
    bool m_gone = false;

    // Real hardware.
    QByteArray m_pausedRest;        // the rest of a block, after the pause
    qint64 m_pausedUntil = kNever;  // when it goes out
    QByteArray m_heldInput;         // what came from the tool meanwhile
    int m_blocksSent = 0;           // data blocks sent, copies included
    int m_acksSent = 0;             // ACKs of data blocks
    qint64 m_deafUntil = 0;         // restarting until then
    qint64 m_nextBabbleMs = kNever;
    bool m_babbling = false;
    int m_blocksTaken = 0;
    int m_repeatsTaken = 0;
    int m_pausesMade = 0;
};

} // namespace stbsim
