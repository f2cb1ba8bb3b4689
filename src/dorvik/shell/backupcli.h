// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include <optional>

class Prompt;

// The command-line forms of backing up a whole receiver and writing a
// backup back:
//   dorvik backup --port DEV -o DIR [--resume]
//   dorvik restore DIR --port DEV [--verify] [--only KIND...] [--force]
// Nothing when the first argument is neither command.
namespace dorvikcli {

std::optional<int> runSafeFlash(const QStringList &arguments, Prompt &prompt);
QString safeFlashUsage();

} // namespace dorvikcli
