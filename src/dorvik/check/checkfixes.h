// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "databasecheck.h"

#include <QList>
#include <QStringList>

// Applying the check's fixes to the store. The caller asks before a fix
// that is not safe; these apply what they are given.
namespace dbcheck {

struct FixOutcome {
    SqlStatus status;
    QStringList changes; // one line per change, in words the user knows
};

// The fixes of problems, together: all land or none (a failure leaves the
// store as it was). Problems without a fix are passed over.
FixOutcome ApplyFixes(Store &store, const QList<Problem> &problems);

// Every safe fix the check offers, checked again after each round until no
// safe fix is left (removing a channel can leave its list with a gap), all
// in one transaction.
FixOutcome FixAllSafe(Store &store, const Context &context);

} // namespace dbcheck
