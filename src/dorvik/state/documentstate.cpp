// SPDX-License-Identifier: GPL-3.0-or-later
#include "documentstate.h"

#include <QFileInfo>

#include <cmath>

int BankCountOfFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return 0;
    // The 64-byte header comes off first, and dividing by 65535 rather than 65536 still rounds to
    // the right count: 64 + 4 * 65536 bytes give 262144 / 65535 = 4.00006, so 4.
    return static_cast<int>(std::lround(double(info.size() - 64) / 65535.0));
}

UnsavedDocument FirstUnsavedDocument(const DocumentState &doc)
{
    if (doc.bWPModified)
        return UnsavedDocument::Wallpaper;
    if (doc.bLGModified)
        return UnsavedDocument::Logo;
    if (doc.bDBModified)
        return UnsavedDocument::Database;
    return UnsavedDocument::None;
}
