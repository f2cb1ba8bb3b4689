/*
 * Ties each key of a flash layout file to one field of STBInfo through a single table of member
 * pointers. layoutKeys() turns that table into the public list of section, key and text flag.
 * layoutValue() and setLayoutValue() take a row index into the same table, so an index from
 * layoutKeys() always picks the same field in all three. Which variant alternative a row holds
 * decides the conversion: text is taken as it is, and int and qint64 fields go through decimal
 * numbers.
 */
#include "layoutkeys.h"

#include <variant>

using namespace Qt::Literals::StringLiterals;

namespace {

using TextField = QString STBInfo::*;
using IntField = int STBInfo::*;
using OffsetField = qint64 STBInfo::*;
using Field = std::variant<TextField, IntField, OffsetField>;

// One row of the table. The alternative held in field decides the conversion, not the key's
// wording.
struct Entry {
    const char16_t *section;
    const char16_t *key;
    Field field;
};

// The row order here is the order of layoutKeys() and the meaning of every index passed to
// layoutValue and setLayoutValue. Key names such as "Start Bank" repeat across sections, so a row
// is only identified by section and key together.
const Entry kEntries[] = {
    {u"STB Info", u"System Type", &STBInfo::systemType},
    {u"STB Info", u"Vender Name", &STBInfo::vendorName},
    {u"STB Info", u"Chip Type", &STBInfo::chipName},
    {u"STB Info", u"Product Model", &STBInfo::productModel},
    {u"STB Info", u"Software Version", &STBInfo::softwareVersion},
    {u"STB Info", u"Flash Total Bank", &STBInfo::totalFlashBanks},
    {u"Database Bank", u"Start Bank", &STBInfo::dbStart},
    {u"Database Bank", u"Bank Number", &STBInfo::dbBanks},
    {u"Database Bank", u"DB Version", &STBInfo::dbVersion},
    {u"Database Bank", u"Backup Enable", &STBInfo::backupFlag},
    {u"Share Bank", u"Start Bank", &STBInfo::shareStart},
    {u"Share Bank", u"Bank Number", &STBInfo::shareBanks},
    {u"Share Bank", u"Power On Logo Offset", &STBInfo::powerOnLogoOffset},
    {u"Share Bank", u"TV Logo Offset", &STBInfo::tvLogoOffset},
    {u"Share Bank", u"Radio Logo Offset", &STBInfo::radioLogoOffset},
    {u"Share Bank", u"DF DB Offset", &STBInfo::defaultDbOffset},
    {u"Other Flash Bank", u"Loader Start Bank", &STBInfo::loaderStart},
    {u"Other Flash Bank", u"Loader Bank Number", &STBInfo::loaderBanks},
    {u"Other Flash Bank", u"APP1 Start", &STBInfo::app1Start},
    {u"Other Flash Bank", u"APP1 Bank Number", &STBInfo::app1Banks},
    {u"Other Flash Bank", u"APP2 Start", &STBInfo::app2Start},
    {u"Other Flash Bank", u"APP2 Bank Number", &STBInfo::app2Banks},
    {u"Other Flash Bank", u"Wallpaper Start", &STBInfo::wallpaperStart},
    {u"Other Flash Bank", u"Wallpaper Bank Number", &STBInfo::wallpaperBanks},
    {u"Other Flash Bank", u"CA Bank Start", &STBInfo::caStart},
    {u"Other Flash Bank", u"CA Bank Number", &STBInfo::caBanks},
};

} // namespace

const QList<LayoutKey> &layoutKeys()
{
    // Built on the first call as a function-local static and returned by reference afterwards, so
    // callers may keep the reference.
    static const QList<LayoutKey> keys = [] {
        QList<LayoutKey> out;
        // isText is true only for QString members; int and qint64 rows both count as numbers.
        for (const Entry &e : kEntries)
            out.append({QString::fromUtf16(e.section), QString::fromUtf16(e.key),
                        std::holds_alternative<TextField>(e.field)});
        return out;
    }();
    return keys;
}

QStringList layoutSections()
{
    // The same four section names as in kEntries, in table order, but written out separately: a
    // new section has to be added in both places.
    return {u"STB Info"_s, u"Database Bank"_s, u"Share Bank"_s, u"Other Flash Bank"_s};
}

QString layoutValue(const STBInfo &info, qsizetype index)
{
    // The index must lie inside the table; Q_ASSERT checks this only in debug builds.
    Q_ASSERT(index >= 0 && index < qsizetype(std::size(kEntries)));
    return std::visit(
        [&info](auto field) -> QString {
            // Text comes back unchanged; numbers come back in decimal, e.g. a dbStart of 12 gives
            // "12".
            if constexpr (std::is_same_v<decltype(field), TextField>)
                return info.*field;
            else
                return QString::number(info.*field);
        },
        kEntries[index].field);
}

bool setLayoutValue(STBInfo &info, qsizetype index, const QString &value)
{
    Q_ASSERT(index >= 0 && index < qsizetype(std::size(kEntries)));
    return std::visit(
        [&info, &value](auto field) {
            // Stays true for text fields, which take any string.
            bool ok = true;
            // An empty number stores 0 and succeeds, so a cleared entry is valid. Otherwise the
            // text must be a decimal that fits the field: "3000000000" fails for an int field but
            // fits a qint64 one. On failure the field still receives 0, which is what toInt and
            // toLongLong return then.
            if constexpr (std::is_same_v<decltype(field), TextField>)
                info.*field = value;
            else if constexpr (std::is_same_v<decltype(field), IntField>)
                info.*field = value.isEmpty() ? 0 : value.toInt(&ok);
            else
                info.*field = value.isEmpty() ? 0 : value.toLongLong(&ok);
            return ok;
        },
        kEntries[index].field);
}
