// SPDX-License-Identifier: GPL-3.0-or-later
#include "stbinfo.h"

using namespace Qt::Literals::StringLiterals;

// The banks follow one another without gaps: loader 0-1, application 2-37, wallpaper 38-39, share
// 40-41, CA 42, and database 43-46. Because backupFlag is 1, the backup bank is 47, and all of
// them fit in the 64 banks.
STBInfo defaultReceiver()
{
    STBInfo r;
    r.systemType = 0;
    r.vendorName = u"quillmar"_s;
    r.chipName = u"731"_s;
    r.productModel = u"pelorine"_s;
    r.softwareVersion = u"0.01a"_s;
    r.nimType = u"QPSK-1"_s;
    r.totalFlashBanks = 64;
    r.sdramSize = 64;
    r.e2promSize = 16;
    r.loaderStart = 0;
    r.loaderBanks = 2;
    r.app1Start = 2;
    r.app1Banks = 36;
    r.app2Start = 0;
    r.app2Banks = 0;
    r.wallpaperStart = 38;
    r.wallpaperBanks = 2;
    r.shareStart = 40;
    r.shareBanks = 2;
    r.powerOnLogoOffset = 0x0;
    r.tvLogoOffset = 0x8000;
    r.radioLogoOffset = 0xC000;
    r.defaultDbOffset = 0x10000;
    r.systemParameterOffset = 0x1C000;
    r.remoteKeyOffset = 0x1D000;
    r.gpioOffset = 0x1E000;
    r.caStart = 42;
    r.caBanks = 1;
    r.dbStart = 43;
    r.dbBanks = 4;
    r.backupFlag = 1;
    r.dbVersion = 1;
    return r;
}
