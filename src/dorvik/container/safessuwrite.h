// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>

// Puts a finished SSU file in place: written to a temporary file in the
// target's folder, read back and checked (length and CRC), and only then
// renamed over the target. A failure at any step, or the program killed in
// the middle, leaves the old file as it was and no partial new one.
[[nodiscard]] bool writeSsuFileSafely(const QString &path, QByteArrayView file);
