// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/store.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The rows of a display table (tmpNetwork, tmpTransport, tmpChannel,
// tmpChannelRD) as the grids show them: every field as text. The display
// tables have no key of their own, so each row carries its rowid, which
// names it when a shown edit is written back.
struct DisplayRows {
    QStringList fields;
    QList<qint64> rowids;
    QList<QStringList> rows;
};

// Reads the whole display table in the order orderBy gives (an ORDER BY
// clause of the page's own, or empty); nothing on an error.
std::optional<DisplayRows> ReadDisplayRows(Store &store, const QString &table, const QString &orderBy);

// Writes one shown cell back to the display table row, so that a later sort
// shows it too.
SqlStatus WriteDisplayCell(Store &store, const QString &table, const QString &field, qint64 rowid,
                           const QString &text);
