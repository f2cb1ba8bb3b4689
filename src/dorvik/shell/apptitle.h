// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace shell {

// The main window's caption with the program's version, "Quillmar DB Tool -
// v1.2.3", fixed after start-up. The link session makes the window's caption
// from it.
QString appTitle();

} // namespace shell
