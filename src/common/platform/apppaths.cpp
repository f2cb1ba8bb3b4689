#include "apppaths.h"

#include <QCoreApplication>
#include <QDir>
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

} // namespace

AppPaths::AppPaths(const QString &programFolder)
    : m_programFolder(withSlash(programFolder))
{
}

AppPaths AppPaths::forExecutable()
{
    const QString exeFolder = QCoreApplication::applicationDirPath();
    if (canWriteIn(exeFolder))
        return AppPaths(exeFolder);
    const QString userFolder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QDir().mkpath(userFolder);
    return AppPaths(userFolder);
}

bool AppPaths::createFolders() const
{
    QDir dir;
    return dir.mkpath(tempFolder()) && dir.mkpath(configFolder());
}
