// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QTest>

// The tests' data: our own fixtures in tests/data, the field data beside the
// project when it is there, and the checks of a fixture's set-up.
namespace testsupport {

// A fixture of our own, kept in tests/data.
QString dataFile(const QString &name);
// A file of the field data (the real satellite and service lists of
// ../shared/data, or of $DORVIK_SHARED_DATA); empty when it is not there,
// as in a clone of the project alone.
QString fieldDataFile(const QString &name);
// Why a test that needs the field data file name is skipped without it.
QByteArray noFieldData(const QString &name);

// A fixture's set-up that failed: the test fails with what, and stops there
// (a fixture's constructor cannot return from the test function, and going
// on would only crash on what was not made).
[[noreturn]] void setUpFailed(const char *what, const char *file, int line);

} // namespace testsupport

// Checks a fixture's set-up in every build (Q_ASSERT is compiled out of
// release builds, which would let a failed set-up pass unseen).
#define SETUP_VERIFY(condition) \
    do { \
        if (!(condition)) \
            testsupport::setUpFailed(#condition, __FILE__, __LINE__); \
    } while (false)

// The virtual receiver program serves a POSIX pseudo-terminal and is built
// only where there are some; the tests that run it are skipped elsewhere.
#ifndef STBSIM_PROGRAM
#define STBSIM_PROGRAM ""
#endif
#define STBSIM_OR_SKIP() \
    if (QStringLiteral(STBSIM_PROGRAM).isEmpty()) \
    QSKIP("the virtual receiver program needs a POSIX pseudo-terminal, which is not here")

