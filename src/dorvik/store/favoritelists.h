// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store.h"

#include <QStringList>

class Prompt;

// The names of the eight favourite lists from the settings file's "Favorite"
// section (keys FAV_1 to FAV_8, defaults FAV1 to FAV8). The eight values are
// joined with "," and split again, so a name holding a comma shifts the
// names after it.
QStringList ReadFavoriteNames(const QString &settingsFile);

// Inserts the lists 1 to 8 with their names. An error stops the filling and
// shows the error number, ":", a line break and the description, titled
// "WARNING"; false then.
[[nodiscard]] bool FillFavoriteLists(Prompt &prompt, Store &store, const QStringList &names);
