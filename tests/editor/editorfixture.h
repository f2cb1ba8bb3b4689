// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scriptedprompt.h"
#include "store/store.h"
#include "store/valuetables.h"
#include "testdata.h"
#include "testsupport.h"

#include <QSqlQuery>
#include <QTest>

#include <memory>

// A store like the program's, fresh for one test, with satellites,
// transponders and services to edit.
struct EditorFixture {
    // Declared first so that it is destroyed last, after the store whose database file sits in its
    // folder; members are destroyed in reverse order of declaration.
    TempAppPaths dir;
    // Collects whatever the store would show the user; the constructor expects it to have
    // collected nothing by the end of store creation.
    ScriptedPrompt prompt;
    std::unique_ptr<Store> oStore;

    EditorFixture()
    {
        BuildValueTables();
        // The file name is appended to folder() with no separator added, so the database lands
        // wherever that concatenation points.
        oStore = CreateStore(prompt, dir.folder() + QStringLiteral("editor.db"));
        // Setup fails if CreateStore returned no store, or if the prompt received any message
        // while the store was being made.
        SETUP_VERIFY(oStore && prompt.messages().isEmpty());
    }
    EditorFixture(const EditorFixture &) = delete;
    EditorFixture &operator=(const EditorFixture &) = delete;

    // Dereferences without a check, so it is only valid once the constructor's setup check has
    // passed.
    Store &store() { return *oStore; }

    void exec(const QString &sql, const QVariantList &values = {})
    {
        const SqlStatus failed = oStore->exec(sql, values);
        // A truthy SqlStatus means failure. qFail records the failure but, unlike QFAIL, does not
        // return, so the calling test carries on with its next step.
        if (failed)
            QTest::qFail(qPrintable(failed->text()), __FILE__, __LINE__);
    }

    // One column of a query, each row's value as text.
    QStringList column(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery query(oStore->database());
        query.prepare(sql);
        for (const QVariant &v : values)
            query.addBindValue(v);
        QStringList out;
        // A failed prepare or exec gives an empty list rather than a test failure, so a mistyped
        // query reads as "no rows".
        if (query.exec())
            while (query.next())
                out << query.value(0).toString();
        return out;
    }
    QString value(const QString &sql, const QVariantList &values = {})
    {
        // QList::value gives an empty string when the query returned no rows.
        return column(sql, values).value(0);
    }

    void addSatellite(int satNo, int longitude, const QString &name, int lnb = 5150, int lnbHi = 0)
    {
        // Positional insert: satNo, longitude and name fill the first three columns, lnb and lnbHi
        // the sixth and seventh.
        exec(QStringLiteral("INSERT INTO SatNetwork VALUES (?,?,?,1,0,?,?,0,0,0,0,0,0,NULL)"),
             {satNo, longitude, name, lnb, lnbHi});
    }
    void addTransponder(int longitude, int number, int frequency)
    {
        // The transponder number is bound twice, as the second and the twelfth column; the symbol
        // rate is always 27500.
        exec(QStringLiteral("INSERT INTO SatTransponder VALUES (?,?,?,27500,0,0,0,0,0,0,1,?,0)"),
             {longitude, number, frequency, number});
    }
    // A TV service with channel number channel on the transponder.
    void addService(int longitude, int number, int channel)
    {
        exec(QStringLiteral("INSERT INTO SatService (Longitude, TransportNo, ServiceType, ChannelNo, ServiceName) "
                            "VALUES (?,?,0,?,?)"),
             {longitude, number, channel, QStringLiteral("S%1").arg(channel)});
    }

    // Satellites at 130, 192, 282 (numbers 1-3), two transponders each,
    // one TV service per transponder (channels 1-6, in that order).
    void addThreeSatellites()
    {
        const int longitudes[] = {130, 192, 282};
        const char *names[] = {"Hotbird", "Astra", "Astra 2"};
        int channel = 0;
        for (int i = 0; i < 3; ++i) {
            addSatellite(i + 1, longitudes[i], QString::fromLatin1(names[i]));
            for (int tp = 1; tp <= 2; ++tp) {
                // The "+ i" keeps frequencies apart across satellites: Astra (i = 1) gets 10801
                // and 10901.
                addTransponder(longitudes[i], tp, 10700 + 100 * tp + i);
                // channel is shared across the whole loop, so Hotbird gets 1-2, Astra 3-4 and
                // Astra 2 gets 5-6.
                addService(longitudes[i], tp, ++channel);
            }
        }
    }
};
