// SPDX-License-Identifier: GPL-3.0-or-later
#include "receiverconfig.h"

#include "platform/privateprofile.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace stbsim {

namespace {

// Every key is read from and written to this one section.
const QString kSection = u"Receiver"_s;

// Load and save walk the same three tables through pointers to members, so a key added to a table
// is both read and written.
struct TextKey {
    const char16_t *key;
    QString STBInfo::*field;
};

struct IntKey {
    const char16_t *key;
    int STBInfo::*field;
};

struct OffsetKey {
    const char16_t *key;
    qint64 STBInfo::*field;
};

const TextKey kTexts[] = {
    {u"VendorName", &STBInfo::vendorName},     {u"ChipName", &STBInfo::chipName},
    {u"ProductModel", &STBInfo::productModel}, {u"SoftwareVersion", &STBInfo::softwareVersion},
    {u"NimType", &STBInfo::nimType},
};

const IntKey kInts[] = {
    {u"SystemType", &STBInfo::systemType},         {u"TotalFlashBanks", &STBInfo::totalFlashBanks},
    {u"SdramSize", &STBInfo::sdramSize},           {u"E2promSize", &STBInfo::e2promSize},
    {u"LoaderStart", &STBInfo::loaderStart},       {u"LoaderBanks", &STBInfo::loaderBanks},
    {u"App1Start", &STBInfo::app1Start},           {u"App1Banks", &STBInfo::app1Banks},
    {u"App2Start", &STBInfo::app2Start},           {u"App2Banks", &STBInfo::app2Banks},
    {u"WallpaperStart", &STBInfo::wallpaperStart}, {u"WallpaperBanks", &STBInfo::wallpaperBanks},
    {u"ShareStart", &STBInfo::shareStart},         {u"ShareBanks", &STBInfo::shareBanks},
    {u"CaStart", &STBInfo::caStart},               {u"CaBanks", &STBInfo::caBanks},
    {u"DbStart", &STBInfo::dbStart},               {u"DbBanks", &STBInfo::dbBanks},
    {u"BackupFlag", &STBInfo::backupFlag},         {u"DbVersion", &STBInfo::dbVersion},
};

const OffsetKey kOffsets[] = {
    {u"PowerOnLogoOffset", &STBInfo::powerOnLogoOffset},
    {u"DefaultDbOffset", &STBInfo::defaultDbOffset},
    {u"SystemParameterOffset", &STBInfo::systemParameterOffset},
    {u"RemoteKeyOffset", &STBInfo::remoteKeyOffset},
    {u"GpioOffset", &STBInfo::gpioOffset},
    {u"TvLogoOffset", &STBInfo::tvLogoOffset},
    {u"RadioLogoOffset", &STBInfo::radioLogoOffset},
};

// Reads "0x" or "0X" followed by hex digits, and anything else as decimal. Text that does not
// parse, negative values, and a bare "0x" give nothing. For example "0x1F" gives 31 and "-5" gives
// nothing.
std::optional<qint64> number(const QString &text)
{
    bool ok = false;
    const qint64 value = text.startsWith(u"0x"_s, Qt::CaseInsensitive) ? text.mid(2).toLongLong(&ok, 16)
                                                                        : text.toLongLong(&ok, 10);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<STBInfo> loadReceiverConfig(const QString &path)
{
    // A path that does not exist or is a directory gives nothing.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    const ProfileDocument file = ProfileDocument::load(path);
    // Starts from the default receiver, so any key that is absent keeps its default.
    STBInfo info = defaultReceiver();
    for (const TextKey &t : kTexts) {
        const QString key = QString::fromUtf16(t.key);
        // Text keys are taken as they are, with no checks.
        if (file.hasKey(kSection, key))
            info.*t.field = file.readString(kSection, key);
    }
    for (const IntKey &n : kInts) {
        const QString key = QString::fromUtf16(n.key);
        if (!file.hasKey(kSection, key))
            continue;
        const std::optional<qint64> value = number(file.readString(kSection, key));
        // A single bad number fails the whole load. The upper limit 0xFFFF matches the two bytes
        // per value that productInfo writes, so 65536 is refused.
        if (!value || *value > 0xFFFF)
            return std::nullopt;
        info.*n.field = static_cast<int>(*value);
    }
    for (const OffsetKey &o : kOffsets) {
        const QString key = QString::fromUtf16(o.key);
        if (!file.hasKey(kSection, key))
            continue;
        const std::optional<qint64> value = number(file.readString(kSection, key));
        // Offsets take four bytes in productInfo and are limited to 0x7FFFFFFF.
        if (!value || *value > 0x7FFFFFFF)
            return std::nullopt;
        info.*o.field = *value;
    }
    return info;
}

bool saveReceiverConfig(const QString &path, const STBInfo &info)
{
    ProfileDocument file;
    bool ok = true;
    // Because of the && short-circuit, the first failed write skips every later write and the
    // save. Integers are written in decimal and offsets in hex with 0x, and number() reads both
    // back.
    for (const TextKey &t : kTexts)
        ok = ok && file.writeString(kSection, QString::fromUtf16(t.key), info.*t.field);
    for (const IntKey &n : kInts)
        ok = ok && file.writeString(kSection, QString::fromUtf16(n.key), QString::number(info.*n.field));
    for (const OffsetKey &o : kOffsets)
        ok = ok && file.writeString(kSection, QString::fromUtf16(o.key), u"0x"_s + QString::number(info.*o.field, 16));
    return ok && file.save(path);
}

} // namespace stbsim
