// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include <optional>

class Prompt;

// The command-line forms of exporting for Linux receivers and comparing
// two databases:
//   dorvik export-enigma2 DB.ssu -o DIR
//   dorvik diff A.ssu B.ssu [--csv]
// Nothing when the first argument is neither command.
namespace dorvikcli {

std::optional<int> runRoundTrip(const QStringList &arguments, Prompt &prompt);
QString roundTripUsage();

} // namespace dorvikcli
