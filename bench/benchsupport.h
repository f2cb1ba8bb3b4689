// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDir>
#include <QProcessEnvironment>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <functional>

namespace bench {

// A step that failed makes the figures after it meaningless: said on
// standard error rather than measured on quietly.
inline void check(bool ok, const char *what)
{
    if (!ok)
        std::fprintf(stderr, "bench: %s failed\n", what);
}

// Best of several runs, in milliseconds: the least disturbed by a shared
// machine. prepare runs before each run, outside the clock.
inline double bestOf(int runs, const std::function<void()> &prepare, const std::function<void()> &work)
{
    double best = 1e12;
    for (int i = 0; i < runs; ++i) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// The folder of the field data: the first argument, else
// $DORVIK_SHARED_DATA, else ../shared/data beside the source tree.
inline QString sharedDataFolder(int argc, char *argv[])
{
    if (argc > 1)
        return QString::fromLocal8Bit(argv[1]);
    const QString fromEnvironment = QProcessEnvironment::systemEnvironment().value(QStringLiteral("DORVIK_SHARED_DATA"));
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QDir::cleanPath(QString::fromUtf8(DORVIK_SOURCE_DIR) + QStringLiteral("/../shared/data"));
}

// size bytes of a seeded pseudo-random pattern: the same seed gives the
// same bytes, so a run can be repeated.
inline QByteArray pattern(qsizetype size, quint32 seed)
{
    QByteArray data(size, Qt::Uninitialized);
    quint32 x = seed;
    for (qsizetype i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        data[i] = static_cast<char>(x >> 24);
    }
    return data;
}

} // namespace bench
