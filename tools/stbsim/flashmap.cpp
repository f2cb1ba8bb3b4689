// SPDX-License-Identifier: GPL-3.0-or-later
#include "flashmap.h"

#include "ssu/ansi.h"
#include "ssu/ssuheader.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace stbsim {

namespace {

constexpr qint64 kBank = ssu::kBankSize;
constexpr int kFrame = ssu::kHeaderSize + ssu::kCrcSize; // what a file adds to its banks
constexpr std::uint32_t kUnfixed = ssu::kUnfixedLength;

// Any type numbered from PowerOnLogo to Gpio counts as living inside the share banks.
bool insideShareBanks(int fileType)
{
    return fileType >= ssu::PowerOnLogo && fileType <= ssu::Gpio;
}

qint64 shareOffset(const STBInfo &info, int fileType)
{
    // Only called for share-bank kinds, so the default serves Gpio and any other type numbered
    // inside that range.
    switch (fileType) {
    case ssu::PowerOnLogo:
        return info.powerOnLogoOffset;
    case ssu::TvLogo:
        return info.tvLogoOffset;
    case ssu::RadioLogo:
        return info.radioLogoOffset;
    case ssu::DefaultDatabase:
        return info.defaultDbOffset;
    case ssu::SystemParameter:
        return info.systemParameterOffset;
    case ssu::RemoteControlKey:
        return info.remoteKeyOffset;
    default:
        return info.gpioOffset;
    }
}

// First bank and bank count of the kinds kept in whole banks.
std::optional<std::pair<int, int>> bankRange(const STBInfo &info, int fileType, int bank)
{
    // bank is used only for SpecifiedBank; every other kind takes its banks from the layout.
    switch (fileType) {
    case ssu::Loader:
        return std::pair{info.loaderStart, info.loaderBanks};
    case ssu::FirstApplication:
        return std::pair{info.app1Start, info.app1Banks};
    case ssu::LoaderAndFirstApplication:
        // One span from the loader's first bank to the end of the first application, taking in any
        // banks that lie between them.
        return std::pair{info.loaderStart, info.app1Start + info.app1Banks - info.loaderStart};
    case ssu::SecondApplication:
        return std::pair{info.app2Start, info.app2Banks};
    case ssu::Wallpaper:
        return std::pair{info.wallpaperStart, info.wallpaperBanks};
    case ssu::Cx:
        return std::pair{info.caStart, info.caBanks};
    case ssu::Database:
        // The database's banks plus info.backupFlag more.
        return std::pair{info.dbStart, info.dbBanks + info.backupFlag};
    case ssu::ShareBank:
        return std::pair{info.shareStart, info.shareBanks};
    case ssu::SpecifiedBank:
        return std::pair{bank, 1};
    case ssu::AllFlashBank:
        return std::pair{0, info.totalFlashBanks};
    default:
        return std::nullopt;
    }
}

// A header text against the receiver's: its non-NUL bytes, or all 0xFF for
// any receiver.
bool textMatches(const QByteArray &header, int at, int size, const QString &own)
{
    const QByteArray field = header.mid(at, size);
    // All 0xFF in the field matches any receiver.
    if (field.count('\xff') == size)
        return true;
    QByteArray text = field;
    // NULs are dropped wherever they are, so "ABC" followed by padding NULs compares as "ABC".
    text.replace('\0', QByteArray());
    return ssu::fromAnsi(text) == own;
}

void putText(QByteArray &header, int at, int size, const QString &text)
{
    // Text longer than the field is cut; shorter text leaves the rest of the field as it was, NULs
    // in the header flashFile builds.
    const QByteArray bytes = ssu::toAnsi(text).left(size);
    header.replace(at, bytes.size(), bytes);
}

std::uint32_t read32(const QByteArray &bytes, int at)
{
    // The four bytes at at, big-endian; callers have checked that the header is long enough.
    return ssu::readBigEndian32(reinterpret_cast<const std::uint8_t *>(bytes.constData()) + at);
}

std::optional<FlashArea> areaOfHeader(const STBInfo &info, const QByteArray &header)
{
    const int type = static_cast<std::uint8_t>(header.at(ssu::field::kFileType));
    // The area named by the type and the header's own start bank, which matters only for
    // SpecifiedBank.
    std::optional<FlashArea> area = flashArea(info, type, static_cast<std::uint8_t>(header.at(ssu::field::kStartBank)));
    if (!area || !insideShareBanks(type))
        return area;
    // A fixed offset in the header says where in the share banks it goes.
    const std::uint32_t offset = read32(header, ssu::field::kFileDataOffset);
    // The unfixed marker, all 0xFF, or the layout's own offset keep the layout's area; any other
    // offset moves the area's start.
    if (offset == ssu::kUnfixedOffset || offset == 0xFFFFFFFFu || offset == area->offset)
        return area;
    const qint64 shareEnd = (info.shareStart + qint64(info.shareBanks)) * kBank;
    area->offset = offset;
    area->begin = info.shareStart * kBank + offset;
    // The moved area runs to the end of the share banks, so an offset at or past their end leaves
    // no room and the header gets nothing.
    area->size = shareEnd - area->begin;
    if (area->size <= 0)
        return std::nullopt;
    return area;
}

} // namespace

std::optional<FlashArea> flashArea(const STBInfo &info, int fileType, int bank)
{
    // A negative bank count counts as none, so flashSize is 0 and the final check refuses every
    // area.
    const qint64 flashSize = qint64(std::max(info.totalFlashBanks, 0)) * kBank;
    FlashArea area;
    if (insideShareBanks(fileType)) {
        if (info.shareBanks <= 0)
            return std::nullopt;
        area.startBank = info.shareStart;
        area.offset = shareOffset(info, fileType);
        area.fileBanks = info.shareBanks;
        // With shareStart 4 and offset 0x100, begin is 4 * kBank + 0x100 and the size runs to the
        // end of the last share bank.
        area.begin = info.shareStart * kBank + area.offset;
        area.size = (info.shareStart + qint64(info.shareBanks)) * kBank - area.begin;
    } else {
        const auto range = bankRange(info, fileType, bank);
        // Kinds with no bank range, an empty range or a negative start have no area.
        if (!range || range->second <= 0 || range->first < 0)
            return std::nullopt;
        area.startBank = range->first;
        area.fileBanks = range->second;
        area.begin = range->first * kBank;
        area.size = range->second * kBank;
    }
    // Every area must lie wholly inside the flash.
    if (area.size <= 0 || area.begin < 0 || area.begin + area.size > flashSize)
        return std::nullopt;
    return area;
}

QByteArray flashFile(const STBInfo &info, const QByteArray &flash, int fileType, int bank)
{
    const std::optional<FlashArea> area = flashArea(info, fileType, bank);
    if (!area)
        return {};
    // The area's bytes, padded with 0xFF up to the file's whole banks: for share-bank kinds the
    // area is shorter than those banks, and mid also comes up short when the flash ends early.
    QByteArray payload = flash.mid(area->begin, area->size);
    payload.resize(area->fileBanks * kBank, '\xff');

    QByteArray header(ssu::kHeaderSize, '\0');
    putText(header, ssu::field::kVendorName, ssu::field::kVendorNameSize, info.vendorName);
    putText(header, ssu::field::kChipName, ssu::field::kChipNameSize, info.chipName);
    putText(header, ssu::field::kProductModel, ssu::field::kProductModelSize, info.productModel);
    putText(header, ssu::field::kSoftwareVersion, ssu::field::kSoftwareVersionSize, info.softwareVersion);
    auto *h = reinterpret_cast<std::uint8_t *>(header.data());
    h[ssu::field::kFileType] = static_cast<std::uint8_t>(fileType);
    // The length counts header, payload and CRC, so it equals the size of the finished file, which
    // programFlash insists on.
    ssu::writeBigEndian32(h + ssu::field::kFileLength, static_cast<std::uint32_t>(payload.size() + kFrame));
    h[ssu::field::kStartBank] = static_cast<std::uint8_t>(area->startBank);
    ssu::writeBigEndian32(h + ssu::field::kFileDataOffset, static_cast<std::uint32_t>(area->offset));
    h[ssu::field::kDbSystemType] = static_cast<std::uint8_t>(info.systemType);
    const bool database = fileType == ssu::Database || fileType == ssu::DefaultDatabase;
    // Only database kinds carry a version; other kinds have 0xFF there.
    h[ssu::field::kDbVersion] = database ? static_cast<std::uint8_t>(info.dbVersion) : 0xFF;

    // The CRC bytes start as zeros and writeCrc fills them in over the assembled file.
    QByteArray file = header + payload + QByteArray(ssu::kCrcSize, '\0');
    ssu::writeCrc(file);
    return file;
}

QString refusedHeader(const STBInfo &info, const QByteArray &header)
{
    if (header.size() != ssu::kHeaderSize)
        return u"short header"_s;
    const int type = static_cast<std::uint8_t>(header.at(ssu::field::kFileType));
    // Types above AllFlashBank name no area in flash.
    if (type > ssu::AllFlashBank)
        return u"file type %1 is not kept in flash"_s.arg(type);
    const std::optional<FlashArea> area = areaOfHeader(info, header);
    if (!area)
        return u"no flash area for file type %1"_s.arg(type);
    if (!textMatches(header, ssu::field::kVendorName, ssu::field::kVendorNameSize, info.vendorName)
        || !textMatches(header, ssu::field::kChipName, ssu::field::kChipNameSize, info.chipName)
        || !textMatches(header, ssu::field::kProductModel, ssu::field::kProductModelSize, info.productModel))
        return u"meant for another receiver"_s;
    const int startBank = static_cast<std::uint8_t>(header.at(ssu::field::kStartBank));
    // AllFlashBank and kAnyStartBank skip this check; otherwise the header's start bank must be
    // the area's.
    if (type != ssu::AllFlashBank && startBank != ssu::kAnyStartBank && startBank != area->startBank)
        return u"start bank %1 is not that of file type %2"_s.arg(startBank).arg(type);
    // The length tells where the data ends inside the padded last block.
    const std::uint32_t length = read32(header, ssu::field::kFileLength);
    // Checked in this order so that length - kFrame cannot wrap below zero; with fileBanks 2 a
    // length up to 2 * kBank + kFrame is accepted.
    if (length == kUnfixed || length < std::uint32_t(kFrame) || length - kFrame > area->fileBanks * kBank)
        return u"file length %1 does not fit"_s.arg(length);
    return {};
}

QString programFlash(const STBInfo &info, QByteArray &flash, const QByteArray &file)
{
    // The CRC is checked before the header is read; kFrame is the least a file can be.
    if (file.size() < kFrame || !ssu::crcMatches(file))
        return u"CRC-32 wrong"_s;
    const QByteArray header = file.left(ssu::kHeaderSize);
    if (const QString why = refusedHeader(info, header); !why.isEmpty())
        return why;
    // The length field must match the received size exactly, not merely fit.
    if (read32(header, ssu::field::kFileLength) != std::uint32_t(file.size()))
        return u"length field wrong"_s;
    // refusedHeader has already found an area for this header, so area holds a value here.
    const std::optional<FlashArea> area = areaOfHeader(info, header);
    // The data between the header and the trailing CRC.
    QByteArray data = file.mid(ssu::kHeaderSize, file.size() - kFrame);
    const int type = static_cast<std::uint8_t>(header.at(ssu::field::kFileType));
    // Data inside the share banks ends at its last written byte; the rest of
    // the file's banks is erased flash and not ours to write.
    if (insideShareBanks(type)) {
        qsizetype end = data.size();
        // With data "AB" followed by 0xFF 0xFF, end stops at 2 and only two bytes are written;
        // data that is wholly 0xFF writes nothing.
        while (end > 0 && data.at(end - 1) == '\xff')
            --end;
        data.truncate(end);
    }
    // Checked before any write, so a refused file leaves the flash as it was.
    if (data.size() > area->size)
        return u"data does not fit its area"_s;
    // Replacing exactly data.size() bytes keeps the flash's length unchanged.
    flash.replace(area->begin, data.size(), data);
    return {};
}

} // namespace stbsim
