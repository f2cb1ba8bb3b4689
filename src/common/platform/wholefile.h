// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>

// Writes a whole file through a temporary file in the same folder, renamed
// into place only once every byte is on disk: a write that fails (a full
// disk, a missing folder, a path that is a folder) leaves any old file at
// path as it was, and no partial new one. False then.
[[nodiscard]] bool writeWholeFile(const QString &path, QByteArrayView bytes);

// Why the file at path cannot be opened for reading, in the system's words
// ("No such file or directory", "Permission denied"); "" when it can.
QString unreadableReason(const QString &path);
