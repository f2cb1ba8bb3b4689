// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

// Both programs open their window without arguments and work without one
// when given a command. These tell the two apart before any application
// object exists, since only the window wants Qt's own options (-style,
// -platform, ...), which QApplication takes out of the arguments.
namespace commandlineform {

// The words that are not Qt's own options or their values: the program's
// operands. arguments without the program's name.
QStringList operandsBesideQtOptions(const QStringList &arguments, bool *otherOptions);

// A program built for the window system's GUI subsystem (Windows) has no
// console of its own; its command-line forms print to the console it was
// started from, unless their output is redirected. Nothing elsewhere.
void attachParentConsole();

} // namespace commandlineform
