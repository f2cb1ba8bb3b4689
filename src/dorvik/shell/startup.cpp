// SPDX-License-Identifier: GPL-3.0-or-later
#include "startup.h"

#include "state/appfolders.h"

#include "link/linetrace.h"
#include "link/serialsettings.h"
#include "platform/prompt.h"
#include "store/favoritelists.h"
#include "store/storelock.h"
#include "store/valuetables.h"

#include <QDir>
#include <QFile>

using namespace Qt::Literals::StringLiterals;

void RemoveLeftoverTempFiles(const QString &folder)
{
    const QDir dir(folder);
    for (const QString &name : dir.entryList({u"*.tmp"_s}, QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(name));
}

std::unique_ptr<StoreLock> StartUp(Prompt &prompt, const AppPaths &paths, AppFolders &folders, CommSettings &comm,
                                   std::unique_ptr<Store> &store,
                                   const std::function<void(const QString &)> &splash)
{
    store.reset();

    folders = AppFolders::of(paths);
    for (const QString &folder : {paths.tempFolder(), paths.configFolder()}) {
        if (QDir(folder).exists())
            RemoveLeftoverTempFiles(folder);
        else
            QDir().mkpath(folder);
    }

    if (splash)
        splash(u"Loading..."_s);
    ReadCommSettings(folders.strIniPath, comm);
    const QStringList favoriteNames = ReadFavoriteNames(folders.strIniPath);
    ReadCommSettings(folders.strIniPath, comm);
    // The line trace set in Configuration runs from the start.
    if (QString why; !linetrace::follow(linetrace::savedFile(folders.strIniPath), &why))
        prompt.warning(u"The line trace cannot be written: "_s + why);

    std::unique_ptr<StoreLock> lock = StoreLock::acquire(folders.strTempPath);
    if (!lock) {
        prompt.warning(u"Error 75:\nThere is no free working store in "_s + folders.strTempPath, u"Open Database"_s);
        return nullptr;
    }
    folders.strStorePath = lock->storePath();
    // The work folder belongs to the store's lock: what is in it was left by
    // an instance that has ended.
    QDir work(lock->workFolder());
    if (work.exists())
        work.removeRecursively();
    if (QDir().mkpath(lock->workFolder()))
        folders.strWorkPath = lock->workFolder();
    store = CreateStore(prompt, folders.strStorePath);
    if (!store || !BuildValueTables() || !FillFavoriteLists(prompt, *store, favoriteNames)) {
        DropStore(store);
        return nullptr;
    }
    return lock;
}
