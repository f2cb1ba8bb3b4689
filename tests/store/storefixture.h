// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scriptedprompt.h"
#include "store/store.h"
#include "testdata.h"
#include "testsupport.h"

#include <QSqlQuery>
#include <QTest>

#include <memory>

// A fresh store in a folder of its own, for one test.
struct StoreFixture {
    TempAppPaths dir;
    ScriptedPrompt prompt;
    std::unique_ptr<Store> store;

    StoreFixture()
        : store(CreateStore(prompt, dir.folder() + QStringLiteral("dur32.db")))
    {
        SETUP_VERIFY(store && prompt.messages().isEmpty());
    }

    void exec(const QString &sql, const QVariantList &values = {})
    {
        const SqlStatus failed = store->exec(sql, values);
        if (failed)
            QTest::qFail(qPrintable(failed->text()), __FILE__, __LINE__);
    }

    // One column of a query, each row's value as text, for comparing whole tables.
    QStringList column(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery query(store->database());
        query.prepare(sql);
        for (const QVariant &v : values)
            query.addBindValue(v);
        QStringList out;
        if (query.exec())
            while (query.next())
                out << query.value(0).toString();
        return out;
    }
};
