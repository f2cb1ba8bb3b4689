// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/store.h"
#include "store/undohistory.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace testsupport {

// Every row of the channel database's tables with its rowid and the kind of
// each value, for comparing a store with itself before and after.
inline QStringList storeContents(Store &store)
{
    QStringList rows;
    for (const QString &table : UndoHistory::tables()) {
        QSqlQuery query(store.database());
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT rowid, * FROM ") + table + QStringLiteral(" ORDER BY rowid")))
            return {QStringLiteral("unreadable ") + table};
        while (query.next()) {
            QStringList fields{table};
            for (int i = 0; i < query.record().count(); ++i) {
                const QVariant v = query.value(i);
                fields << QString::fromLatin1(v.typeName()) + u':' + v.toString();
            }
            rows << fields.join(u'|');
        }
    }
    return rows;
}

} // namespace testsupport
