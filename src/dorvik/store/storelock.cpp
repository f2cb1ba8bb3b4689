// SPDX-License-Identifier: GPL-3.0-or-later
#include "storelock.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

// The lock is a QLockFile named after the store, such as "dur32.db.lock".
StoreLock::StoreLock(const QString &storePath)
    : m_storePath(storePath)
    , m_lock(storePath + u".lock"_s)
{
    // Only a lock whose process is gone is stale, however old it is.
    m_lock.setStaleLockTime(0);
}

QStringList StoreLock::storePaths(const QString &tempFolder)
{
    const QDir dir(tempFolder);
    QStringList paths;
    // A hundred paths: "dur32.db" for n = 1, then "dur32-2.db" up to "dur32-100.db"; there is no
    // "dur32-1.db".
    for (int n = 1; n <= 100; ++n)
        paths << dir.filePath(n == 1 ? u"dur32.db"_s : u"dur32-"_s + QString::number(n) + u".db"_s);
    return paths;
}

std::unique_ptr<StoreLock> StoreLock::take(const QString &storePath)
{
    std::unique_ptr<StoreLock> lock(new StoreLock(storePath));
    // One try with no wait, so a store held by a live instance gives nothing at once.
    if (lock->m_lock.tryLock(0))
        return lock;
    return nullptr;
}

std::unique_ptr<StoreLock> StoreLock::acquire(const QString &tempFolder, const std::function<bool(const QString &)> &skip)
{
    for (const QString &path : storePaths(tempFolder)) {
        if (skip && skip(path))
            continue;
        if (std::unique_ptr<StoreLock> lock = take(path))
            return lock;
    }
    return nullptr;
}

QString StoreLock::workFolder() const
{
    QString folder = m_storePath;
    // Every path storePaths makes ends in ".db", so chopping three characters leaves the base
    // name.
    folder.chop(3); // ".db"
    return folder + u".work/"_s;
}
