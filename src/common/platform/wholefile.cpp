// SPDX-License-Identifier: GPL-3.0-or-later
#include "wholefile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

bool writeWholeFile(const QString &path, QByteArrayView bytes)
{
    if (QFileInfo(path).isDir())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The explicit flush matters: QSaveFile's commit overlooks a failure
    // while its buffer is flushed (a full disk) and would rename the cut-off
    // file into place.
    if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString unreadableReason(const QString &path)
{
    if (QFileInfo(path).isDir())
        return QStringLiteral("Is a directory");
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        return {};
    return file.errorString();
}
