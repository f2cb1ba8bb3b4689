#pragma once

#include "link/stbinfo.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QRandomGenerator>

#include <cstdint>
#include <limits>

namespace stbsim {

// The receiver's end of the link, as a state machine driven by the bytes the
// tool sends and by time passing: the wake-up, the info frames and the
// product information reply. It never waits itself, so the same object serves
// tests on virtual time (through VirtualLine) and the stbsim program on a
// pseudo-terminal in real time.
class VirtualReceiver {
public:
    // Ways to make it misbehave on purpose.
    struct Knobs {
        // What "Link" + CR is answered with.
        QByteArray wakeAnswer = QByteArray(3, '\x15');
        // Hears everything, answers nothing.
        bool silent = false;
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
    };

    enum class State {
        Asleep,           // until "Link" + CR
        WaitingWakeAck,   // answered the wake-up
        Linked,           // takes info frames
        WaitingCrcRequest, // product information request taken, waiting for C
        SendingReply,     // a reply block is out, waiting for ACK or NAK
        WaitingEotAck,
        Quiet,            // stopAfterBlocks reached
        Transfer,         // a file transfer runs (served by the transfer side)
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
    // The flash: totalFlashBanks banks of 64 KB, erased (0xFF) at first.
    QByteArray &flash() { return m_flash; }
    const QByteArray &flash() const { return m_flash; }

    // The product information as the receiver sends it: the fields of info
    // at their offsets, every number most significant byte first, the
    // database bank count including the backup bank.
    static QByteArray productInfo(const STBInfo &info);

    State state() const { return m_state; }
    int wakeUps() const { return m_wakeUps; }
    int framesRefused() const { return m_framesRefused; }
    int blocksResent() const { return m_blocksResent; }
    int repliesDone() const { return m_repliesDone; }
    int disconnects() const { return m_disconnects; }
    int flippedBytes() const { return m_flippedBytes; }

private:
    void onByte(std::uint8_t byte);
    bool onWakeText(std::uint8_t byte);
    void onFrame();
    void startReply();
    void sendBlock();
    void sendAgain();
    void send(QByteArrayView bytes);
    void sendByte(std::uint8_t byte);
    std::uint8_t noisy(std::uint8_t byte);
    void expectAnswer();

    // Extension points for file transfers. Until the transfer side is wired
    // in, both requests are refused with NAK.
    // Type 1: the tool is about to send a file; header60 is its SSU header.
    void beginSendRequest(const QByteArray &header60);
    // Type 0: the tool asks for part of the flash.
    void beginReceiveRequest(const QByteArray &request60);

    STBInfo m_info;
    Knobs m_knobs;
    QByteArray m_flash;
    QRandomGenerator m_random;

    State m_state = State::Asleep;
    qint64 m_now = 0;
    QByteArray m_output;
    QByteArray m_wakeText; // the last bytes heard, to spot "Link" + CR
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

    int m_wakeUps = 0;
    int m_framesRefused = 0;
    int m_blocksResent = 0;
    int m_repliesDone = 0;
    int m_disconnects = 0;
    int m_flippedBytes = 0;
};

} // namespace stbsim
