// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace shell {

// The main window's caption with the program's version, "Quillmar DB Tool -
// v1.2.3": g_strAppTitle, fixed after start-up.
QString appTitle();

} // namespace shell
