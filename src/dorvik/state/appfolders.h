// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/apppaths.h"

#include <QString>

// The folders and files one run of the program works with (each folder path
// ends in '/'). Start-up fills them and they do not change after; the main
// window owns them and hands them to what writes or reads there.
struct AppFolders {
    // The program folder: its "Config" folder of flash layout files, the
    // transfer log.
    QString strAppPath;
    QString strTempPath;
    // This instance's own folder for work files (records and picture data),
    // in Temp: two running instances never share one. "" until start-up
    // made it.
    QString strWorkPath;
    QString strStorePath;
    // The settings file.
    QString strIniPath;

    // The folders paths names, before start-up chose a store and made the
    // work folder.
    static AppFolders of(const AppPaths &paths);

    // Where the work files of this instance go: strWorkPath, or Temp itself
    // when no instance folder was made (a test of one window).
    QString WorkFolder() const;
    // Where the flash layout files go.
    QString configFolder() const;
};
