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

// A length or offset field that holds this value fixes nothing. The length check and both offset
// checks let it through, whatever the file's size or the receiver's offsets.
constexpr std::uint32_t kUnfixed = 0x7FFFFFFFu;

// A text field compared with the receiver's: its non-zero bytes in order
// (a NUL inside is skipped, not an end). All 0xFF means "any receiver".
bool textMatches(const ssu::Header &h, int offset, int size, const QString &expected)
{
    const auto begin = h.begin() + offset;
    const auto end = begin + size;
    // A zero-size field also passes here, since all_of over an empty range is true.
    if (std::all_of(begin, end, [](std::uint8_t b) { return b == 0xFF; }))
        return true;
    QByteArray text;
    // Padding after the text drops out too. A field holding "ABC" followed by NULs compares as
    // "ABC".
    for (auto it = begin; it != end; ++it)
        if (*it != 0)
            text.append(static_cast<char>(*it));
    // The comparison is exact: case and every character count.
    return ssu::fromAnsi(text) == expected;
}

// Gives the bank where the receiver keeps data of this type. Types with none give nullopt, and the
// start bank check is then skipped. The combined loader and first application always start at bank
// 0, whatever the receiver reports.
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
        // Every type from PowerOnLogo through ShareBank lives in the share banks, so this range
        // test depends on the order of those enum values.
        if (type >= ssu::PowerOnLogo && type <= ssu::ShareBank)
            return stb.shareStart;
        return std::nullopt;
    }
}

// Called only for types from PowerOnLogo to Gpio, so the default stands for Gpio.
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

// The text of a field as the comparison sees it, for the user.
QString textOf(const ssu::Header &h, int offset, int size)
{
    QByteArray text;
    for (int i = offset; i < offset + size; ++i)
        if (h[std::size_t(i)] != 0)
            text.append(static_cast<char>(h[std::size_t(i)]));
    return ssu::fromAnsi(text);
}

QString quoted(const QString &text)
{
    return u"\""_s + text + u"\""_s;
}

QString hex(qint64 value)
{
    return u"0x"_s + QString::number(value, 16).toUpper();
}

// A refused header: the check's own message, and what it compared.
struct Refusal {
    QString message;
    QString values;
    // A file made for this receiver would pass.
    bool remake = false;
};

// Declared ahead so firstFailure, which keeps only the message, can sit before the full check.
std::optional<Refusal> refusal(const ssu::Header &h, qint64 realLength, const STBInfo &stb);

// The checks of the header against the receiver, in order: the first
// failing one's message, or "" when all pass.
QString firstFailure(const ssu::Header &h, qint64 realLength, const STBInfo &stb)
{
    const std::optional<Refusal> refused = refusal(h, realLength, stb);
    return refused ? refused->message : QString();
}

std::optional<Refusal> refusal(const ssu::Header &h, qint64 realLength, const STBInfo &stb)
{
    using ssu::field::kChipName, ssu::field::kChipNameSize, ssu::field::kVendorName, ssu::field::kVendorNameSize,
        ssu::field::kProductModel, ssu::field::kProductModelSize;
    const int type = ssu::fileType(h);
    // Only the upper bound is tested. A file made for this receiver would not change its type, so
    // remake is false.
    if (type > ssu::SuperSsu)
        return Refusal{u"The file type is out of range!"_s, u"The file's type is %1; the types go from 0 to %2."_s
                                                                .arg(type).arg(int(ssu::SuperSsu)), false};
    // A super SSU is not tied to one vendor, chip, product or offset. It still goes through the
    // logo, length, start bank and database checks.
    const bool super = type == ssu::SuperSsu;
    // Shows the file's field the way textMatches read it (NULs dropped), next to the receiver's
    // text. A remade file would carry the receiver's own text, hence remake is true.
    const auto text = [&h](const QString &message, const QString &what, int offset, int size, const QString &own) {
        return Refusal{message, u"The file is for "_s + what + u' ' + quoted(textOf(h, offset, size))
                                    + u"; the receiver's is "_s + quoted(own) + u'.', true};
    };
    if (!super && !textMatches(h, kVendorName, kVendorNameSize, stb.vendorName))
        return text(u"The vender is not match with the STB!"_s, u"vendor"_s, kVendorName, kVendorNameSize,
                    stb.vendorName);
    if (!super && !textMatches(h, kChipName, kChipNameSize, stb.chipName))
        return text(u"the chip is not match with the STB!"_s, u"chip"_s, kChipName, kChipNameSize, stb.chipName);
    if (!super && !textMatches(h, kProductModel, kProductModelSize, stb.productModel))
        return text(u"The product module is not match with the STB!"_s, u"product model"_s, kProductModel,
                    kProductModelSize, stb.productModel);
    if ((type == ssu::TvLogo || type == ssu::RadioLogo) && stb.shareBanks == 1)
        return Refusal{u"Tv/Radio logo must have 2 sharebanks!"_s,
                       u"The receiver has 1 share bank, which holds no TV or radio logo."_s, false};

    // The length is big-endian, as buildAndSave writes it. A set top bit in its first byte means a
    // value of 0x80000000 or more, so kUnfixed is the largest length that passes.
    if (h[ssu::field::kFileLength] & 0x80)
        return Refusal{u"The file length first byte is not correct!"_s, {}, false};
    // For example, a header saying 1000 while the file on disk has 1024 bytes is refused.
    // realLength is the file's size as read by the caller.
    if (ssu::fileLength(h) != kUnfixed && ssu::fileLength(h) != realLength)
        return Refusal{u"The file length is not correct!"_s,
                       u"The header says %1 bytes; the file has %2."_s.arg(ssu::fileLength(h)).arg(realLength), false};

    const auto startBank = expectedStartBank(type, stb);
    // Skipped when the type has no expected bank, or when the header holds kAnyStartBank.
    if (startBank && ssu::startBank(h) != ssu::kAnyStartBank && ssu::startBank(h) != *startBank)
        return Refusal{u"The start bank is not match with the STB!"_s,
                       u"The file starts at bank %1; the receiver keeps this kind of data from bank %2."_s
                           .arg(ssu::startBank(h)).arg(*startBank),
                       true};

    if (!super) {
        const std::uint32_t offset = ssu::fileDataOffset(h);
        // Types from Wallpaper to Gpio may carry an offset, limited to 31 bits. Every other type
        // may only hold 0, kUnfixed or all ones.
        if (type >= ssu::Wallpaper && type <= ssu::Gpio) {
            if (h[ssu::field::kFileDataOffset] & 0x80)
                return Refusal{u"The offset first byte is not correct!"_s, {}, false};
        } else if (offset != 0 && offset != kUnfixed && offset != 0xFFFFFFFFu) {
            return Refusal{u"The offset is not correct!"_s,
                           u"The file's data offset is %1; a file of this kind has none."_s.arg(hex(offset)), false};
        }
        // Data inside the share banks must sit exactly where the receiver keeps that kind, unless
        // the header leaves the offset unfixed.
        if (type >= ssu::PowerOnLogo && type <= ssu::Gpio && offset != kUnfixed
            && offset != expectedOffset(type, stb))
            return Refusal{u"The offset is not correct!"_s,
                           u"The file's data offset is %1; the receiver keeps this kind of data at %2."_s
                               .arg(hex(offset), hex(expectedOffset(type, stb))),
                           true};
    }

    if (type == ssu::Database) {
        const int system = ssu::dbSystemType(h);
        // For both the system type and the version, 0xFF in the header accepts any receiver.
        if (system != 0xFF && system != stb.systemType)
            return Refusal{u"This SW only support DVB-S!"_s,
                           u"The file is for system type %1; the receiver's is %2 (0 DVB-S, 1 DVB-T, 2 DVB-C)."_s
                               .arg(system).arg(stb.systemType),
                           true};
        const int version = ssu::dbVersion(h);
        if (version != 0xFF && version != stb.dbVersion)
            return Refusal{u"The Db version is not correct!"_s,
                           u"The file's database version is %1; the receiver's is %2."_s.arg(version).arg(stb.dbVersion),
                           true};
    }
    return std::nullopt;
}

} // namespace

// Warns with only the first failing check's message. The size compared is the file's size on disk.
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

// Shows no prompt. It gives "" when the header cannot be read or passes every check.
QString DownloadRefusalDetail(const QString &path, const STBInfo &stb)
{
    ssu::Header header;
    if (!ssu::ReadSSUHeader(path, header))
        return {};
    const std::optional<Refusal> refused = refusal(header, QFileInfo(path).size(), stb);
    if (!refused)
        return {};
    // trimmed drops the leading line break when the refusal carries only the remake hint.
    QString detail = refused->values;
    if (refused->remake)
        detail += u"\nMake the file for this receiver with File > New while linked to it, or open the file and "_s
                  u"Save As with the receiver's header."_s;
    return detail.trimmed();
}

// The header is read a second time here to get the type for the data check. If that second read
// fails, the result is false with no warning shown.
bool CheckDownloadRule(Prompt &prompt, const QString &path, const STBInfo &stb)
{
    if (!CheckDownloadHeader(prompt, path, stb))
        return false;
    ssu::Header header;
    return ssu::ReadSSUHeader(path, header) && QMRCheckFlashHeaderOfShareBank(prompt, ssu::fileType(header), path);
}
