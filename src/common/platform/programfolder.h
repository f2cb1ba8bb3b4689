// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "apppaths.h"

#include <QString>

// Where a program in exeFolder keeps its files (AppPaths::forExecutable for
// the running one): beside itself, or in the per-user data folder when it
// cannot write there or is installed into the system's layout (PREFIX/bin
// beside PREFIX/share).
AppPaths appPathsForProgramIn(const QString &exeFolder);

// The files beside a program in exeFolder that go unused because paths keeps
// the files elsewhere (a program folder that cannot be written, an installed
// copy), for telling the user once: the message, or "" when there are none
// or the user has been told about this folder already. Telling is
// remembered in paths' own folder.
QString UnusedFilesNotice(const QString &exeFolder, const AppPaths &paths);
