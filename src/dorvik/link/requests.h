// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/serialport.h"

#include <QByteArray>
#include <QString>

#include <atomic>

class Prompt;

// The request frames that start a file transfer: the tool names what is
// coming (send) or what it wants (receive), and the receiver accepts,
// refuses or asks for the frame again. The XModem engines take over once
// a request is accepted. The caller opens the port before and closes it
// after; the messages of every refusal go to the prompt.
namespace linkrequest {

// The file type asked for the whole flash, and for one bank.
inline constexpr int kWholeFlash = 16;
inline constexpr int kSpecifiedBank = 15;

enum class RequestResult {
    Accepted,      // send: ACK and then C; receive: ACK
    Refused,       // 0xAC to the frame
    NoAnswer,      // no ACK within the tries or polls
    PeerCancelled, // CAN (receive)
    NotReady,      // send: ACK but no C in time
    UpdateFailed,  // send: 0xAC while waiting for C
    UserCancelled, // the cancel flag was raised
};

// The 60-byte header of a receive request: 0xFF everywhere but byte 48, the
// file type; for a single bank also byte 53, the bank, and bytes 49-52, the
// length of one bank file (00 01 00 40).
QByteArray receiveRequestHeader(int fileType, int bankNo);

// Offers a file: the send request frame with the first 60 bytes of the file,
// up to six tries answered by ACK, NAK or 0xAC, then the wait for C.
RequestResult RequestSend(SerialPort &port, Clock &clock, Prompt &prompt, const QByteArray &header60,
                          const std::atomic_bool &cancelled);

// Asks for a part of the flash. path is the place chosen for what would
// arrive; nothing is written or deleted there before the transfer.
RequestResult RequestReceive(SerialPort &port, Clock &clock, Prompt &prompt, int fileType, int bankNo,
                             const QString &path, const std::atomic_bool &cancelled);

} // namespace linkrequest
