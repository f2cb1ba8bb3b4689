// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// Each running Dorvik keeps its own store. The first one uses "dur32.db" in
// the Temp folder; one started while that is held gets "dur32-2.db", and so
// on. A store left by an instance that crashed is taken over (and replaced
// by CreateStore), never shared with a live one.
class StoreLock final {
public:
    static std::unique_ptr<StoreLock> acquire(const QString &tempFolder);

    const QString &storePath() const { return m_storePath; }
    // The folder for this instance's work files beside its store:
    // "dur32.work/" for "dur32.db", "dur32-2.work/" for "dur32-2.db".
    QString workFolder() const;

private:
    StoreLock(const QString &storePath);

    QString m_storePath;
    QLockFile m_lock;
};
