// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLockFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Each running Dorvik keeps its own store. The first one uses "dur32.db" in
// the Temp folder; one started while that is held gets "dur32-2.db", and so
// on. A store left by an instance that ended without closing is never shared
// with a live one; start-up looks at it first (it may hold unsaved edits).
class StoreLock final {
public:
    // The first free store whose path skip does not refuse.
    static std::unique_ptr<StoreLock> acquire(const QString &tempFolder,
                                              const std::function<bool(const QString &)> &skip = {});
    // The store at storePath, when no running instance holds it.
    static std::unique_ptr<StoreLock> take(const QString &storePath);
    // Every path a store of the Temp folder can have, in the order acquire
    // tries them.
    static QStringList storePaths(const QString &tempFolder);

    const QString &storePath() const { return m_storePath; }
    // The folder for this instance's work files beside its store:
    // "dur32.work/" for "dur32.db", "dur32-2.work/" for "dur32-2.db".
    QString workFolder() const;

private:
    StoreLock(const QString &storePath);

    QString m_storePath;
    QLockFile m_lock;
};
