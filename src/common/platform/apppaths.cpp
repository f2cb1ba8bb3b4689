// SPDX-License-Identifier: GPL-3.0-or-later
#include "apppaths.h"
#include "programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

QString withSlash(const QString &folder)
{
    QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    if (!clean.endsWith(u'/'))
        clean += u'/';
    return clean;
}

bool canWriteIn(const QString &folder)
{
    QTemporaryFile probe(folder + QStringLiteral("/.write-probe-XXXXXX"));
    return probe.open();
}

// A program installed into the system's layout (PREFIX/bin beside
// PREFIX/share, as a package puts it into /usr/bin) keeps its files per user
// even where it could write beside itself, as root can: the system's program
// folder is no place for settings and scratch files, and removing the package
// would leave them behind.
bool isInstalledLayout(const QString &folder)
{
    const QDir dir(folder);
    return dir.dirName() == QStringLiteral("bin") && QFileInfo(dir.absoluteFilePath(QStringLiteral("../share"))).isDir();
}

} // namespace

AppPaths::AppPaths(const QString &programFolder)
    : m_programFolder(withSlash(programFolder))
{
}

AppPaths AppPaths::forExecutable()
{
    return appPathsForProgramIn(QCoreApplication::applicationDirPath());
}

AppPaths appPathsForProgramIn(const QString &exeFolder)
{
    if (!isInstalledLayout(exeFolder) && canWriteIn(exeFolder))
        return AppPaths(exeFolder);
    const QString userFolder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QDir().mkpath(userFolder);
    return AppPaths(userFolder);
}

QString UnusedFilesNotice(const QString &exeFolder, const AppPaths &paths)
{
    const QString beside = withSlash(exeFolder);
    if (beside == paths.programFolder())
        return {};
    QStringList unused;
    for (const QString &name : {QStringLiteral("dur32.ini"), QStringLiteral("Config")})
        if (QFileInfo::exists(beside + name))
            unused.append(QDir::toNativeSeparators(beside + name));
    if (unused.isEmpty())
        return {};
    // Once for each program folder: a note in the folder that is used.
    QFile note(paths.programFolder() + QStringLiteral(".unused-beside-program"));
    if (note.open(QIODevice::ReadOnly) && QString::fromUtf8(note.readAll()).split(u'\n').contains(beside))
        return {};
    note.close();
    if (note.open(QIODevice::WriteOnly | QIODevice::Append))
        note.write(beside.toUtf8() + '\n');
    return QStringLiteral("The settings, the flash layout files and the transfer log are kept in %2, not in the "
                          "program's folder %1, which cannot be written or belongs to the system. These files "
                          "beside the program are not used: %3. Copy them there to use them.")
        .arg(QDir::toNativeSeparators(beside), QDir::toNativeSeparators(paths.programFolder()),
             unused.join(QStringLiteral(", ")));
}

bool AppPaths::createFolders() const
{
    QDir dir;
    return dir.mkpath(tempFolder()) && dir.mkpath(configFolder());
}
