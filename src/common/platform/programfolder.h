// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "apppaths.h"

#include <QString>

// Where a program in exeFolder keeps its files (AppPaths::forExecutable for
// the running one): beside itself, or in the per-user data folder when it
// cannot write there or is installed into the system's layout (PREFIX/bin
// beside PREFIX/share).
AppPaths appPathsForProgramIn(const QString &exeFolder);
