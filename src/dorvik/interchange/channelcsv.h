// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/store.h"

#include <QByteArray>
#include <optional>

// The channel list as CSV for spreadsheets: UTF-8 with a byte-order mark,
// a header row, one row per service in channel order, TV before radio.
namespace interchange {

// serviceType 0 TV, 1 radio; both when empty.
QByteArray ChannelListCsv(Store &store, std::optional<int> serviceType);

} // namespace interchange
