#include "testsupport.h"

#include <QFile>
#include <QProcessEnvironment>

TempAppPaths::TempAppPaths()
    : m_paths(std::make_unique<AppPaths>(m_dir.path()))
{
    Q_ASSERT(m_dir.isValid());
}

namespace testsupport {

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
    const bool ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    Q_ASSERT(ok);
    Q_UNUSED(ok);
}

QByteArray patternBytes(qsizetype size, quint32 seed)
{
    QByteArray out(size, Qt::Uninitialized);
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

} // namespace testsupport
