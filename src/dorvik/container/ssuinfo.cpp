// SPDX-License-Identifier: GPL-3.0-or-later
#include "ssuinfo.h"

#include "platform/prompt.h"
#include "platform/wholefile.h"
#include "ssu/ansi.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A full field has no NUL at all; bytes after a NUL are left-overs of
// whatever tool wrote the header, never part of the text.
QString textUpToNul(const ssu::Header &header, int offset, int size)
{
    const QByteArray bytes = ssu::textField(header, offset, size);
    const qsizetype nul = bytes.indexOf('\0');
    return ssu::fromAnsi(nul < 0 ? QByteArrayView(bytes) : QByteArrayView(bytes).first(nul));
}

} // namespace

SsuHeaderInfo SsuHeaderInfo::fromHeader(const ssu::Header &header)
{
    namespace f = ssu::field;
    SsuHeaderInfo info;
    // Vendor and chip are names to compare against; blanks around them are
    // padding some tools write instead of NULs.
    info.vendorName = textUpToNul(header, f::kVendorName, f::kVendorNameSize).trimmed();
    info.chipName = textUpToNul(header, f::kChipName, f::kChipNameSize).trimmed();
    info.productModel = textUpToNul(header, f::kProductModel, f::kProductModelSize);
    info.softwareVersion = textUpToNul(header, f::kSoftwareVersion, f::kSoftwareVersionSize);
    info.fileType = ssu::fileType(header);
    info.startBank = ssu::startBank(header);
    // Offsets are 31-bit values (headers we build clear the top bit), so a
    // set top bit is no offset at all.
    const std::uint32_t offset = ssu::fileDataOffset(header);
    info.fileDataOffset = (offset & 0x80000000u) ? 0 : offset;
    info.dbVersion = ssu::dbVersion(header);
    return info;
}

QString SsuHeaderInfo::startBankText() const
{
    return QString::number(startBank);
}

QString SsuHeaderInfo::fileDataOffsetText() const
{
    return u"0x"_s + QString::number(fileDataOffset, 16).toUpper();
}

QString SsuHeaderInfo::dbVersionText() const
{
    return QString::number(dbVersion);
}

std::optional<SsuHeaderInfo> readSsuHeaderInfo(Prompt &prompt, const QString &path)
{
    const QString title = u"SSUInfo Error"_s;
    if (path.isEmpty()) {
        prompt.warning(u"Display file info failed!"_s, title);
        return std::nullopt;
    }
    ssu::Header header{};
    if (!ssu::ReadSSUHeader(path, header)) {
        const QString reason = unreadableReason(path);
        prompt.warning(u"Open file "_s + path + u" info failed!"_s + (reason.isEmpty() ? QString() : u" ("_s + reason + u")"_s),
                       title);
        return std::nullopt;
    }
    return SsuHeaderInfo::fromHeader(header);
}
