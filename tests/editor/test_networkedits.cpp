// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/networkedits.h"
#include "editorfixture.h"

#include <QSqlQuery>
#include <QTest>

#include <utility>

using namespace Qt::Literals::StringLiterals;
using namespace network;

// Each slot builds its own EditorFixture, so no test sees another's rows, and each _data slot
// feeds rows to the slot of the same name through QFETCH.
class TestNetworkEdits : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void displayTexts_data();
    void displayTexts();
    void rowUpdateReadsBackTheDisplay();
    void rowUpdateKeepsDiSEqC_data();
    void rowUpdateKeepsDiSEqC();
    void columnUpdate_data();
    void columnUpdate();
    void unchangedColumnWritesNothing();
    void rowUpdateLeavesNameAndCopies();
    void lnbCoupling_data();
    void lnbCoupling();
    void typing_data();
    void typing();
    void addNumbersAfterTheLast();
    void listFull();
    void removeRenumbers();
    void move_data();
    void move();
    void motorEntryText_data();
    void motorEntryText();
    void clearDiSEqC();
    void motorSetsLoadAndApply();
};

// Each row stores a raw code in one SatNetwork field, refills the display table under one switch
// type, and checks the text that tmpNetwork shows for it.
void TestNetworkEdits::displayTexts_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("switchType");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("shown");

    QTest::newRow("power system") << u"LNBPower"_s << 0 << 0 << u"LNBPower"_s << u"System"_s;
    QTest::newRow("power 13/18V") << u"LNBPower"_s << 2 << 0 << u"LNBPower"_s << u"13/18V"_s;
    // A power code with no word of its own (9) still shows "13V", while an unnamed DiSEqC value
    // shows its bare number.
    QTest::newRow("power other code") << u"LNBPower"_s << 9 << 0 << u"LNBPower"_s << u"13V"_s;
    QTest::newRow("type universal") << u"LNBType"_s << 2 << 0 << u"LNBType"_s << u"Universal"_s;
    // Type 7 shows empty with switch type 0 but "Unknown" with switch type 1, so the shown text
    // depends on the switch type given to RefillDisplay and not only on the stored value.
    QTest::newRow("unknown type, no switch") << u"LNBType"_s << 7 << 0 << u"LNBType"_s << u""_s;
    QTest::newRow("unknown type, DiSEqC") << u"LNBType"_s << 7 << 1 << u"LNBType"_s << u"Unknown"_s;
    QTest::newRow("LNB 0") << u"LNB"_s << 0 << 0 << u"LNB"_s << u"---"_s;
    QTest::newRow("LNB_Hi") << u"LNB_Hi"_s << 10600 << 0 << u"LNB_Hi"_s << u"10600"_s;
    QTest::newRow("22K on") << u"\"22KTone\""_s << 1 << 0 << u"\"22KTone\""_s << u"ON"_s;
    QTest::newRow("DiSEqC 3") << u"DiSEqC"_s << 3 << 0 << u"DiSEqC"_s << u"LNB3"_s;
    // A value the list has no word for shows as itself, so a row update
    // reads back what is stored.
    QTest::newRow("DiSEqC out of range") << u"DiSEqC"_s << 6 << 0 << u"DiSEqC"_s << u"6"_s;
    // Under switch type 2 a DiSEqC value shows as a plain number (3, 7) instead of an LNB word,
    // and 0 still shows OFF.
    QTest::newRow("motor set") << u"DiSEqC"_s << 3 << 2 << u"DiSEqC"_s << u"3"_s;
    QTest::newRow("motor set 7") << u"DiSEqC"_s << 7 << 2 << u"DiSEqC"_s << u"7"_s;
    QTest::newRow("no motor set") << u"DiSEqC"_s << 0 << 2 << u"DiSEqC"_s << u"OFF"_s;
    QTest::newRow("12V") << u"Control12V"_s << 1 << 0 << u"Control12V"_s << u"ON"_s;
    QTest::newRow("tone burst number") << u"DiSEqC_Toneburst"_s << 1 << 0 << u"DiSEqC_Toneburst"_s << u"1"_s;
}

void TestNetworkEdits::displayTexts()
{
    QFETCH(QString, field);
    QFETCH(int, stored);
    QFETCH(int, switchType);
    QFETCH(QString, display);
    QFETCH(QString, shown);
    EditorFixture f;
    f.addSatellite(1, 192, u"Astra"_s);
    // The field name is spliced into the SQL text, so the data rows carry "22KTone" with its
    // quotes, which SQL needs for a name that starts with a digit.
    f.exec(u"UPDATE SatNetwork SET "_s + field + u"=?"_s, {stored});
    // RefillDisplay and the other store functions below report success with a value that tests
    // false, which is why each call is wrapped in QVERIFY(!...).
    QVERIFY(!RefillDisplay(f.store(), switchType));
    QCOMPARE(f.value(u"SELECT "_s + display + u" FROM tmpNetwork"_s), shown);
    // A second refill replaces the rows, it does not add to them.
    QVERIFY(!RefillDisplay(f.store(), switchType));
    // The fixture holds a single satellite, so after two refills exactly one display row must
    // remain.
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM tmpNetwork"_s), u"1"_s);
}

void TestNetworkEdits::rowUpdateReadsBackTheDisplay()
{
    EditorFixture f;
    // The three placeholders fill LNBPower, LNBType and DiSEqC: Astra gets 0, 2, 4 and Hotbird
    // gets 3, 1, 0.
    f.exec(u"INSERT INTO SatNetwork VALUES (1,192,'Astra',?,?,9750,10600,1,?,1,7,1,1,NULL)"_s, {0, 2, 4});
    f.exec(u"INSERT INTO SatNetwork VALUES (2,130,'Hotbird',?,?,11300,0,0,?,0,0,0,0,NULL)"_s, {3, 1, 0});
    // Fields are joined with commas and rows with semicolons in SatNo order, so one string
    // snapshots both satellites for the comparison after the round trip.
    const QString all = u"SELECT group_concat(LNBPower||','||LNBType||','||LNB||','||LNB_Hi||','||\"22KTone\"||','||"
                        u"DiSEqC||','||Control12V||','||MotorPosition||','||DiSEqC_Toneburst||','||ToneBurst, ';') "
                        u"FROM (SELECT * FROM SatNetwork ORDER BY SatNo)"_s;
    const QString before = f.value(all);
    QVERIFY(!RefillDisplay(f.store(), 0));
    QSqlQuery query(f.store().database());
    QVERIFY(query.exec(u"SELECT * FROM tmpNetwork"_s));
    while (query.next()) {
        QStringList cells;
        // Every display column is read as text in index order 0 to ColumnCount-1, which is the
        // shape of cell list UpdateRow takes.
        for (int c = 0; c < ColumnCount; ++c)
            cells << query.value(c).toString();
        QVERIFY(!UpdateRow(f.store(), cells, 0));
    }
    QCOMPARE(f.value(all), before);
}

void TestNetworkEdits::rowUpdateKeepsDiSEqC_data()
{
    QTest::addColumn<int>("switchType");
    QTest::addColumn<int>("stored");
    // Four switch types times four stored values make 16 rows, including 5 and 7, which lie past
    // the LNB words the DiSEqC list shows.
    for (int switchType : {0, 1, 2, 3})
        for (int stored : {0, 2, 5, 7})
            QTest::addRow("switch %d, DiSEqC %d", switchType, stored) << switchType << stored;
}

// Editing another column of a row must never change its DiSEqC value: a
// motor set above 4 used to come back as 0.
void TestNetworkEdits::rowUpdateKeepsDiSEqC()
{
    QFETCH(int, switchType);
    QFETCH(int, stored);
    EditorFixture f;
    f.addSatellite(1, 192, u"Astra"_s);
    f.exec(u"UPDATE SatNetwork SET DiSEqC=?"_s, {stored});
    QVERIFY(!RefillDisplay(f.store(), switchType));
    QSqlQuery query(f.store().database());
    QVERIFY(query.exec(u"SELECT * FROM tmpNetwork"_s));
    QVERIFY(query.next());
    QStringList cells;
    for (int c = 0; c < ColumnCount; ++c)
        cells << query.value(c).toString();
    // Only the power cell is edited, and "18V" is stored as 3, so for stored 5 the expected
    // readback is "5:3".
    cells[LNBPower] = u"18V"_s;
    QVERIFY(!UpdateRow(f.store(), cells, switchType));
    QCOMPARE(f.value(u"SELECT DiSEqC || ':' || LNBPower FROM SatNetwork"_s), QString::number(stored) + u":3"_s);
}

void TestNetworkEdits::columnUpdate_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("stored");
    // For columns that are copied, the last two columns name the SatTransponder field and the
    // value both of the satellite's transponders must hold afterwards.
    QTest::addColumn<QString>("copy"); // the transponders' field, "" for none
    QTest::addColumn<QString>("copied");

    QTest::newRow("name") << int(SatName) << u"Astra 1KR"_s << u"SatName"_s << u"Astra 1KR"_s << u""_s << u""_s;
    // Apostrophes and double quotes are dropped on store, so "Sat's \"X\"" becomes "Sats X".
    QTest::newRow("name without apostrophe")
        << int(SatName) << u"Sat's \"X\""_s << u"SatName"_s << u"Sats X"_s << u""_s << u""_s;
    // Eighteen letters are cut to the first sixteen.
    QTest::newRow("name of 16") << int(SatName) << u"ABCDEFGHIJKLMNOPQR"_s << u"SatName"_s << u"ABCDEFGHIJKLMNOP"_s
                                << u""_s << u""_s;
    QTest::newRow("power") << int(LNBPower) << u"18V"_s << u"LNBPower"_s << u"3"_s << u""_s << u""_s;
    // Power text the list does not know stores 1.
    QTest::newRow("power unknown") << int(LNBPower) << u"x"_s << u"LNBPower"_s << u"1"_s << u""_s << u""_s;
    QTest::newRow("type") << int(LNBType) << u"Universal"_s << u"LNBType"_s << u"2"_s << u""_s << u""_s;
    QTest::newRow("LNB") << int(LNB) << u"9750"_s << u"LNB"_s << u"9750"_s << u"LocalFrequency"_s << u"9750"_s;
    // "---" stores 0 in SatNetwork and copies 0 into LocalFrequency.
    QTest::newRow("LNB none") << int(LNB) << u"---"_s << u"LNB"_s << u"0"_s << u"LocalFrequency"_s << u"0"_s;
    QTest::newRow("LNB_Hi") << int(LNB_Hi) << u"10600"_s << u"LNB_Hi"_s << u"10600"_s << u""_s << u""_s;
    QTest::newRow("22K") << int(Tone22K) << u"ON"_s << u"\"22KTone\""_s << u"1"_s << u"Tone22K"_s << u"1"_s;
    QTest::newRow("DiSEqC") << int(DiSEqC) << u"LNB2"_s << u"DiSEqC"_s << u"2"_s << u"DiSEqC"_s << u"2"_s;
    QTest::newRow("12V") << int(Control12V) << u"ON"_s << u"Control12V"_s << u"1"_s << u"Control12V"_s << u"1"_s;
    QTest::newRow("motor") << int(MotorPosition) << u"32"_s << u"MotorPosition"_s << u"32"_s << u""_s << u""_s;
    // A motor position of 40 lies beyond 32 and stores 0.
    QTest::newRow("motor above 32") << int(MotorPosition) << u"40"_s << u"MotorPosition"_s << u"0"_s << u""_s
                                    << u""_s;
    // The test first sets this field to 1 everywhere, so typing 0 proves a 0 is actually written.
    QTest::newRow("DiSEqC tone burst typed 0")
        << int(DiSEqC_Toneburst) << u"0"_s << u"DiSEqC_Toneburst"_s << u"0"_s << u"DiSEqC_Toneburst"_s << u"0"_s;
    QTest::newRow("DiSEqC tone burst 1")
        << int(DiSEqC_Toneburst) << u"1"_s << u"DiSEqC_Toneburst"_s << u"1"_s << u"DiSEqC_Toneburst"_s << u"1"_s;
    QTest::newRow("tone burst") << int(ToneBurst) << u"ON"_s << u"ToneBurst"_s << u"1"_s << u"ToneBurst"_s << u"1"_s;
}

void TestNetworkEdits::columnUpdate()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, field);
    QFETCH(QString, stored);
    QFETCH(QString, copy);
    QFETCH(QString, copied);
    EditorFixture f;
    f.addThreeSatellites();
    // Both tables start at 1 so a stored 0 can only come from UpdateColumn.
    f.exec(u"UPDATE SatNetwork SET DiSEqC_Toneburst=1"_s);
    f.exec(u"UPDATE SatTransponder SET DiSEqC_Toneburst=1"_s);
    const QString others = u" FROM SatNetwork WHERE Longitude<>192"_s;
    // These snapshots of the other satellites and their transponders let the checks below prove
    // that only longitude 192 changed.
    const QString otherBefore = f.column(u"SELECT "_s + field + others).join(u',');
    const QString copyOthers = u" FROM SatTransponder WHERE Longitude<>192"_s;
    const QString otherCopiesBefore = copy.isEmpty() ? QString() : f.column(u"SELECT "_s + copy + copyOthers).join(u',');

    // "(before)" differs from every new text, so the update is never skipped as unchanged, a case
    // unchangedColumnWritesNothing covers.
    QVERIFY(!UpdateColumn(f.store(), 192, column, u"(before)"_s, text));

    QCOMPARE(f.value(u"SELECT "_s + field + u" FROM SatNetwork WHERE Longitude=192"_s), stored);
    QCOMPARE(f.column(u"SELECT "_s + field + others).join(u','), otherBefore);
    if (!copy.isEmpty()) {
        // Satellite 192 has two transponders in the three-satellite fixture, as the two-item list
        // shows, and both must get the copy.
        QCOMPARE(f.column(u"SELECT "_s + copy + u" FROM SatTransponder WHERE Longitude=192"_s),
                 QStringList({copied, copied}));
        QCOMPARE(f.column(u"SELECT "_s + copy + copyOthers).join(u','), otherCopiesBefore);
    }
}

void TestNetworkEdits::unchangedColumnWritesNothing()
{
    EditorFixture f;
    f.addSatellite(1, 192, u"Astra"_s);
    f.addTransponder(192, 1, 11700);
    f.exec(u"UPDATE SatTransponder SET LocalFrequency=1"_s);
    // Old and new text are equal, so UpdateColumn writes nothing: LocalFrequency keeps the 1 set
    // by hand instead of becoming 5150.
    QVERIFY(!UpdateColumn(f.store(), 192, LNB, u"5150"_s, u"5150"_s));
    QCOMPARE(f.value(u"SELECT LocalFrequency FROM SatTransponder"_s), u"1"_s);
}

void TestNetworkEdits::rowUpdateLeavesNameAndCopies()
{
    EditorFixture f;
    f.addSatellite(1, 192, u"Astra"_s);
    f.addTransponder(192, 1, 11700);
    const QStringList cells{u"1"_s,     u"192"_s, u"Changed"_s, u"13V"_s, u"Universal"_s, u"9750"_s, u"10600"_s,
                            u"ON"_s,    u"LNB4"_s, u"ON"_s,     u"12"_s,  u"1"_s,         u"OFF"_s};
    // UpdateRow maps the cells to codes: 13V to 4, Universal to 2, ON to 1, LNB4 to 4, OFF to 0.
    // It keeps the stored name Astra, not "Changed", and copies nothing to the transponder, which
    // keeps 0,0,0.
    QVERIFY(!UpdateRow(f.store(), cells, 0));
    QCOMPARE(f.value(u"SELECT SatName||','||LNBPower||','||LNBType||','||LNB||','||LNB_Hi||','||\"22KTone\"||','||"
                     u"DiSEqC||','||Control12V||','||MotorPosition||','||DiSEqC_Toneburst||','||ToneBurst "
                     u"FROM SatNetwork"_s),
             u"Astra,4,2,9750,10600,1,4,1,12,1,0"_s);
    QCOMPARE(f.value(u"SELECT LocalFrequency||','||Tone22K||','||DiSEqC FROM SatTransponder"_s), u"0,0,0"_s);
}

void TestNetworkEdits::lnbCoupling_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("lnb");
    // The row starts as a Universal LNB with a 10600 high band, and expected lists type, LNB and
    // LNB_Hi after coupling.
    QTest::addColumn<QString>("expected"); // type,LNB,LNB_Hi after

    // Choosing C or Ku sets that band's LNB frequency (5150 or 11300) and turns the high band off;
    // Universal brings back 9750 and 10600.
    QTest::newRow("type C") << int(LNBType) << u"C"_s << u"9750"_s << u"C,5150,---"_s;
    QTest::newRow("type Ku") << int(LNBType) << u"Ku"_s << u"5150"_s << u"Ku,11300,---"_s;
    QTest::newRow("type Universal") << int(LNBType) << u"Universal"_s << u"5150"_s << u"Universal,9750,10600"_s;
    QTest::newRow("high band set") << int(LNB_Hi) << u"10600"_s << u"5150"_s << u"Universal,5150,10600"_s;
    // Turning the high band off derives the type from the LNB: 5150 gives C, 11300 gives Ku, and
    // any other value stays Universal.
    QTest::newRow("high band off, C LNB") << int(LNB_Hi) << u"---"_s << u"5150"_s << u"C,5150,---"_s;
    QTest::newRow("high band off, Ku LNB") << int(LNB_Hi) << u"---"_s << u"11300"_s << u"Ku,11300,---"_s;
    QTest::newRow("high band off, other LNB") << int(LNB_Hi) << u"---"_s << u"9750"_s << u"Universal,9750,---"_s;
    // A column outside the LNB group leaves all three cells as they were.
    QTest::newRow("other column") << int(Tone22K) << u"ON"_s << u"9750"_s << u"Universal,9750,10600"_s;
}

void TestNetworkEdits::lnbCoupling()
{
    QFETCH(int, column);
    QFETCH(QString, choice);
    QFETCH(QString, lnb);
    QFETCH(QString, expected);
    QStringList row{u"1"_s, u"192"_s, u"Astra"_s, u"OFF"_s, u"Universal"_s, lnb, u"10600"_s,
                    u"OFF"_s, u"OFF"_s, u"OFF"_s, u"0"_s, u"0"_s, u"OFF"_s};
    // The chosen cell is set before coupling, as in the editor, and ApplyLnbCoupling then adjusts
    // the related cells of the same list in place.
    row[column] = choice;
    ApplyLnbCoupling(column, choice, row);
    QCOMPARE(QStringList({row[LNBType], row[LNB], row[LNB_Hi]}).join(u','), expected);
}

void TestNetworkEdits::typing_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("name") << int(SatName) << u"Astra 19.2"_s << true;
    QTest::newRow("name apostrophe") << int(SatName) << u"Sat'"_s << false;
    QTest::newRow("name double quote") << int(SatName) << u"Sat\""_s << false;
    QTest::newRow("name of 17") << int(SatName) << u"ABCDEFGHIJKLMNOPQ"_s << false;
    // LNB values are accepted up to 65535 and only as digits, and an empty text is accepted.
    QTest::newRow("LNB max") << int(LNB) << u"65535"_s << true;
    QTest::newRow("LNB over") << int(LNB) << u"65536"_s << false;
    QTest::newRow("LNB letter") << int(LNB_Hi) << u"97a"_s << false;
    QTest::newRow("LNB empty") << int(LNB) << u""_s << true;
    // Motor positions take digits only, so 4 passes while 40 and a minus sign fail.
    QTest::newRow("motor 4") << int(MotorPosition) << u"4"_s << true;
    QTest::newRow("motor 40") << int(MotorPosition) << u"40"_s << false;
    QTest::newRow("motor sign") << int(MotorPosition) << u"-1"_s << false;
    // Tone burst takes 1 but not 2.
    QTest::newRow("tone burst 1") << int(DiSEqC_Toneburst) << u"1"_s << true;
    QTest::newRow("tone burst 2") << int(DiSEqC_Toneburst) << u"2"_s << false;
}

void TestNetworkEdits::typing()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QCOMPARE(AcceptsText(column, text), accepted);
}

void TestNetworkEdits::addNumbersAfterTheLast()
{
    EditorFixture f;
    int number = 0;
    // On an empty list Add gives number 1; after satellites 2 to 5 are added it gives 6, one past
    // the highest.
    QVERIFY(!Add(f.store(), 192, u"Astra"_s, &number));
    QCOMPARE(number, 1);
    for (int i = 2; i <= 5; ++i)
        f.addSatellite(i, 100 + i, u"S"_s);
    QVERIFY(!Add(f.store(), 130, u"Hot'bird"_s, &number));
    QCOMPARE(number, 6);
    // The new row has the name without its apostrophe and defaults of power 1, LNB 5150 and 0
    // everywhere else.
    QCOMPARE(f.value(u"SELECT SatNo||','||SatName||','||LNBPower||','||LNBType||','||LNB||','||LNB_Hi||','||"
                     u"\"22KTone\"||','||DiSEqC||','||Control12V||','||MotorPosition||','||DiSEqC_Toneburst||','||"
                     u"ToneBurst FROM SatNetwork WHERE Longitude=130"_s),
             u"6,Hotbird,1,0,5150,0,0,0,0,0,0,0"_s);
}

void TestNetworkEdits::listFull()
{
    EditorFixture f;
    // The recursive query inserts satellites 1 to 254, each with its number as longitude; 254 is
    // not full, and the 255th satellite makes ListFull true.
    f.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<254) "
           u"INSERT INTO SatNetwork (SatNo, Longitude, SatName) SELECT i, i, 'S' FROM n"_s);
    QVERIFY(!ListFull(f.store()));
    f.addSatellite(255, 3000, u"Last"_s);
    QVERIFY(ListFull(f.store()));
}

void TestNetworkEdits::removeRenumbers()
{
    EditorFixture f;
    const int longitudes[] = {10, 20, 30, 40, 50};
    // Each satellite gets one transponder and one service whose channel number equals the
    // satellite number.
    for (int i = 0; i < 5; ++i) {
        f.addSatellite(i + 1, longitudes[i], u"S"_s);
        f.addTransponder(longitudes[i], 1, 11000);
        f.addService(longitudes[i], 1, i + 1);
    }
    // Favourites point at channels 2 and 5, one on a removed satellite and one on a kept satellite
    // that will be renumbered.
    f.exec(u"INSERT INTO FavoriteListMember VALUES (1,0,0,2),(1,0,0,5)"_s);

    // Removing longitudes 20 and 40 drops satellites 2 and 4 with their transponders and services.
    // The rest are renumbered 1 to 3 in their old order, and their channels are renumbered the
    // same way.
    QVERIFY(!Remove(f.store(), {20, 40}));

    QCOMPARE(f.column(u"SELECT SatNo||':'||Longitude FROM SatNetwork ORDER BY SatNo"_s),
             QStringList({u"1:10"_s, u"2:30"_s, u"3:50"_s}));
    QCOMPARE(f.column(u"SELECT Longitude FROM SatTransponder ORDER BY Longitude"_s),
             QStringList({u"10"_s, u"30"_s, u"50"_s}));
    QCOMPARE(f.column(u"SELECT ChannelNo||':'||Longitude FROM SatService ORDER BY ChannelNo"_s),
             QStringList({u"1:10"_s, u"2:30"_s, u"3:50"_s}));
    // The favourite of the removed channel 2 went with it; that of 5 followed its channel to 3.
    QCOMPARE(f.column(u"SELECT ChannelNo FROM FavoriteListMember"_s), QStringList({u"3"_s}));
}

void TestNetworkEdits::move_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // Each longitude equals the satellite's first number, so "1,5,2,3,4,6,7" means satellite 5 now
    // sits at 2 and satellites 2 to 4 each moved down by one.
    QTest::addColumn<QString>("order"); // longitudes by number after the move

    QTest::newRow("5 to 2") << 5 << 2 << u"1,5,2,3,4,6,7"_s;
    QTest::newRow("2 to 5") << 2 << 5 << u"1,3,4,5,2,6,7"_s;
    // Targets of 0 and 8 fall outside 1 to 7, and a move to its own place changes nothing.
    QTest::newRow("up on 1") << 1 << 0 << u"1,2,3,4,5,6,7"_s;
    QTest::newRow("down on the last") << 7 << 8 << u"1,2,3,4,5,6,7"_s;
    QTest::newRow("to itself") << 3 << 3 << u"1,2,3,4,5,6,7"_s;
}

void TestNetworkEdits::move()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, order);
    EditorFixture f;
    for (int i = 1; i <= 7; ++i)
        f.addSatellite(i, i, u"S"_s);
    // HighestNumber is passed as the upper bound for Move, which is 7 here.
    QVERIFY(!Move(f.store(), HighestNumber(f.store()), from, to));
    QCOMPARE(f.column(u"SELECT Longitude FROM SatNetwork ORDER BY SatNo"_s).join(u','), order);
    // Whatever moves, the numbers stay 1 to 7 with no gap.
    QCOMPARE(f.column(u"SELECT SatNo FROM SatNetwork ORDER BY SatNo"_s).join(u','), u"1,2,3,4,5,6,7"_s);
}

void TestNetworkEdits::motorEntryText_data()
{
    QTest::addColumn<int>("longitude");
    QTest::addColumn<QString>("text");
    // Longitude is in tenths of a degree and the degrees are padded to three digits: 130 gives
    // "013.0 E" and 192 gives "019.2 E".
    QTest::newRow("zero") << 0 << u"(000.0 E) Sat"_s;
    QTest::newRow("13.0") << 130 << u"(013.0 E) Sat"_s;
    QTest::newRow("19.2") << 192 << u"(019.2 E) Sat"_s;
    QTest::newRow("highest") << kHighestLongitude << u"(359.9 E) Sat"_s;
}

void TestNetworkEdits::motorEntryText()
{
    QFETCH(int, longitude);
    QFETCH(QString, text);
    QCOMPARE(MotorEntryText(longitude, u"Sat"_s), text);
    // LongitudeOfEntry turns the text back into the same tenths, so the two functions are a round
    // trip.
    QCOMPARE(LongitudeOfEntry(text), longitude);
}

void TestNetworkEdits::clearDiSEqC()
{
    EditorFixture f;
    f.addThreeSatellites();
    // Each satellite's DiSEqC is set to its own number, so every row starts non-zero before the
    // clear.
    f.exec(u"UPDATE SatNetwork SET DiSEqC=SatNo"_s);
    f.exec(u"UPDATE SatTransponder SET DiSEqC=2"_s);
    QVERIFY(!ClearDiSEqC(f.store()));
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM SatNetwork WHERE DiSEqC<>0"_s), u"0"_s);
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM SatTransponder WHERE DiSEqC<>0"_s), u"0"_s);
}

void TestNetworkEdits::motorSetsLoadAndApply()
{
    EditorFixture f;
    f.addThreeSatellites();
    f.addSatellite(4, 3599, u"West"_s);
    // Astra in set 5, Hotbird with a port-like value beyond the sets.
    f.exec(u"UPDATE SatNetwork SET DiSEqC=5 WHERE Longitude=192"_s);
    f.exec(u"UPDATE SatNetwork SET DiSEqC=40 WHERE Longitude=130"_s);
    // MotorSets gives kMotorSets entries, where the entry at index n is set n+1. Astra's 5 lands
    // at index 4, while Hotbird's 40 fits no set and is left out, so only 192 is taken.
    QList<MotorEntry> sets = MotorSets(f.store());
    QCOMPARE(sets.size(), kMotorSets);
    QCOMPARE(sets[4].text, u"(019.2 E) Astra"_s);
    QCOMPARE(TakenLongitudes(sets), QList<int>({192}));

    // The placed satellites are not offered again.
    const auto texts = [](const QList<MotorEntry> &entries) {
        QStringList out;
        for (const MotorEntry &e : entries)
            out << e.text;
        return out;
    };
    // Exclusion comes only from the longitudes passed in: with an empty list Astra is still
    // offered, and entries sort by longitude.
    QCOMPARE(texts(SelectableSatellites(f.store(), {})),
             QStringList({u"(013.0 E) Hotbird"_s, u"(019.2 E) Astra"_s, u"(028.2 E) Astra 2"_s, u"(359.9 E) West"_s}));
    QCOMPARE(texts(SelectableSatellites(f.store(), {192, 3599})),
             QStringList({u"(013.0 E) Hotbird"_s, u"(028.2 E) Astra 2"_s}));

    // Sets 1 and 3 filled, set 5 emptied: exactly two satellites keep a set,
    // and their transponders follow.
    sets[4] = {};
    // A MotorEntry is built from a longitude and its display text, in that order.
    sets[0] = {282, MotorEntryText(282, u"Astra 2"_s)};
    sets[2] = {3599, MotorEntryText(3599, u"West"_s)};
    // ApplyMotorSets writes index+1 as DiSEqC for each filled entry and 0 for every other
    // satellite, including Hotbird's 40, and the transponders take the same values.
    QVERIFY(!ApplyMotorSets(f.store(), sets));
    QCOMPARE(f.column(u"SELECT Longitude || ':' || DiSEqC FROM SatNetwork ORDER BY SatNo"_s),
             QStringList({u"130:0"_s, u"192:0"_s, u"282:1"_s, u"3599:3"_s}));
    // West was added without transponders, so only three longitudes appear here.
    QCOMPARE(f.column(u"SELECT DISTINCT Longitude || ':' || DiSEqC FROM SatTransponder ORDER BY Longitude"_s),
             QStringList({u"130:0"_s, u"192:0"_s, u"282:1"_s}));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, and the .moc include supplies the
// meta-object code Q_OBJECT needs for a class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestNetworkEdits)
#include "test_networkedits.moc"
