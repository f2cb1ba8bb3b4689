#pragma once

#include "store/store.h"

#include <QString>

#include <optional>

class QTextDocument;

// The channel list laid out for paper: a title, then a table whose header
// row repeats on every page, one row per service in channel order. Printed
// with QTextDocument::print, which numbers the pages.
namespace interchange {

// serviceType 0 TV, 1 radio; both when empty. The caller owns the result.
QTextDocument *ChannelListDocument(Store &store, std::optional<int> serviceType, const QString &title);

} // namespace interchange
