// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

// The main window's toolbar pictures, drawn rather than shipped as files and
// painted at whatever size and pixel ratio a button asks for, so they stay
// sharp on any screen. The keys are the toolbar buttons' image keys ("NEW",
// "OPEN", "SAVE", ...); a key we have no picture for gives a null icon, and
// the button then shows its text alone.
QIcon toolbarIcon(const QString &imageKey);

// Every key toolbarIcon() draws, in toolbar order.
QStringList toolbarIconKeys();
