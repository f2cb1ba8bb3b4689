// SPDX-License-Identifier: GPL-3.0-or-later
#include "startup.h"

#include "state/documentstate.h"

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

std::unique_ptr<StoreLock> StartUp(Prompt &prompt, const AppPaths &paths, CommSettings &comm,
                                   std::unique_ptr<Store> &store,
                                   const std::function<void(const QString &)> &splash)
{
    ResetDocumentState();
    store.reset();

    g_strAppPath = paths.programFolder();
    for (const QString &folder : {paths.tempFolder(), paths.configFolder()}) {
        if (QDir(folder).exists())
            RemoveLeftoverTempFiles(folder);
        else
            QDir().mkpath(folder);
    }
    g_strTempPath = paths.tempFolder();
    g_strIniPath = paths.settingsFile();

    if (splash)
        splash(u"Loading..."_s);
    ReadCommSettings(g_strIniPath, comm);
    const QStringList favoriteNames = ReadFavoriteNames(g_strIniPath);
    ReadCommSettings(g_strIniPath, comm);

    std::unique_ptr<StoreLock> lock = StoreLock::acquire(g_strTempPath);
    if (!lock) {
        prompt.warning(u"Error 75:\nThere is no free working store in "_s + g_strTempPath, u"Open Database"_s);
        return nullptr;
    }
    g_strStorePath = lock->storePath();
    // The work folder belongs to the store's lock: what is in it was left by
    // an instance that has ended.
    QDir work(lock->workFolder());
    if (work.exists())
        work.removeRecursively();
    if (QDir().mkpath(lock->workFolder()))
        g_strWorkPath = lock->workFolder();
    store = CreateStore(prompt, g_strStorePath);
    if (!store || !BuildValueTables() || !FillFavoriteLists(prompt, *store, favoriteNames)) {
        DropStore(store);
        return nullptr;
    }
    return lock;
}
