// SPDX-License-Identifier: GPL-3.0-or-later
#include "backupset.h"

#include "platform/wholefile.h"
#include "ssu/ssuheader.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace backupset {

namespace {

// fromJson refuses any other number. A manifest without the field reads as 0 and is refused too.
constexpr int kFormat = 1;

// The layout's numbers under the names the flash layout dialog knows them by.
struct LayoutField {
    // The key under which the value is stored in the manifest's layout object.
    const char16_t *name;
    qint64 (*get)(const STBInfo &);
    void (*set)(STBInfo &, qint64);
};

// The name comes from the member's own name by stringizing. The getter widens the value to qint64,
// and the setter casts it back to the member's type.
#define LAYOUT_FIELD(member)                                                                                          \
    LayoutField                                                                                                       \
    {                                                                                                                 \
        u## #member, [](const STBInfo &i) { return qint64(i.member); },                                               \
            [](STBInfo &i, qint64 v) { i.member = static_cast<decltype(i.member)>(v); }                              \
    }

// layoutJson, fromJson and differences all walk this array. A field left out is therefore neither
// saved, nor required on reading, nor compared. The order decides which absent field fromJson
// names first.
const std::array kLayout = {
    LAYOUT_FIELD(systemType),      LAYOUT_FIELD(totalFlashBanks),   LAYOUT_FIELD(sdramSize),
    LAYOUT_FIELD(e2promSize),      LAYOUT_FIELD(loaderStart),       LAYOUT_FIELD(loaderBanks),
    LAYOUT_FIELD(app1Start),       LAYOUT_FIELD(app1Banks),         LAYOUT_FIELD(app2Start),
    LAYOUT_FIELD(app2Banks),       LAYOUT_FIELD(wallpaperStart),    LAYOUT_FIELD(wallpaperBanks),
    LAYOUT_FIELD(shareStart),      LAYOUT_FIELD(shareBanks),        LAYOUT_FIELD(powerOnLogoOffset),
    LAYOUT_FIELD(defaultDbOffset), LAYOUT_FIELD(systemParameterOffset), LAYOUT_FIELD(remoteKeyOffset),
    LAYOUT_FIELD(gpioOffset),      LAYOUT_FIELD(tvLogoOffset),      LAYOUT_FIELD(radioLogoOffset),
    LAYOUT_FIELD(caStart),         LAYOUT_FIELD(caBanks),           LAYOUT_FIELD(dbStart),
    LAYOUT_FIELD(dbBanks),         LAYOUT_FIELD(backupFlag),        LAYOUT_FIELD(dbVersion),
};
#undef LAYOUT_FIELD

// Parts read as a range keep bank 0; only single-bank parts use it.
Part range(const QString &kind, int fileType, int first, int count)
{
    return Part{kind, fileType, 0, first, count};
}

// fromJson reads back these same keys. differences compares only vendor, model and chip of them.
QJsonObject identityJson(const STBInfo &i)
{
    return QJsonObject{{u"vendor"_s, i.vendorName},        {u"chip"_s, i.chipName},
                       {u"model"_s, i.productModel},       {u"software"_s, i.softwareVersion},
                       {u"nim"_s, i.nimType}};
}

QJsonObject layoutJson(const STBInfo &i)
{
    QJsonObject layout;
    for (const LayoutField &field : kLayout)
        layout.insert(QString::fromUtf16(field.name), field.get(i));
    return layout;
}

// file is written only so that fromJson can refuse an entry whose name differs from fileNameOf.
// bank is written but not compared on reading.
QJsonObject fileJson(const File &f)
{
    return QJsonObject{{u"kind"_s, f.part.kind},
                       {u"file"_s, fileNameOf(f.part)},
                       {u"fileType"_s, f.part.fileType},
                       {u"bank"_s, f.part.bank},
                       {u"firstBank"_s, f.part.firstBank},
                       {u"bankCount"_s, f.part.bankCount},
                       {u"present"_s, f.present},
                       {u"size"_s, f.size},
                       {u"crc"_s, f.crc}};
}

// JSON numbers are doubles. A fraction such as 2.5 compares unequal and is refused, and so are a
// string, a null or an absent value.
bool isInteger(const QJsonValue &v)
{
    return v.isDouble() && v.toDouble() == double(v.toInteger());
}

} // namespace

QList<Part> partsOf(const STBInfo &i)
{
    QList<Part> parts;
    // One flag per bank of the flash; a negative bank total gives none.
    std::vector<bool> covered(std::max(i.totalFlashBanks, 0), false);
    const auto cover = [&covered](int first, int count) {
        // Banks outside the flash are skipped. For example, first -2 with count 4 marks only banks
        // 0 and 1.
        for (int b = std::max(first, 0); b < first + count && b < int(covered.size()); ++b)
            covered[b] = true;
    };
    const auto whole = [&](const QString &kind, int type, int first, int count) {
        // A part with no banks is neither listed nor marks anything covered.
        if (count <= 0)
            return;
        parts.append(range(kind, type, first, count));
        cover(first, count);
    };
    whole(u"loader"_s, ssu::Loader, i.loaderStart, i.loaderBanks);
    whole(u"app1"_s, ssu::FirstApplication, i.app1Start, i.app1Banks);
    whole(u"app2"_s, ssu::SecondApplication, i.app2Start, i.app2Banks);
    whole(u"wallpaper"_s, ssu::Wallpaper, i.wallpaperStart, i.wallpaperBanks);
    whole(u"share"_s, ssu::ShareBank, i.shareStart, i.shareBanks);
    // The kinds inside the share banks, read on their own so that each can
    // be opened and restored by itself.
    if (i.shareBanks > 0) {
        parts.append(range(u"logo-poweron"_s, ssu::PowerOnLogo, i.shareStart, i.shareBanks));
        // The TV and radio logos are listed only when the share area has at least two banks.
        if (i.shareBanks >= 2) {
            parts.append(range(u"logo-tv"_s, ssu::TvLogo, i.shareStart, i.shareBanks));
            parts.append(range(u"logo-radio"_s, ssu::RadioLogo, i.shareStart, i.shareBanks));
        }
        parts.append(range(u"default-database"_s, ssu::DefaultDatabase, i.shareStart, i.shareBanks));
    }
    whole(u"ca"_s, ssu::Cx, i.caStart, i.caBanks);
    // The backup flag's banks are added to the database's. For example, dbBanks 4 and backupFlag 1
    // read 5 banks from dbStart.
    whole(u"database"_s, ssu::Database, i.dbStart, i.dbBanks + i.backupFlag);
    // Each bank no part covers becomes a part of its own, with its number as both bank and first
    // bank. Bank 7 is named "bank-07", and bank 48 "bank-48".
    for (int b = 0; b < int(covered.size()); ++b) {
        if (!covered[b])
            parts.append(Part{u"bank-%1"_s.arg(b, 2, 10, QChar(u'0')), ssu::SpecifiedBank, b, b, 1});
    }
    return parts;
}

QString fileNameOf(const Part &part)
{
    // The kind doubles as the file name. fromJson accepts only kinds that partsOf produces, so
    // every name comes from the layout.
    return part.kind + u".ssu"_s;
}

QStringList Manifest::missing() const
{
    QStringList kinds;
    for (const File &f : files)
        if (!f.present)
            kinds.append(f.part.kind);
    return kinds;
}

// First match only; fromJson relies on this to catch a kind listed twice.
const File *Manifest::find(const QString &kind) const
{
    for (const File &f : files)
        if (f.part.kind == kind)
            return &f;
    return nullptr;
}

QByteArray toJson(const Manifest &m)
{
    QJsonArray files;
    // Written for a reader of the file only. fromJson ignores it and goes by each entry's present
    // flag.
    QJsonArray missing;
    for (const File &f : m.files) {
        files.append(fileJson(f));
        if (!f.present)
            missing.append(f.part.kind);
    }
    const QJsonObject root{{u"format"_s, kFormat},
                           {u"date"_s, m.date.toUTC().toString(Qt::ISODate)},
                           {u"receiver"_s, identityJson(m.receiver)},
                           {u"layout"_s, layoutJson(m.receiver)},
                           {u"files"_s, files},
                           {u"missing"_s, missing}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<Manifest> fromJson(const QByteArray &json, QString *why)
{
    // Returns std::nullopt, which converts to the empty optional<Manifest> at each return
    // fail(...).
    const auto fail = [why](const QString &reason) {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Only a parse error gives a null document. An array gives an empty object, which then fails
    // the format check.
    if (doc.isNull())
        return fail(error.errorString());
    const QJsonObject root = doc.object();
    if (root.value(u"format"_s).toInt() != kFormat)
        return fail(u"not a backup manifest of this program"_s);
    Manifest m;
    // A date that cannot be read leaves an invalid QDateTime; it is not a reason to refuse.
    m.date = QDateTime::fromString(root.value(u"date"_s).toString(), Qt::ISODate);
    const QJsonObject id = root.value(u"receiver"_s).toObject();
    m.receiver.vendorName = id.value(u"vendor"_s).toString();
    m.receiver.chipName = id.value(u"chip"_s).toString();
    m.receiver.productModel = id.value(u"model"_s).toString();
    m.receiver.softwareVersion = id.value(u"software"_s).toString();
    m.receiver.nimType = id.value(u"nim"_s).toString();
    const QJsonObject layout = root.value(u"layout"_s).toObject();
    // Every layout field must be present and whole; the first one that is not is named in why.
    for (const LayoutField &field : kLayout) {
        const QJsonValue v = layout.value(QString::fromUtf16(field.name));
        if (!isInteger(v))
            return fail(u"the layout has no "_s + QString::fromUtf16(field.name));
        field.set(m.receiver, v.toInteger());
    }
    // The parts are recomputed from the layout just read, so the layout stored in the manifest
    // decides which entries are valid.
    const QList<Part> expected = partsOf(m.receiver);
    const QJsonArray files = root.value(u"files"_s).toArray();
    for (const QJsonValue &value : files) {
        const QJsonObject o = value.toObject();
        File f;
        f.part.kind = o.value(u"kind"_s).toString();
        // A kind is only ever read as the layout names it: a manifest that
        // says otherwise (another type, other banks, a name that would lead
        // out of the folder) is not believed.
        const auto known = std::find_if(expected.begin(), expected.end(),
                                        [&f](const Part &p) { return p.kind == f.part.kind; });
        if (known == expected.end())
            return fail(u"the layout has no part \""_s + f.part.kind + u'"');
        // The part is taken from the layout, not from the entry, so its bank comes from the layout
        // too.
        f.part = *known;
        // An absent or non-numeric field reads as -1 here.
        if (o.value(u"file"_s).toString() != fileNameOf(f.part) || o.value(u"fileType"_s).toInt(-1) != f.part.fileType
            || o.value(u"firstBank"_s).toInt(-1) != f.part.firstBank
            || o.value(u"bankCount"_s).toInt(-1) != f.part.bankCount)
            return fail(u"the entry of "_s + f.part.kind + u" does not match the layout"_s);
        // present, size and CRC are taken as written. They are checked against the file only by
        // checkFile, when a backup is resumed.
        f.present = o.value(u"present"_s).toBool();
        f.size = o.value(u"size"_s).toInteger();
        f.crc = o.value(u"crc"_s).toString();
        // Together with the count check below, this makes every part of the layout appear exactly
        // once.
        if (m.find(f.part.kind))
            return fail(u"the part "_s + f.part.kind + u" is listed twice"_s);
        m.files.append(f);
    }
    // For example, a layout with 12 parts and a manifest listing 11 is refused.
    if (m.files.size() != expected.size())
        return fail(u"it lists %1 parts where the layout has %2"_s.arg(m.files.size()).arg(expected.size()));
    return m;
}

std::optional<Manifest> readManifest(const QString &dir, QString *why)
{
    QFile file(QDir(dir).filePath(QLatin1String(kManifestName)));
    if (!file.open(QIODevice::ReadOnly)) {
        if (why)
            *why = file.errorString();
        return std::nullopt;
    }
    return fromJson(file.readAll(), why);
}

bool writeManifest(const QString &dir, const Manifest &manifest)
{
    return writeWholeFile(QDir(dir).filePath(QLatin1String(kManifestName)), toJson(manifest));
}

QStringList differences(const STBInfo &a, const STBInfo &b)
{
    QStringList what;
    // Software version and NIM type are not compared, so a receiver that differs only in those
    // counts as the same one.
    if (a.vendorName != b.vendorName)
        what.append(u"vendor"_s);
    if (a.productModel != b.productModel)
        what.append(u"model"_s);
    if (a.chipName != b.chipName)
        what.append(u"chip"_s);
    // The layout is compared as a whole, field by field over kLayout, through the same objects the
    // manifest stores.
    if (layoutJson(a) != layoutJson(b))
        what.append(u"flash layout"_s);
    return what;
}

QString checkFile(const QString &dir, const File &f)
{
    QFile file(QDir(dir).filePath(fileNameOf(f.part)));
    if (!file.open(QIODevice::ReadOnly))
        return fileNameOf(f.part) + u": "_s + file.errorString();
    const QByteArray bytes = file.readAll();
    const QString name = fileNameOf(f.part);
    // The size is checked before anything is read from the header or the CRC.
    if (bytes.size() != f.size)
        return name + u": %1 bytes where the manifest says %2"_s.arg(bytes.size()).arg(f.size);
    // A file too short to hold a header and a CRC is reported as a wrong CRC.
    if (bytes.size() < ssu::kHeaderSize + ssu::kCrcSize || !ssu::crcMatches(bytes))
        return name + u": the CRC-32 is wrong"_s;
    // The last CRC bytes as upper-case hex digits, compared as text with the manifest's value.
    const QString crc = QString::fromLatin1(bytes.right(ssu::kCrcSize).toHex().toUpper());
    if (crc != f.crc)
        return name + u": CRC-32 "_s + crc + u" where the manifest says "_s + f.crc;
    ssu::Header header;
    // The size check above ensures the file holds at least kHeaderSize bytes to copy.
    std::copy_n(reinterpret_cast<const std::uint8_t *>(bytes.constData()), ssu::kHeaderSize, header.begin());
    if (ssu::fileType(header) != f.part.fileType)
        return name + u": it holds file type %1, not %2"_s.arg(ssu::fileType(header)).arg(f.part.fileType);
    // Only single-bank parts are checked for their bank; range parts carry bank 0.
    if (f.part.fileType == ssu::SpecifiedBank && ssu::startBank(header) != f.part.bank)
        return name + u": it holds bank %1, not %2"_s.arg(ssu::startBank(header)).arg(f.part.bank);
    return {};
}

} // namespace backupset
