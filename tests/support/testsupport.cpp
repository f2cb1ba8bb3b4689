// SPDX-License-Identifier: GPL-3.0-or-later
#include "testsupport.h"
#include "testdata.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

// m_dir is declared before m_paths, so the temporary folder exists before AppPaths is built on its
// path; its validity is checked afterwards and fails the set-up when it could not be made.
TempAppPaths::TempAppPaths()
    : m_paths(std::make_unique<AppPaths>(m_dir.path()))
{
    SETUP_VERIFY(m_dir.isValid());
}

namespace testsupport {

// An empty array when the file cannot be opened, the same as for an empty file.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as a failure, and && skips the write when open fails.
    const bool ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    SETUP_VERIFY(ok);
}

QByteArray patternBytes(qsizetype size, quint32 seed)
{
    QByteArray out(size, Qt::Uninitialized);
    // Xorshift32: a zero state would stay zero, so seed 0 is taken as 1; each byte is the low 8
    // bits of the state after one step.
    quint32 x = seed ? seed : 1;
    for (qsizetype i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = static_cast<char>(x);
    }
    return out;
}

QString sharedDataFolder()
{
    return QProcessEnvironment::systemEnvironment().value(QStringLiteral("DORVIK_SHARED_DATA"));
}

QString dataFile(const QString &name)
{
    return QStringLiteral(DORVIK_TEST_DATA "/") + name;
}

QString fieldDataFile(const QString &name)
{
    QString folder = sharedDataFolder();
    if (folder.isEmpty())
        folder = QStringLiteral(DORVIK_SOURCE_DIR "/../shared/data"); // run outside CTest
    const QString path = QDir::cleanPath(folder + u'/' + name);
    return QFileInfo(path).isFile() ? path : QString();
}

QByteArray noFieldData(const QString &name)
{
    return "needs the field data's " + name.toUtf8()
        + " (../shared/data beside the project, or DORVIK_SHARED_DATA), which is not here";
}

void setUpFailed(const char *what, const char *file, int line)
{
    // qFail only records the failure in the test log; qFatal then ends the process, which keeps
    // the [[noreturn]] promise.
    QTest::qFail(qPrintable(QStringLiteral("set-up failed: %1").arg(QString::fromUtf8(what))), file, line);
    qFatal("set-up failed at %s:%d: %s", file, line, what);
}

} // namespace testsupport
