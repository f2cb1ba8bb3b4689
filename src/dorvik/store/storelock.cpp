// SPDX-License-Identifier: GPL-3.0-or-later
#include "storelock.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

StoreLock::StoreLock(const QString &storePath)
    : m_storePath(storePath)
    , m_lock(storePath + u".lock"_s)
{
    // Only a lock whose process is gone is stale, however old it is.
    m_lock.setStaleLockTime(0);
}

std::unique_ptr<StoreLock> StoreLock::acquire(const QString &tempFolder)
{
    const QDir dir(tempFolder);
    for (int n = 1; n <= 100; ++n) {
        const QString name = n == 1 ? u"dur32.db"_s : u"dur32-"_s + QString::number(n) + u".db"_s;
        std::unique_ptr<StoreLock> lock(new StoreLock(dir.filePath(name)));
        if (lock->m_lock.tryLock(0))
            return lock;
    }
    return nullptr;
}

QString StoreLock::workFolder() const
{
    QString folder = m_storePath;
    folder.chop(3); // ".db"
    return folder + u".work/"_s;
}
