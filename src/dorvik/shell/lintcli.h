// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include <optional>

class Prompt;

// The command-line form of Check Database:
//   dorvik lint DB.ssu [--fix] [--csv] [--layout LAYOUT.ini]
// Nothing when the first argument is not lint.
namespace dorvikcli {

std::optional<int> runLint(const QStringList &arguments, Prompt &prompt);
QString lintUsage();

} // namespace dorvikcli
