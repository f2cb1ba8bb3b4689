// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>

// The pieces of the receiver's serial protocol: 1K-XModem with CRC-16 for the
// data, plus the receiver's own "info frames" (a block numbered 0 with an
// 8-bit checksum) to ask for a transfer, the product information or the end
// of the session. The transfer engine builds on these.
namespace xmodem {

inline constexpr std::uint8_t kSoh = 0x01;
inline constexpr std::uint8_t kStx = 0x02;
inline constexpr std::uint8_t kEot = 0x04;
inline constexpr std::uint8_t kAck = 0x06;
inline constexpr std::uint8_t kCr = 0x0D;
inline constexpr std::uint8_t kNak = 0x15;
inline constexpr std::uint8_t kCan = 0x18;
inline constexpr std::uint8_t kSub = 0x1A; // pads a short last block
inline constexpr std::uint8_t kCrcRequest = 0x43; // 'C': the receiver wants CRC-16 blocks

// What the receiver answers once it has the whole file.
inline constexpr std::uint8_t kBusy = 0xAA;
inline constexpr std::uint8_t kSuccess = 0xAB;
inline constexpr std::uint8_t kFailure = 0xAC;

inline constexpr int kInfoDataSize = 60; // an SSU header fits exactly
inline constexpr int kInfoPayloadSize = 128;
inline constexpr int kInfoFrameSize = 3 + kInfoPayloadSize + 1;
inline constexpr int kBlockDataSize = 1024;
inline constexpr int kBlockSize = 3 + kBlockDataSize + 2;

enum InfoFrameType : int {
    ReceiveRequest = 0,
    SendRequest = 1,
    ProductInfoRequest = 2,
    Disconnect = 4,
};

// CRC-16/XMODEM: polynomial 0x1021, initial 0, most significant bit first,
// no final XOR. Check value of "123456789": 0x31C3.
std::uint16_t crc16(const std::uint8_t *data, std::size_t size);
// The classic XModem checksum: the byte sum modulo 256.
std::uint8_t checksum8(const std::uint8_t *data, std::size_t size);

// An info frame from up to 60 data bytes (missing ones are zero). Empty when
// more than 60 are given, rather than silently cutting them off.
QByteArray infoFrame(int type, QByteArrayView data60 = {});
// A 1029-byte block from up to 1024 data bytes, a short piece padded with
// SUB. Empty when more than 1024 are given.
QByteArray dataBlock(int blockNumber, QByteArrayView data);

} // namespace xmodem

// Writes the 132-byte info frame: SOH, 0x00, 0xFF, 128 payload bytes (the
// type, the 60 data bytes, SUB filler) and their 8-bit checksum. A null data
// pointer stands for 60 zero bytes, for the requests that carry nothing.
void XModemCreateInfoFrame(int frameType, const std::uint8_t *data, std::uint8_t *frame);

// Writes a 1029-byte block: STX, the number modulo 256, its complement, 1024
// data bytes and the CRC-16, high byte first. `size` is how many bytes `data`
// holds: 0 to 1024, and fewer than 1024 are padded with SUB as XModem does
// for the last block, so the caller never has to hand over a full 1024-byte
// source. Any other size writes nothing and returns 0; otherwise returns
// kBlockSize.
int XModemCreateOneBlock(int blockNumber, int size, const std::uint8_t *data, std::uint8_t *block);

// mode true: the CRC-16 of the data equals receivedCheck (high * 256 + low);
// mode false: the 8-bit sum of the data equals receivedCheck. False for a
// negative length or a null pointer with a length.
bool XModem_CompareCheckSum(bool mode, const std::uint8_t *data, int length, int receivedCheck, int reserved);

// True when the file's last four bytes hold the CRC-32/MPEG-2 (big-endian) of
// all its other bytes. Reads the file in pieces, so any size works. False when
// the path is no readable regular file or it has fewer than four bytes.
bool XModem_CheckSSUFile_CRC(const QString &path);
