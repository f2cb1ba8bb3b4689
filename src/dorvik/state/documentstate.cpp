// SPDX-License-Identifier: GPL-3.0-or-later
#include "documentstate.h"

#include <QFileInfo>

#include <cmath>

int g_CurFileType = 0;
bool g_bWPModified = false;
bool g_bLGModified = false;
bool g_bDBModified = false;
bool g_bIdle = true;
bool g_bExiting = false;
QString g_strAppPath;
QString g_strTempPath;
QString g_strWorkPath;
QString g_strStorePath;
QString g_strIniPath;
Documents g_docs;

void ResetDocumentState()
{
    g_CurFileType = 0;
    g_bWPModified = g_bLGModified = g_bDBModified = false;
    g_bIdle = true;
    g_bExiting = false;
    g_docs = Documents{};
    g_strWorkPath.clear();
}

QString WorkFolder()
{
    return g_strWorkPath.isEmpty() ? g_strTempPath : g_strWorkPath;
}

int BankCountOfFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return 0;
    return static_cast<int>(std::lround(double(info.size() - 64) / 65535.0));
}

UnsavedDocument FirstUnsavedDocument()
{
    if (g_bWPModified)
        return UnsavedDocument::Wallpaper;
    if (g_bLGModified)
        return UnsavedDocument::Logo;
    if (g_bDBModified)
        return UnsavedDocument::Database;
    return UnsavedDocument::None;
}
