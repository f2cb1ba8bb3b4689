// SPDX-License-Identifier: GPL-3.0-or-later
#include "flashconfig.h"

#include "container/configdll.h"
#include "container/layoutkeys.h"
#include "platform/privateprofile.h"
#include "platform/prompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

// A receiver reports its product model as it likes; in a file name a path
// separator or ".." would reach out of the Config folder, and the old file
// found there is deleted.
QString fileNameFor(const QString &name)
{
    QString out = name;
    for (QChar &c : out)
        if (c < u' ' || u"\\/:*?\"<>|"_s.contains(c))
            c = u'_';
    return out;
}

// The text of an existing file; nothing when it exists but cannot be read,
// as writing it would then drop everything else it holds.
std::optional<QByteArray> existingText(const QString &path)
{
    if (!QFileInfo::exists(path))
        return QByteArray();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace

bool LoadFlashConfig(Prompt &prompt, const QString &path, STBInfo &layout)
{
    if (!QMRCheckINI(path)) {
        prompt.warning(u"The Config File "_s + path + u" is not a STB Flash Config file!"_s);
        return false;
    }
    const ProfileDocument file = ProfileDocument::load(path);
    // Staged, so a value that fails halfway leaves the current layout whole.
    STBInfo staged = layout;
    const QList<LayoutKey> &keys = layoutKeys();
    bool good = true;
    for (qsizetype i = 0; good && i < keys.size(); ++i) {
        const QString missing = keys[i].isText ? u""_s : u"0"_s;
        good = loadLayoutValue(staged, i, file.readString(keys[i].section, keys[i].key, missing));
    }
    if (!good || staged.vendorName.isEmpty()) {
        prompt.warning(u"The Config File "_s + path + u" is Error!"_s);
        return false;
    }
    layout = staged;
    return true;
}

bool SaveFlashConfig(const QString &path, const STBInfo &layout)
{
    const std::optional<QByteArray> old = existingText(path);
    if (!old)
        return false;
    ProfileDocument file = ProfileDocument::fromBytes(*old);
    const QList<LayoutKey> &keys = layoutKeys();
    for (qsizetype i = 0; i < keys.size(); ++i)
        if (!file.writeString(keys[i].section, keys[i].key, layoutValue(layout, i)))
            return false;
    return file.save(path);
}

QString CreateFlashConfig(Prompt &prompt, const QString &folder, const QString &name)
{
    const QString path = folder + fileNameFor(name) + u".ini"_s;
    // The folder is made at start-up, but may have been removed since.
    QDir().mkpath(folder);
    // The new file replaces an old one in one step, so a file that cannot be
    // written (a full disk) leaves the old one whole. An old file that cannot
    // be replaced is handed back as it is; writing the layout into it fails
    // and is reported there.
    if (QMRCreateINI(prompt, path) || QFileInfo(path).isFile())
        return path;
    prompt.warning(u"Create Config File Failed!"_s);
    return {};
}

std::optional<LayoutProblem> CheckFlashLayout(const STBInfo &layout)
{
    using namespace layoutkey;
    const struct {
        const QString &text;
        const char16_t *message;
        qsizetype key;
    } texts[] = {
        {layout.vendorName, u"Error: Vender Name can not be null!", VendorName},
        {layout.chipName, u"Error: Chip Type can not be null!", ChipName},
        {layout.productModel, u"Error: Product Model can not be null!", ProductModel},
        {layout.softwareVersion, u"Error: Software Version can not be null!", SoftwareVersion},
    };
    for (const auto &t : texts)
        if (t.text.trimmed().isEmpty())
            return LayoutProblem{QString::fromUtf16(t.message), t.key};

    // In 64 bits: the fields are ints and the layout may come from anywhere.
    const qint64 total = layout.totalFlashBanks;
    const qint64 backup = layout.backupFlag != 0 ? 1 : 0;
    if (qint64(layout.dbStart) + layout.dbBanks + backup > total)
        return LayoutProblem{backup ? u"Error: DB start bank + DB bank number + Backup Bank > Total flash bank!"_s
                                    : u"Error: DB start bank + DB bank number > Total flash bank!"_s,
                             DbStart};

    const struct {
        int start;
        int count;
        const char16_t *message;
        qsizetype key;
    } areas[] = {
        {layout.shareStart, layout.shareBanks, u"Error: Share bank start + Share bank number > Total flash bank!",
         ShareStart},
        {layout.loaderStart, layout.loaderBanks,
         u"Error: Loader start bank + Loader bank number > Total flash bank!", LoaderStart},
        {layout.app1Start, layout.app1Banks, u"Error: App1 start bank + App1 bank number > Total flash bank!",
         App1Start},
        {layout.app2Start, layout.app2Banks, u"Error: App2 start bank + App2 bank number > Total flash bank!",
         App2Start},
        {layout.wallpaperStart, layout.wallpaperBanks,
         u"Error: Wallpaper start bank + Wallpaper bank number > Total flash bank!", WallpaperStart},
        {layout.caStart, layout.caBanks, u"Error: CA start bank + CA bank number > Total flash bank!", CaStart},
    };
    for (const auto &a : areas)
        if (qint64(a.start) + a.count > total)
            return LayoutProblem{QString::fromUtf16(a.message), a.key};

    const qint64 sum = qint64(layout.loaderBanks) + layout.app1Banks + layout.app2Banks + layout.wallpaperBanks
                       + layout.dbBanks + layout.shareBanks + layout.caBanks + backup;
    if (sum > total)
        return LayoutProblem{u"Error: All banks' sum is bigger than total flash bank!"_s, TotalBanks};
    return std::nullopt;
}
