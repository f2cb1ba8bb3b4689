// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/transponderedits.h"
#include "editorfixture.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace transponder;

// Each slot builds its own EditorFixture, so no rows carry over from one test to the next. Every
// edit call returns a status that tests false on success, which is why successful calls sit inside
// QVERIFY(!...).
class TestTransponderEdits : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void band_data();
    void band();
    void displayOfOneOrAll();
    void columnUpdate_data();
    void columnUpdate();
    void rowUpdate();
    void typing_data();
    void typing();
    void addCopiesTheSatellite();
    void listFull();
    void removeRenumbers();
    void removeAcrossSatellites();
    void clearKeepsTheSatellite();
};

// The rows test the range edges. 3800 is C, but 4200 is already Unknown. 8000 lies between the
// bands. 10700 itself is still Unknown, and 11700 is Ku.
void TestTransponderEdits::band_data()
{
    QTest::addColumn<qint64>("frequency");
    QTest::addColumn<QString>("band");
    QTest::newRow("C") << qint64(3800) << u"C"_s;
    QTest::newRow("C edge") << qint64(4200) << u"Unknown"_s;
    QTest::newRow("between") << qint64(8000) << u"Unknown"_s;
    QTest::newRow("Ku edge") << qint64(10700) << u"Unknown"_s;
    QTest::newRow("Ku") << qint64(11700) << u"Ku"_s;
}

// The same frequency is checked twice: once through BandOf in C++ and once through the Band column
// that RefillDisplay writes to tmpTransport. The two must agree on every row, edges included.
void TestTransponderEdits::band()
{
    QFETCH(qint64, frequency);
    QFETCH(QString, band);
    QCOMPARE(BandOf(frequency), band);
    // The display table's band comes from SQL: it must say the same.
    EditorFixture f;
    // The frequency is narrowed to int for addTransponder; every row in band_data fits.
    f.addTransponder(192, 1, static_cast<int>(frequency));
    QVERIFY(!RefillDisplay(f.store(), 192));
    QCOMPARE(f.value(u"SELECT Band FROM tmpTransport"_s), band);
}

// Satellite 130 has its second transponder set to Polarization 1. The display then shows that one
// as Horizontal and the fixture's own value as Vertical.
void TestTransponderEdits::displayOfOneOrAll()
{
    EditorFixture f;
    f.addThreeSatellites();
    f.addSatellite(4, 0, u"Zero"_s);
    f.addTransponder(0, 1, 12000);
    f.exec(u"UPDATE SatTransponder SET Polarization=1 WHERE Longitude=130 AND TransportNo=2"_s);

    QVERIFY(!RefillDisplay(f.store(), 130));
    QCOMPARE(f.column(u"SELECT TransportNo||','||Polarization FROM tmpTransport ORDER BY TransportNo"_s),
             QStringList({u"1,Vertical"_s, u"2,Horizontal"_s}));
    // The satellite at 0.0E is a satellite like any other, not "all".
    QVERIFY(!RefillDisplay(f.store(), 0));
    // Longitude 0 picks out only the one transponder added at 0.0E.
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM tmpTransport"_s), u"1"_s);
    // std::nullopt asks for every satellite. The count of 7 is the two transponders on each of the
    // three fixture satellites, plus the one at 0.0E.
    QVERIFY(!RefillDisplay(f.store(), std::nullopt));
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM tmpTransport"_s), u"7"_s);
}

// The data covers one column per row. Polarization text is stored as a number: "Horizontal"
// becomes 1, and the unrecognised "?" becomes 0. Empty text and text carrying SQL must both be
// refused.
void TestTransponderEdits::columnUpdate_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("stored"); // "" when the update must fail and change nothing

    QTest::newRow("frequency") << int(Frequency) << u"11700"_s << u"Frequency"_s << u"11700"_s;
    QTest::newRow("symbol rate") << int(SymbolRate) << u"22000"_s << u"SymbolRate"_s << u"22000"_s;
    QTest::newRow("polarization") << int(Polarization) << u"Horizontal"_s << u"Polarization"_s << u"1"_s;
    QTest::newRow("polarization unknown") << int(Polarization) << u"?"_s << u"Polarization"_s << u"0"_s;
    QTest::newRow("network id") << int(OrgNID) << u"318"_s << u"OrgNID"_s << u"318"_s;
    QTest::newRow("stream id") << int(TPID) << u"1100"_s << u"TPID"_s << u"1100"_s;
    QTest::newRow("empty") << int(Frequency) << u""_s << u"Frequency"_s << u""_s;
    QTest::newRow("injection") << int(TPID) << u"1 WHERE 1=1; --"_s << u"TPID"_s << u""_s;
}

// The whole column is snapshotted with group_concat, so a failed update can be shown to change
// nothing at all. A successful update must change only the one cell.
void TestTransponderEdits::columnUpdate()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, field);
    QFETCH(QString, stored);
    EditorFixture f;
    f.addThreeSatellites();
    // Setting 192/2 to 1 first means the "?" row, which stores 0, must overwrite a different value
    // for its check to mean anything.
    f.exec(u"UPDATE SatTransponder SET Polarization=1 WHERE Longitude=192 AND TransportNo=2"_s);
    const QString all = u"SELECT group_concat("_s + field + u") FROM SatTransponder"_s;
    const QString before = f.value(all);
    const QString mine = u"SELECT "_s + field + u" FROM SatTransponder WHERE Longitude=192 AND TransportNo=2"_s;
    const QString old = f.value(mine);

    const SqlStatus failed = UpdateColumn(f.store(), 192, 2, column, text);

    // An empty expected value marks a row that must fail. The column over every satellite must
    // then read exactly as before.
    if (stored.isEmpty()) {
        QVERIFY(failed);
        QCOMPARE(f.value(all), before);
        return;
    }
    QVERIFY(!failed);
    QCOMPARE(f.value(mine), stored);
    // Only that transponder changed.
    f.exec(u"UPDATE SatTransponder SET "_s + field + u"=? WHERE Longitude=192 AND TransportNo=2"_s, {old});
    QCOMPARE(f.value(all), before);
}

// The row is given as texts in this order: longitude, transport number, frequency, symbol rate,
// polarization, band, network id and stream id. The check reads back five stored fields, with
// Horizontal stored as 1.
void TestTransponderEdits::rowUpdate()
{
    EditorFixture f;
    f.addThreeSatellites();
    QVERIFY(!UpdateRow(f.store(), {u"282"_s, u"1"_s, u"3800"_s, u"30000"_s, u"Horizontal"_s, u"C"_s, u"7"_s, u"8"_s}));
    QCOMPARE(f.value(u"SELECT Frequency||','||SymbolRate||','||Polarization||','||OrgNID||','||TPID FROM "
                     u"SatTransponder WHERE Longitude=282 AND TransportNo=1"_s),
             u"3800,30000,1,7,8"_s);
    // The same row with an empty frequency must be refused; a truthy status means failure.
    QVERIFY(UpdateRow(f.store(), {u"282"_s, u"1"_s, u""_s, u"30000"_s, u"Horizontal"_s, u"C"_s, u"7"_s, u"8"_s}));
}

// Each numeric column takes at most five digits, whatever the value, and a letter is refused.
// Empty text is accepted here, although UpdateColumn refuses an empty frequency.
void TestTransponderEdits::typing_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("five digits") << int(Frequency) << u"12345"_s << true;
    QTest::newRow("sixth digit") << int(Frequency) << u"123456"_s << false;
    QTest::newRow("symbol rate sixth") << int(SymbolRate) << u"275000"_s << false;
    QTest::newRow("network id sixth") << int(OrgNID) << u"655350"_s << false;
    QTest::newRow("stream id sixth") << int(TPID) << u"100000"_s << false;
    QTest::newRow("letter") << int(TPID) << u"1a"_s << false;
    QTest::newRow("empty") << int(SymbolRate) << u""_s << true;
}

void TestTransponderEdits::typing()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QCOMPARE(AcceptsText(column, text), accepted);
}

// Add is given only longitude, number, frequency, symbol rate and polarization. The remaining
// expected values, such as the local frequency 9750 from the SatNetwork row inserted above, come
// from elsewhere. OrgNID and TPID start at 0.
void TestTransponderEdits::addCopiesTheSatellite()
{
    EditorFixture f;
    f.exec(u"INSERT INTO SatNetwork VALUES (1,192,'Astra',1,2,9750,10600,1,3,1,0,1,1,NULL)"_s);
    QVERIFY(!Add(f.store(), 192, 4, 11700, 27500, 1));
    QCOMPARE(f.value(u"SELECT Longitude||','||TransportNo||','||Frequency||','||SymbolRate||','||Polarization||','||"
                     u"Control12V||','||Tone22K||','||DiSEqC||','||DiSEqC_Toneburst||','||ToneBurst||','||OrgNID||','||"
                     u"TPID||','||LocalFrequency FROM SatTransponder"_s),
             u"192,4,11700,27500,1,1,1,3,1,1,0,0,9750"_s);
}

// The recursive query inserts 9999 transponders, spread over longitudes 0 to 6 by i % 7. The list
// is not yet full at 9999; one more makes 10000 and fills it. The limit therefore counts rows over
// all satellites.
void TestTransponderEdits::listFull()
{
    EditorFixture f;
    f.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<9999) "
           u"INSERT INTO SatTransponder (Longitude, TransportNo) SELECT i % 7, i FROM n"_s);
    QVERIFY(!ListFull(f.store()));
    f.addTransponder(192, 1, 11000);
    QVERIFY(ListFull(f.store()));
}

// Four transponders each carry one service, and favourites point at channels 2 and 4. Removing
// transponder 2 must close every numbering gap.
void TestTransponderEdits::removeRenumbers()
{
    EditorFixture f;
    f.addSatellite(1, 192, u"Astra"_s);
    for (int tp = 1; tp <= 4; ++tp) {
        f.addTransponder(192, tp, 11000 + tp);
        f.addService(192, tp, tp);
    }
    // The last value of each row is the channel number that the check at the end reads back.
    f.exec(u"INSERT INTO FavoriteListMember VALUES (1,0,0,2),(1,0,0,4)"_s);

    QVERIFY(!Remove(f.store(), {{192, 2}}));

    QCOMPARE(f.column(u"SELECT TransportNo||':'||Frequency FROM SatTransponder ORDER BY TransportNo"_s),
             QStringList({u"1:11001"_s, u"2:11003"_s, u"3:11004"_s}));
    // The services moved with their transponders, the channels closed up.
    QCOMPARE(f.column(u"SELECT TransportNo||':'||ChannelNo||':'||ServiceName FROM SatService ORDER BY ChannelNo"_s),
             QStringList({u"1:1:S1"_s, u"2:2:S3"_s, u"3:3:S4"_s}));
    // The favourite for channel 2 went with its service. The favourite for channel 4 followed that
    // service down to channel 3.
    QCOMPARE(f.column(u"SELECT ChannelNo FROM FavoriteListMember"_s), QStringList({u"3"_s}));
}

// Pairs are (longitude, transport number). One call removes from two satellites. Each satellite
// then renumbers its own remaining transponder to 1, and 282 is left untouched.
void TestTransponderEdits::removeAcrossSatellites()
{
    EditorFixture f;
    f.addThreeSatellites();
    QVERIFY(!Remove(f.store(), {{130, 1}, {192, 1}}));
    QCOMPARE(f.column(u"SELECT Longitude||':'||TransportNo FROM SatTransponder ORDER BY Longitude, TransportNo"_s),
             QStringList({u"130:1"_s, u"192:1"_s, u"282:1"_s, u"282:2"_s}));
}

// Clear removes the transponders of 192 and their services but keeps all three SatNetwork rows.
// The services left on 130 and 282 are numbered 1 to 4 with no gap.
void TestTransponderEdits::clearKeepsTheSatellite()
{
    EditorFixture f;
    f.addThreeSatellites();
    QVERIFY(!Clear(f.store(), 192));
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM SatNetwork"_s), u"3"_s);
    QCOMPARE(f.column(u"SELECT DISTINCT Longitude FROM SatTransponder ORDER BY Longitude"_s),
             QStringList({u"130"_s, u"282"_s}));
    QCOMPARE(f.column(u"SELECT ChannelNo||':'||Longitude FROM SatService ORDER BY ChannelNo"_s),
             QStringList({u"1:130"_s, u"2:130"_s, u"3:282"_s, u"4:282"_s}));
}

QTEST_GUILESS_MAIN(TestTransponderEdits)
#include "test_transponderedits.moc"
