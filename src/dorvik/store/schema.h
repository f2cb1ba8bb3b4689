// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

namespace schema {

// The CREATE statements of the store: the data tables SatNetwork,
// SatTransponder, SatService, FavoriteList, FavoriteListMember, the display
// and scratch tables tmpNetwork, tmpTransport, tmpChannel, tmpChannelRD,
// tmpFavorite, tmpManager, then the indexes that keep look-ups by number and
// owner fast.
QStringList createStatements();

} // namespace schema
