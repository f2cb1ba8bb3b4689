// SPDX-License-Identifier: GPL-3.0-or-later
#include "downloadrule.h"

#include "qmrdb.h"

#include "platform/prompt.h"
#include "ssu/ansi.h"
#include "ssu/ssuheader.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr std::uint32_t kUnfixed = 0x7FFFFFFFu;

// A text field compared with the receiver's: its non-zero bytes in order
// (a NUL inside is skipped, not an end). All 0xFF means "any receiver".
bool textMatches(const ssu::Header &h, int offset, int size, const QString &expected)
{
    const auto begin = h.begin() + offset;
    const auto end = begin + size;
    if (std::all_of(begin, end, [](std::uint8_t b) { return b == 0xFF; }))
        return true;
    QByteArray text;
    for (auto it = begin; it != end; ++it)
        if (*it != 0)
            text.append(static_cast<char>(*it));
    return ssu::fromAnsi(text) == expected;
}

std::optional<int> expectedStartBank(int type, const STBInfo &stb)
{
    switch (type) {
    case ssu::Loader:
        return stb.loaderStart;
    case ssu::FirstApplication:
        return stb.app1Start;
    case ssu::LoaderAndFirstApplication:
        return 0;
    case ssu::SecondApplication:
        return stb.app2Start;
    case ssu::Wallpaper:
        return stb.wallpaperStart;
    case ssu::Cx:
        return stb.caStart;
    case ssu::Database:
        return stb.dbStart;
    default:
        if (type >= ssu::PowerOnLogo && type <= ssu::ShareBank)
            return stb.shareStart;
        return std::nullopt;
    }
}

qint64 expectedOffset(int type, const STBInfo &stb)
{
    switch (type) {
    case ssu::PowerOnLogo:
        return stb.powerOnLogoOffset;
    case ssu::TvLogo:
        return stb.tvLogoOffset;
    case ssu::RadioLogo:
        return stb.radioLogoOffset;
    case ssu::DefaultDatabase:
        return stb.defaultDbOffset;
    case ssu::SystemParameter:
        return stb.systemParameterOffset;
    case ssu::RemoteControlKey:
        return stb.remoteKeyOffset;
    default:
        return stb.gpioOffset;
    }
}

// The checks of the header against the receiver, in order: the first
// failing one's message, or "" when all pass.
QString firstFailure(const ssu::Header &h, qint64 realLength, const STBInfo &stb)
{
    const int type = ssu::fileType(h);
    if (type > ssu::SuperSsu)
        return u"The file type is out of range!"_s;
    const bool super = type == ssu::SuperSsu;
    if (!super && !textMatches(h, ssu::field::kVendorName, ssu::field::kVendorNameSize, stb.vendorName))
        return u"The vender is not match with the STB!"_s;
    if (!super && !textMatches(h, ssu::field::kChipName, ssu::field::kChipNameSize, stb.chipName))
        return u"the chip is not match with the STB!"_s;
    if (!super && !textMatches(h, ssu::field::kProductModel, ssu::field::kProductModelSize, stb.productModel))
        return u"The product module is not match with the STB!"_s;
    if ((type == ssu::TvLogo || type == ssu::RadioLogo) && stb.shareBanks == 1)
        return u"Tv/Radio logo must have 2 sharebanks!"_s;

    if (h[ssu::field::kFileLength] & 0x80)
        return u"The file length first byte is not correct!"_s;
    if (ssu::fileLength(h) != kUnfixed && ssu::fileLength(h) != realLength)
        return u"The file length is not correct!"_s;

    const auto startBank = expectedStartBank(type, stb);
    if (startBank && ssu::startBank(h) != ssu::kAnyStartBank && ssu::startBank(h) != *startBank)
        return u"The start bank is not match with the STB!"_s;

    if (!super) {
        const std::uint32_t offset = ssu::fileDataOffset(h);
        if (type >= ssu::Wallpaper && type <= ssu::Gpio) {
            if (h[ssu::field::kFileDataOffset] & 0x80)
                return u"The offset first byte is not correct!"_s;
        } else if (offset != 0 && offset != kUnfixed && offset != 0xFFFFFFFFu) {
            return u"The offset is not correct!"_s;
        }
        if (type >= ssu::PowerOnLogo && type <= ssu::Gpio && offset != kUnfixed
            && offset != expectedOffset(type, stb))
            return u"The offset is not correct!"_s;
    }

    if (type == ssu::Database) {
        const int system = ssu::dbSystemType(h);
        if (system != 0xFF && system != stb.systemType)
            return u"This SW only support DVB-S!"_s;
        const int version = ssu::dbVersion(h);
        if (version != 0xFF && version != stb.dbVersion)
            return u"The Db version is not correct!"_s;
    }
    return {};
}

} // namespace

bool CheckDownloadHeader(Prompt &prompt, const QString &path, const STBInfo &stb)
{
    ssu::Header header;
    if (!ssu::ReadSSUHeader(path, header)) {
        prompt.warning(u"Get SSU Header Failed!"_s);
        return false;
    }
    const QString failure = firstFailure(header, QFileInfo(path).size(), stb);
    if (!failure.isEmpty()) {
        prompt.warning(failure);
        return false;
    }
    return true;
}

bool CheckDownloadRule(Prompt &prompt, const QString &path, const STBInfo &stb)
{
    if (!CheckDownloadHeader(prompt, path, stb))
        return false;
    ssu::Header header;
    return ssu::ReadSSUHeader(path, header) && QMRCheckFlashHeaderOfShareBank(prompt, ssu::fileType(header), path);
}
