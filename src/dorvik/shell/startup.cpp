// SPDX-License-Identifier: GPL-3.0-or-later
#include "startup.h"

#include "state/appfolders.h"

#include "link/linetrace.h"
#include "link/serialsettings.h"
#include "platform/prompt.h"
#include "store/favoritelists.h"
#include "store/storelock.h"
#include "store/valuetables.h"

#include "store/store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

// Deletes only files in folder itself whose names match *.tmp, hidden ones included. Subfolders
// are not searched.
void RemoveLeftoverTempFiles(const QString &folder)
{
    const QDir dir(folder);
    for (const QString &name : dir.entryList({u"*.tmp"_s}, QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(name));
}

namespace {

// Derives the work folder from the store path: "/tmp/store1.db" becomes "/tmp/store1.work/". The
// path must end in ".db", because three characters are cut off whatever they are.
QString workFolderOf(const QString &storePath)
{
    QString folder = storePath;
    folder.chop(3); // ".db"
    return folder + u".work/"_s;
}

// A leftover store with unsaved changes. Its lock stays held until the offer is taken or the
// offers are cleared.
struct Offer {
    std::unique_ptr<StoreLock> lock;
    recovery::Leftover leftover;
    QString storePath;
};

// The distinct paths of the unsaved documents in first-seen order, joined with commas.
QString filesOf(const recovery::Leftover &leftover)
{
    QStringList files;
    for (const recovery::Note &note : leftover.unsaved)
        if (!files.contains(note.path))
            files << note.path;
    return files.join(u", "_s);
}

// Falls back to the store file's modification time when the leftover has no valid edit time. The
// result is shown in the user's locale in short form.
QString dateOf(const Offer &offer)
{
    QDateTime edited = offer.leftover.edited;
    if (!edited.isValid())
        edited = QFileInfo(offer.storePath).lastModified();
    return QLocale().toString(edited.toLocalTime(), QLocale::ShortFormat);
}

// The leftover stores no running instance holds: the ones with unsaved
// changes come back (oldest first, their locks held); the others that
// cannot be used are reported and set aside.
std::vector<Offer> lookAtLeftovers(Prompt &prompt, const QString &tempFolder)
{
    std::vector<Offer> offers;
    // Paths with neither the store file nor its -wal file are skipped, so no lock is taken for a
    // store that was never written.
    for (const QString &path : StoreLock::storePaths(tempFolder)) {
        if (!QFileInfo::exists(path) && !QFileInfo::exists(path + u"-wal"_s))
            continue;
        std::unique_ptr<StoreLock> lock = StoreLock::take(path);
        if (!lock)
            continue; // a running instance's
        recovery::Leftover leftover = recovery::inspect(path);
        QString reason;
        QString what;
        switch (leftover.state) {
        case recovery::Leftover::State::Nothing:
            continue;
        // The lock moves into the offer, so the store stays held while the user is asked about it.
        case recovery::Leftover::State::Unsaved:
            offers.push_back({std::move(lock), std::move(leftover), path});
            continue;
        case recovery::Leftover::State::Damaged:
            reason = u"damaged"_s;
            what = u"cannot be read ("_s + leftover.why + u")"_s;
            break;
        case recovery::Leftover::State::OtherVersion:
            reason = u"other-version"_s;
            what = u"was made by another version of the program"_s;
            break;
        case recovery::Leftover::State::FileGone:
            reason = u"file-gone"_s;
            what = u"holds unsaved changes to "_s + filesOf(leftover) + u", which is no longer there"_s;
            break;
        }
        // Unusable stores are set aside together with their work folder under a reason tag. When
        // that fails, the message says the store is left as it is.
        QString why;
        const QString aside = recovery::setAside(path, workFolderOf(path), reason, &why);
        if (aside.isEmpty())
            prompt.warning(u"The working store "_s + path + u" left by an earlier run "_s + what +
                               u". It could not be set aside ("_s + why + u") and is left as it is."_s,
                           u"Recover unsaved changes"_s);
        else
            prompt.warning(u"The working store "_s + path + u" left by an earlier run "_s + what +
                               u". It has been set aside as "_s + aside + u"."_s,
                           u"Recover unsaved changes"_s);
    }
    // Sorts oldest edit first. The sort is stable, so stores with equal times keep the order
    // storePaths gave them.
    std::stable_sort(offers.begin(), offers.end(),
                     [](const Offer &a, const Offer &b) { return a.leftover.edited < b.leftover.edited; });
    return offers;
}

} // namespace

std::unique_ptr<StoreLock> StartUp(Prompt &prompt, const AppPaths &paths, AppFolders &folders, CommSettings &comm,
                                   std::unique_ptr<Store> &store,
                                   const std::function<void(const QString &)> &splash,
                                   QList<recovery::Note> *recovered)
{
    // Any store from before is dropped first, so every failure returns with store empty.
    store.reset();

    folders = AppFolders::of(paths);
    // Existing folders lose their leftover *.tmp files, and missing folders are created.
    for (const QString &folder : {paths.tempFolder(), paths.configFolder()}) {
        if (QDir(folder).exists())
            RemoveLeftoverTempFiles(folder);
        else
            QDir().mkpath(folder);
    }

    if (splash)
        splash(u"Loading..."_s);
    ReadCommSettings(folders.strIniPath, comm);
    // The favourite names are read now but only used to fill a fresh store further down.
    const QStringList favoriteNames = ReadFavoriteNames(folders.strIniPath);
    ReadCommSettings(folders.strIniPath, comm);
    // The line trace set in Configuration runs from the start.
    if (QString why; !linetrace::follow(linetrace::savedFile(folders.strIniPath), &why))
        prompt.warning(u"The line trace cannot be written: "_s + why);

    // Stores left by instances that ended without closing.
    std::vector<Offer> offers = lookAtLeftovers(prompt, folders.strTempPath);
    QSet<QString> kept;
    std::unique_ptr<StoreLock> lock;
    for (Offer &offer : offers) {
        // Only one store can be recovered. Once a lock is held, or when recovered is null, the
        // remaining offers are kept without asking.
        if (!recovered || lock) {
            kept.insert(offer.storePath);
            continue;
        }
        const prompt::Answer answer =
            prompt.ask({u"Recover unsaved changes to "_s + filesOf(offer.leftover) + u" (edited "_s + dateOf(offer) +
                            u")?"_s,
                        u"Recover unsaved changes"_s, prompt::Icon::Question, prompt::Buttons::RecoverDiscardLater,
                        {}});
        // On Recover the store is opened as it is and the leftover's notes go to recovered. If
        // opening fails, the store is kept for a later start and the next offer is asked.
        if (answer == prompt::Answer::Recover) {
            SqlError error;
            store = Store::open(offer.storePath, &error);
            if (store) {
                lock = std::move(offer.lock);
                *recovered = offer.leftover.unsaved;
                continue;
            }
            prompt.warning(u"The working store "_s + offer.storePath + u" cannot be opened: "_s + error.text() +
                               u"\nIt is kept for the next start."_s,
                           u"Recover unsaved changes"_s);
            kept.insert(offer.storePath);
        } else if (answer == prompt::Answer::Discard) {
            // Discard deletes the store's files and then its work folder.
            recovery::removeStoreFiles(offer.storePath);
            QDir(workFolderOf(offer.storePath)).removeRecursively();
        } else {
            kept.insert(offer.storePath);
        }
    }
    // Clearing the offers releases their locks. Kept stores are then free for a later start, while
    // acquire's filter below still passes them over.
    offers.clear(); // the locks of the stores not taken are let go
    // A recovered store is not recreated and its work folder is not emptied; only the value tables
    // are built.
    if (lock) {
        folders.strStorePath = lock->storePath();
        if (QDir().mkpath(lock->workFolder()))
            folders.strWorkPath = lock->workFolder();
        if (!BuildValueTables()) {
            store.reset();
            return nullptr;
        }
        return lock;
    }

    // Acquire passes over the kept paths, so a store holding unsaved changes is never taken as a
    // fresh one.
    lock = StoreLock::acquire(folders.strTempPath, [&kept](const QString &path) { return kept.contains(path); });
    if (!lock) {
        prompt.warning(u"Error 75:\nThere is no free working store in "_s + folders.strTempPath, u"Open Database"_s);
        return nullptr;
    }
    folders.strStorePath = lock->storePath();
    // The work folder belongs to the store's lock: what is in it was left by
    // an instance that has ended.
    QDir work(lock->workFolder());
    // A freshly acquired store's work folder is emptied, since its contents came from an instance
    // that has ended.
    if (work.exists())
        work.removeRecursively();
    if (QDir().mkpath(lock->workFolder()))
        folders.strWorkPath = lock->workFolder();
    store = CreateStore(prompt, folders.strStorePath);
    // If any of these steps fails, the store is dropped and null is returned.
    if (!store || !BuildValueTables() || !FillFavoriteLists(prompt, *store, favoriteNames)) {
        DropStore(store);
        return nullptr;
    }
    return lock;
}
