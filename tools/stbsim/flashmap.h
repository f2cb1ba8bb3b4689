// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "state/stbinfo.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace stbsim {

// Where each kind of file lives in the virtual receiver's flash, read from
// its flash layout. Kinds kept in whole banks (loader, applications,
// wallpaper, CA, database with its backup bank, share banks, one bank, the
// whole flash) cover their banks. The kinds inside the share banks (logos,
// default database, system parameters, keys, GPIO) start at their offset
// there and may run to the end of the share banks; a file of such a kind
// holds as many banks as the share banks have, its data first.
struct FlashArea {
    qint64 begin = 0;   // byte in the flash
    qint64 size = 0;    // bytes a file of this kind may write
    int startBank = 0;  // the header's start bank
    qint64 offset = 0;  // the header's file data offset
    int fileBanks = 0;  // banks in a file of this kind
};

// The area of a file type; bank is the bank of type 15. Nothing when the
// receiver has no such area or it lies outside the flash.
std::optional<FlashArea> flashArea(const STBInfo &info, int fileType, int bank = 0);

// A part of the flash as an SSU file: the receiver's names in the header,
// the kind, its length, start bank and offset, the banks and the CRC-32.
QByteArray flashFile(const STBInfo &info, const QByteArray &flash, int fileType, int bank = 0);

// Whether the receiver takes a send request carrying this header: a kind
// it keeps, meant for this receiver (or for any), and a length it can hold.
// The reason when not.
QString refusedHeader(const STBInfo &info, const QByteArray &header60);

// Writes a received SSU file into the flash at the place its header names.
// The reason, and the flash untouched, when the file is damaged or does not
// fit its area.
QString programFlash(const STBInfo &info, QByteArray &flash, const QByteArray &file);

} // namespace stbsim
