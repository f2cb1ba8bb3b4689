// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "state/stbinfo.h"

#include <QString>

#include <optional>

namespace stbsim {

// The receiver the simulator plays, from a small INI file:
//   [Receiver]
//   SystemType=0          VendorName=quillmar   ChipName=731
//   ProductModel=pelorine SoftwareVersion=0.01a NimType=QPSK-1
//   TotalFlashBanks=64    SdramSize=64          E2promSize=16
//   LoaderStart, LoaderBanks, App1Start, App1Banks, App2Start, App2Banks,
//   WallpaperStart, WallpaperBanks, ShareStart, ShareBanks, CaStart, CaBanks,
//   DbStart, DbBanks (without the backup bank), BackupFlag, DbVersion,
//   PowerOnLogoOffset, DefaultDbOffset, SystemParameterOffset,
//   RemoteKeyOffset, GpioOffset, TvLogoOffset, RadioLogoOffset
// Numbers are decimal, or hexadecimal with 0x. A key left out keeps the
// default receiver's value.

// Nothing when the file is missing or a number in it is not a number.
std::optional<STBInfo> loadReceiverConfig(const QString &path);
bool saveReceiverConfig(const QString &path, const STBInfo &info);

} // namespace stbsim
