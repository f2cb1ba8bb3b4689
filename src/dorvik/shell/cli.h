// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

class Prompt;

namespace dorvikcli {

// Dorvik without its window, for scripts:
//   dorvik info FILE
//   dorvik check FILE
//   dorvik connect --port DEV [--settings S]
//   dorvik send FILE --port DEV [--settings S]
//   dorvik receive KIND --port DEV [--bank N] -o FILE [--settings S]
//   dorvik new KIND FILE [header and bank options]
//   dorvik --help
//   dorvik --version
// Results and refusals go through the prompt (refusals to standard error on
// the console); usage goes straight to the console. Exit codes: 0 done,
// 1 refused or failed, 2 wrong usage.
int run(const QStringList &arguments, Prompt &prompt);

QString usageText();
// Whether word names one of the commands above ("info", "new", ...).
bool isCommandWord(const QString &word);
// "dorvik VERSION" on standard output; returns the exit code for done.
int printVersion();
// Says why the command line was wrong, with the usage, on standard error;
// returns the exit code for wrong usage.
int usageError(const QString &why);

} // namespace dorvikcli
