// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/store.h"

#include <QString>

#include <optional>

class QPrinter;

// The channel list on paper: a heading with the page number on every page,
// the column captions repeated under it, one line per service in channel
// order. Drawn line by line, so a list of thousands prints in moments.
namespace interchange {

// serviceType 0 TV, 1 radio; both when empty. False when the printer (or
// the PDF file) could not be started.
bool PrintChannelList(Store &store, std::optional<int> serviceType, const QString &title, QPrinter &printer);

} // namespace interchange
