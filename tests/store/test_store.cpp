// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/favoritelists.h"
#include "store/storelock.h"
#include "store/valuetables.h"
#include "storefixture.h"

#include <QDir>
#include <QFile>

using namespace Qt::Literals::StringLiterals;

// Qt Test cases for the working store: which tables it creates, how it replaces or refuses an
// existing file at its path, dropping it, nested transactions, per-instance store names, favorite
// list names from the settings file, and the lookups between stored codes and their texts.
class TestStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs initTestCase before any data function, so the tables are built before
    // textToCode_data calls the text-to-code lookups while it builds its rows.
    void initTestCase() { BuildValueTables(); }
    void createsEveryTable();
    void replacesLeftoverStore();
    void refusesStoreThatCannotBeReplaced();
    void dropDeletesTheFile();
    void nestedTransactions();
    void oneStorePerInstance();
    void favoriteNames_data();
    void favoriteNames();
    void textToCode_data();
    void textToCode();
    void codeToText();
};

void TestStore::createsEveryTable()
{
    StoreFixture f;
    const QStringList tables = {u"SatNetwork"_s, u"SatTransponder"_s, u"SatService"_s, u"FavoriteList"_s,
                                u"FavoriteListMember"_s, u"tmpNetwork"_s, u"tmpTransport"_s, u"tmpChannel"_s,
                                u"tmpChannelRD"_s, u"tmpFavorite"_s, u"tmpManager"_s};
    // Each table is probed with a COUNT(*) query, and the check expects a value for every one of
    // them; on failure the table's name is printed as the message.
    for (const QString &table : tables)
        QVERIFY2(f.store->scalar(u"SELECT COUNT(*) FROM "_s + table).has_value(), qPrintable(table));
    // Columns the editors name, the one starting with a digit among them.
    f.exec(u"INSERT INTO SatNetwork (SatNo, Longitude, SatName, \"22KTone\") VALUES (1, 192, ?, 1)"_s,
           {u"Astra's"_s});
    // The name is bound as a parameter, so its apostrophe reaches the table unchanged; the column
    // must be double-quoted because an SQL identifier starting with a digit is not valid bare.
    QCOMPARE(f.column(u"SELECT SatName FROM SatNetwork WHERE \"22KTone\"=1"_s), QStringList{u"Astra's"_s});
    // A conditional-access id above 32767 is kept as typed.
    f.exec(u"INSERT INTO SatService (CASystemID) VALUES (65535)"_s);
    // 65535 does not fit a signed 16-bit value, so reading back the text "65535" shows the column
    // did not wrap it to a negative number.
    QCOMPARE(f.column(u"SELECT CASystemID FROM SatService"_s), QStringList{u"65535"_s});
}

void TestStore::replacesLeftoverStore()
{
    TempAppPaths dir;
    ScriptedPrompt prompt;
    const QString path = dir.folder() + u"dur32.db"_s;
    // The file holds text, not a database; CreateStore must replace it without any prompt message
    // and give a store whose SatNetwork table is empty.
    testsupport::writeFile(path, "left over from a crashed run"_ba);
    auto store = CreateStore(prompt, path);
    QVERIFY(store);
    QVERIFY(prompt.messages().isEmpty());
    // value_or(-1) turns a failed query into a failed comparison rather than an access to an empty
    // optional.
    QCOMPARE(store->scalar(u"SELECT COUNT(*) FROM SatNetwork"_s).value_or(-1).toInt(), 0);
}

void TestStore::refusesStoreThatCannotBeReplaced()
{
    TempAppPaths dir;
    ScriptedPrompt prompt;
    const QString path = dir.folder() + u"dur32.db"_s;
    QVERIFY(QDir().mkpath(path + u"/inside"_s)); // a folder that cannot be deleted as a file
    // CreateStore returns a null pointer and reports the failure through the prompt with the exact
    // text and title checked below.
    QVERIFY(!CreateStore(prompt, path));
    QCOMPARE(prompt.texts(), QStringList{u"Error 75:\nThe old working store "_s + path + u" can not be replaced."_s});
    QCOMPARE(prompt.messages().first().title, u"Open Database"_s);
}

void TestStore::dropDeletesTheFile()
{
    TempAppPaths dir;
    ScriptedPrompt prompt;
    const QString path = dir.folder() + u"dur32.db"_s;
    std::unique_ptr<Store> store = CreateStore(prompt, path);
    QVERIFY(store && QFile::exists(path));
    // DropStore takes the pointer by reference: afterwards it is null and the store's file is gone
    // from disk.
    DropStore(store);
    QVERIFY(!store);
    QVERIFY(!QFile::exists(path));
    DropStore(store); // nothing to drop: nothing happens
}

void TestStore::nestedTransactions()
{
    StoreFixture f;
    {
        Store::Transaction outer(*f.store);
        f.exec(u"INSERT INTO SatNetwork (SatNo) VALUES (1)"_s);
        {
            Store::Transaction inner(*f.store);
            f.exec(u"INSERT INTO SatNetwork (SatNo) VALUES (2)"_s);
            QVERIFY(inner.commit());
        }
        QVERIFY(outer.commit());
    }
    // With both levels committed, the rows from the outer and the inner level both stay.
    QCOMPARE(f.column(u"SELECT SatNo FROM SatNetwork"_s), QStringList({u"1"_s, u"2"_s}));
    {
        Store::Transaction outer(*f.store);
        f.exec(u"INSERT INTO SatNetwork (SatNo) VALUES (3)"_s);
        {
            Store::Transaction inner(*f.store); // left without commit: everything goes
            f.exec(u"INSERT INTO SatNetwork (SatNo) VALUES (4)"_s);
        }
        // Once the inner level has ended uncommitted, the outer commit reports failure, and
        // neither row 3 nor row 4 is left, as the next comparison shows.
        QVERIFY(!outer.commit());
    }
    QCOMPARE(f.column(u"SELECT SatNo FROM SatNetwork"_s), QStringList({u"1"_s, u"2"_s}));
}

void TestStore::oneStorePerInstance()
{
    TempAppPaths dir;
    // Two locks held at once on one folder get different store paths: the first the plain name,
    // the second a "-2" suffix.
    auto first = StoreLock::acquire(dir.folder());
    auto second = StoreLock::acquire(dir.folder());
    QVERIFY(first && second);
    QCOMPARE(first->storePath(), dir.folder() + u"dur32.db"_s);
    QCOMPARE(second->storePath(), dir.folder() + u"dur32-2.db"_s);
    first.reset(); // that instance exits: its name is free again
    // A new acquire after the first lock is released gets the plain name again, so the suffix
    // depends on which names are currently held, not on a running count.
    QCOMPARE(StoreLock::acquire(dir.folder())->storePath(), dir.folder() + u"dur32.db"_s);
}

void TestStore::favoriteNames_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QStringList>("names");
    // With no settings, the names are FAV1 to FAV8, one for each of the eight lists.
    const QStringList defaults = {u"FAV1"_s, u"FAV2"_s, u"FAV3"_s, u"FAV4"_s,
                                  u"FAV5"_s, u"FAV6"_s, u"FAV7"_s, u"FAV8"_s};
    QTest::newRow("no settings file") << QByteArray() << defaults;
    // The settings use CRLF line endings; the value " Kids " comes back trimmed as "Kids", and
    // FAV_1 and FAV_8 set the first and last names.
    QTest::newRow("named lists") << "[Favorite]\r\nFAV_1=News\r\nFAV_8= Kids \r\n"_ba
                                 << QStringList{u"News"_s, u"FAV2"_s, u"FAV3"_s, u"FAV4"_s,
                                                u"FAV5"_s, u"FAV6"_s, u"FAV7"_s, u"Kids"_s};
    // "A,B" on FAV_1 gives two names, so every default after it moves down one place and FAV8 no
    // longer fits among the eight.
    QTest::newRow("a comma shifts the names after it")
        << "[Favorite]\r\nFAV_1=A,B\r\n"_ba
        << QStringList{u"A"_s, u"B"_s, u"FAV2"_s, u"FAV3"_s, u"FAV4"_s, u"FAV5"_s, u"FAV6"_s, u"FAV7"_s};
    QTest::newRow("apostrophe") << "[Favorite]\r\nFAV_2=Mum's\r\n"_ba
                                << QStringList{u"FAV1"_s, u"Mum's"_s, u"FAV3"_s, u"FAV4"_s,
                                               u"FAV5"_s, u"FAV6"_s, u"FAV7"_s, u"FAV8"_s};
}

void TestStore::favoriteNames()
{
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, names);
    StoreFixture f;
    const QString ini = f.dir.folder() + u"dur32.ini"_s;
    // The "no settings file" row writes nothing, so ReadFavoriteNames must fall back to the
    // defaults when the file is absent.
    if (!settings.isEmpty())
        testsupport::writeFile(ini, settings);
    const QStringList read = ReadFavoriteNames(ini);
    QCOMPARE(read, names);
    QVERIFY(FillFavoriteLists(f.prompt, *f.store, read));
    QCOMPARE(f.column(u"SELECT ListName FROM FavoriteList ORDER BY ListNo"_s), names);
    // The lists are numbered 1 to 8 in order, and the names from ReadFavoriteNames land in that
    // same order.
    QCOMPARE(f.column(u"SELECT ListNo FROM FavoriteList ORDER BY ListNo"_s).join(u','), u"1,2,3,4,5,6,7,8"_s);
}

void TestStore::textToCode_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("expected");
    // Each row calls its lookup while the data is built and keeps only the resulting number;
    // textToCode just compares it with the expected code.
    QTest::newRow("ON") << OnOffCode(u"ON"_s) << 1;
    QTest::newRow("on") << OnOffCode(u"on"_s) << 1;
    QTest::newRow("OFF") << OnOffCode(u"OFF"_s) << 0;
    QTest::newRow("LNB type Universal") << LNBTypeCode(u"Universal"_s) << 2;
    // Unmatched texts fall back to a fixed code for each lookup: 1 for LNB type, LNB power and
    // audio mode, 0 for polarisation and DiSEqC, and 1 for audio channel.
    QTest::newRow("unknown LNB type is Ku") << LNBTypeCode(u"X"_s) << 1;
    QTest::newRow("unknown LNB power is OFF") << LNBPowerCode(u"?"_s) << 1;
    QTest::newRow("LNB power 13V") << LNBPowerCode(u"13V"_s) << 4;
    QTest::newRow("unknown polarisation is Vertical") << PolarizationCode(u"Circular"_s) << 0;
    QTest::newRow("Horizontal") << PolarizationCode(u"Horizontal"_s) << 1;
    QTest::newRow("DiSEqC LNB3") << DiSEqCCode(u"LNB3"_s) << 3;
    QTest::newRow("unknown DiSEqC is OFF") << DiSEqCCode(u"LNB9"_s) << 0;
    QTest::newRow("22 kHz ON") << OnOff1Code(u"ON"_s) << 1;
    QTest::newRow("audio mode Both right") << AudioModeCode(u"Both right"_s) << 3;
    QTest::newRow("unknown audio mode is Stereo") << AudioModeCode(u"Mono"_s) << 1;
    // Channel texts map to zero-based codes: "Channel_1" is 0, and AudioChannelText(1) below gives
    // "Channel_2".
    QTest::newRow("audio channel 1") << AudioChannelCode(u"Channel_1"_s) << 0;
    QTest::newRow("unknown audio channel") << AudioChannelCode(u"Channel_9"_s) << 1;
}

void TestStore::textToCode()
{
    QFETCH(int, code);
    QFETCH(int, expected);
    QCOMPARE(code, expected);
}

void TestStore::codeToText()
{
    QCOMPARE(PolarizationText(1), u"Horizontal"_s);
    // A polarisation code without a text gives an empty string rather than a fallback.
    QCOMPARE(PolarizationText(2), QString());
    QCOMPARE(AudioModeText(0), u"Stereo"_s);
    QCOMPARE(AudioModeText(3), u"Both right"_s);
    QCOMPARE(AudioChannelText(1), u"Channel_2"_s);
    QCOMPARE(values::aLNBLow().last(), u"9750"_s);
    QCOMPARE(values::aLNBHigh().last(), u"10600"_s);
}

QTEST_GUILESS_MAIN(TestStore)
#include "test_store.moc"
