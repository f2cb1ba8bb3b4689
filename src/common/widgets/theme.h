// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPalette>

class QApplication;

// Colours for a dark desktop. The program follows the desktop's palette;
// where the desktop gives none (or the user wants it regardless),
// DORVIK_THEME=dark in the environment switches to the Fusion style with
// the dark palette below.
namespace theme {

QPalette darkPalette();
// Applies the dark palette when DORVIK_THEME is "dark"; true when it did.
bool applyFromEnvironment(QApplication &app);

// The relative luminance of a colour (0 black, 1 white), as the WCAG
// contrast rules define it.
double luminance(const QColor &colour);
// The contrast ratio of two colours, 1 (none) to 21 (black on white).
double contrast(const QColor &a, const QColor &b);
// Black or white, whichever reads better on background.
QColor readableTextOn(const QColor &background);

} // namespace theme
