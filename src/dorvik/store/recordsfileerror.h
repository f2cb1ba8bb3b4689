// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFileDevice>
#include <QString>

namespace recordsfile {

// "Error " + number + ": " + the system's description of a file failure,
// with the error numbers users of the program know (57 input/output, 61 disk
// full, 70 permission denied, 75 path/file access).
QString fileErrorText(const QFileDevice &file);

// "position/count", as the status texts show progress.
QString progress(int position, int count);

} // namespace recordsfile
