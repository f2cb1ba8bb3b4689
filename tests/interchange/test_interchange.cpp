// SPDX-License-Identifier: GPL-3.0-or-later
#include "container/qmrdb.h"
#include "editorfixture.h"
#include "interchange/channelcsv.h"
#include "interchange/importer.h"
#include "interchange/lamedbfile.h"
#include "interchange/referencelist.h"
#include "interchange/satellitesxml.h"
#include "store/store.h"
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
    // Expects the list already sorted, as the ORDER BY queries give it. An empty list passes. Text
    // that is not a number reads as 0 and fails at once, and ["1","2","4"] fails at index 2.
    for (int i = 0; i < numbers.size(); ++i)
        if (numbers[i].toInt() != i + 1)
            return false;
    return true;
}

} // namespace

// Each slot with a _data twin runs once per row that the twin adds.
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
    void readsBothVersions_data();
    void readsBothVersions();
    void readsOrRefusesOddLists_data();
    void readsOrRefusesOddLists();
    void leavesDvbS2OutUnlessAsked_data();
    void leavesDvbS2OutUnlessAsked();
    void secondImportUpdatesInPlace();
    void serviceListFillsIdsOfSatelliteList();
    void exportsChannelsAsCsv();
    void reordersByReferenceList();
};

// Positions come signed as in satellites.xml, west negative. The stored longitude runs 0-3599, so
// -300 becomes 3600-300 = 3300 and -1771 becomes 1829. Polarization 0..3 means H, V, circular left
// and circular right, and the two circular kinds fold onto horizontal and vertical.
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
    // The lamedb reader must map polarization exactly as satellites.xml does, or the same
    // transponder from the two files would not be recognised as one.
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

    // Our own list has 8 satellites and 17 transponders. Its satellite at position -8 carries an
    // ampersand, which XML writes as an entity, so the expected name shows that the entity was
    // decoded.
    QTest::newRow("ours") << false << 8 << 17 << u"177.0W C-band Ostrel 3"_s << 4150 << 2100
                          << u"0.8W Amsel & Berg 2"_s;
    // An empty escapedName turns the check for a satellite at -8 off for the field data.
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
    // A clean file reads with nothing skipped; badSatelliteLists covers the counting.
    QCOMPARE(file->skipped, 0);
    const satellitesxml::Satellite &first = file->satellites.first();
    QCOMPARE(first.name, firstName);
    // The stored form of position -1771, from the table above; the list begins with its
    // westernmost satellite.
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

    // One well-formed satellite with one transponder, reused as the valid part of the broken rows.
    const QByteArray good = "<sat name=\"A\" position=\"130\"><transponder frequency=\"11000000\" "
                            "symbol_rate=\"27500000\" polarization=\"0\"/></sat>";
    QTest::newRow("not a list") << QByteArray("<channels/>") << -1 << 0 << 0;
    QTest::newRow("not XML") << QByteArray("lamedb") << -1 << 0 << 0;
    // XML that breaks after a whole satellite is not refused: the satellite read so far is kept
    // and the broken rest counts as one skipped entry.
    QTest::newRow("broken after a satellite") << "<satellites>" + good + "<sat name=" << 1 << 1 << 1;
    // B keeps its place as a satellite even though both of its transponders are rejected, one for
    // a frequency too large and one for polarization 7. C, whose position is not a number, is not
    // kept. Together they make the four skipped entries.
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
    // A refusal gives no file at all and must always come with a message.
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
    // Our list has 8 satellites and the field data 208. Astra at 19.2E is already there, so one
    // fewer is added in each row.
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
    // Picks, from the parsed list, only the satellites at the given longitudes; here that is the
    // list's own Astra, imported a second time at the end.
    const auto astra = interchange::ChooseSatellites(file->satellites, {192});
    QCOMPARE(astra.size(), 1);

    const interchange::ImportReport report = interchange::ImportSatellites(f.store(), file->satellites);
    QVERIFY2(!report.failed, qPrintable(report.summary()));
    QCOMPARE(report.satellitesAdded, added);
    // The satellite already there keeps its own name and number; the list only adds what is
    // missing.
    QCOMPARE(f.value(u"SELECT SatName FROM SatNetwork WHERE Longitude=192"_s), u"Astra"_s);
    QCOMPARE(f.value(u"SELECT SatNo FROM SatNetwork WHERE Longitude=192"_s), u"1"_s);
    // New satellites take the numbers after the existing ones, leaving no gaps.
    QVERIFY(runsFromOne(f.column(u"SELECT SatNo FROM SatNetwork ORDER BY SatNo"_s)));
    // Numbers run 1..k on every satellite, Astra's own two kept first.
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM (SELECT Longitude FROM SatTransponder GROUP BY Longitude "
                     "HAVING MAX(TransportNo)<>COUNT(*) OR MIN(TransportNo)<>1)"_s),
             u"0"_s);
    // Astra's own transponder, which the list lacks, keeps number 2; the list's other Astra
    // transponders are appended after it.
    QCOMPARE(f.value(u"SELECT Frequency FROM SatTransponder WHERE Longitude=192 AND TransportNo=2"_s), u"10001"_s);
    // 11362 is both in the database and in the list, and it is not stored a second time.
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM SatTransponder WHERE Longitude=192 AND Frequency=11362"_s), u"1"_s);
    // A new satellite tunes on an LNB fed straight from the receiver: the
    // power switched 13/18 V, a Universal LNB for Ku band, a C-band one
    // otherwise; the transponders take the LNB frequency. The report says so.
    QCOMPARE(f.value(u"SELECT LNBPower||':'||LNBType||':'||LNB||':'||LNB_Hi FROM SatNetwork WHERE Longitude=130"_s),
             u"2:2:9750:10600"_s);
    // 13.0E is Ku band: power 2 (13/18 V) and type 2 with 9750 and 10600 MHz. The C-band satellite
    // at 177.1W gets type 0 with a single 5150 MHz local frequency and 0 for the high one.
    QCOMPARE(f.value(u"SELECT LNBPower||':'||LNBType||':'||LNB||':'||LNB_Hi FROM SatNetwork WHERE Longitude=1829"_s),
             u"2:0:5150:0"_s);
    // Every transponder of the C-band satellite is tuned against the 5150 MHz LNB of its
    // satellite.
    QCOMPARE(f.value(u"SELECT DISTINCT LocalFrequency FROM SatTransponder WHERE Longitude=1829"_s), u"5150"_s);
    QVERIFY2(report.summary().contains(u"LNB power 13/18V, a Universal LNB (9750/10600 MHz) on "_s),
             qPrintable(report.summary()));
    // Each added satellite is set up as one of the two kinds, so the two counts add up to the
    // satellites added.
    QCOMPARE(report.satellitesUniversal + report.satellitesCBand, added);
    QVERIFY(report.satellitesCBand >= 1);
    QCOMPARE(f.value(u"SELECT LNBPower FROM SatNetwork WHERE Longitude=192"_s), u"1"_s); // Astra's own stays
    QCOMPARE(f.value(u"SELECT Frequency||':'||SymbolRate||':'||Polarization FROM SatTransponder "
                     "WHERE Longitude=1829 AND TransportNo=1"_s),
             firstWest);

    // Importing again finds everything there.
    const interchange::ImportReport again = interchange::ImportSatellites(f.store(), astra);
    // Astra's transponders from the list were all stored by the first import, so the second finds
    // each of them and adds nothing.
    QCOMPARE(again.transpondersAdded, 0);
    QVERIFY(!again.changed());
}

void TestInterchange::satelliteLimitLeavesTheRestOut()
{
    EditorFixture f;
    // Fills the table to one below the limit. If the maximum were 4, satellites 1 to 3 would be
    // added, leaving room for exactly one.
    for (int i = 1; i < QMRGetMaximumNetworks(); ++i)
        f.addSatellite(i, 1000 + i, u"S%1"_s.arg(i));
    // Two satellites of one transponder each: the first takes the last free place, and the second
    // is counted as left out together with its transponder.
    const QList<satellitesxml::Satellite> two{{u"One"_s, 10, {{11000, 27500, 0}}}, {u"Two"_s, 20, {{12000, 27500, 1}}}};
    const interchange::ImportReport report = interchange::ImportSatellites(f.store(), two);
    QCOMPARE(report.satellitesAdded, 1);
    QCOMPARE(report.satellitesLeftOut, 1);
    QCOMPARE(report.transpondersLeftOut, 1);
    QVERIFY(report.summary().contains(u"Left out because the database is full"_s));
    // The table ends exactly at the maximum, no further.
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM SatNetwork"_s), QString::number(QMRGetMaximumNetworks()));
}

void TestInterchange::importsServiceLists_data()
{
    QTest::addColumn<bool>("field");
    QTest::addColumn<int>("services");
    QTest::addColumn<int>("radio");
    QTest::addColumn<QString>("serviceName");
    QTest::addColumn<QString>("ids"); // its sid, audio PID, network id and transponder id
    QTest::addColumn<int>("dvbS2Transponders");
    QTest::addColumn<int>("dvbS2Services");
    // Our list has 44 services, of which 10 are radio and 10 sit on 2 DVB-S2 transponders. The ids
    // column joins the service id, audio PID, original network id and transport stream id with
    // colons.
    QTest::newRow("ours") << false << 44 << 10 << u"Radio am See"_s << u"3847:576:3:3101"_s << 2 << 10;
    QTest::newRow("field data") << true << 3700 << 484 << u"ROCK ANTENNE"_s << u"160:304:133:7"_s << 78 << 1021;
}

void TestInterchange::importsServiceLists()
{
    QFETCH(bool, field);
    QFETCH(int, services);
    QFETCH(int, radio);
    QFETCH(QString, serviceName);
    QFETCH(QString, ids);
    QFETCH(int, dvbS2Transponders);
    QFETCH(int, dvbS2Services);
    READ_LIST_OR_SKIP(text, field, u"lamedb"_s);
    EditorFixture f;
    f.addThreeSatellites(); // TV channels 1-6 on 13.0E, 19.2E and 28.2E
    const auto file = lamedb::parse(QString::fromUtf8(text));
    QVERIFY(file);
    QCOMPARE(file->services.size(), services);
    // The whole list, DVB-S2 included as asked.
    const interchange::ImportReport report = interchange::ImportServices(f.store(), *file, nullptr, {true});
    QVERIFY2(!report.failed, qPrintable(report.summary()));
    QCOMPARE(report.servicesAdded, services);
    QCOMPARE(report.dvbS2Transponders, dvbS2Transponders);
    QCOMPARE(report.dvbS2Services, dvbS2Services);
    QVERIFY(report.summary().contains(u"the receiver cannot tune them"_s));
    QCOMPARE(report.satellitesAdded, 1); // 23.5E; the other two were there
    QCOMPARE(f.value(u"SELECT SatName FROM SatNetwork WHERE Longitude=235"_s), u"23.5E"_s);
    // Appended after the channels already there, numbers 1..n per type.
    QCOMPARE(f.column(u"SELECT ServiceName FROM SatService WHERE ServiceType=0 AND ChannelNo<=7 ORDER BY ChannelNo"_s)
                 .mid(0, 6),
             QStringList({u"S1"_s, u"S2"_s, u"S3"_s, u"S4"_s, u"S5"_s, u"S6"_s}));
    // TV and radio are numbered separately, and each list must run 1..n after the append.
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
    // The message names the versions that are read, so the user learns why a version 3 file is
    // refused.
    QVERIFY(!lamedb::parse(u"eDVB services /3/\ntransponders\nend\n"_s, &error));
    QVERIFY(error.contains(u"versions 4 and 5"_s));
    // Text that is not a service list at all is refused too.
    QVERIFY(!lamedb::parse(u"<satellites/>"_s, &error));

    // Of the three transponders, the second has a header that is not hex and the third has a
    // symbol rate that is not a number. Of the two services, the second has a header that cannot
    // be split, so 3 entries are skipped in all.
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
    // A "c:" entry is two hex digits for the kind of cached PID and four for its value: 000100
    // gives kind 00, the video slot, with 0x100.
    QCOMPARE(file->services.first().pids[lamedb::Video], 0x100);

    // What cannot be placed is counted, nothing already there is touched.
    EditorFixture f;
    f.addThreeSatellites();
    // The import carries the parser's skipped count into its own report and summary.
    const interchange::ImportReport report = interchange::ImportServices(f.store(), *file);
    QCOMPARE(report.skipped, 3);
    QVERIFY(report.summary().contains(u"3 entries of the file could not be read"_s));
    // The fixture's six TV channels are still there and only "Good" is added beside them, making
    // 7.
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM SatService WHERE ServiceType=0"_s), u"7"_s);
}

void TestInterchange::exportsChannelsAsCsv()
{
    EditorFixture f;
    f.addSatellite(1, 192, u"Astra"_s);
    f.addTransponder(192, 1, 11362);
    f.addService(192, 1, 1);
    // The name holds both quotes and a comma, so the CSV must wrap it in quotes and double each
    // inner quote. ParentLock and Skip appear as "Lock Skip".
    f.exec(u"UPDATE SatService SET ServiceName='Say \"Hi\", all', ParentLock=1, Skip=1, ServiceID=61, "
           "pmtPID=100, pcrPID=101, vidPID=101, audPID=102, ttxPID=103"_s);
    f.exec(u"INSERT INTO SatService (Longitude,TransportNo,ServiceType,ChannelNo,ServiceName) "
           "VALUES (192,1,1,1,'Radio One')"_s);
    f.exec(u"INSERT INTO FavoriteList VALUES (2, 'News')"_s);
    // In FavoriteListMember the columns are list number, then a 0, then service type and channel
    // number, as the query in reordersByReferenceList joins them. This puts TV channel 1 into list
    // 2, "News".
    f.exec(u"INSERT INTO FavoriteListMember VALUES (2,0,0,1)"_s);

    const QByteArray csv = interchange::ChannelListCsv(f.store(), std::nullopt);
    // The UTF-8 byte order mark comes first; the test strips its three bytes before splitting the
    // lines.
    QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(csv.mid(3)).split(u"\r\n"_s, Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].startsWith(u"Type,Channel No.,Service Name,Satellite"_s));
    // The column order is: type, number, name, satellite, position, transport number, frequency,
    // polarization, symbol rate, service id, the five PIDs (PMT, PCR, video, audio, teletext),
    // flags and favourite lists.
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
    // Five TV services, A to E, whose channel number and service id are both n.
    for (int n = 1; n <= 5; ++n)
        f.exec(u"INSERT INTO SatService (Longitude,TransportNo,ServiceType,ChannelNo,ServiceName,ServiceID) "
               "VALUES (192,1,0,?,?,?)"_s,
               {n, names[n - 1], n});
    // A radio service with the same name and ids as TV E; reordering TV must leave it alone.
    f.exec(u"INSERT INTO SatService (Longitude,TransportNo,ServiceType,ChannelNo,ServiceName,ServiceID) "
           "VALUES (192,1,1,1,'E',5)"_s);
    f.exec(u"INSERT INTO FavoriteListMember VALUES (1,0,0,2)"_s); // B
    f.exec(u"INSERT INTO FavoriteListMember VALUES (3,0,0,5)"_s); // E
    f.exec(u"INSERT INTO FavoriteListMember VALUES (3,0,1,1)"_s); // the radio E

    // The header line is ignored, and so is the empty line. "Nope" has ids that match nothing, and
    // "broken line" has no fields (the one skipped). "1-2-5" matches E, and the zero-padded ids
    // match B though its name was changed. "3;c" has no ids and is matched by name regardless of
    // case.
    const interchange::ReferenceList list = interchange::ParseReferenceList(
        u"No;Name;Ids\n4;Nope;9-9-9\n1;E;1-2-5\r\n2;renamed;0001-0002-0002\n\nbroken line\n3;c\n"_s);
    QCOMPARE(list.entries.size(), 4);
    QCOMPARE(list.skipped, 1);

    // 0 chooses the TV list, and only that list is renumbered.
    const interchange::ReorderReport report = interchange::ApplyReferenceList(f.store(), 0, list);
    QVERIFY2(!report.failed, qPrintable(report.summary()));
    QCOMPARE(report.matchedByIds, 2);
    QCOMPARE(report.matchedByName, 1);
    QCOMPARE(report.unmatched, 2);
    // Services named by the list come first in list order (E, B, C). The unplaced A and D follow
    // in their old order, and those two are the unmatched count.
    QCOMPARE(f.column(u"SELECT ServiceName FROM SatService WHERE ServiceType=0 ORDER BY ChannelNo"_s),
             QStringList({u"E"_s, u"B"_s, u"C"_s, u"A"_s, u"D"_s}));
    QVERIFY(runsFromOne(f.column(u"SELECT ChannelNo FROM SatService WHERE ServiceType=0 ORDER BY ChannelNo"_s)));
    // Favourites followed their services; the radio list is untouched.
    QCOMPARE(f.column(u"SELECT ListNo||':'||ServiceType||':'||ChannelNo FROM FavoriteListMember "
                      "ORDER BY ListNo, ServiceType"_s),
             QStringList({u"1:0:2"_s, u"3:0:1"_s, u"3:1:1"_s}));
    // Radio E kept channel 1 even though its TV twin moved.
    QCOMPARE(f.value(u"SELECT ChannelNo FROM SatService WHERE ServiceType=1"_s), u"1"_s);
}

// One list in both versions: west positions written negative (as enigma2
// does) or as 0-3599, or only in the namespace; DVB-S2; a cable
// transponder with its service; names with quotes and commas.
void TestInterchange::readsBothVersions_data()
{
    QTest::addColumn<QString>("text");
    // Namespace 0ce40000 holds position 0x0ce4, which is 3300 (30.0W): the first line writes it as
    // -300, the second as 3300. The third transponder gives only the namespace 0725, which is 1829
    // (177.1W). The extra fields at 19.2E mark DVB-S2. The ffff0000 transponder is cable ("c").
    const QString v4 = u"eDVB services /4/\ntransponders\n"
                       u"0ce40000:0001:0002\n\ts 12092000:27500000:1:3:-300:2:0\n/\n"
                       u"0ce40000:0003:0002\n\ts 11000000:27500000:0:3:3300:2:0\n/\n"
                       u"07250000:0004:0002\n\ts 3900000:2000000:3:3\n/\n"
                       u"00c00000:0005:0001\n\ts 11494000:22000000:0:9:192:2:0:1:2:0:2\n/\n"
                       u"ffff0000:0006:0001\n\tc 346000000:6900000:0:3:0:0:0\n/\n"
                       u"end\nservices\n"
                       u"0010:0ce40000:0001:0002:1:0\nWest \"One\", HD\np:West Media,c:000100,f:40\n"
                       u"0011:00c00000:0005:0001:25:0\nSecond\np:,c:000200\n"
                       u"0012:ffff0000:0006:0001:1:0\nCable\np:\n"
                       u"end\nHave a lot of fun!\n"_s;
    const QString v5 = u"eDVB services /5/\n# a comment\n"
                       u"t:0ce40000:0001:0002,s:12092000:27500000:1:3:-300:2:0\n"
                       u"t:0ce40000:0003:0002,s:11000000:27500000:0:3:3300:2:0\n"
                       u"t:07250000:0004:0002,s:3900000:2000000:3:3\n"
                       u"t:00c00000:0005:0001,s:11494000:22000000:0:9:192:2:0:1:2:0:2,MIS/PLS:1:0:0\n"
                       u"t:ffff0000:0006:0001,c:346000000:6900000:0:3:0:0:0\n"
                       u"s:0010:0ce40000:0001:0002:1:0:0,\"West \"One\", HD\",p:West Media,c:000100,f:40\n"
                       u"s:0011:00c00000:0005:0001:25:0:0,\"Second\",p:,c:000200\n"
                       u"s:0012:ffff0000:0006:0001:1:0:0,\"Cable\",p:\n"_s;
    QTest::newRow("version 4") << v4;
    QTest::newRow("version 5") << v5;
    QTest::newRow("version 5, CRLF") << QString(v5).replace(u"\n"_s, u"\r\n"_s);
}

void TestInterchange::readsBothVersions()
{
    QFETCH(QString, text);
    QString error;
    const auto file = lamedb::parse(text, &error);
    QVERIFY2(file, qPrintable(error));
    QStringList transponders;
    for (const lamedb::Transponder &t : file->transponders)
        transponders << u"%1 %2 %3"_s.arg(lamedb::positionName(t.position)).arg(t.frequency / 1000).arg(t.dvbS2);
    QCOMPARE(transponders, QStringList({u"30.0W 12092 0"_s, u"30.0W 11000 0"_s, u"177.1W 3900 0"_s,
                                        u"19.2E 11494 1"_s}));
    // The cable transponder goes apart and never reaches the satellite transponders.
    QCOMPARE(file->otherTransponders.size(), 1);
    QStringList services;
    for (const lamedb::Service &s : file->services)
        services << u"%1 %2 [%3] [%4] %5 %6"_s.arg(s.serviceId).arg(s.type).arg(s.name, s.provider).arg(s.flags).arg(
            s.pids[lamedb::Video]);
    // Service ids and flags are hex in the file: 0010 is 16 and f:40 is 64. c:000200 puts 512 in
    // the video slot.
    QCOMPARE(services, QStringList({u"16 1 [West \"One\", HD] [West Media] 64 256"_s, u"17 25 [Second] [] 0 512"_s,
                                    u"18 1 [Cable] [] 0 0"_s}));
    QCOMPARE(file->skipped, 0);

    // Imported, the cable service is counted apart, the DVB-S2 one too.
    EditorFixture f;
    // By default DVB-S2 is left out, so of the three services only "West One" is added: "Second"
    // sits on DVB-S2 and "Cable" is not satellite.
    const interchange::ImportReport report = interchange::ImportServices(f.store(), *file);
    QCOMPARE(report.servicesAdded, 1);
    QCOMPARE(report.servicesNotSatellite, 1);
    QCOMPARE(report.dvbS2Services, 1);
    // Set up to tune on an LNB fed straight from the receiver: Ku band on a
    // Universal LNB, C band (3900 MHz) on a C-band one, both 13/18V.
    QCOMPARE(f.column(u"SELECT Longitude||' '||LNBPower||':'||LNBType||':'||LNB||':'||LNB_Hi FROM SatNetwork "
                      u"ORDER BY SatNo"_s),
             QStringList({u"3300 2:2:9750:10600"_s, u"1829 2:0:5150:0"_s}));
    QVERIFY(report.summary().contains(u"a Universal LNB (9750/10600 MHz) on 1 satellite and a C-band LNB (5150 MHz) "
                                      u"on 1 satellite"_s));
}

void TestInterchange::readsOrRefusesOddLists_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("refusal"); // part of the message; empty when read
    QTest::addColumn<int>("services");
    QTest::addColumn<int>("skipped");
    QTest::addColumn<QString>("name"); // of the first service

    // A minimal valid version 4 head: one transponder, then the opening of the services section
    // for each row to continue.
    const QByteArray head = "eDVB services /4/\ntransponders\n00c00000:0001:0001\n\ts 11000000:27500000:0:3:192:2:0\n/\n"
                            "end\nservices\n";
    QTest::newRow("version 3") << QByteArray("eDVB services /3/\ntransponders\nend\n") << u"versions 4 and 5"_s << 0
                               << 0 << QString();
    QTest::newRow("version 6") << QByteArray("eDVB services /6/\n") << u"this file is /6/"_s << 0 << 0 << QString();
    // The length of 10 is given because the bytes start with a NUL, which would otherwise end the
    // literal at once.
    QTest::newRow("not a list") << QByteArray("\x00\x01\x02 binary", 10) << u"not an enigma2 service list"_s << 0 << 0
                                << QString();
    // The second service stops inside its name: the first service is kept and the cut one counts
    // as skipped.
    QTest::newRow("cut short in a service")
        << head + "0010:00c00000:0001:0001:1:0\nOne\np:,c:000100\n0011:00c00000:0001:0001:1:0\nTw" << QString() << 1
        << 1 << u"One"_s;
    // 80 bytes end inside the transponder block, so there are no services and one skipped entry.
    QTest::newRow("cut short in the transponders") << head.left(80) << QString() << 0 << 1 << QString();
    // Extra header fields and unknown or malformed "p:"/"c:"/"f:" parts are passed over without
    // the service counting as skipped.
    QTest::newRow("unknown fields")
        << head + "0010:00c00000:0001:0001:1:0:9:9:extra\nOne\np:x,c:000100,z:whatever,c:99zzzz,f:zz\nend\n" << QString()
        << 1 << 0 << u"One"_s;
    // The bytes are not valid UTF-8, so they are read as Latin-1. The name loses the bytes 0x86
    // and 0x87 and keeps the rest.
    QTest::newRow("Latin-1") << head + "0010:00c00000:0001:0001:1:0\n\xC9t\xE9 \x86TV\x87\np:\nend\n" << QString() << 1
                             << 0 << u"\u00C9t\u00E9 TV"_s;
    QString utf16 = QString::fromUtf8(head + "0010:00c00000:0001:0001:1:0\nK\xC3\xBC" "che\np:\nend\n");
    QByteArray utf16Bytes("\xFF\xFE");
    utf16Bytes.append(reinterpret_cast<const char *>(utf16.utf16()), utf16.size() * 2);
    // The FF FE mark makes the bytes read as UTF-16 little-endian.
    QTest::newRow("UTF-16 with its mark") << utf16Bytes << QString() << 1 << 0 << u"K\u00FCche"_s;
    // Version 5 names must be quoted. The unquoted service line and the unknown "x:" line are the
    // two skipped, which leaves no services.
    QTest::newRow("version 5 name without quotes")
        << QByteArray("eDVB services /5/\nt:00c00000:0001:0001,s:11000000:27500000:0:3:192:2:0\n"
                      "s:0010:00c00000:0001:0001:1:0:0,One\nx:what\n")
        << QString() << 0 << 2 << QString();
}

// Another version is refused with a clear message; a list cut short, with
// fields we do not know or in another encoding is read as far as it goes.
void TestInterchange::readsOrRefusesOddLists()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, refusal);
    QFETCH(int, services);
    QFETCH(int, skipped);
    QFETCH(QString, name);
    QString error;
    const auto file = lamedb::parseBytes(bytes, &error);
    if (!refusal.isEmpty()) {
        QVERIFY(!file);
        QVERIFY2(error.contains(refusal), qPrintable(error));
        return;
    }
    QVERIFY2(file, qPrintable(error));
    QCOMPARE(file->services.size(), services);
    QCOMPARE(file->skipped, skipped);
    if (!name.isEmpty())
        QCOMPARE(file->services.first().name, name);
    // Only the Latin-1 row may carry a note about the encoding.
    QCOMPARE(file->encodingNote.contains(u"Latin-1"_s), QByteArray(QTest::currentDataTag()) == "Latin-1");
}

void TestInterchange::leavesDvbS2OutUnlessAsked_data()
{
    QTest::addColumn<bool>("include");
    QTest::newRow("left out") << false;
    QTest::newRow("asked for") << true;
}

// Our list has 10 services on 2 DVB-S2 transponders; the receiver tunes
// DVB-S only, so they come along only when asked for.
void TestInterchange::leavesDvbS2OutUnlessAsked()
{
    QFETCH(bool, include);
    // With no error text wanted, this reads the same list as the "ours" rows of
    // importsServiceLists.
    const auto file = lamedb::parseBytes(testsupport::readFile(testsupport::dataFile(u"lamedb"_s)));
    QVERIFY(file);
    EditorFixture f;
    const interchange::ImportReport report = interchange::ImportServices(f.store(), *file, nullptr, {include});
    QVERIFY2(!report.failed, qPrintable(report.summary()));
    QCOMPARE(report.dvbS2Transponders, 2);
    QCOMPARE(report.dvbS2Services, 10);
    // 44 services with DVB-S2 and 34 without; the 2 DVB-S2 transponders make the difference
    // between 9 and 7 transponders.
    QCOMPARE(report.servicesAdded, include ? 44 : 34);
    QCOMPARE(report.transpondersAdded, include ? 9 : 7);
    // 11494 and 11605 MHz are the two DVB-S2 transponders of our list.
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM SatTransponder WHERE Frequency IN (11494, 11605)"_s),
             include ? u"2"_s : u"0"_s);
    QVERIFY2(report.summary().contains(include ? u"10 services on 2 DVB-S2 transponders taken as asked"_s
                                               : u"10 services on 2 DVB-S2 transponders left out"_s),
             qPrintable(report.summary()));
}

// Importing the same list again changes nothing; a service already there
// (same transponder, id and type) is updated in place, keeping its number
// and its favourites; services of the same ids and other types stay apart.
void TestInterchange::secondImportUpdatesInPlace()
{
    // Three services share id 33fe and differ only in type (1, 25 and 2), and "Other" has id 0010.
    // The test needs all three 33fe services kept as separate services.
    const QString list = u"eDVB services /4/\ntransponders\n"
                         u"00c00000:0401:0001\n\ts 11229000:22000000:1:2:192:2:0\n/\nend\nservices\n"
                         u"33fe:00c00000:0401:0001:1:0\nService 13310\np:,c:000100\n"
                         u"33fe:00c00000:0401:0001:25:0\nflimmit\np:,c:000200\n"
                         u"33fe:00c00000:0401:0001:2:0\nRadio\np:,c:010300\n"
                         u"0010:00c00000:0401:0001:1:0\nOther\np:,c:000400\nend\n"_s;
    const auto file = lamedb::parse(list);
    QVERIFY(file);
    EditorFixture f;
    // Types 1 and 25 both go into the TV list (channels 1 and 2, then Other at 3); type 2 becomes
    // radio 1.
    QCOMPARE(interchange::ImportServices(f.store(), *file).servicesAdded, 4);
    // Marks by hand what a user would have set, so it can be checked that updating does not undo
    // it.
    f.exec(u"INSERT INTO FavoriteListMember VALUES (1,0,0,2)"_s); // flimmit
    f.exec(u"UPDATE SatService SET ParentLock=1 WHERE ServiceName='flimmit'"_s);

    const interchange::ImportReport again = interchange::ImportServices(f.store(), *file);
    QCOMPARE(again.servicesAdded, 0);
    QCOMPARE(again.servicesUnchanged, 4);
    QCOMPARE(again.transpondersPresent, 1);
    QVERIFY(!again.changed());
    QVERIFY2(again.summary().contains(u"Services already there: 0 updated (name, PIDs or flags), 4 left as they were."_s),
             qPrintable(again.summary()));

    // The list renamed flimmit and moved its video; one service is new.
    QString renamed = list;
    renamed.replace(u"flimmit\np:,c:000200"_s, u"flimmit HD\np:,c:000201"_s);
    // Removes the four characters "end\n" that close the services section, so one more service can
    // be appended before a new "end".
    renamed.chop(4); // the services' "end"
    const auto changed = lamedb::parse(renamed + u"0011:00c00000:0401:0001:1:0\nNew\np:\nend\n"_s);
    QVERIFY(changed);
    const interchange::ImportReport third = interchange::ImportServices(f.store(), *changed);
    QVERIFY2(!third.failed, qPrintable(third.summary()));
    QCOMPARE(third.servicesUpdated, 1);
    QCOMPARE(third.servicesUnchanged, 3);
    QCOMPARE(third.servicesAdded, 1);
    QVERIFY(third.changed());
    // flimmit keeps number 2 and its lock, takes the new name and the video PID 0x201 = 513, and
    // HDTV is 1. "New" has no cached PIDs, so it gets 0 and the next number, 4.
    QCOMPARE(f.column(u"SELECT ChannelNo||' '||ServiceName||' '||vidPID||' '||HDTV||' '||ParentLock FROM SatService "
                      u"WHERE ServiceType=0 ORDER BY ChannelNo"_s),
             QStringList({u"1 Service 13310 256 0 0"_s, u"2 flimmit HD 513 1 1"_s, u"3 Other 1024 0 0"_s,
                          u"4 New 0 0 0"_s}));
    // The favourite set on channel 2 still points at flimmit.
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM FavoriteListMember WHERE ChannelNo=2"_s), u"1"_s);
}

// A satellites.xml imported first gives transponders without ids; the
// service list imported then fills them in, so its services keep theirs.
void TestInterchange::serviceListFillsIdsOfSatelliteList()
{
    EditorFixture f;
    // satellites.xml carries no network or stream ids, so these two transponders are stored
    // without them.
    const QList<satellitesxml::Satellite> astra{{u"Astra"_s, 192, {{11229, 22000, 0}, {11303, 22000, 1}}}};
    QCOMPARE(interchange::ImportSatellites(f.store(), astra).transpondersAdded, 2);
    const auto file = lamedb::parseBytes(testsupport::readFile(testsupport::dataFile(u"lamedb"_s)));
    QVERIFY(file);
    const interchange::ImportReport report = interchange::ImportServices(f.store(), *file);
    QCOMPARE(report.transponderIdsFilled, 2);
    QVERIFY(report.summary().contains(u"2 transponders already there got their network and transport stream ids"_s));
    // Stream ids 0x0401 = 1025 and 0x0403 = 1027 and network id 1 come from the lamedb
    // transponders on the same frequencies.
    QCOMPARE(f.column(u"SELECT Frequency||':'||TPID||':'||OrgNID FROM SatTransponder WHERE Longitude=192 "
                      u"AND TransportNo<=2 ORDER BY TransportNo"_s),
             QStringList({u"11229:1025:1"_s, u"11303:1027:1"_s}));
    // Every imported service found a transponder with its ids, none of them one left with TPID 0.
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM SatService s JOIN SatTransponder t ON t.Longitude=s.Longitude AND "
                     u"t.TransportNo=s.TransportNo WHERE t.TPID=0"_s),
             u"0"_s);
    // Imported again, nothing is filled twice.
    QCOMPARE(interchange::ImportServices(f.store(), *file).transponderIdsFilled, 0);
}

QTEST_GUILESS_MAIN(TestInterchange)
#include "test_interchange.moc"
