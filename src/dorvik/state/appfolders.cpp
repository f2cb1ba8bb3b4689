// SPDX-License-Identifier: GPL-3.0-or-later
#include "appfolders.h"

using namespace Qt::Literals::StringLiterals;

// Sets only the program, temp and settings paths. strWorkPath and strStorePath stay empty, so
// WorkFolder gives Temp until start-up fills strWorkPath.
AppFolders AppFolders::of(const AppPaths &paths)
{
    AppFolders folders;
    folders.strAppPath = paths.programFolder();
    folders.strTempPath = paths.tempFolder();
    folders.strIniPath = paths.settingsFile();
    return folders;
}

QString AppFolders::WorkFolder() const
{
    return strWorkPath.isEmpty() ? strTempPath : strWorkPath;
}

QString AppFolders::configFolder() const
{
    return strAppPath + u"Config/"_s;
}
