// SPDX-License-Identifier: GPL-3.0-or-later
#include "container/qmrdb.h"
#include "editorfixture.h"
#include "interchange/channelcsv.h"
#include "interchange/importer.h"
#include "interchange/lamedbfile.h"
#include "interchange/referencelist.h"
#include "interchange/satellitesxml.h"
#include "testdata.h"
#include "testsupport.h"

#include <QTest>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// The file's bytes, or the test (or data row) is skipped when the field
// data is wanted and is not here.
#define READ_LIST_OR_SKIP(bytes, field, name) \
    QString bytes##Path = testsupport::dataFile(name); \
    if (field) { \
        bytes##Path = testsupport::fieldDataFile(name); \
        if (bytes##Path.isEmpty()) \
            QSKIP(testsupport::noFieldData(name).constData()); \
    } \
    const QByteArray bytes = testsupport::readFile(bytes##Path); \
    QVERIFY2(!bytes.isEmpty(), qPrintable(bytes##Path))

// Numbers that must run 1..n: the sorted values of a column.
bool runsFromOne(const QStringList &numbers)
{
    for (int i = 0; i < numbers.size(); ++i)
        if (numbers[i].toInt() != i + 1)
            return false;
    return true;
}

} // namespace

class TestInterchange : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void positionAndPolarization_data();
    void positionAndPolarization();
    void readsSatelliteLists_data();
    void readsSatelliteLists();
    void badSatelliteLists_data();
    void badSatelliteLists();
    void importsSatellitesBesideWhatIsThere_data();
    void importsSatellitesBesideWhatIsThere();
    void satelliteLimitLeavesTheRestOut();
    void importsServiceLists_data();
    void importsServiceLists();
    void badServiceLists();
    void exportsChannelsAsCsv();
    void reordersByReferenceList();
};

void TestInterchange::positionAndPolarization_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("longitude");
    QTest::addColumn<int>("xmlPolarization");
    QTest::addColumn<int>("stored"); // 0 vertical, 1 horizontal

    QTest::newRow("east, H") << 192 << 192 << 0 << 1;
    QTest::newRow("west, V") << -300 << 3300 << 1 << 0;
    QTest::newRow("west edge, circular left") << -1771 << 1829 << 2 << 1;
    QTest::newRow("zero, circular right") << 0 << 0 << 3 << 0;
}

void TestInterchange::positionAndPolarization()
{
    QFETCH(int, position);
    QFETCH(int, longitude);
    QFETCH(int, xmlPolarization);
    QFETCH(int, stored);
    QCOMPARE(satellitesxml::longitudeOf(position), longitude);
    QCOMPARE(satellitesxml::polarizationOf(xmlPolarization), stored);
    QCOMPARE(lamedb::storePolarization(xmlPolarization), stored);
}

void TestInterchange::readsSatelliteLists_data()
{
    QTest::addColumn<bool>("field");
    QTest::addColumn<int>("satellites");
    QTest::addColumn<int>("transponders");
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<int>("frequency"); // of the first transponder, MHz
    QTest::addColumn<int>("symbolRate");
    QTest::addColumn<QString>("escapedName"); // of a satellite at -8, when there is one

    QTest::newRow("ours") << false << 8 << 17 << u"177.0W C-band Ostrel 3"_s << 4150 << 2100
                          << u"0.8W Amsel & Berg 2"_s;
    QTest::newRow("field data") << true << 208 << 3368 << u"177.0W C-band NSS 9"_s << 4152 << 2127 << QString();
}

void TestInterchange::readsSatelliteLists()
{
    QFETCH(bool, field);
    QFETCH(int, satellites);
    QFETCH(int, transponders);
    QFETCH(QString, firstName);
    QFETCH(int, frequency);
    QFETCH(int, symbolRate);
    QFETCH(QString, escapedName);
    READ_LIST_OR_SKIP(xml, field, u"satellites.xml"_s);
    const auto file = satellitesxml::parse(xml);
    QVERIFY(file);
    QCOMPARE(file->satellites.size(), satellites);
    qsizetype count = 0;
    for (const auto &s : file->satellites)
        count += s.transponders.size();
    QCOMPARE(count, transponders);
    QCOMPARE(file->skipped, 0);
    const satellitesxml::Satellite &first = file->satellites.first();
    QCOMPARE(first.name, firstName);
    QCOMPARE(first.longitude, 1829);
    QCOMPARE(first.transponders.first().frequency, frequency);
    QCOMPARE(first.transponders.first().symbolRate, symbolRate);
    QCOMPARE(first.transponders.first().polarization, 0); // right-hand circular
    if (!escapedName.isEmpty()) {
        const auto at = std::find_if(file->satellites.begin(), file->satellites.end(),
                                     [](const satellitesxml::Satellite &s) { return s.longitude == 3592; });
        QVERIFY(at != file->satellites.end());
        QCOMPARE(at->name, escapedName);
    }
}

void TestInterchange::badSatelliteLists_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("satellites"); // -1: refused
    QTest::addColumn<int>("transponders");
    QTest::addColumn<int>("skipped");

    const QByteArray good = "<sat name=\"A\" position=\"130\"><transponder frequency=\"11000000\" "
                            "symbol_rate=\"27500000\" polarization=\"0\"/></sat>";
    QTest::newRow("not a list") << QByteArray("<channels/>") << -1 << 0 << 0;
    QTest::newRow("not XML") << QByteArray("lamedb") << -1 << 0 << 0;
    QTest::newRow("broken after a satellite") << "<satellites>" + good + "<sat name=" << 1 << 1 << 1;
    QTest::newRow("numbers out of range")
        << "<satellites>" + good
               + "<sat name=\"B\" position=\"192\"><transponder frequency=\"99999999999\" symbol_rate=\"1\" "
                 "polarization=\"0\"/><transponder frequency=\"12000000\" symbol_rate=\"27500000\" "
                 "polarization=\"7\"/></sat><sat name=\"C\" position=\"x\"><transponder/></sat></satellites>"
        << 2 << 1 << 4;
}

void TestInterchange::badSatelliteLists()
{
    QFETCH(QByteArray, xml);
    QFETCH(int, satellites);
    QFETCH(int, transponders);
    QFETCH(int, skipped);
    QString error;
    const auto file = satellitesxml::parse(xml, &error);
    if (satellites < 0) {
        QVERIFY(!file);
        QVERIFY(!error.isEmpty());
        return;
    }
    QVERIFY(file);
    QCOMPARE(file->satellites.size(), satellites);
    qsizetype count = 0;
    for (const auto &s : file->satellites)
        count += s.transponders.size();
    QCOMPARE(count, transponders);
    QCOMPARE(file->skipped, skipped);
}

void TestInterchange::importsSatellitesBesideWhatIsThere_data()
{
    QTest::addColumn<bool>("field");
    QTest::addColumn<int>("added");
    QTest::addColumn<QString>("firstWest"); // frequency:symbol rate:polarisation at 177.0W
    QTest::newRow("ours") << false << 7 << u"4150:2100:0"_s;
    QTest::newRow("field data") << true << 207 << u"4152:2127:0"_s;
}

void TestInterchange::importsSatellitesBesideWhatIsThere()
{
    QFETCH(bool, field);
    QFETCH(int, added);
    QFETCH(QString, firstWest);
    READ_LIST_OR_SKIP(xml, field, u"satellites.xml"_s);
    EditorFixture f;
    // Astra is there with one transponder of the list and one of its own.
    f.addSatellite(1, 192, u"Astra"_s);
    f.exec(u"INSERT INTO SatTransponder VALUES (192,1,11362,22000,1,0,0,0,0,0,1,1,9750)"_s);
    f.exec(u"INSERT INTO SatTransponder VALUES (192,2,10001,22000,1,0,0,0,0,0,1,2,9750)"_s);
    const auto file = satellitesxml::parse(xml);
    QVERIFY(file);
    const auto astra = interchange::ChooseSatellites(file->satellites, {192});
    QCOMPARE(astra.size(), 1);

    const interchange::ImportReport report = interchange::ImportSatellites(f.store(), file->satellites);
    QVERIFY2(!report.failed, qPrintable(report.summary()));
    QCOMPARE(report.satellitesAdded, added);
    QCOMPARE(f.value(u"SELECT SatName FROM SatNetwork WHERE Longitude=192"_s), u"Astra"_s);
    QCOMPARE(f.value(u"SELECT SatNo FROM SatNetwork WHERE Longitude=192"_s), u"1"_s);
    QVERIFY(runsFromOne(f.column(u"SELECT SatNo FROM SatNetwork ORDER BY SatNo"_s)));
    // Numbers run 1..k on every satellite, Astra's own two kept first.
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM (SELECT Longitude FROM SatTransponder GROUP BY Longitude "
                     "HAVING MAX(TransportNo)<>COUNT(*) OR MIN(TransportNo)<>1)"_s),
             u"0"_s);
    QCOMPARE(f.value(u"SELECT Frequency FROM SatTransponder WHERE Longitude=192 AND TransportNo=2"_s), u"10001"_s);
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM SatTransponder WHERE Longitude=192 AND Frequency=11362"_s), u"1"_s);
    // A Ku-band satellite gets the Universal LNB; the units are MHz and kS/s.
    QCOMPARE(f.value(u"SELECT LNBType||':'||LNB||':'||LNB_Hi FROM SatNetwork WHERE Longitude=130"_s),
             u"2:9750:10600"_s);
    QCOMPARE(f.value(u"SELECT Frequency||':'||SymbolRate||':'||Polarization FROM SatTransponder "
                     "WHERE Longitude=1829 AND TransportNo=1"_s),
             firstWest);

    // Importing again finds everything there.
    const interchange::ImportReport again = interchange::ImportSatellites(f.store(), astra);
    QCOMPARE(again.transpondersAdded, 0);
    QVERIFY(!again.changed());
}

void TestInterchange::satelliteLimitLeavesTheRestOut()
{
    EditorFixture f;
    for (int i = 1; i < QMRGetMaximumNetworks(); ++i)
        f.addSatellite(i, 1000 + i, u"S%1"_s.arg(i));
    const QList<satellitesxml::Satellite> two{{u"One"_s, 10, {{11000, 27500, 0}}}, {u"Two"_s, 20, {{12000, 27500, 1}}}};
    const interchange::ImportReport report = interchange::ImportSatellites(f.store(), two);
    QCOMPARE(report.satellitesAdded, 1);
    QCOMPARE(report.satellitesLeftOut, 1);
    QCOMPARE(report.transpondersLeftOut, 1);
    QVERIFY(report.summary().contains(u"Left out because the database is full"_s));
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM SatNetwork"_s), QString::number(QMRGetMaximumNetworks()));
}

void TestInterchange::importsServiceLists_data()
{
    QTest::addColumn<bool>("field");
    QTest::addColumn<int>("services");
    QTest::addColumn<int>("radio");
    QTest::addColumn<QString>("serviceName");
    QTest::addColumn<QString>("ids"); // its sid, audio PID, network id and transponder id
    QTest::newRow("ours") << false << 44 << 10 << u"Radio am See"_s << u"3847:576:3:3101"_s;
    QTest::newRow("field data") << true << 3700 << 484 << u"ROCK ANTENNE"_s << u"160:304:133:7"_s;
}

void TestInterchange::importsServiceLists()
{
    QFETCH(bool, field);
    QFETCH(int, services);
    QFETCH(int, radio);
    QFETCH(QString, serviceName);
    QFETCH(QString, ids);
    READ_LIST_OR_SKIP(text, field, u"lamedb"_s);
    EditorFixture f;
    f.addThreeSatellites(); // TV channels 1-6 on 13.0E, 19.2E and 28.2E
    const auto file = lamedb::parse(QString::fromUtf8(text));
    QVERIFY(file);
    QCOMPARE(file->services.size(), services);
    const interchange::ImportReport report = interchange::ImportServices(f.store(), *file);
    QVERIFY2(!report.failed, qPrintable(report.summary()));
    QCOMPARE(report.servicesAdded, services);
    QCOMPARE(report.satellitesAdded, 1); // 23.5E; the other two were there
    QCOMPARE(f.value(u"SELECT SatName FROM SatNetwork WHERE Longitude=235"_s), u"23.5E"_s);
    // Appended after the channels already there, numbers 1..n per type.
    QCOMPARE(f.column(u"SELECT ServiceName FROM SatService WHERE ServiceType=0 AND ChannelNo<=7 ORDER BY ChannelNo"_s)
                 .mid(0, 6),
             QStringList({u"S1"_s, u"S2"_s, u"S3"_s, u"S4"_s, u"S5"_s, u"S6"_s}));
    QVERIFY(runsFromOne(f.column(u"SELECT ChannelNo FROM SatService WHERE ServiceType=0 ORDER BY ChannelNo"_s)));
    QVERIFY(runsFromOne(f.column(u"SELECT ChannelNo FROM SatService WHERE ServiceType=1 ORDER BY ChannelNo"_s)));
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM SatService WHERE ServiceType=1"_s), QString::number(radio));
    // The ids and the cached PIDs came along; the transponder knows its ids.
    QCOMPARE(f.value(u"SELECT s.ServiceID||':'||s.audPID||':'||t.OrgNID||':'||t.TPID FROM SatService s "
                     "JOIN SatTransponder t ON t.Longitude=s.Longitude AND t.TransportNo=s.TransportNo "
                     "WHERE s.ServiceName=?"_s,
                     {serviceName}),
             ids);
}

void TestInterchange::badServiceLists()
{
    QString error;
    QVERIFY(!lamedb::parse(u"eDVB services /3/\ntransponders\nend\n"_s, &error));
    QVERIFY(error.contains(u"version 4"_s));
    QVERIFY(!lamedb::parse(u"<satellites/>"_s, &error));

    const auto file = lamedb::parse(u"eDVB services /4/\ntransponders\n"
                                    "00c00000:0001:0001\n\ts 11000000:27500000:0:0:192:2:0\n/\n"
                                    "zz:yy\n\ts 1:2:3\n/\n"
                                    "00c00000:0002:0001\n\ts 12000000:oops:0:0:192:2:0\n/\n"
                                    "end\nservices\n"
                                    "0010:00c00000:0001:0001:1:0\nGood\np:x,c:000100\n"
                                    "nonsense\nBad\np:x\n"
                                    "end\n"_s);
    QVERIFY(file);
    QCOMPARE(file->transponders.size(), 1);
    QCOMPARE(file->services.size(), 1);
    QCOMPARE(file->skipped, 3);
    QCOMPARE(file->services.first().pids[lamedb::Video], 0x100);

    // What cannot be placed is counted, nothing already there is touched.
    EditorFixture f;
    f.addThreeSatellites();
    const interchange::ImportReport report = interchange::ImportServices(f.store(), *file);
    QCOMPARE(report.skipped, 3);
    QVERIFY(report.summary().contains(u"3 entries of the file could not be read"_s));
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM SatService WHERE ServiceType=0"_s), u"7"_s);
}

void TestInterchange::exportsChannelsAsCsv()
{
    EditorFixture f;
    f.addSatellite(1, 192, u"Astra"_s);
    f.addTransponder(192, 1, 11362);
    f.addService(192, 1, 1);
    f.exec(u"UPDATE SatService SET ServiceName='Say \"Hi\", all', ParentLock=1, Skip=1, ServiceID=61, "
           "pmtPID=100, pcrPID=101, vidPID=101, audPID=102, ttxPID=103"_s);
    f.exec(u"INSERT INTO SatService (Longitude,TransportNo,ServiceType,ChannelNo,ServiceName) "
           "VALUES (192,1,1,1,'Radio One')"_s);
    f.exec(u"INSERT INTO FavoriteList VALUES (2, 'News')"_s);
    f.exec(u"INSERT INTO FavoriteListMember VALUES (2,0,0,1)"_s);

    const QByteArray csv = interchange::ChannelListCsv(f.store(), std::nullopt);
    QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(csv.mid(3)).split(u"\r\n"_s, Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].startsWith(u"Type,Channel No.,Service Name,Satellite"_s));
    QCOMPARE(lines[1], u"TV,1,\"Say \"\"Hi\"\", all\",Astra,19.2E,1,11362,Vertical,27500,61,100,101,101,102,103,Lock Skip,News"_s);
    QVERIFY(lines[2].startsWith(u"Radio,1,Radio One,"_s));
    QCOMPARE(QString::fromUtf8(interchange::ChannelListCsv(f.store(), 1)).count(u"\r\n"_s), 2);
}

void TestInterchange::reordersByReferenceList()
{
    EditorFixture f;
    f.addSatellite(1, 192, u"Astra"_s);
    f.exec(u"INSERT INTO SatTransponder VALUES (192,1,11362,22000,1,0,0,0,0,0,1,2,9750)"_s); // onid 1, tsid 2
    const QStringList names{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s};
    for (int n = 1; n <= 5; ++n)
        f.exec(u"INSERT INTO SatService (Longitude,TransportNo,ServiceType,ChannelNo,ServiceName,ServiceID) "
               "VALUES (192,1,0,?,?,?)"_s,
               {n, names[n - 1], n});
    f.exec(u"INSERT INTO SatService (Longitude,TransportNo,ServiceType,ChannelNo,ServiceName,ServiceID) "
           "VALUES (192,1,1,1,'E',5)"_s);
    f.exec(u"INSERT INTO FavoriteListMember VALUES (1,0,0,2)"_s); // B
    f.exec(u"INSERT INTO FavoriteListMember VALUES (3,0,0,5)"_s); // E
    f.exec(u"INSERT INTO FavoriteListMember VALUES (3,0,1,1)"_s); // the radio E

    const interchange::ReferenceList list = interchange::ParseReferenceList(
        u"No;Name;Ids\n4;Nope;9-9-9\n1;E;1-2-5\r\n2;renamed;0001-0002-0002\n\nbroken line\n3;c\n"_s);
    QCOMPARE(list.entries.size(), 4);
    QCOMPARE(list.skipped, 1);

    const interchange::ReorderReport report = interchange::ApplyReferenceList(f.store(), 0, list);
    QVERIFY2(!report.failed, qPrintable(report.summary()));
    QCOMPARE(report.matchedByIds, 2);
    QCOMPARE(report.matchedByName, 1);
    QCOMPARE(report.unmatched, 2);
    QCOMPARE(f.column(u"SELECT ServiceName FROM SatService WHERE ServiceType=0 ORDER BY ChannelNo"_s),
             QStringList({u"E"_s, u"B"_s, u"C"_s, u"A"_s, u"D"_s}));
    QVERIFY(runsFromOne(f.column(u"SELECT ChannelNo FROM SatService WHERE ServiceType=0 ORDER BY ChannelNo"_s)));
    // Favourites followed their services; the radio list is untouched.
    QCOMPARE(f.column(u"SELECT ListNo||':'||ServiceType||':'||ChannelNo FROM FavoriteListMember "
                      "ORDER BY ListNo, ServiceType"_s),
             QStringList({u"1:0:2"_s, u"3:0:1"_s, u"3:1:1"_s}));
    QCOMPARE(f.value(u"SELECT ChannelNo FROM SatService WHERE ServiceType=1"_s), u"1"_s);
}

QTEST_GUILESS_MAIN(TestInterchange)
#include "test_interchange.moc"
