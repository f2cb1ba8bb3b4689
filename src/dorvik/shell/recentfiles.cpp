// SPDX-License-Identifier: GPL-3.0-or-later
#include "recentfiles.h"

#include "platform/privateprofile.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

namespace recentfiles {

namespace {

const QString kFilesSection = u"Recent Files"_s;
const QString kWindowSection = u"Window"_s;

// Keys are one-based: index 0 gives File1 and index 5 gives File6.
QString fileKey(int index)
{
    return u"File"_s + QString::number(index + 1);
}

// Two spellings of one path name the same file: either separator, any
// case, as on Windows.
QString comparable(QString path)
{
    // Backslashes become slashes before cleaning. So "C:\a\..\b.ssu" turns into "C:/b.ssu", which
    // sameFile then matches to "c:/b.ssu" because it ignores case.
    return QDir::cleanPath(path.replace(u'\\', u'/'));
}

bool sameFile(const QString &a, const QString &b)
{
    return comparable(a).compare(comparable(b), Qt::CaseInsensitive) == 0;
}

} // namespace

// The new file always goes first as given. The older entries follow in their order, skipping empty
// ones and other spellings of the same file, until kMaxFiles entries are held.
QStringList Added(const QStringList &files, const QString &file)
{
    QStringList out{file};
    for (const QString &other : files)
        if (out.size() < kMaxFiles && !other.isEmpty() && !sameFile(other, file))
            out.append(other);
    return out;
}

// Reads File1 to File6 in order and skips missing or empty keys. A gap therefore closes up, and
// the list can be shorter than kMaxFiles.
QStringList Read(const QString &settingsFile)
{
    const ProfileDocument profile = ProfileDocument::load(settingsFile);
    QStringList files;
    for (int i = 0; i < kMaxFiles; ++i) {
        const QString file = profile.readString(kFilesSection, fileKey(i));
        if (!file.isEmpty())
            files.append(file);
    }
    return files;
}

bool Write(const QString &settingsFile, const QStringList &files)
{
    std::optional<ProfileDocument> profile = ProfileDocument::loadForWriting(settingsFile);
    if (!profile)
        return false;
    // A name that cannot stand on a profile line is left out, not written
    // half.
    QStringList kept;
    for (const QString &file : files)
        if (kept.size() < kMaxFiles && !file.contains(u'\n') && !file.contains(u'\r') && !file.trimmed().isEmpty())
            kept.append(file);
    // All kMaxFiles keys are written. kept.value gives an empty string past the end, which clears
    // slots that a longer earlier list had filled.
    for (int i = 0; i < kMaxFiles; ++i)
        profile->writeString(kFilesSection, fileKey(i), kept.value(i));
    // Saves only when the content changed. An unchanged document counts as success and leaves the
    // file untouched.
    return !profile->differsFrom(settingsFile) || profile->save(settingsFile);
}

Placement ReadPlacement(const QString &settingsFile)
{
    const ProfileDocument profile = ProfileDocument::load(settingsFile);
    Placement placement;
    // The geometry is stored as Base64 text. A missing key decodes to an empty array, which means
    // none.
    placement.geometry = QByteArray::fromBase64(profile.readString(kWindowSection, u"Geometry"_s).toLatin1());
    placement.tab = profile.readInt(kWindowSection, u"Tab"_s, -1);
    placement.folder = profile.readString(kWindowSection, u"LastFolder"_s);
    return placement;
}

bool WritePlacement(const QString &settingsFile, const Placement &placement)
{
    std::optional<ProfileDocument> profile = ProfileDocument::loadForWriting(settingsFile);
    if (!profile)
        return false;
    profile->writeString(kWindowSection, u"Geometry"_s, QString::fromLatin1(placement.geometry.toBase64()));
    profile->writeString(kWindowSection, u"Tab"_s, QString::number(placement.tab));
    // A folder that is empty or holds a line break is not written, so any earlier LastFolder value
    // stays.
    if (!placement.folder.isEmpty() && !placement.folder.contains(u'\n') && !placement.folder.contains(u'\r'))
        profile->writeString(kWindowSection, u"LastFolder"_s, placement.folder);
    return !profile->differsFrom(settingsFile) || profile->save(settingsFile);
}

} // namespace recentfiles
