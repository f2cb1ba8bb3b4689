// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace ssu {

// Text in headers, records and profile files is Windows-1252, one byte a
// character. Characters that code page cannot hold become '?', as Windows
// does when it converts to ANSI.
QByteArray toAnsi(QStringView text);
QString fromAnsi(QByteArrayView bytes);

} // namespace ssu
