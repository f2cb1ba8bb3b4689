// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the receiver's product information, and the state it fills.

#include "connect.h"

#include "ssu/ansi.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The reply data the tool keeps: eight blocks of 128 bytes.
constexpr int kProductInfoSize = 1024;

} // namespace

// On a rejected reply the link state is left exactly as it was.
bool ParseProductInfo(LinkState &link, const QByteArray &data)
{
    const std::optional<STBInfo> info = ReadProductInfo(data);
    if (!info)
        return false;
    link.stbInfo = *info;
    link.bLinked = true;
    return true;
}

std::optional<STBInfo> ReadProductInfo(const QByteArray &data)
{
    // Shorter replies are refused; bytes past 1024 are ignored.
    if (data.size() < kProductInfoSize)
        return std::nullopt;
    const auto *p = reinterpret_cast<const std::uint8_t *>(data.constData());
    bool good = true;
    // Big-endian: bytes 0x01 0x02 give 258.
    const auto u16 = [p](int at) { return (p[at] << 8) | p[at + 1]; };
    // Big-endian as well; a set top bit does not wrap to a negative value but marks the whole
    // reply as bad.
    const auto u32 = [p, &good](int at) -> qint64 {
        const std::uint32_t v = (std::uint32_t(p[at]) << 24) | (std::uint32_t(p[at + 1]) << 16)
                                | (std::uint32_t(p[at + 2]) << 8) | std::uint32_t(p[at + 3]);
        // The receiver information keeps signed 32-bit numbers.
        if (v & 0x80000000u)
            good = false;
        return qint64(v);
    };
    // Fixed-width text fields end at the first NUL, or use all size bytes when there is none.
    const auto text = [&data](int at, int size) {
        QByteArrayView field(data.constData() + at, size);
        const qsizetype nul = field.indexOf('\0');
        return ssu::fromAnsi(nul < 0 ? field : field.first(nul));
    };

    STBInfo info;
    info.systemType = u16(12);
    info.vendorName = text(14, 16);
    info.chipName = text(30, 8);
    info.productModel = text(38, 16);
    info.softwareVersion = text(54, 8);
    info.nimType = text(62, 16);
    info.totalFlashBanks = u16(78);
    info.sdramSize = u16(80);
    info.e2promSize = u16(82);
    info.loaderStart = u16(84);
    info.loaderBanks = u16(86);
    info.app1Start = u16(88);
    info.app1Banks = u16(90);
    info.app2Start = u16(92);
    info.app2Banks = u16(94);
    info.wallpaperStart = u16(96);
    info.wallpaperBanks = u16(98);
    info.shareStart = u16(100);
    info.shareBanks = u16(102);
    info.powerOnLogoOffset = u32(104);
    info.defaultDbOffset = u32(108);
    info.systemParameterOffset = u32(112);
    info.remoteKeyOffset = u32(116);
    info.gpioOffset = u32(120);
    info.tvLogoOffset = u32(124);
    info.radioLogoOffset = u32(128);
    info.caStart = u16(160);
    info.caBanks = u16(162);
    info.dbStart = u16(164);
    const int dbBanksWithBackup = u16(166);
    // Any flag above 1 counts as 1, so the backup takes at most one bank.
    info.backupFlag = u16(168) > 1 ? 1 : u16(168);
    info.dbVersion = u16(172);
    // A backup bank the database count does not hold would leave -1 banks
    // for every later bank calculation.
    if (!good || dbBanksWithBackup < info.backupFlag)
        return std::nullopt;
    // For example, 5 database banks with a backup flag of 1 give 4 banks.
    info.dbBanks = dbBanksWithBackup - info.backupFlag;
    return info;
}

void ClearSTBInfo(LinkState &link)
{
    link.stbInfo = STBInfo();
    link.strConfigFile.clear();
    link.bLinked = false;
}

QString LinkedCaption(const QString &appTitle, const STBInfo &info)
{
    static const char16_t *const systems[] = {u"DVB-S ", u"DVB-T ", u"DVB-C "};
    // Only types 0, 1 and 2 are named; any other type adds nothing before the vendor.
    const QString system = info.systemType >= 0 && info.systemType <= 2
                               ? QString::fromUtf16(systems[info.systemType]) : QString();
    // Type 1 with vendor V turns title T into "T  DVB-T V".
    return appTitle + u"  "_s + system + info.vendorName;
}
