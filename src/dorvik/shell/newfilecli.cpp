// SPDX-License-Identifier: GPL-3.0-or-later
#include "newfilecli.h"

#include "cli.h"
#include "newfile.h"
#include "wizardrules.h"

#include "container/qmrdb.h"
#include "flashlayout/flashconfig.h"
#include "state/stbinfo.h"
#include "platform/commandline.h"
#include "platform/prompt.h"

#include <QFile>

#include <cstdio>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace dorvikcli {

namespace {

// Exit codes runNew returns for success and for a failure after the arguments were accepted;
// argument mistakes return whatever usageError gives.
constexpr int kDone = 0;
constexpr int kFailed = 1;

// A function-local static, so the converter lasts for the whole run and starts out empty.
// setPictureData replaces it, and runNew tests it for emptiness before it accepts --picture.
PictureData &pictureData()
{
    static PictureData convert;
    return convert;
}

// Maps each KIND word on the command line to its file type. kindType searches it in order, so the
// names must stay unique.
struct Kind {
    const char16_t *name;
    int fileType;
};
constexpr Kind kKinds[] = {
    {u"database", ssu::Database},        {u"default-database", ssu::DefaultDatabase},
    {u"wallpaper", ssu::Wallpaper},      {u"logo-poweron", ssu::PowerOnLogo},
    {u"logo-tv", ssu::TvLogo},           {u"logo-radio", ssu::RadioLogo},
};

// Exact, case-sensitive lookup: "logo-tv" gives ssu::TvLogo, while an unknown or differently cased
// name such as "Logo-TV" gives nothing.
std::optional<int> kindType(const QString &name)
{
    for (const Kind &kind : kKinds)
        if (name == QStringView(kind.name))
            return kind.fileType;
    return std::nullopt;
}

// The wallpaper or logo file made whole from the picture, as Save writes it.
bool writeFromPicture(Prompt &prompt, const NewFileInfo &info, const ssu::Header &header, const QString &picture,
                      const QString &file)
{
    // A wallpaper always uses the fixed kWallpaperBanks and ignores info.bankCount, which matches
    // runNew refusing --banks for wallpaper.
    const bool wallpaper = info.fileType == ssu::Wallpaper;
    const int banks = wallpaper ? kWallpaperBanks : info.bankCount;
    // The converter returns the path of a data file, or an empty string after it has already told
    // the user why.
    const QString data = pictureData()(prompt, picture, banks);
    if (data.isEmpty()) {
        prompt.warning(wallpaper ? u"Transform Wallpaper Failed!"_s : u"Transform Logo Failed!"_s);
        return false;
    }
    // The logo writer also takes the bank count; the wallpaper writer gets only the header, the
    // data and the target.
    const bool written = wallpaper ? QMRWriteToWallpaperFile(prompt, header, data, file)
                                   : QMRWriteToLogoFile(prompt, header, data, file, banks);
    // The converted data file is removed whether or not the write succeeded, because the converter
    // leaves its removal to the caller.
    QFile::remove(data);
    if (!written)
        prompt.warning(wallpaper ? u"Write to wallpaper failed!"_s : u"Write to logo failed!"_s);
    return written;
}

} // namespace

// Installs the picture converter. Passing an empty function makes --picture refused again.
void setPictureData(PictureData convert)
{
    pictureData() = std::move(convert);
}

// Only the help lines for the new command. The full text that --help prints comes from usageText.
QString newUsage()
{
    return u"       dorvik new KIND FILE [--layout LAYOUT.ini] [--vendor V] [--chip C]\n"
           u"                  [--model M] [--version S] [--banks N] [--backup|--no-backup]\n"
           u"                  [--picture PICTURE]\n"
           u"                               make a new file as File > New does; KIND is\n"
           u"                               database, default-database, wallpaper,\n"
           u"                               logo-poweron, logo-tv or logo-radio\n"_s;
}

// The steps run in a fixed order. Every argument check comes first, so a bad command line touches
// nothing on disk. Then the offer is built from the layout, the options override it, and the
// wizard's rules check it. Only after that is room made for FILE and the file written.
int runNew(const QStringList &arguments, Prompt &prompt)
{
    QString why;
    // Options marked true take a value and the rest are flags. When parsing fails, why holds the
    // reason for usageError.
    const std::optional<commandline::Parsed> parsed = commandline::parse(arguments,
                                                                         {
                                                                             {{u"--help"_s, u"-h"_s}},
                                                                             {{u"--layout"_s}, true},
                                                                             {{u"--vendor"_s}, true},
                                                                             {{u"--chip"_s}, true},
                                                                             {{u"--model"_s}, true},
                                                                             {{u"--version"_s}, true},
                                                                             {{u"--banks"_s}, true},
                                                                             {{u"--backup"_s}},
                                                                             {{u"--no-backup"_s}},
                                                                             {{u"--picture"_s}, true},
                                                                         },
                                                                         &why);
    // --help counts only when parsing succeeded, and then it wins over every other check, even a
    // wrong number of operands.
    if (parsed && parsed->has(u"--help"_s)) {
        std::fputs(qPrintable(usageText()), stdout);
        return kDone;
    }
    if (!parsed)
        return usageError(why);
    // Exactly two operands are needed: "new logo-tv out.bin" gives KIND logo-tv and FILE out.bin.
    if (parsed->operands.size() != 2)
        return usageError(u"new takes KIND and FILE"_s);
    const std::optional<int> kind = kindType(parsed->operands.first());
    if (!kind)
        return usageError(u"unknown KIND "_s + parsed->operands.first());
    const QString file = parsed->operands.at(1);
    // Picture kinds are the file types whose values lie from Wallpaper through RadioLogo
    // inclusive.
    const bool picture = *kind >= ssu::Wallpaper && *kind <= ssu::RadioLogo;
    if (parsed->has(u"--picture"_s) && !picture)
        return usageError(u"--picture goes with wallpaper and logos"_s);
    // An empty converter means no picture code was plugged in through setPictureData.
    if (parsed->has(u"--picture"_s) && !pictureData())
        return usageError(u"--picture is not available here"_s);
    if ((parsed->has(u"--backup"_s) || parsed->has(u"--no-backup"_s)) && *kind != ssu::Database)
        return usageError(u"--backup and --no-backup go with database"_s);
    if (parsed->has(u"--backup"_s) && parsed->has(u"--no-backup"_s))
        return usageError(u"choose one of --backup and --no-backup"_s);
    // The wizard takes the wallpaper's bank count from the layout.
    if (parsed->has(u"--banks"_s) && *kind == ssu::Wallpaper)
        return usageError(u"--banks does not go with wallpaper"_s);

    // The wizard offers what the receiver's layout says; a layout file
    // stands in for the receiver here, and the options for what the user
    // types over the offer.
    STBInfo receiver;
    // Without --layout the receiver stays default-constructed and the offer is built from that. A
    // layout that fails to load ends the command with kFailed.
    if (const std::optional<QString> layout = parsed->value(u"--layout"_s)) {
        if (!LoadFlashConfig(prompt, *layout, receiver))
            return kFailed;
    }
    newfile::Offer offer = newfile::OfferFor(*kind, receiver);
    // Copies an option's value over the offered field only when the option was given, so unset
    // options keep what the layout offered.
    const auto take = [&parsed](const QString &option, QString &box) {
        if (const std::optional<QString> typed = parsed->value(option))
            box = *typed;
    };
    take(u"--vendor"_s, offer.header.vendorName);
    take(u"--chip"_s, offer.header.chipName);
    take(u"--model"_s, offer.header.productModel);
    take(u"--version"_s, offer.header.softwareVersion);
    // The bank count is taken as text here; checkNewBanks decides whether it is acceptable for the
    // kind.
    take(u"--banks"_s, offer.banks.bankNumber);
    // The backup choice changes only when one of the two flags appears, otherwise the offer's
    // default stands. Both flags together were refused earlier.
    if (parsed->has(u"--backup"_s) || parsed->has(u"--no-backup"_s))
        offer.backup = parsed->has(u"--backup"_s);

    // The header and banks are checked before anything is written, and a refusal shows the
    // wizard's own message.
    if (const auto refusal = wizard::checkNewHeader(offer.header)) {
        prompt.warning(refusal->message);
        return kFailed;
    }
    if (const auto refusal = wizard::checkNewBanks(*kind, offer.banks)) {
        prompt.warning(refusal->message);
        return kFailed;
    }
    const NewFileInfo info = newfile::InfoFrom(*kind, offer);
    // Room is made for the target only after every check has passed, so a refused command never
    // reaches FILE.
    if (!newfile::MakeRoomFor(prompt, file, u"New File"_s))
        return kFailed;
    ssu::Header header;
    if (!newfile::BuildHeader(info, header))
        return kFailed;
    // With --picture the file is filled from the converted picture; without it an empty file of
    // the kind is made.
    const std::optional<QString> source = parsed->value(u"--picture"_s);
    const bool made = source ? writeFromPicture(prompt, info, header, *source, file)
                             : newfile::CreateEmpty(prompt, info, header, file);
    if (!made)
        return kFailed;
    prompt.information(file + u" Created"_s);
    return kDone;
}

} // namespace dorvikcli
