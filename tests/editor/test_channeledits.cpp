// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/channeledits.h"
#include "editor/displayrows.h"
#include "editorfixture.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace channel;

namespace {

// Services of one type named after their satellite and first number
// ("A3" for the service that started as channel 3 on satellite A), so that
// a test can follow each service through renumbering.
struct Channels : EditorFixture {
    // Only satellites and transponders are made here; each test adds the services it needs.
    Channels()
    {
        addSatellite(1, 130, u"Hotbird"_s);
        addSatellite(2, 192, u"Astra"_s);
        for (int longitude : {130, 192})
            for (int tp = 1; tp <= 2; ++tp)
                addTransponder(longitude, tp, 11000 + tp);
    }
    void add(int type, int longitude, int tp, int channel, const QString &name)
    {
        // Flags and the audio columns are written explicitly (audio_mode 1, the rest 0).
        // ServiceID, the PIDs and PCN are left to the table's defaults.
        exec(u"INSERT INTO SatService (Longitude,TransportNo,ServiceType,ChannelNo,ServiceName,ParentLock,Scramble,"
             u"Skip,AC3Flag,MultiAudio,HDTV,audio_channel,audio_mode,AudioVol,CASystemID) "
             u"VALUES (?,?,?,?,?,0,0,0,0,0,0,0,1,0,0)"_s,
             {longitude, tp, type, channel, name});
    }
    // Channels first..last of the type on the satellite, named prefix + number.
    void addRange(int type, int longitude, int first, int last, const QString &prefix)
    {
        // Every service in a range goes on transponder 1 of its satellite.
        for (int n = first; n <= last; ++n)
            add(type, longitude, 1, n, prefix + QString::number(n));
    }
    void favorite(int list, int type, int channel)
    {
        exec(u"INSERT INTO FavoriteListMember VALUES (?,0,?,?)"_s, {list, type, channel});
    }
    // "number:name" of every service of the type, in number order.
    QStringList services(int type)
    {
        return column(u"SELECT ChannelNo||':'||ServiceName FROM SatService WHERE ServiceType=? ORDER BY ChannelNo"_s,
                      {type});
    }
    // "list:name" of every favourite entry of the type; "list:?" for an
    // entry that points at no service.
    QStringList favorites(int type)
    {
        // The LEFT JOIN keeps a favourite whose number no longer matches a service as "list:?", so
        // a renumbering that leaves a favourite behind shows up. Rows are sorted by list and then
        // by number.
        return column(u"SELECT f.ListNo||':'||COALESCE(s.ServiceName,'?') FROM FavoriteListMember f LEFT JOIN "
                      u"SatService s ON s.ServiceType=f.ServiceType AND s.ChannelNo=f.ChannelNo WHERE "
                      u"f.ServiceType=? ORDER BY f.ListNo, f.ChannelNo"_s,
                      {type});
    }
};

// Numbers names from 1 without gaps, which is what the tests expect after each renumbering.
QStringList numbered(const QStringList &names)
{
    QStringList out;
    for (int i = 0; i < names.size(); ++i)
        out << QString::number(i + 1) + u':' + names[i];
    return out;
}

QStringList names(const QString &prefix, int first, int last)
{
    QStringList out;
    for (int n = first; n <= last; ++n)
        out << prefix + QString::number(n);
    return out;
}

} // namespace

class TestChannelEdits : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refillDecodes();
    void refillOfNode();
    void typing_data();
    void typing();
    void cellCommit_data();
    void cellCommit();
    void choices();
    void keysAndTexts();
    void nameWithoutPosition_data();
    void nameWithoutPosition();
    void addShiftsWithFavourites();
    void addFirstOfSatellite();
    void addRefusesNumbersOutsideTheList();
    void removeSelected();
    void clearByNode_data();
    void clearByNode();
    void moveTo_data();
    void moveTo();
    void stepWrapsWithinSatellite_data();
    void stepWrapsWithinSatellite();
    void maxAndMin();
    void displayRowsReadAsTheDriverGivesThem();
};

void TestChannelEdits::refillDecodes()
{
    Channels f;
    f.add(kTV, 130, 1, 1, u"One"_s);
    // This UPDATE has no WHERE clause, but at this point only "One" exists, so it is the only row
    // changed.
    f.exec(u"UPDATE SatService SET ParentLock=1, HDTV=1, audio_channel=1, audio_mode=0, AudioVol=7"_s);
    f.add(kTV, 130, 1, 2, u"Two"_s);
    f.exec(u"UPDATE SatService SET audio_mode=2, Skip=2 WHERE ChannelNo=2"_s);
    f.add(kTV, 130, 1, 3, u"Three"_s);
    f.exec(u"UPDATE SatService SET audio_mode=9 WHERE ChannelNo=3"_s);
    f.add(kRadio, 130, 1, 1, u"Radio"_s);
    QVERIFY(!RefillDisplay(f.store(), kTV, std::nullopt, std::nullopt));
    // Flags read as Y/N in the order lock, scramble, skip, AC3, multi-audio, HD. The test expects
    // audio_channel 1 to read as Channel_2 and 0 as Channel_1, and audio_mode 0, 2 and 9 to read
    // as Stereo, Both left and Both right. A Skip of 2 is expected to read as N.
    QCOMPARE(f.column(u"SELECT ServiceName||'|'||ParentLock||Scramble||Skip||AC3Flag||MultiAudio||HDTV||'|'||"
                      u"audio_channel||'|'||audio_mode||'|'||AudioVol FROM tmpChannel ORDER BY ChannelNo"_s),
             QStringList({u"One|YNNNNY|Channel_2|Stereo|7"_s, u"Two|NNNNNN|Channel_1|Both left|0"_s,
                          u"Three|NNNNNN|Channel_1|Both right|0"_s}));
    // Radio refills a table of its own, tmpChannelRD, instead of tmpChannel.
    QVERIFY(!RefillDisplay(f.store(), kRadio, std::nullopt, std::nullopt));
    QCOMPARE(f.column(u"SELECT ServiceName FROM tmpChannelRD"_s), QStringList({u"Radio"_s}));
}

void TestChannelEdits::refillOfNode()
{
    Channels f;
    f.add(kTV, 130, 1, 1, u"A1"_s);
    f.add(kTV, 130, 2, 2, u"A2"_s);
    f.add(kTV, 192, 1, 3, u"B3"_s);
    const auto shown = [&](std::optional<int> l, std::optional<int> t) {
        // QVERIFY returns void on failure, so it is wrapped in a void lambda; that lets the outer
        // lambda return the list.
        [&] { QVERIFY(!RefillDisplay(f.store(), kTV, l, t)); }();
        return f.column(u"SELECT ServiceName FROM tmpChannel ORDER BY ChannelNo"_s);
    };
    QCOMPARE(shown(std::nullopt, std::nullopt), QStringList({u"A1"_s, u"A2"_s, u"B3"_s}));
    QCOMPARE(shown(130, std::nullopt), QStringList({u"A1"_s, u"A2"_s}));
    QCOMPARE(shown(130, 2), QStringList({u"A2"_s}));
    // A satellite that has no services gives an empty list, not an error.
    QCOMPARE(shown(282, std::nullopt), QStringList());
}

void TestChannelEdits::typing_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    // The limits tested are 8191 for PIDs, 65535 for service and CA system IDs, and 255 for
    // volume, each accepted at the limit and refused one above it.
    QTest::newRow("pid at limit") << int(pmtPID) << u"8191"_s << true;
    QTest::newRow("pid above limit") << int(vidPID) << u"8192"_s << false;
    QTest::newRow("service id at limit") << int(ServiceID) << u"65535"_s << true;
    QTest::newRow("service id above") << int(ServiceID) << u"65536"_s << false;
    QTest::newRow("ca system id above") << int(CASystemID) << u"65536"_s << false;
    QTest::newRow("volume at limit") << int(AudioVol) << u"255"_s << true;
    QTest::newRow("volume above") << int(AudioVol) << u"256"_s << false;
    // An emptied number cell is accepted; cellCommit shows that it is stored as 0.
    QTest::newRow("emptied cell") << int(ttxPID) << QString() << true;
    QTest::newRow("letter") << int(audPID) << u"12a"_s << false;
    QTest::newRow("sign") << int(pcrPID) << u"-1"_s << false;
    QTest::newRow("name") << int(ServiceName) << u"Das Erste HD"_s << true;
    // Apostrophes and double quotes are refused when typed in a name, which holds at most 20
    // characters.
    QTest::newRow("apostrophe") << int(ServiceName) << u"Rock'n"_s << false;
    QTest::newRow("double quote") << int(ServiceName) << u"\"X"_s << false;
    QTest::newRow("name of 20") << int(ServiceName) << QString(20, u'x') << true;
    QTest::newRow("name of 21") << int(ServiceName) << QString(21, u'x') << false;
    // Channel numbers and flag cells refuse typed text altogether.
    QTest::newRow("channel number") << int(ChannelNo) << u"3"_s << false;
    QTest::newRow("flag") << int(Skip) << u"Y"_s << false;
}

void TestChannelEdits::typing()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    // AcceptsText works on column and text alone, with no store.
    QCOMPARE(AcceptsText(column, text), accepted);
}

void TestChannelEdits::cellCommit_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("stored");
    // UpdateCell stores an apostrophe unchanged, even though AcceptsText refuses one when it is
    // typed.
    QTest::newRow("name with apostrophe") << int(ServiceName) << u"O'Neil TV"_s << u"ServiceName"_s
                                          << u"O'Neil TV"_s;
    QTest::newRow("service id") << int(ServiceID) << u"28106"_s << u"ServiceID"_s << u"28106"_s;
    // An emptied PID is stored as 0, not as NULL.
    QTest::newRow("emptied pid") << int(vidPID) << QString() << u"vidPID"_s << u"0"_s;
    QTest::newRow("ttx pid") << int(ttxPID) << u"8191"_s << u"ttxPID"_s << u"8191"_s;
    QTest::newRow("volume") << int(AudioVol) << u"255"_s << u"AudioVol"_s << u"255"_s;
    QTest::newRow("ca system id") << int(CASystemID) << u"65535"_s << u"CASystemID"_s << u"65535"_s;
    QTest::newRow("transponder") << int(TransportNo) << u"2"_s << u"TransportNo"_s << u"2"_s;
    QTest::newRow("lock") << int(ParentLock) << u"Y"_s << u"ParentLock"_s << u"1"_s;
    QTest::newRow("hdtv off") << int(HDTV) << u"N"_s << u"HDTV"_s << u"0"_s;
    // Chosen texts are stored as numbers: Channel_2 as 1, Channel_1 as 0, Both right as 3 and
    // Stereo as 1.
    QTest::newRow("audio channel 2") << int(audio_channel) << u"Channel_2"_s << u"audio_channel"_s << u"1"_s;
    QTest::newRow("audio channel 1") << int(audio_channel) << u"Channel_1"_s << u"audio_channel"_s << u"0"_s;
    QTest::newRow("both right") << int(audio_mode) << u"Both right"_s << u"audio_mode"_s << u"3"_s;
    QTest::newRow("stereo") << int(audio_mode) << u"Stereo"_s << u"audio_mode"_s << u"1"_s;
    // Moving a service to another satellite also resets its transponder from 2 to 1, so the test
    // reads both fields together.
    QTest::newRow("other satellite") << int(Longitude) << u"192"_s << u"Longitude||','||TransportNo"_s
                                     << u"192,1"_s;
}

void TestChannelEdits::cellCommit()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, field);
    QFETCH(QString, stored);
    Channels f;
    f.add(kTV, 130, 2, 1, u"A1"_s);
    f.add(kRadio, 130, 2, 1, u"R1"_s);
    // Applies to both services: audio_mode 2, lock 0, HD 1 on the TV and the radio row alike.
    f.exec(u"UPDATE SatService SET audio_mode=2, ParentLock=0, HDTV=1"_s);
    QVERIFY(!UpdateCell(f.store(), kRadio, 1, column, text));
    // The TV row must still read "A1", 130, 2, 2, 0, 1, which joins to "A11302201".
    QCOMPARE(f.value(u"SELECT "_s + field + u" FROM SatService WHERE ServiceType=1"_s), stored);
    // The TV service of the same number is another service.
    QCOMPARE(f.value(u"SELECT ServiceName||Longitude||TransportNo||audio_mode||ParentLock||HDTV FROM SatService "
                     u"WHERE ServiceType=0"_s),
             u"A11302201"_s);
}

void TestChannelEdits::choices()
{
    Channels f;
    // A satellite with no transponders is left out of the satellite choices.
    f.addSatellite(3, 282, u"Astra 2"_s); // no transponders: not offered
    f.exec(u"UPDATE SatTransponder SET Polarization=1 WHERE Longitude=192 AND TransportNo=2"_s);
    const QStringList satellites = SatelliteChoices(f.store());
    // Each choice shows the longitude zero-padded to four digits, followed by the name.
    QCOMPARE(satellites, QStringList({u"(0130) Hotbird"_s, u"(0192) Astra"_s}));
    // PreselectedChoice finds the index of the stored value; ShownChoice turns a choice's text
    // back into the stored value.
    QCOMPARE(PreselectedChoice(Longitude, u"192"_s, satellites), 1);
    QCOMPARE(ShownChoice(Longitude, satellites[1]), u"192"_s);
    const QStringList transponders = TransponderChoices(f.store(), 192);
    // TP2 was set to polarization 1 above and reads Horizontal; 0 reads Vertical.
    QCOMPARE(transponders, QStringList({u"TP1 (11001,27500,Vertical)"_s, u"TP2 (11002,27500,Horizontal)"_s}));
    QCOMPARE(PreselectedChoice(TransportNo, u"2"_s, transponders), 1);
    QCOMPARE(ShownChoice(TransportNo, transponders[1]), u"2"_s);

    QCOMPARE(FixedChoices(ParentLock), QStringList({u"Unlock"_s, u"Lock"_s}));
    QCOMPARE(FixedChoices(Scramble), QStringList({u"Nonscramble"_s, u"Scramble"_s}));
    QCOMPARE(FixedChoices(MultiAudio), QStringList({u"No"_s, u"Yes"_s}));
    // Skip's stored Y and N map to choice indices 1 and 0.
    QCOMPARE(PreselectedChoice(Skip, u"Y"_s, FixedChoices(Skip)), 1);
    QCOMPARE(PreselectedChoice(Skip, u"N"_s, FixedChoices(Skip)), 0);
    QCOMPARE(ShownChoice(ParentLock, u"Lock"_s), u"Y"_s);
    QCOMPARE(ShownChoice(Scramble, u"Nonscramble"_s), u"N"_s);
    QCOMPARE(PreselectedChoice(audio_channel, u"Channel_2"_s, FixedChoices(audio_channel)), 1);
    QCOMPARE(PreselectedChoice(audio_mode, u"Both right"_s, FixedChoices(audio_mode)), 2);
    // "Mono" gives index 0, while "Both right" gives 2.
    QCOMPARE(PreselectedChoice(audio_mode, u"Mono"_s, FixedChoices(audio_mode)), 0);
    // Checks every column: Ctrl+D opens a choice only for TransportNo, ParentLock and Scramble.
    for (int column = 0; column < ColumnCount; ++column)
        QCOMPARE(CtrlDOpens(column), column == TransportNo || column == ParentLock || column == Scramble);
}

void TestChannelEdits::nameWithoutPosition_data()
{
    QTest::addColumn<int>("longitude");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    // A leading position is stripped only when it matches the satellite's own position; the test
    // pairs 192 with 19.2E and 3300 with 30.0W.
    QTest::newRow("position first") << 192 << u"19.2E Astra 1N/1"_s << u"Astra 1N/1"_s;
    QTest::newRow("with a blank and a degree") << 192 << u"19.2 \u00B0E Astra"_s << u"Astra"_s;
    QTest::newRow("with a dash") << 130 << u"13.0E - Hotbird"_s << u"Hotbird"_s;
    QTest::newRow("west") << 3300 << u"30.0W Hispasat"_s << u"Hispasat"_s;
    // A different position, or East given where West is expected, keeps the name whole.
    QTest::newRow("another position") << 192 << u"23.5E Astra 3"_s << u"23.5E Astra 3"_s;
    QTest::newRow("east given for west") << 3300 << u"30.0E Hispasat"_s << u"30.0E Hispasat"_s;
    // The position must be a word of its own, and something must follow it, or the name is kept.
    QTest::newRow("not a word of its own") << 192 << u"19.2East"_s << u"19.2East"_s;
    QTest::newRow("nothing else") << 192 << u"19.2E"_s << u"19.2E"_s;
    QTest::newRow("no position") << 192 << u"Astra"_s << u"Astra"_s;
    // Longitude 12 stands for 1.2E in the test, so "1.25E" does not match and is kept.
    QTest::newRow("a longer number") << 12 << u"1.25E Thor"_s << u"1.25E Thor"_s;
}

void TestChannelEdits::nameWithoutPosition()
{
    QFETCH(int, longitude);
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QCOMPARE(NameWithoutPosition(longitude, name), shown);
}

void TestChannelEdits::keysAndTexts()
{
    // Keys are "S" plus the four-digit longitude, with "TP" and the transponder number added for a
    // transponder.
    QCOMPARE(SatelliteKey(130), u"S0130"_s);
    QCOMPARE(TransponderKey(130, 5), u"S0130TP5"_s);
    QCOMPARE(SatelliteText(130, u"Hotbird"_s), u"[13.0E] Hotbird"_s);
    // Longitude is in tenths of a degree, so 5 shows as 0.5E; a position already in the name is
    // not shown twice.
    QCOMPARE(SatelliteText(5, u"Thor"_s), u"[0.5E] Thor"_s);
    QCOMPARE(SatelliteText(192, u"19.2E Astra 1N/1"_s), u"[19.2E] Astra 1N/1"_s);
    QCOMPARE(TransponderText(5, 11013, 27500, 0), u"TP5 (11013 MHz,27500 KS,Vertical)"_s);
    // Frequency and symbol rate are padded to five characters. A six-digit frequency is expected
    // to show only its last five digits, so 123456 shows as 23456.
    QCOMPARE(TransponderText(12, 3880, 2200, 1), u"TP12 ( 3880 MHz, 2200 KS,Horizontal)"_s);
    QCOMPARE(TransponderText(1, 123456, 27500, 0), u"TP1 (23456 MHz,27500 KS,Vertical)"_s);
    // ParseKey reverses the key formats, and "R" parses as the root.
    const NodeKey transponder = ParseKey(u"S0130TP15"_s);
    QCOMPARE(int(transponder.kind), int(NodeKey::Transponder));
    QCOMPARE(transponder.longitude, 130);
    QCOMPARE(transponder.transportNo, 15);
    const NodeKey satellite = ParseKey(u"S0000"_s);
    QCOMPARE(int(satellite.kind), int(NodeKey::Satellite));
    QCOMPARE(satellite.longitude, 0);
    QCOMPARE(int(ParseKey(u"R"_s).kind), int(NodeKey::Root));
}

void TestChannelEdits::addShiftsWithFavourites()
{
    Channels f;
    f.addRange(kTV, 130, 1, 10, u"A"_s);
    f.addRange(kRadio, 130, 1, 3, u"R"_s);
    for (int n : {4, 5, 10})
        f.favorite(1, kTV, n);
    f.favorite(2, kRadio, 3);
    NewService service;
    service.longitude = 192;
    service.transportNo = 2;
    service.channelNo = 5;
    service.name = u"New's"_s;
    service.serviceID = 77;
    service.lock = true;
    service.audioMode = 2;
    service.audioVol = 40;
    // Adding at 5 moves TV A5-A10 up to 6-11; favourites follow their services, so they still name
    // A4, A5 and A10.
    QVERIFY(!Add(f.store(), kTV, service));
    QStringList expected = names(u"A"_s, 1, 4) << u"New's"_s;
    expected << names(u"A"_s, 5, 10);
    QCOMPARE(f.services(kTV), numbered(expected));
    QCOMPARE(f.favorites(kTV), QStringList({u"1:A4"_s, u"1:A5"_s, u"1:A10"_s}));
    QCOMPARE(f.services(kRadio), numbered(names(u"R"_s, 1, 3)));
    QCOMPARE(f.favorites(kRadio), QStringList({u"2:R3"_s}));
    // Joined as 192, 2, 77, lock/scramble/skip "100", audio mode 2, volume 40, ttxPID 0, PCN 0;
    // the apostrophe in "New's" is stored too.
    QCOMPARE(f.value(u"SELECT Longitude||','||TransportNo||','||ServiceID||','||ParentLock||Scramble||Skip||','||"
                     u"audio_mode||','||AudioVol||','||ttxPID||','||PCN FROM SatService WHERE ChannelNo=5 AND "
                     u"ServiceType=0"_s),
             u"192,2,77,100,2,40,0,0"_s);
}

void TestChannelEdits::addFirstOfSatellite()
{
    Channels f;
    f.addRange(kTV, 130, 1, 3, u"A"_s);
    f.favorite(1, kTV, 1);
    // A satellite without services of the type has no range of its own.
    QCOMPARE(GetMaxChannelNo(f.store(), 192, kTV), 0);
    // Adding 192's first service at 1 shifts 130's A1-A3 to 2-4, and A1's favourite follows it.
    NewService service;
    service.longitude = 192;
    service.transportNo = 1;
    service.channelNo = 1;
    service.name = u"B"_s;
    QVERIFY(!Add(f.store(), kTV, service));
    QCOMPARE(f.services(kTV), QStringList({u"1:B"_s, u"2:A1"_s, u"3:A2"_s, u"4:A3"_s}));
    QCOMPARE(f.favorites(kTV), QStringList({u"1:A1"_s}));
    // 5 is one past the last number (4), so the service is appended at the end.
    service.channelNo = 5;
    service.name = u"C"_s;
    QVERIFY(!Add(f.store(), kTV, service));
    QCOMPARE(f.services(kTV).last(), u"5:C"_s);
}

void TestChannelEdits::addRefusesNumbersOutsideTheList()
{
    Channels f;
    f.addRange(kTV, 130, 1, 3, u"A"_s);
    // With 1-3 present, 0, -1 and 5 all lie outside 1 to last + 1; Add returns an error each time
    // and nothing changes.
    for (int number : {0, -1, 5}) {
        NewService service;
        service.longitude = 130;
        service.transportNo = 1;
        service.channelNo = number;
        QVERIFY(Add(f.store(), kTV, service));
    }
    QCOMPARE(f.services(kTV), numbered(names(u"A"_s, 1, 3)));
}

void TestChannelEdits::removeSelected()
{
    Channels f;
    f.addRange(kTV, 130, 1, 10, u"A"_s);
    f.addRange(kRadio, 130, 1, 4, u"R"_s);
    for (int n : {2, 3, 6, 9})
        f.favorite(1, kTV, n);
    f.favorite(3, kTV, 9);
    f.favorite(1, kRadio, 3);
    // Removing 3, 6 and 7 closes the gaps. The favourites of 3 and 6 are dropped, and those of 2
    // and 9 follow their services, including 9's membership in list 3.
    QVERIFY(!Remove(f.store(), kTV, {3, 6, 7}));
    QCOMPARE(f.services(kTV), numbered(QStringList({u"A1"_s, u"A2"_s, u"A4"_s, u"A5"_s, u"A8"_s, u"A9"_s,
                                                    u"A10"_s})));
    QCOMPARE(f.favorites(kTV), QStringList({u"1:A2"_s, u"1:A9"_s, u"3:A9"_s}));
    QCOMPARE(f.services(kRadio), numbered(names(u"R"_s, 1, 4)));
    QCOMPARE(f.favorites(kRadio), QStringList({u"1:R3"_s}));
}

void TestChannelEdits::clearByNode_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("longitude");
    QTest::addColumn<int>("transportNo");
    QTest::addColumn<QStringList>("tv");
    QTest::addColumn<QStringList>("radio");
    QTest::addColumn<QStringList>("radioFavorites");
    // TV: A1-A2 on 130 TP1, A3 on 130 TP2, B4 on 192. Radio the same, R.
    const QStringList tv{u"1:A1"_s, u"2:A2"_s, u"3:A3"_s, u"4:B4"_s};
    // Radio is named like TV but with Q4 on 192; radio favourites are R2 and Q4 in list 1, and TV
    // has B4 in list 1.
    const QStringList radio{u"1:R1"_s, u"2:R2"_s, u"3:R3"_s, u"4:Q4"_s};
    const QStringList radioFavorites{u"1:R2"_s, u"1:Q4"_s};
    QTest::newRow("radio root") << int(kRadio) << -1 << -1 << tv << QStringList() << QStringList();
    // Clearing radio on 130 removes R1-R3 and R2's favourite, and Q4 is renumbered to 1.
    QTest::newRow("radio satellite") << int(kRadio) << 130 << -1 << tv << QStringList({u"1:Q4"_s})
                                     << QStringList({u"1:Q4"_s});
    // Clearing 130/TP1 removes R1 and R2, so R3 becomes 1 and Q4 becomes 2.
    QTest::newRow("radio transponder") << int(kRadio) << 130 << 1 << tv << QStringList({u"1:R3"_s, u"2:Q4"_s})
                                       << QStringList({u"1:Q4"_s});
    // Clearing TV on 192 removes B4 and its favourite, and leaves all radio data as it was.
    QTest::newRow("tv satellite") << int(kTV) << 192 << -1 << QStringList({u"1:A1"_s, u"2:A2"_s, u"3:A3"_s})
                                  << radio << radioFavorites;
}

void TestChannelEdits::clearByNode()
{
    QFETCH(int, type);
    QFETCH(int, longitude);
    QFETCH(int, transportNo);
    QFETCH(QStringList, tv);
    QFETCH(QStringList, radio);
    QFETCH(QStringList, radioFavorites);
    Channels f;
    for (int t : {kTV, kRadio}) {
        const QString prefix = t == kTV ? u"A"_s : u"R"_s;
        f.add(t, 130, 1, 1, prefix + u"1"_s);
        f.add(t, 130, 1, 2, prefix + u"2"_s);
        f.add(t, 130, 2, 3, prefix + u"3"_s);
        f.add(t, 192, 1, 4, (t == kTV ? u"B"_s : u"Q"_s) + u"4"_s);
    }
    f.favorite(1, kRadio, 2);
    f.favorite(1, kRadio, 4);
    f.favorite(1, kTV, 4);
    // In the data, -1 stands for no satellite or no transponder, passed as nullopt.
    const std::optional<int> l = longitude < 0 ? std::nullopt : std::optional<int>(longitude);
    const std::optional<int> t = transportNo < 0 ? std::nullopt : std::optional<int>(transportNo);
    QVERIFY(!Clear(f.store(), type, l, t));
    QCOMPARE(f.services(kTV), tv);
    QCOMPARE(f.services(kRadio), radio);
    QCOMPARE(f.favorites(kRadio), radioFavorites);
    // B4's TV favourite survives every radio clear, and the only TV row clears 192, which removes
    // it.
    QCOMPARE(f.favorites(kTV), type == kTV ? QStringList() : QStringList({u"1:B4"_s}));
}

void TestChannelEdits::moveTo_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("order");
    // Moving 7 to 3 pushes 3-6 down by one; moving 2 to 8 pulls 3-8 up by one.
    QTest::newRow("7 to 3") << 7 << 3
                            << QStringList({u"A1"_s, u"A2"_s, u"A7"_s, u"A3"_s, u"A4"_s, u"A5"_s, u"A6"_s, u"A8"_s,
                                            u"A9"_s});
    QTest::newRow("2 to 8") << 2 << 8
                            << QStringList({u"A1"_s, u"A3"_s, u"A4"_s, u"A5"_s, u"A6"_s, u"A7"_s, u"A8"_s, u"A2"_s,
                                            u"A9"_s});
    // Moving to the same number, to beyond the last number or to 0 leaves the order as it was, and
    // the call still reports success.
    QTest::newRow("same") << 4 << 4 << names(u"A"_s, 1, 9);
    QTest::newRow("outside the list") << 4 << 10 << names(u"A"_s, 1, 9);
    QTest::newRow("to 0") << 4 << 0 << names(u"A"_s, 1, 9);
}

void TestChannelEdits::moveTo()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QStringList, order);
    Channels f;
    f.addRange(kTV, 130, 1, 9, u"A"_s);
    f.addRange(kRadio, 130, 1, 9, u"R"_s);
    for (int n : {2, 3, 7})
        f.favorite(1, kTV, n);
    f.favorite(2, kRadio, 7);
    // The highest TV number over all satellites (-1) is passed as the upper bound of the move.
    QVERIFY(!MoveChannelTo(f.store(), kTV, from, to, GetMaxChannelNo(f.store(), -1, kTV)));
    QCOMPARE(f.services(kTV), numbered(order));
    QStringList favorites;
    // The expected favourites are A2, A3 and A7 in their new order, since favourites follow their
    // services.
    for (const QString &name : order)
        if (name == u"A2"_s || name == u"A3"_s || name == u"A7"_s)
            favorites << u"1:"_s + name;
    QCOMPARE(f.favorites(kTV), favorites);
    QCOMPARE(f.services(kRadio), numbered(names(u"R"_s, 1, 9)));
    QCOMPARE(f.favorites(kRadio), QStringList({u"2:R7"_s}));
}

void TestChannelEdits::stepWrapsWithinSatellite_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("target");
    // Satellite 130 holds 1-3 and 10-12, satellite 192 holds 4-9.
    QTest::newRow("down from the last wraps") << 9 << 1 << 4;
    QTest::newRow("up from the first wraps") << 4 << -1 << 9;
    QTest::newRow("down") << 5 << 1 << 6;
    QTest::newRow("up") << 6 << -1 << 5;
}

void TestChannelEdits::stepWrapsWithinSatellite()
{
    QFETCH(int, current);
    QFETCH(int, step);
    QFETCH(int, target);
    Channels f;
    f.addRange(kTV, 130, 1, 3, u"A"_s);
    f.addRange(kTV, 192, 4, 9, u"B"_s);
    // Satellite 130 holds two separate ranges, so wrapping has to stay within 192's own block,
    // 4-9, and not use the type's first and last numbers.
    f.addRange(kTV, 130, 10, 12, u"A"_s);
    QCOMPARE(StepTarget(f.store(), kTV, 192, current, step), target);
    QVERIFY(!MoveChannelTo(f.store(), kTV, current, target, GetMaxChannelNo(f.store(), -1, kTV)));
    if (current == 9 && step == 1) {
        // The last of 4-9 becomes 4, and the old 4-8 become 5-9.
        QCOMPARE(f.services(kTV).mid(3, 6),
                 QStringList({u"4:B9"_s, u"5:B4"_s, u"6:B5"_s, u"7:B6"_s, u"8:B7"_s, u"9:B8"_s}));
    }
    // After any step, the twelve numbers must still be distinct and run from 1 to 12.
    QCOMPARE(f.value(u"SELECT COUNT(DISTINCT ChannelNo)||'/'||MIN(ChannelNo)||'-'||MAX(ChannelNo) FROM SatService"_s),
             u"12/1-12"_s);
    // A satellite that has no services gives 0.
    QCOMPARE(StepTarget(f.store(), kTV, 282, 1, 1), 0);
}

void TestChannelEdits::maxAndMin()
{
    Channels f;
    // An empty store gives 0 for both the highest and the lowest number.
    QCOMPARE(GetMaxChannelNo(f.store(), -1, kTV), 0);
    QCOMPARE(GetMinChannelNo(f.store(), -1, kTV), 0);
    f.addRange(kTV, 130, 1, 3, u"A"_s);
    f.addRange(kTV, 192, 4, 6, u"B"_s);
    f.addRange(kRadio, 192, 1, 8, u"R"_s);
    // -1 covers every satellite. Each query counts only its own type, so radio's 1-8 on 192 do not
    // affect TV.
    QCOMPARE(GetMaxChannelNo(f.store(), -1, kTV), 6);
    QCOMPARE(GetMaxChannelNo(f.store(), 130, kTV), 3);
    QCOMPARE(GetMinChannelNo(f.store(), 192, kTV), 4);
    QCOMPARE(GetMaxChannelNo(f.store(), 192, kRadio), 8);
    QCOMPARE(GetMinChannelNo(f.store(), 282, kTV), 0);
}

// The grid's rows are read from SQLite directly, a cell equal to the one
// above it sharing that one's text: every cell must still read as Qt's SQL
// driver gives it, whatever stood above it.
void TestChannelEdits::displayRowsReadAsTheDriverGivesThem()
{
    Channels f;
    // The columns have no declared type, so SQLite keeps each value's own type, such as the text
    // "2" next to the number 2.
    f.exec(u"CREATE TEMP TABLE tmpMixed (a, b, c)"_s);
    // Rows repeat values from the row above, and change type, null or emptiness between rows, to
    // test the reuse of the text from the cell above.
    const QList<QVariantList> rows{
        {1, u"Y"_s, QVariant()},
        {1, u"Y"_s, 2.5},
        {2, u"N"_s, 2.5},
        {u"2"_s, u"N"_s, 7}, // the text "2" below the number 2
        {QVariant(), QString(u""_s), u"7"_s},
        {QVariant(), u"\u00dcber"_s, 1e20},
        {-5, u"\u00dcber"_s, 0.1},
        {-5, u"Y"_s, QVariant()},
    };
    for (const QVariantList &row : rows)
        f.exec(u"INSERT INTO tmpMixed VALUES (?,?,?)"_s, row);
    // The suffix is appended to the query, hence its leading blank.
    const std::optional<DisplayRows> read = ReadDisplayRows(f.store(), u"tmpMixed"_s, u" ORDER BY rowid"_s);
    QVERIFY(read);
    QCOMPARE(read->fields, QStringList({u"a"_s, u"b"_s, u"c"_s}));
    QSqlQuery query(f.store().database());
    // The expected strings come from Qt's driver reading the same rows, not from fixed text.
    QVERIFY(query.exec(u"SELECT a, b, c FROM tmpMixed ORDER BY rowid"_s));
    QList<QStringList> expected;
    while (query.next())
        expected.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString()});
    // Guards that every inserted row was read back, so that an empty result cannot pass the
    // comparison below.
    QCOMPARE(expected.size(), rows.size());
    QCOMPARE(read->rows, expected);
}

QTEST_MAIN(TestChannelEdits)
#include "test_channeledits.moc"
