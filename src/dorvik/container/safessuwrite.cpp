// SPDX-License-Identifier: GPL-3.0-or-later
#include "safessuwrite.h"

#include "ssufilecheck.h"

#include "ssu/ssuheader.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

using namespace Qt::Literals::StringLiterals;

bool writeSsuFileSafely(const QString &path, QByteArrayView file)
{
    const QFileInfo target(path);
    if (target.isDir() || !ssu::crcMatches(file))
        return false;
    QTemporaryFile temp(target.absolutePath() + u"/."_s + target.fileName() + u".XXXXXX.tmp"_s);
    if (!temp.open() || temp.write(file.data(), file.size()) != file.size() || !temp.flush())
        return false;
    temp.close();

    // What reached the disk is what we meant to write.
    const SsuScan scan = scanSsuFile(temp.fileName());
    if (!scan.readable || !scan.crcOk || scan.length != file.size())
        return false;

    // A temporary file is private to its owner; the file it becomes keeps
    // the permissions of the one it replaces, or the usual ones of a new file.
    const QFileDevice::Permissions usual = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
        | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QFile::setPermissions(temp.fileName(), target.exists() ? QFile::permissions(path) : usual);

    // rename replaces the target in one step (MoveFileEx on Windows).
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(temp.fileName().toStdU16String()),
                            std::filesystem::path(target.absoluteFilePath().toStdU16String()), error);
    if (error)
        return false;
    temp.setAutoRemove(false); // it has become the target
    return true;
}
