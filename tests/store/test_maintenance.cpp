// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/maintenance.h"
#include "storefixture.h"

using namespace Qt::Literals::StringLiterals;

class TestMaintenance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void countsAndExtremes();
    void renumberChannels_data();
    void renumberChannels();
    void renumberSatellites();
    void renumberTranspondersMovesTheirServices();
    void deleteSatellite_data();
    void deleteSatellite();
    void deleteTransponder();
    void errorsReachTheCaller();
};

namespace {

// Two satellites (192 with transponders 1 and 2, 130 with 1), services on
// them, and favourite entries of some.
void fill(StoreFixture &f)
{
    // Satellites are numbered by SatNo but keyed by Longitude; transponders and services refer to
    // a satellite through Longitude.
    f.exec(u"INSERT INTO SatNetwork (SatNo, Longitude, SatName) VALUES (1, 192, 'Astra'), (2, 130, 'Hotbird')"_s);
    f.exec(u"INSERT INTO SatTransponder (Longitude, TransportNo, Frequency) VALUES (192, 1, 11494), "
           u"(192, 2, 11523), (130, 1, 10992)"_s);
    // TV 1-3 and radio 1 on 192; TV 4 and radio 2 on 130.
    f.exec(u"INSERT INTO SatService (Longitude, TransportNo, ServiceType, ChannelNo, ServiceName) VALUES "
           u"(192, 1, 0, 1, 'A'), (192, 1, 0, 2, 'B'), (192, 2, 0, 3, 'C'), (192, 2, 1, 1, 'R1'), "
           u"(130, 1, 0, 4, 'D'), (130, 1, 1, 2, 'R2')"_s);
    // Favourite entries name a channel by ServiceType and ChannelNo only. (1,0,0,1) is TV 1 on
    // list 1, and (1,0,1,1) is radio 1 on list 1.
    f.exec(u"INSERT INTO FavoriteListMember (ListNo, SystemType, ServiceType, ChannelNo) VALUES "
           u"(1, 0, 0, 1), (2, 0, 0, 3), (1, 0, 1, 1), (3, 0, 0, 4), (3, 0, 1, 2)"_s);
}

} // namespace

// Checks the query helpers: a FROM clause with '?' placeholders and a list of values bound to
// them, and zero or an invalid QVariant when nothing is found.
void TestMaintenance::countsAndExtremes()
{
    StoreFixture f;
    // An empty table gives 0 for the maximum.
    QCOMPARE(MaxValue(*f.store, u"SatNo"_s, u"FROM SatNetwork"_s), 0); // empty table
    fill(f);
    QCOMPARE(CountRows(*f.store, u"FROM SatTransponder WHERE Longitude=?"_s, {192}), 2);
    QCOMPARE(MaxValue(*f.store, u"ChannelNo"_s, u"FROM SatService WHERE ServiceType=?"_s, {0}), 4);
    QCOMPARE(MinValue(*f.store, u"Longitude"_s, u"FROM SatNetwork"_s), 130);
    QCOMPARE(CountRows(*f.store, u"FROM NoSuchTable"_s), 0); // an error reads as empty
    QCOMPARE(SatelliteField(*f.store, 130, u"SatName"_s).toString(), u"Hotbird"_s);
    // A longitude with no satellite gives an invalid QVariant, not an empty string.
    QVERIFY(!SatelliteField(*f.store, 999, u"SatName"_s).isValid());
}

// renumbered is in insertion order, and each value is the rank of that channel's number among all
// TV numbers. For {7, 1, 5, 2}, 7 ranks fourth and 1 first, giving {4, 1, 3, 2}; equal numbers
// rank in insertion order.
void TestMaintenance::renumberChannels_data()
{
    QTest::addColumn<QList<int>>("numbers"); // TV channel numbers, in stored order
    QTest::addColumn<QList<int>>("renumbered");
    QTest::newRow("gaps") << QList<int>{1, 2, 5, 7} << QList<int>{1, 2, 3, 4};
    QTest::newRow("order kept, not storage order") << QList<int>{7, 1, 5, 2} << QList<int>{4, 1, 3, 2};
    QTest::newRow("already 1..n") << QList<int>{1, 2, 3} << QList<int>{1, 2, 3};
    QTest::newRow("starting high") << QList<int>{10, 20} << QList<int>{1, 2};
    QTest::newRow("duplicate numbers keep stored order") << QList<int>{3, 3, 9} << QList<int>{1, 2, 3};
}

void TestMaintenance::renumberChannels()
{
    QFETCH(QList<int>, numbers);
    QFETCH(QList<int>, renumbered);
    StoreFixture f;
    // Each TV channel gets a favourite entry on list 1 with the same number, so the entries can be
    // checked to follow their channels.
    for (int n : numbers) {
        f.exec(u"INSERT INTO SatService (ServiceType, ChannelNo, ServiceName) VALUES (0, ?, ?)"_s,
               {n, u"ch"_s + QString::number(n)});
        f.exec(u"INSERT INTO FavoriteListMember (ListNo, SystemType, ServiceType, ChannelNo) VALUES (1, 0, 0, ?)"_s,
               {n});
    }
    // Radio numbers are their own group and untouched by the TV gaps.
    f.exec(u"INSERT INTO SatService (ServiceType, ChannelNo) VALUES (1, 4)"_s);
    // An empty SqlStatus means success.
    QVERIFY(!RenumberChannels(*f.store));

    QStringList expected;
    for (int n : renumbered)
        expected << QString::number(n);
    // ORDER BY rowid lists channels in insertion order, matching the order of the data columns.
    QCOMPARE(f.column(u"SELECT ChannelNo FROM SatService WHERE ServiceType=0 ORDER BY rowid"_s), expected);
    // The single radio service, numbered 4, becomes 1 within its own type.
    QCOMPARE(f.column(u"SELECT ChannelNo FROM SatService WHERE ServiceType=1"_s), QStringList{u"1"_s});
    // Each favourite entry follows the channel that had its number.
    if (numbers.size() == QSet<int>(numbers.begin(), numbers.end()).size()) {
        QCOMPARE(f.column(u"SELECT f.ChannelNo FROM FavoriteListMember f ORDER BY f.rowid"_s), expected);
    }
}

void TestMaintenance::renumberSatellites()
{
    StoreFixture f;
    f.exec(u"INSERT INTO SatNetwork (SatNo, Longitude) VALUES (5, 192), (2, 130), (9, 282)"_s);
    f.exec(u"INSERT INTO SatService (ServiceType, ChannelNo) VALUES (0, 3)"_s);
    // Satellites are numbered 1..n in longitude order: 130, 192, 282 become 1, 2, 3. The lone TV
    // channel 3 becomes 1 in the same call.
    QVERIFY(!RenumberSatellites(*f.store));
    QCOMPARE(f.column(u"SELECT SatNo FROM SatNetwork ORDER BY Longitude"_s),
             QStringList({u"1"_s, u"2"_s, u"3"_s})); // 130, 192, 282
    QCOMPARE(f.column(u"SELECT ChannelNo FROM SatService"_s), QStringList{u"1"_s}); // channels follow
}

void TestMaintenance::renumberTranspondersMovesTheirServices()
{
    StoreFixture f;
    fill(f);
    // Deleting transponder 1 of 192 removes A and B and their favourite entries, so the
    // renumbering below has a gap to close.
    QVERIFY(!DeleteTransponder(*f.store, 192, 1));
    QVERIFY(!RenumberTransponders(*f.store, 192));
    QCOMPARE(f.column(u"SELECT TransportNo FROM SatTransponder WHERE Longitude=192"_s), QStringList{u"1"_s});
    // The services of the old transponder 2 are still on it, now number 1.
    QCOMPARE(f.column(u"SELECT ServiceName || ':' || TransportNo FROM SatService WHERE Longitude=192 ORDER BY ServiceName"_s),
             QStringList({u"C:1"_s, u"R1:1"_s}));
    // Deleting left TV 3 and radio 1 on 192, TV 4 and radio 2 on 130: renumbered per type.
    QCOMPARE(f.column(u"SELECT ServiceName || ':' || ChannelNo FROM SatService ORDER BY ServiceName"_s),
             QStringList({u"C:1"_s, u"D:2"_s, u"R1:1"_s, u"R2:2"_s}));
    // Before: A 1 on list 1, C 3 on list 2, R1 on list 1, D 4 and R2 on list 3. A's entry is gone,
    // and C and D move from 3 and 4 to 1 and 2, so the entries read 2:0:1, 1:1:1, 3:0:2, 3:1:2.
    QCOMPARE(f.column(u"SELECT ListNo || ':' || ServiceType || ':' || ChannelNo FROM FavoriteListMember ORDER BY rowid"_s),
             QStringList({u"2:0:1"_s, u"1:1:1"_s, u"3:0:2"_s, u"3:1:2"_s}));
}

void TestMaintenance::deleteSatellite_data()
{
    QTest::addColumn<bool>("withSatellite");
    QTest::newRow("remove the satellite") << true;
    QTest::newRow("clear its transponders") << false;
}

void TestMaintenance::deleteSatellite()
{
    QFETCH(bool, withSatellite);
    StoreFixture f;
    fill(f);
    // With withSatellite false, the SatNetwork row of 192 stays and only its transponders and
    // services go.
    QVERIFY(!DeleteSatellite(*f.store, 192, withSatellite));
    QCOMPARE(f.column(u"SELECT Longitude FROM SatNetwork ORDER BY Longitude"_s),
             withSatellite ? QStringList{u"130"_s} : QStringList({u"130"_s, u"192"_s}));
    QCOMPARE(f.column(u"SELECT Longitude FROM SatTransponder"_s), QStringList{u"130"_s});
    QCOMPARE(f.column(u"SELECT ServiceName FROM SatService ORDER BY ServiceName"_s),
             QStringList({u"D"_s, u"R2"_s}));
    // The favourite entries of 192's TV and radio channels are gone, 130's stay.
    QCOMPARE(f.column(u"SELECT ServiceType || ':' || ChannelNo FROM FavoriteListMember ORDER BY rowid"_s),
             QStringList({u"0:4"_s, u"1:2"_s}));
}

void TestMaintenance::deleteTransponder()
{
    StoreFixture f;
    fill(f);
    // Transponder 2 carries C and R1, so those services and their favourite entries go, while
    // transponder 1, A and B stay; the numbers left are not renumbered.
    QVERIFY(!DeleteTransponder(*f.store, 192, 2));
    QCOMPARE(f.column(u"SELECT ServiceName FROM SatService WHERE Longitude=192 ORDER BY ServiceName"_s),
             QStringList({u"A"_s, u"B"_s}));
    QCOMPARE(f.column(u"SELECT ServiceType || ':' || ChannelNo FROM FavoriteListMember ORDER BY rowid"_s),
             QStringList({u"0:1"_s, u"0:4"_s, u"1:2"_s}));
    QCOMPARE(CountRows(*f.store, u"FROM SatTransponder"_s), 2);
}

void TestMaintenance::errorsReachTheCaller()
{
    StoreFixture f;
    fill(f);
    // Without the favourites table, the favourite step of the delete fails with the SQLite error
    // text shown below.
    f.exec(u"DROP TABLE FavoriteListMember"_s);
    const SqlStatus failed = DeleteSatellite(*f.store, 192, true);
    QVERIFY(failed);
    QVERIFY2(failed->text().startsWith(u"Error 1: no such table"_s), qPrintable(failed->text()));
    // Nothing of the failed delete landed.
    QCOMPARE(CountRows(*f.store, u"FROM SatNetwork"_s), 2);
    QCOMPARE(CountRows(*f.store, u"FROM SatTransponder"_s), 3);
}

QTEST_GUILESS_MAIN(TestMaintenance)
#include "test_maintenance.moc"
