// SPDX-License-Identifier: GPL-3.0-or-later
#include "storefixture.h"

#include "store/records.h"
#include "store/recordsfile.h"

#include <QTest>

#include <cstring>

using namespace Qt::Literals::StringLiterals;

// What the records loader and saver must never lose: the bytes of names
// nobody edited, and word of what a load could not take in.
class TestKeepingData : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void uneditedNamesKeepTheirBytes();
    void editedNamesAreWrittenFromTheirText();
    void loadTellsWhetherItWasWhole_data();
    void loadTellsWhetherItWasWhole();
    void droppedSatellitesAreReported();
};

namespace {

// Copies text up to its first NUL, then pads with NUL bytes to size or cuts it to size, giving a
// fixed-width name field; bytes("News  ", 20) is six bytes followed by fourteen NULs.
QByteArray bytes(const char *text, int size)
{
    QByteArray out(text, qsizetype(std::strlen(text)));
    out.resize(size, '\0');
    return out;
}

// The LNB and DiSEqC values are fixed, so only number, longitude, name and transponder count vary;
// transponders is written as the count, and it has to match the transponder records appended after
// this one.
records::Satellite satellite(int satNo, int longitude, const QByteArray &name, int transponders)
{
    records::Satellite s;
    s.satNo = satNo;
    s.longitude = longitude;
    s.name = name;
    s.lnb = 9750;
    s.lnbHi = 10600;
    s.lnbType = 2;
    s.diseqc = 5;
    s.transponderCount = transponders;
    return s;
}

// The frequency is 11000 plus the number, so transponder 1 gets 11001.
records::Transponder transponder(int number, int services)
{
    records::Transponder t;
    t.transportNo = number;
    t.frequency = 11000 + number;
    t.symbolRate = 27500;
    t.diseqc = 5;
    t.serviceCount = services;
    return t;
}

// The service ID is 100 plus the channel, so channel 3 gets 103.
records::Service service(int channelNo, const QByteArray &name)
{
    records::Service s;
    s.channelNo = channelNo;
    s.name = name;
    s.serviceId = 100 + channelNo;
    s.vidPid = 0x100;
    s.audPid = 0x101;
    return s;
}

// A database whose names are all of the kinds the display cannot say
// exactly: two-byte characters, a selector name, trailing blanks, a byte
// without a Windows-1252 character, bytes after the first NUL.
QByteArray trickyRecords()
{
    // The counts match the records appended below: two satellites, two transponders, and the four
    // services of the first transponder. The "complete" data row expects this file to load whole.
    records::Info info;
    info.satellites = 2;
    info.transponders = 2;
    info.services = 4;
    QByteArray out = records::encode(info);
    out += records::encode(satellite(1, 192, bytes("Astra \x81 ", 16), 1));
    out += records::encode(transponder(1, 4));
    out += records::encode(service(1, bytes("Ulm-Allg\xE4", 20)));
    out += records::encode(service(2, bytes("\x13\x41\x42\xC4\xE3\xB5\xA1", 20)));
    QByteArray afterNul = bytes("News  ", 20);
    // The name "News  " fills bytes 0-5 and NUL padding starts at byte 6, so byte 12 lies past the
    // first NUL; the display shows only "News", and only a byte-for-byte save keeps it.
    afterNul[12] = '\x7F';
    out += records::encode(service(3, afterNul));
    out += records::encode(service(4, bytes("\xC9\xCF\xBA\xA3 TV", 20)));
    // The literal is split so that the hex escape stops after E9; "\xE9bird" would take the b and
    // d into the escape. The 8 bytes of text leave bytes 8-15 as padding, and byte 14 gets an 'x'
    // past the first NUL.
    QByteArray hotbird = bytes("Hot\xE9" "bird", 16);
    hotbird[14] = 'x';
    out += records::encode(satellite(2, 130, hotbird, 1));
    // Zero services ends satellite 2, so the file ends right after this 16-byte record.
    out += records::encode(transponder(1, 0));
    return out;
}

} // namespace

// Loads names the display can only approximate, checks the text they show, then checks that saves
// give back the loaded bytes unchanged, even after edits to other columns.
void TestKeepingData::uneditedNamesKeepTheirBytes()
{
    StoreFixture f;
    const QByteArray original = trickyRecords();
    testsupport::writeFile(f.dir.folder() + u"in.bin"_s, original);
    // A load that works returns a non-empty string, and the prompt stays silent.
    QVERIFY(!LoadRecordsFile(f.prompt, f.dir.folder() + u"in.bin"_s, *f.store).isEmpty());
    QCOMPARE(f.prompt.texts(), QStringList());
    // Shown as the loading rule says...
    QCOMPARE(f.column(u"SELECT ServiceName FROM SatService ORDER BY ChannelNo"_s),
             QStringList({u"Ulm-Allg-"_s, u"----"_s, u"News"_s, u"--"_s + u" TV"_s}));
    // Satellite names show their 0x81 byte as U+0081 and the trailing blank trimmed, while service
    // names show dashes where the loading rule has no character.
    QCOMPARE(f.column(u"SELECT SatName FROM SatNetwork ORDER BY SatNo"_s),
             QStringList({u"Astra \u0081"_s, u"Hot\u00e9bird"_s}));
    // ... and saved as they came, byte for byte.
    QVERIFY(SaveRecordsFile(f.prompt, f.dir.folder() + u"out.bin"_s, *f.store));
    // Comparing hex with separators lets a failure point at the byte that differs.
    QCOMPARE(testsupport::readFile(f.dir.folder() + u"out.bin"_s).toHex(' '), original.toHex(' '));

    // Edits of other columns and of other rows leave them alone.
    f.exec(u"UPDATE SatService SET ServiceID=999 WHERE ChannelNo=1"_s);
    // The LNB edit on satellite 2 and the ServiceID edit on channel 1 touch the rows that hold the
    // names checked below, but not the name columns.
    f.exec(u"UPDATE SatNetwork SET LNB=5150 WHERE Longitude=130"_s);
    QVERIFY(SaveRecordsFile(f.prompt, f.dir.folder() + u"out.bin"_s, *f.store));
    const QByteArray again = testsupport::readFile(f.dir.folder() + u"out.bin"_s);
    // The first service record follows the 8-byte information, the 30-byte satellite and the
    // 16-byte transponder records, so it starts at 8+30+16 = 54; its name is its first 20 bytes.
    const int firstService = records::kInfoSize + records::kSatelliteSize + records::kTransponderSize;
    QCOMPARE(again.mid(firstService, 20), original.mid(firstService, 20));
    // Satellite 2 is the last satellite record and sits just before the final 16-byte transponder,
    // so it starts 16+30 bytes from the end; its 16-byte name must still carry the 'x' past the
    // NUL.
    QCOMPARE(records::decodeSatellite(again.constData() + again.size() - records::kTransponderSize
                                      - records::kSatelliteSize)
                 .name,
             original.mid(original.size() - records::kTransponderSize - records::kSatelliteSize, 16));
}

// Names given new text are saved from that text, padded with NULs to the field width. A name set
// to exactly what it already showed keeps its loaded bytes.
void TestKeepingData::editedNamesAreWrittenFromTheirText()
{
    StoreFixture f;
    testsupport::writeFile(f.dir.folder() + u"in.bin"_s, trickyRecords());
    QVERIFY(!LoadRecordsFile(f.prompt, f.dir.folder() + u"in.bin"_s, *f.store).isEmpty());
    f.exec(u"UPDATE SatService SET ServiceName='Ulm-Allgau' WHERE ChannelNo=1"_s);
    f.exec(u"UPDATE SatService SET ServiceName='News' WHERE ChannelNo=3"_s); // what it shows: not an edit
    f.exec(u"UPDATE SatNetwork SET SatName='Astra' WHERE Longitude=192"_s);
    QVERIFY(SaveRecordsFile(f.prompt, f.dir.folder() + u"out.bin"_s, *f.store));
    const QByteArray saved = testsupport::readFile(f.dir.folder() + u"out.bin"_s);
    const char *p = saved.constData() + records::kInfoSize;
    QCOMPARE(records::decodeSatellite(p).name, bytes("Astra", 16));
    p += records::kSatelliteSize + records::kTransponderSize;
    QCOMPARE(records::decodeService(p).name, bytes("Ulm-Allgau", 20));
    // Only the first six bytes are compared: the kept blanks of "News  " show that the stored text
    // was not re-encoded from "News".
    QCOMPARE(records::decodeService(p + 2 * records::kServiceSize).name.left(6), "News  "_ba);
}

void TestKeepingData::loadTellsWhetherItWasWhole_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<int>("services");
    const QByteArray full = trickyRecords();
    records::Info foreign;
    foreign.systemType = 1;
    QTest::newRow("complete") << full << true << 4;
    // The whole file is 8+30+16+4*44+30+16 = 276 bytes; cutting 50 leaves 226, inside service 4
    // (bytes 186-229), so three services are stored and the load is not whole.
    QTest::newRow("cut in a service") << full.left(full.size() - 50) << false << 3;
    // Only an information record that names system type 1: nothing is stored.
    QTest::newRow("another system type") << records::encode(foreign) << false << 0;
    // An empty file and half of the 8-byte information record are both expected to return a
    // non-empty string from the load, yet to report the load as not whole.
    QTest::newRow("no records at all") << QByteArray() << false << 0;
    QTest::newRow("half an information record") << full.left(4) << false << 0;
}

// Passing a RecordsLoadOutcome has the load fill whole, and the stored service count shows how far
// it got.
void TestKeepingData::loadTellsWhetherItWasWhole()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, whole);
    QFETCH(int, services);
    StoreFixture f;
    testsupport::writeFile(f.dir.folder() + u"in.bin"_s, file);
    RecordsLoadOutcome outcome;
    QVERIFY(!LoadRecordsFile(f.prompt, f.dir.folder() + u"in.bin"_s, *f.store, {}, &outcome).isEmpty());
    QCOMPARE(outcome.whole, whole);
    QCOMPARE(f.column(u"SELECT COUNT(*) FROM SatService"_s), QStringList({QString::number(services)}));
}

// Satellite 2 repeats longitude 192, so it is dropped together with its transponder and service
// "Two". Satellite 3 declares no transponders, so the file ends after it and the load still counts
// as whole.
void TestKeepingData::droppedSatellitesAreReported()
{
    records::Info info;
    info.satellites = 3;
    QByteArray file = records::encode(info);
    file += records::encode(satellite(1, 192, bytes("Astra", 16), 1));
    file += records::encode(transponder(1, 1));
    file += records::encode(service(1, bytes("One", 20)));
    file += records::encode(satellite(2, 192, bytes("Astra again", 16), 1));
    file += records::encode(transponder(1, 1));
    file += records::encode(service(2, bytes("Two", 20)));
    file += records::encode(satellite(3, 130, bytes("Hotbird", 16), 0));

    StoreFixture f;
    testsupport::writeFile(f.dir.folder() + u"in.bin"_s, file);
    RecordsLoadOutcome outcome;
    QVERIFY(!LoadRecordsFile(f.prompt, f.dir.folder() + u"in.bin"_s, *f.store, {}, &outcome).isEmpty());
    QVERIFY(outcome.whole);
    QCOMPARE(outcome.droppedSatellites, 1);
    QCOMPARE(outcome.droppedLongitudes, QList<int>({192}));
    // Longitude 192 is written in the message as 19.2E, in tenths of a degree.
    QCOMPARE(f.prompt.texts(),
             QStringList({u"1 satellite was not loaded because the longitude repeats an earlier satellite's "
                          u"(19.2E). The transponders and services of it were left out as well."_s}));
    QCOMPARE(f.column(u"SELECT SatName FROM SatNetwork ORDER BY SatNo"_s), QStringList({u"Astra"_s, u"Hotbird"_s}));
    QCOMPARE(f.column(u"SELECT ServiceName FROM SatService"_s), QStringList({u"One"_s}));
}

QTEST_GUILESS_MAIN(TestKeepingData)
#include "test_keepingdata.moc"
