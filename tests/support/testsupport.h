// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/apppaths.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A program folder of its own for one test, removed afterwards.
class TempAppPaths final {
public:
    TempAppPaths();
    const AppPaths &paths() const { return *m_paths; }
    QString folder() const { return m_dir.path() + QStringLiteral("/"); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<AppPaths> m_paths;
};

namespace testsupport {

QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);
// Deterministic filler bytes for fixtures.
QByteArray patternBytes(qsizetype size, quint32 seed = 1);
// Where the field data of ../shared/data lives (set by CTest).
QString sharedDataFolder();

// The named child of a window, failing the test when there is none.
template<typename T>
T *child(QObject *parent, const QString &name)
{
    T *found = parent->findChild<T *>(name);
    if (!found)
        QTest::qFail(qPrintable(QStringLiteral("no child named %1").arg(name)), __FILE__, __LINE__);
    return found;
}

} // namespace testsupport
