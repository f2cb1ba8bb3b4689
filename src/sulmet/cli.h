// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

class Prompt;

namespace sulmet {

// The converter without its window, for scripts:
//   sulmet --to-super FILE
//   sulmet --to-ssu10 [--no-default-header] FILE
//   sulmet --help
// Prints the window's messages (errors to standard error). Exit codes: 0
// converted, 1 refused or failed, 2 wrong usage.
int runCommandLine(const QStringList &arguments, Prompt &prompt);

QString usageText();

} // namespace sulmet
