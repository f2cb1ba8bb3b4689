// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QApplication;
class QWidget;

// Keeps windows on a small (or scaled) screen: every dialog and tool window
// that shows is made no larger than the screen's free area (as far as its
// smallest size allows) and moved so that its title bar and buttons are on
// it. Installed once on the application.
void keepWindowsOnScreen(QApplication &app);

// The same for one window, now.
void fitOnScreen(QWidget *window);
