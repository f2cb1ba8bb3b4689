// SPDX-License-Identifier: GPL-3.0-or-later
#include "verify.h"

#include "platform/privateprofile.h"
#include "state/stbinfo.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace verify {

namespace {

// Reads back and compares what Send File wrote into a receiver's flash. readBackFor picks the
// receive request that returns the written data, and where the sent data starts in its reply.
// firstDifference uses headerOf and payload to cut both whole SSU files down to their data, then
// turns the first mismatch into a bank and an offset in the flash, which differenceMessage words.
// afterWriting and setAfterWriting keep the on/off switch in the settings file.
constexpr qint64 kFrame = ssu::kHeaderSize + ssu::kCrcSize;

ssu::Header headerOf(const QByteArray &file)
{
    ssu::Header header;
    // Bytes past the end of a file shorter than a header stay 0xFF rather than zero.
    header.fill(0xFF);
    std::copy_n(reinterpret_cast<const std::uint8_t *>(file.constData()),
                std::min<qsizetype>(file.size(), ssu::kHeaderSize), header.begin());
    return header;
}

// The file's data: what lies between its header and its CRC, as far as its
// header's length reaches.
QByteArrayView payload(const QByteArray &file)
{
    if (file.size() < kFrame)
        return {};
    qint64 length = file.size();
    const std::uint32_t declared = ssu::fileLength(headerOf(file));
    // A declared length counts only when it covers header and CRC and is shorter than the file; an
    // unfixed length or one beyond the file falls back to the file's own size, and the data is
    // that length minus header and CRC.
    if (declared != ssu::kUnfixedLength && declared >= kFrame && declared < length)
        length = declared;
    return QByteArrayView(file).sliced(ssu::kHeaderSize, length - kFrame);
}

// Where the layout keeps the kinds that live inside the share banks.
std::optional<qint64> shareOffset(const STBInfo &info, int type)
{
    switch (type) {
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
    case ssu::Gpio:
        return info.gpioOffset;
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<ReadBack> readBackFor(const ssu::Header &sent, const STBInfo &info)
{
    const int type = ssu::fileType(sent);
    // Kinds outside Loader through AllFlashBank have no request that returns them.
    if (type < ssu::Loader || type > ssu::AllFlashBank)
        return std::nullopt;
    if (type == ssu::SpecifiedBank) {
        // Without a start bank in the header there is no bank to ask for.
        if (ssu::startBank(sent) == ssu::kAnyStartBank)
            return std::nullopt;
        return ReadBack{type, ssu::startBank(sent), 0};
    }
    if (const std::optional<qint64> layoutOffset = shareOffset(info, type)) {
        // A header that fixes its own place in the share banks was written
        // there, not where the layout keeps the kind.
        const std::uint32_t fixed = ssu::fileDataOffset(sent);
        // Both the unfixed value and all-ones mean the header does not fix its own place.
        const bool ownPlace = fixed != ssu::kUnfixedOffset && fixed != 0xFFFFFFFFu && fixed != *layoutOffset;
        // Kinds past DefaultDatabase cannot be asked for themselves, so they are read out of the
        // share banks at their layout offset.
        const bool askable = type <= ssu::DefaultDatabase;
        if (ownPlace || !askable)
            return ReadBack{ssu::ShareBank, 0, ownPlace ? qint64(fixed) : *layoutOffset};
    }
    return ReadBack{type, 0, 0};
}

std::optional<Difference> firstDifference(const QByteArray &sent, const QByteArray &readBack, const ReadBack &how)
{
    const QByteArrayView wrote = payload(sent);
    const QByteArrayView flash = payload(readBack);
    const ssu::Header back = headerOf(readBack);
    const ssu::Header out = headerOf(sent);
    int startBank = ssu::startBank(back);
    // The start bank comes from the header sent back, else from the one sent, else 0.
    if (startBank == ssu::kAnyStartBank)
        startBank = ssu::startBank(out) == ssu::kAnyStartBank ? 0 : ssu::startBank(out);
    qint64 dataOffset = ssu::fileDataOffset(back);
    if (dataOffset == ssu::kUnfixedOffset)
        dataOffset = 0;

    // Clamping keeps a reply shorter than payloadOffset to an empty slice instead of slicing past
    // its end.
    const qint64 from = std::min<qint64>(how.payloadOffset, flash.size());
    const QByteArrayView there = flash.sliced(from);
    const qint64 common = std::min<qint64>(wrote.size(), there.size());
    const qint64 at = std::mismatch(wrote.begin(), wrote.begin() + common, there.begin()).first - wrote.begin();
    if (at == common && common == wrote.size())
        return std::nullopt;
    // Past the end of what came back counts as different: the flash did not
    // hold it.
    const qint64 absolute = qint64(startBank) * ssu::kBankSize + dataOffset + how.payloadOffset + at;
    return Difference{int(absolute / ssu::kBankSize), absolute % ssu::kBankSize};
}

QString differenceMessage(const Difference &d)
{
    // The offset is upper-case hex, padded to at least four digits.
    return u"Verify failed: bank %1 differs from the file at offset 0x%2."_s.arg(d.bank).arg(
        QString::number(d.offset, 16).toUpper().rightJustified(4, u'0'));
}

QString notVerifiedMessage(const QString &why)
{
    return u"Written; not verified: "_s + why;
}

bool afterWriting(const QString &settingsFile)
{
    // A missing key reads as 1, so verifying stays on unless the file holds 0.
    return ProfileDocument::load(settingsFile).readInt(u"Transfer"_s, u"VerifyAfterWriting"_s, 1) != 0;
}

bool setAfterWriting(const QString &settingsFile, bool on)
{
    std::optional<ProfileDocument> settings = ProfileDocument::loadForWriting(settingsFile);
    // True only when loading for writing, writing the key and saving all succeed; the first
    // failure skips the rest.
    return settings && settings->writeString(u"Transfer"_s, u"VerifyAfterWriting"_s, on ? u"1"_s : u"0"_s)
           && settings->save(settingsFile);
}

} // namespace verify
