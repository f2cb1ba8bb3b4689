// SPDX-License-Identifier: GPL-3.0-or-later
// A logic file that reaches for widgets by the module path, and an area
// that includes one that includes it back.
#include "one.h"

#include "beta/two.h"
#include "gamma/ui/window.h"

#include <QtWidgets/QWidget>
