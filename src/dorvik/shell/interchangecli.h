// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include <optional>

class Prompt;

// The command-line forms of importing and exporting channel lists:
//   dorvik import-satellites DB.ssu satellites.xml [--positions 192,130]
//   dorvik import-services DB.ssu lamedb
//   dorvik export-csv DB.ssu -o FILE [--type tv|radio]
// The database file is written back through the same safe save as the
// window's. Nothing when the first argument is none of these commands.
namespace dorvikcli {

std::optional<int> runInterchange(const QStringList &arguments, Prompt &prompt);
QString interchangeUsage();

} // namespace dorvikcli
