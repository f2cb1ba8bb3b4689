// SPDX-License-Identifier: GPL-3.0-or-later
#include "layoutkeys.h"

#include "ssu/ansi.h"

#include <variant>

using namespace Qt::Literals::StringLiterals;

namespace {

using TextField = QString STBInfo::*;
using IntField = int STBInfo::*;
using OffsetField = qint64 STBInfo::*;
using Field = std::variant<TextField, IntField, OffsetField>;

struct Entry {
    const char16_t *section;
    const char16_t *key;
    Field field;
    qint64 limit;
    // The most a receiver's product information can carry in the field: what
    // a layout file written at connect time may hold.
    qint64 wire;
};

// Bank numbers and counts are single bytes on the receiver. The logos and the
// default database start inside the share banks, of which there are at most
// two (0x1FFFE is the last offset the receiver takes).
constexpr qint64 kBank = 255;
constexpr qint64 kOffset = 131070;
// On the wire banks and counts are 16-bit numbers and offsets 32-bit ones
// without the top bit.
constexpr qint64 kWireBank = 65535;
constexpr qint64 kWireOffset = 0x7FFFFFFF;

const Entry kEntries[] = {
    {u"STB Info", u"System Type", &STBInfo::systemType, 2, 2},
    {u"STB Info", u"Vender Name", &STBInfo::vendorName, 16, 16},
    {u"STB Info", u"Chip Type", &STBInfo::chipName, 8, 8},
    {u"STB Info", u"Product Model", &STBInfo::productModel, 16, 16},
    {u"STB Info", u"Software Version", &STBInfo::softwareVersion, 8, 8},
    {u"STB Info", u"Flash Total Bank", &STBInfo::totalFlashBanks, kBank, kWireBank},
    {u"Database Bank", u"Start Bank", &STBInfo::dbStart, kBank, kWireBank},
    {u"Database Bank", u"Bank Number", &STBInfo::dbBanks, kBank, kWireBank},
    {u"Database Bank", u"DB Version", &STBInfo::dbVersion, kBank, kWireBank},
    {u"Database Bank", u"Backup Enable", &STBInfo::backupFlag, 1, 1},
    {u"Share Bank", u"Start Bank", &STBInfo::shareStart, kBank, kWireBank},
    {u"Share Bank", u"Bank Number", &STBInfo::shareBanks, kBank, kWireBank},
    {u"Share Bank", u"Power On Logo Offset", &STBInfo::powerOnLogoOffset, kOffset, kWireOffset},
    {u"Share Bank", u"TV Logo Offset", &STBInfo::tvLogoOffset, kOffset, kWireOffset},
    {u"Share Bank", u"Radio Logo Offset", &STBInfo::radioLogoOffset, kOffset, kWireOffset},
    {u"Share Bank", u"DF DB Offset", &STBInfo::defaultDbOffset, kOffset, kWireOffset},
    {u"Other Flash Bank", u"Loader Start Bank", &STBInfo::loaderStart, kBank, kWireBank},
    {u"Other Flash Bank", u"Loader Bank Number", &STBInfo::loaderBanks, kBank, kWireBank},
    {u"Other Flash Bank", u"APP1 Start", &STBInfo::app1Start, kBank, kWireBank},
    {u"Other Flash Bank", u"APP1 Bank Number", &STBInfo::app1Banks, kBank, kWireBank},
    {u"Other Flash Bank", u"APP2 Start", &STBInfo::app2Start, kBank, kWireBank},
    {u"Other Flash Bank", u"APP2 Bank Number", &STBInfo::app2Banks, kBank, kWireBank},
    {u"Other Flash Bank", u"Wallpaper Start", &STBInfo::wallpaperStart, kBank, kWireBank},
    {u"Other Flash Bank", u"Wallpaper Bank Number", &STBInfo::wallpaperBanks, kBank, kWireBank},
    {u"Other Flash Bank", u"CA Bank Start", &STBInfo::caStart, kBank, kWireBank},
    {u"Other Flash Bank", u"CA Bank Number", &STBInfo::caBanks, kBank, kWireBank},
};
static_assert(std::size(kEntries) == layoutkey::Count);

} // namespace

const QList<LayoutKey> &layoutKeys()
{
    static const QList<LayoutKey> keys = [] {
        QList<LayoutKey> out;
        for (const Entry &e : kEntries)
            out.append({QString::fromUtf16(e.section), QString::fromUtf16(e.key),
                        std::holds_alternative<TextField>(e.field), e.limit});
        return out;
    }();
    return keys;
}

QStringList layoutSections()
{
    return {u"STB Info"_s, u"Database Bank"_s, u"Share Bank"_s, u"Other Flash Bank"_s};
}

QString layoutValue(const STBInfo &info, qsizetype index)
{
    Q_ASSERT(index >= 0 && index < qsizetype(std::size(kEntries)));
    return std::visit(
        [&info](auto field) -> QString {
            if constexpr (std::is_same_v<decltype(field), TextField>)
                return info.*field;
            else
                return QString::number(info.*field);
        },
        kEntries[index].field);
}

namespace {

bool storeValue(STBInfo &info, const Entry &entry, qint64 limit, const QString &value)
{
    if (std::holds_alternative<TextField>(entry.field)) {
        if (value.size() > entry.limit || ssu::fromAnsi(ssu::toAnsi(value)) != value)
            return false;
        info.*std::get<TextField>(entry.field) = value;
        return true;
    }
    // Digits only: toLongLong would also take a sign and blanks, which the
    // dialog refuses, and a file must not load what the dialog cannot show.
    // The length check keeps the sum below from overflowing.
    if (value.size() > 12)
        return false;
    qint64 number = 0;
    for (const QChar c : value) {
        if (c < u'0' || c > u'9')
            return false;
        number = number * 10 + (c.unicode() - u'0');
    }
    if (number > limit)
        return false;
    if (const auto *field = std::get_if<IntField>(&entry.field))
        info.**field = static_cast<int>(number);
    else
        info.*std::get<OffsetField>(entry.field) = number;
    return true;
}

} // namespace

bool setLayoutValue(STBInfo &info, qsizetype index, const QString &value)
{
    Q_ASSERT(index >= 0 && index < qsizetype(std::size(kEntries)));
    return storeValue(info, kEntries[index], kEntries[index].limit, value);
}

bool loadLayoutValue(STBInfo &info, qsizetype index, const QString &value)
{
    Q_ASSERT(index >= 0 && index < qsizetype(std::size(kEntries)));
    return storeValue(info, kEntries[index], kEntries[index].wire, value);
}
