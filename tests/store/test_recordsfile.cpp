// SPDX-License-Identifier: GPL-3.0-or-later
#include "lamedb.h"
#include "testdata.h"
#include "storefixture.h"
#include "store/records.h"
#include "store/recordsfile.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlRecord>
#include <QTest>

#include <utility>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

using namespace Qt::Literals::StringLiterals;

using Members = QList<std::pair<int, int>>; // list, system type

class TestRecordsFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();

    void missingFile();
    void fieldsLandInTheirColumnsAndComeBack();
    void missingNumbersTakeTheirPlace();
    void names_data();
    void names();
    void favoriteMaskOnLoad_data();
    void favoriteMaskOnLoad();
    void foreignSystemType();
    void knownLongitudeIsReadPast();
    void truncatedFile_data();
    void truncatedFile();
    void failingInsertIsReportedOnce();
    void loadStatusTexts();

    void savedNamesAreCut();
    void nullsSaveAsZero();
    void favoriteMaskOnSave_data();
    void favoriteMaskOnSave();
    void orphansAreLeftOutAndNotCounted();
    void emptyStore();
    void replacesReadOnlyFile();
    void saveRefused_data();
    void saveRefused();
    void failedWriteKeepsOldFile();

    void lamedbRoundTrip_data();
    void lamedbRoundTrip();

private:
    // Depends on m_f, which init creates before each test function runs.
    QString path(const QString &name) const { return m_f->dir.folder() + name; }
    // Writes bytes to in.bin and loads them. The tests expect the file path back when the file is
    // there, even if its content is rejected, and an empty string when it is missing.
    QString load(const QByteArray &bytes, const StatusCallback &status = {});
    // Saves without a message and returns the file.
    QByteArray save();

    // Recreated by init before every test function, so each test starts with an empty store and no
    // prompt messages.
    std::unique_ptr<StoreFixture> m_f;
};

namespace {

// Message titles: the tests use them to tell which step reported a problem.
const QString kLoadFileTitle = u"Load File to Database"_s;
const QString kSatelliteTitle = u"Load Satellite List to Database"_s;
const QString kChannelTitle = u"Load Channel to Database"_s;
const QString kSaveTitle = u"Save Database to File"_s;

// A transponder record followed by its services, in the order recordsFile writes them.
struct FileTransponder {
    records::Transponder record;
    QList<records::Service> services;
};

// A satellite record followed by its transponders, each with its own services.
struct FileSatellite {
    records::Satellite record;
    QList<FileTransponder> transponders;
};

records::Satellite satellite(int longitude, int satNo, const QByteArray &name = "Sat"_ba)
{
    records::Satellite s;
    s.name = name;
    s.longitude = longitude;
    s.satNo = satNo;
    return s;
}

records::Transponder transponder(int transportNo, int frequency = 11000)
{
    records::Transponder t;
    t.transportNo = transportNo;
    t.frequency = frequency;
    return t;
}

// favoriteBit is 1 whenever the mask is non-zero, the same rule favoriteMaskOnSave expects a save
// to follow.
records::Service service(const QByteArray &name, int type = 0, int channel = 0, int favoriteMask = 0)
{
    records::Service s;
    s.name = name;
    s.serviceType = type;
    s.channelNo = channel;
    s.favoriteMask = favoriteMask;
    s.favoriteBit = favoriteMask != 0 ? 1 : 0;
    return s;
}

// A records file with the counts filled in from what it holds.
QByteArray recordsFile(const QList<FileSatellite> &satellites, int systemType = 0)
{
    // Information fields in order: system type, satellites, transponders, services. The last two
    // are counted while the body is built.
    records::Info info{systemType, int(satellites.size()), 0, 0};
    QByteArray body;
    for (const FileSatellite &sat : satellites) {
        records::Satellite s = sat.record;
        // The counts in each record are set from the nested lists, so a record never disagrees
        // with the records written after it.
        s.transponderCount = int(sat.transponders.size());
        body += records::encode(s);
        for (const FileTransponder &tp : sat.transponders) {
            records::Transponder t = tp.record;
            t.serviceCount = int(tp.services.size());
            body += records::encode(t);
            for (const records::Service &record : tp.services)
                body += records::encode(record);
            ++info.transponders;
            info.services += int(tp.services.size());
        }
    }
    // The information record goes first in the file but can only be encoded once the loop has
    // added up its counts.
    return records::encode(info) + body;
}

// Every row of a query, its columns joined by '|'.
QStringList rows(Store &store, const QString &sql)
{
    // NULL is spelled out so it differs from an empty string. A failed query gives one "failed:"
    // row, so a comparison prints the error rather than an empty list.
    QSqlQuery query(store.database());
    QStringList out;
    if (!query.exec(sql))
        return {u"failed: "_s + query.lastError().text()};
    while (query.next()) {
        QStringList columns;
        for (int i = 0; i < query.record().count(); ++i)
            columns << (query.isNull(i) ? u"NULL"_s : query.value(i).toString());
        out << columns.join(u'|');
    }
    return out;
}

int count(Store &store, const QString &sql)
{
    // -1 when the scalar query gives no value, so it cannot pass for an empty table.
    return store.scalar(sql).value_or(QVariant(-1)).toInt();
}

} // namespace

void TestRecordsFile::init()
{
    m_f = std::make_unique<StoreFixture>();
}

QString TestRecordsFile::load(const QByteArray &bytes, const StatusCallback &status)
{
    testsupport::writeFile(path(u"in.bin"_s), bytes);
    return LoadRecordsFile(m_f->prompt, path(u"in.bin"_s), *m_f->store, status);
}

QByteArray TestRecordsFile::save()
{
    // The checks run in lambdas: QCOMPARE returns from a void function only.
    const bool saved = SaveRecordsFile(m_f->prompt, path(u"out.bin"_s), *m_f->store);
    // A failed check inside a lambda still marks the test failed, and save goes on to return the
    // file.
    [&] { QCOMPARE(m_f->prompt.texts(), QStringList()); }();
    [&] { QVERIFY(saved); }();
    return testsupport::readFile(path(u"out.bin"_s));
}

// ---------------------------------------------------------------- loading

void TestRecordsFile::missingFile()
{
    const QString missing = path(u"nothing.bin"_s);
    // A missing file gives an empty string and a message with the text shown, under the load-file
    // title.
    QCOMPARE(LoadRecordsFile(m_f->prompt, missing, *m_f->store), QString());
    QCOMPARE(m_f->prompt.texts(), QStringList{u"The file, "_s + missing + u", is not exist."_s});
    QCOMPARE(m_f->prompt.messages().first().title, kLoadFileTitle);
}

void TestRecordsFile::fieldsLandInTheirColumnsAndComeBack()
{
    records::Satellite s = satellite(192, 4, "Astra"_ba);
    s.lnb = 9750;
    s.lnbHi = 10600;
    s.control12V = 1;
    s.motorPosition = 22;
    s.diseqc = 4;
    s.lnbPower = 3;
    s.lnbType = 2;
    s.diseqcToneburst = 1;
    s.toneBurst = 2;
    records::Transponder t = transponder(2, 11494);
    t.localFrequency = 9750;
    t.symbolRate = 22000;
    t.polarization = 1;
    t.tone22K = 1;
    t.diseqc = 3;
    t.toneBurst = 2;
    t.orgNid = 1;
    t.tpid = 1093;
    // Mask 0x82 sets bits 1 and 7, so favourite lists 2 and 8 each get a row for TV channel 3.
    records::Service v = service("Das Erste"_ba, 0, 3, 0x82);
    v.serviceId = 28106;
    v.pmtPid = 100;
    v.pcrPid = 101;
    v.vidPid = 102;
    v.audPid = 103;
    v.ttxPid = 104;
    v.ac3Flag = 1;
    v.scramble = 1;
    v.hdtv = 1;
    v.audioChannel = 1;
    v.audioMode = 2;
    v.audioVol = 50;
    v.skip = 1;
    v.caSystemId = 1793;
    v.pcn = 7;
    // Every field gets a value of its own, so a field landing in the wrong column, or lost on
    // save, changes one of the comparisons below.
    const QByteArray file = recordsFile({{s, {{t, {v}}}}});

    QCOMPARE(load(file), path(u"in.bin"_s));
    QCOMPARE(m_f->prompt.texts(), QStringList());
    QCOMPARE(rows(*m_f->store,
                  u"SELECT SatNo, Longitude, SatName, LNBPower, LNBType, LNB, LNB_Hi, \"22KTone\", DiSEqC, Control12V, "
                  u"MotorPosition, DiSEqC_Toneburst, ToneBurst FROM SatNetwork"_s),
             QStringList{u"4|192|Astra|3|2|9750|10600|0|4|1|22|1|2"_s});
    QCOMPARE(rows(*m_f->store,
                  u"SELECT Longitude, TransportNo, Frequency, SymbolRate, Polarization, Control12V, Tone22K, DiSEqC, "
                  u"DiSEqC_Toneburst, ToneBurst, OrgNID, TPID, LocalFrequency FROM SatTransponder"_s),
             QStringList{u"192|2|11494|22000|1|0|1|3|0|2|1|1093|9750"_s});
    QCOMPARE(rows(*m_f->store,
                  u"SELECT Longitude, TransportNo, ServiceType, ChannelNo, ServiceName, ServiceID, pmtPID, pcrPID, "
                  u"vidPID, audPID, ttxPID, ParentLock, Scramble, Skip, AC3Flag, MultiAudio, HDTV, audio_channel, "
                  u"audio_mode, AudioVol, CASystemID, PCN FROM SatService"_s),
             QStringList{u"192|2|0|3|Das Erste|28106|100|101|102|103|104|0|1|1|1|0|1|1|2|50|1793|7"_s});
    QCOMPARE(rows(*m_f->store, u"SELECT * FROM FavoriteListMember ORDER BY ListNo"_s),
             (QStringList{u"2|0|0|3"_s, u"8|0|0|3"_s}));

    // Saving the loaded store gives back the file that was loaded, byte for byte.
    QCOMPARE(save(), file);
}

void TestRecordsFile::missingNumbersTakeTheirPlace()
{
    // A TV service already in the store counts for the numbering.
    m_f->exec(u"INSERT INTO SatService (Longitude, TransportNo, ServiceType, ChannelNo) VALUES (?, ?, ?, ?)"_s,
              {999, 1, 0, 9});
    // Each number the test expects in place of a 0 is one more than the rows of that kind already
    // stored: satellite 200 gets 2, transponder 0 gets 2, and B gets 3 after the preloaded row and
    // A. D gets 4 after three TV rows, though A also holds 4, and radio C gets 1.
    load(recordsFile({
        {satellite(100, 7),
         {{transponder(5), {service("A"_ba, 0, 4), service("B"_ba, 0, 0), service("C"_ba, 1, 0)}},
          {transponder(0), {service("D"_ba, 0, 0)}}}},
        {satellite(200, 0), {}},
    }));
    QCOMPARE(m_f->prompt.texts(), QStringList());
    QCOMPARE(rows(*m_f->store, u"SELECT SatNo, Longitude FROM SatNetwork ORDER BY rowid"_s),
             (QStringList{u"7|100"_s, u"2|200"_s}));
    QCOMPARE(rows(*m_f->store, u"SELECT TransportNo FROM SatTransponder ORDER BY rowid"_s),
             (QStringList{u"5"_s, u"2"_s}));
    QCOMPARE(rows(*m_f->store,
                  u"SELECT ServiceName, TransportNo, ServiceType, ChannelNo FROM SatService ORDER BY rowid"_s),
             (QStringList{u"NULL|1|0|9"_s, u"A|5|0|4"_s, u"B|5|0|3"_s, u"C|5|1|1"_s, u"D|2|0|4"_s}));
}

void TestRecordsFile::names_data()
{
    QTest::addColumn<QByteArray>("satelliteBytes");
    QTest::addColumn<QByteArray>("serviceBytes");
    QTest::addColumn<QString>("satelliteName");
    QTest::addColumn<QString>("serviceName");

    // Quotes and SQL-like text must be stored as they are.
    QTest::newRow("apostrophes") << "Astra's 19'2"_ba << "Tom's TV'); --"_ba << u"Astra's 19'2"_s
                                 << u"Tom's TV'); --"_s;
    // The literal is split so that \x13 is not read together with the hex digits after it. The
    // same split after \x40 in the next row keeps B a letter of its own.
    QTest::newRow("two-byte character set")
        << "Hot Bird"_ba << "\x13"
                            "ABCDEFG"_ba
        << u"Hot Bird"_s << u"----"_s;
    // A satellite name is Windows-1252 throughout; only service names know
    // two-byte characters.
    QTest::newRow("two-byte characters") << "Caf\xe9"_ba
                                         << "A\x81\x40"
                                            "B\xc8\xa1"_ba
                                         << u"Caf\u00e9"_s << u"A-B-"_s;
}

void TestRecordsFile::names()
{
    QFETCH(QByteArray, satelliteBytes);
    QFETCH(QByteArray, serviceBytes);
    QFETCH(QString, satelliteName);
    QFETCH(QString, serviceName);

    load(recordsFile({{satellite(10, 1, satelliteBytes), {{transponder(1), {service(serviceBytes, 0, 1)}}}}}));
    QCOMPARE(m_f->prompt.texts(), QStringList());
    QCOMPARE(rows(*m_f->store, u"SELECT SatName FROM SatNetwork"_s), QStringList{satelliteName});
    QCOMPARE(rows(*m_f->store, u"SELECT ServiceName FROM SatService"_s), QStringList{serviceName});
}

void TestRecordsFile::favoriteMaskOnLoad_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<QStringList>("members");

    // Bit n-1 of the mask stands for list n, so 0x05 gives lists 1 and 3, and 0x300 has only bits
    // 8 and 9 set, which name no list.
    QTest::newRow("lists 1 and 3") << 0x05 << QStringList{u"1|0|1|6"_s, u"3|0|1|6"_s};
    QTest::newRow("none") << 0 << QStringList();
    QTest::newRow("list 8") << 0x80 << QStringList{u"8|0|1|6"_s};
    QTest::newRow("bits past list 8") << 0x300 << QStringList();
}

void TestRecordsFile::favoriteMaskOnLoad()
{
    QFETCH(int, mask);
    QFETCH(QStringList, members);

    load(recordsFile({{satellite(10, 1), {{transponder(1), {service("R"_ba, 1, 6, mask)}}}}}));
    QCOMPARE(rows(*m_f->store, u"SELECT ListNo, SystemType, ServiceType, ChannelNo FROM FavoriteListMember "
                               u"ORDER BY ListNo"_s),
             members);
}

void TestRecordsFile::foreignSystemType()
{
    // System type 1 still returns the path, but nothing is stored, and one message appears under
    // the satellite-list title.
    const QString in = load(recordsFile({{satellite(10, 1), {{transponder(1), {service("X"_ba)}}}}}, 1));
    QCOMPARE(in, path(u"in.bin"_s));
    QCOMPARE(m_f->prompt.texts(), QStringList{u"The file is not a DVB-S database file!"_s});
    QCOMPARE(m_f->prompt.messages().first().title, kSatelliteTitle);
    QCOMPARE(count(*m_f->store, u"SELECT COUNT(*) FROM SatNetwork"_s), 0);
    QCOMPARE(count(*m_f->store, u"SELECT COUNT(*) FROM SatService"_s), 0);
}

void TestRecordsFile::knownLongitudeIsReadPast()
{
    // Satellite "Again" repeats 192, so it is skipped together with its two transponders and three
    // services. Loading goes on with satellite C, whose service C1 with channel 0 gets 2.
    load(recordsFile({
        {satellite(192, 1, "A"_ba), {{transponder(1), {service("A1"_ba, 0, 1)}}}},
        {satellite(192, 2, "Again"_ba),
         {{transponder(1), {service("B1"_ba, 0, 2), service("B2"_ba, 0, 3)}}, {transponder(2), {service("B3"_ba)}}}},
        {satellite(130, 3, "C"_ba), {{transponder(3, 12345), {service("C1"_ba, 0, 0)}}}},
    }));
    // Dropped, and said so once the load is done.
    QCOMPARE(m_f->prompt.texts(),
             QStringList{u"1 satellite was not loaded because the longitude repeats an earlier satellite's "
                         u"(19.2E). The transponders and services of it were left out as well."_s});
    QCOMPARE(rows(*m_f->store, u"SELECT SatName, Longitude FROM SatNetwork ORDER BY rowid"_s),
             (QStringList{u"A|192"_s, u"C|130"_s}));
    QCOMPARE(rows(*m_f->store, u"SELECT Longitude, TransportNo, Frequency FROM SatTransponder ORDER BY rowid"_s),
             (QStringList{u"192|1|11000"_s, u"130|3|12345"_s}));
    QCOMPARE(rows(*m_f->store,
                  u"SELECT ServiceName, Longitude, TransportNo, ChannelNo FROM SatService ORDER BY rowid"_s),
             (QStringList{u"A1|192|1|1"_s, u"C1|130|3|2"_s}));
}

void TestRecordsFile::truncatedFile_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QList<int>>("counts"); // satellites, transponders, services

    // Information 0-7; satellite 1 8-37: transponder 38-53 (services 54-97,
    // 98-141), transponder 142-157 (service 158-201); satellite 2 202-231:
    // transponder 232-247 (service 248-291).
    QTest::newRow("empty") << 0 << kSatelliteTitle << QList<int>{0, 0, 0};
    QTest::newRow("in the information") << 5 << kSatelliteTitle << QList<int>{0, 0, 0};
    // 120 falls inside service B (98-141): only A is stored, and the message carries the channel
    // title. A cut in or before a service uses that title; other cuts use the satellite title.
    QTest::newRow("in a service") << 120 << kChannelTitle << QList<int>{1, 1, 1};
    QTest::newRow("in a transponder") << 150 << kSatelliteTitle << QList<int>{1, 1, 2};
    // 202 ends exactly after service C, so all of satellite 1 is stored and satellite 2's record
    // is missing.
    QTest::newRow("satellite missing") << 202 << kSatelliteTitle << QList<int>{1, 2, 3};
    QTest::newRow("transponder missing") << 232 << kSatelliteTitle << QList<int>{2, 2, 3};
    QTest::newRow("service missing") << 248 << kChannelTitle << QList<int>{2, 3, 3};
}

void TestRecordsFile::truncatedFile()
{
    QFETCH(int, length);
    QFETCH(QString, title);
    QFETCH(QList<int>, counts);

    const QByteArray whole = recordsFile({
        {satellite(10, 1),
         {{transponder(1), {service("A"_ba), service("B"_ba)}}, {transponder(2), {service("C"_ba)}}}},
        {satellite(20, 2), {{transponder(1), {service("D"_ba)}}}},
    });
    // The total is 8 + 2*30 + 3*16 + 4*44 = 292, matching the byte map above.
    QCOMPARE(whole.size(), 292);

    QCOMPARE(load(whole.left(length)), path(u"in.bin"_s));
    // Every cut expects the same message text; only the title differs.
    QCOMPARE(m_f->prompt.texts(), QStringList{u"Error 62: Input past end of file"_s});
    QCOMPARE(m_f->prompt.messages().first().title, title);
    const QList<int> stored{count(*m_f->store, u"SELECT COUNT(*) FROM SatNetwork"_s),
                            count(*m_f->store, u"SELECT COUNT(*) FROM SatTransponder"_s),
                            count(*m_f->store, u"SELECT COUNT(*) FROM SatService"_s)};
    QCOMPARE(stored, counts);
}

void TestRecordsFile::failingInsertIsReportedOnce()
{
    // The trigger aborts every favourite insert. A (mask 1), B (mask 3) and C (mask 1) would add
    // four entries, yet only one message may appear, and all three services must still be stored.
    m_f->exec(u"CREATE TRIGGER refuse BEFORE INSERT ON FavoriteListMember BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    load(recordsFile({{satellite(10, 1),
                       {{transponder(1), {service("A"_ba, 0, 1, 1), service("B"_ba, 0, 2, 3)}},
                        {transponder(2), {service("C"_ba, 0, 3, 1)}}}}}));
    QCOMPARE(m_f->prompt.messages().size(), 1);
    QVERIFY2(m_f->prompt.texts().first().contains(u"refused"_s), qPrintable(m_f->prompt.texts().first()));
    QCOMPARE(m_f->prompt.messages().first().title, kChannelTitle);
    QCOMPARE(count(*m_f->store, u"SELECT COUNT(*) FROM SatService"_s), 3);
}

void TestRecordsFile::loadStatusTexts()
{
    QStringList texts;
    load(recordsFile({
             {satellite(10, 1), {{transponder(1), {service("A"_ba)}}, {transponder(2), {}}}},
             {satellite(20, 2), {}},
         }),
         [&texts](const QString &text) { texts << text; });
    // One text per satellite and one per transponder, each counting within its parent. Satellite 2
    // has no transponders, so only its own text appears, and an empty text ends the run.
    QCOMPARE(texts, (QStringList{u"Load satellite 1/2..."_s, u"Load satellite 1/2, TP 1/2..."_s,
                                 u"Load satellite 1/2, TP 2/2..."_s, u"Load satellite 2/2..."_s, QString()}));
}

// ----------------------------------------------------------------- saving

void TestRecordsFile::savedNamesAreCut()
{
    m_f->exec(u"INSERT INTO SatNetwork (SatNo, Longitude, SatName) VALUES (?, ?, ?)"_s,
              {1, 10, u"Satellite name of 24 chr"_s});
    m_f->exec(u"INSERT INTO SatTransponder (Longitude, TransportNo) VALUES (?, ?)"_s, {10, 1});
    m_f->exec(u"INSERT INTO SatService (Longitude, TransportNo, ServiceName) VALUES (?, ?, ?)"_s,
              {10, 1, u"A service name of 28 letters"_s});
    const QByteArray file = save();
    // One record of each kind: 8 + 30 + 16 + 44 = 98 bytes. The 24-character satellite name is cut
    // to its 16-byte field, and the 28-character service name to its 20-byte field.
    QCOMPARE(file.size(), 8 + 30 + 16 + 44);
    QCOMPARE(records::decodeSatellite(file.constData() + 8).name, "Satellite name o"_ba);
    QCOMPARE(records::decodeService(file.constData() + 54).name, "A service name of 28"_ba);
}

void TestRecordsFile::nullsSaveAsZero()
{
    m_f->exec(u"INSERT INTO SatNetwork (Longitude) VALUES (?)"_s, {5});
    m_f->exec(u"INSERT INTO SatTransponder (Longitude, TransportNo) VALUES (?, ?)"_s, {5, 1});
    m_f->exec(u"INSERT INTO SatService (Longitude, TransportNo) VALUES (?, ?)"_s, {5, 1});
    records::Satellite s = satellite(5, 0, {});
    s.transponderCount = 1;
    records::Transponder t = transponder(1, 0);
    t.serviceCount = 1;
    // NULL columns are written as zero bytes; only the counts the file structure needs are
    // non-zero.
    QCOMPARE(save(), records::encode(records::Info{0, 1, 1, 1}) + records::encode(s) + records::encode(t)
                         + records::encode(records::Service()));
}

void TestRecordsFile::favoriteMaskOnSave_data()
{
    QTest::addColumn<Members>("members");
    QTest::addColumn<int>("mask");

    // 130 = 2 + 128: bit 1 for list 2 and bit 7 for list 8.
    QTest::newRow("lists 2 and 8") << Members{{2, 0}, {8, 0}} << 130;
    QTest::newRow("none") << Members{} << 0;
    // Two entries in one list set the same bit, so the mask is 1.
    QTest::newRow("twice in one list") << Members{{1, 0}, {1, 0}} << 1;
    // Entries of system type 1 and list 9, which has no bit, leave the mask at 0.
    QTest::newRow("other system, list past 8") << Members{{1, 1}, {9, 0}} << 0;
}

void TestRecordsFile::favoriteMaskOnSave()
{
    QFETCH(Members, members);
    QFETCH(int, mask);

    m_f->exec(u"INSERT INTO SatNetwork (SatNo, Longitude) VALUES (?, ?)"_s, {1, 10});
    m_f->exec(u"INSERT INTO SatTransponder (Longitude, TransportNo) VALUES (?, ?)"_s, {10, 1});
    m_f->exec(u"INSERT INTO SatService (Longitude, TransportNo, ServiceType, ChannelNo) VALUES (?, ?, ?, ?)"_s,
              {10, 1, 0, 1});
    const QString member = u"INSERT INTO FavoriteListMember (ListNo, SystemType, ServiceType, ChannelNo) "
                           u"VALUES (?, ?, ?, ?)"_s;
    // Members of other services leave this one alone.
    m_f->exec(member, {3, 0, 1, 1});
    m_f->exec(member, {4, 0, 0, 2});
    for (const auto &[list, system] : members)
        m_f->exec(member, {list, system, 0, 1});

    // 54 is the offset of the first service record: 8 + 30 + 16.
    const records::Service s = records::decodeService(save().constData() + 54);
    QCOMPARE(s.favoriteMask, mask);
    QCOMPARE(s.favoriteBit, mask != 0 ? 1 : 0);
}

void TestRecordsFile::orphansAreLeftOutAndNotCounted()
{
    m_f->exec(u"INSERT INTO SatNetwork (SatNo, Longitude) VALUES (?, ?)"_s, {1, 10});
    m_f->exec(u"INSERT INTO SatTransponder (Longitude, TransportNo) VALUES (?, ?)"_s, {10, 1});
    m_f->exec(u"INSERT INTO SatTransponder (Longitude, TransportNo) VALUES (?, ?)"_s, {20, 1});
    const QString service = u"INSERT INTO SatService (Longitude, TransportNo, ServiceName) VALUES (?, ?, ?)"_s;
    m_f->exec(service, {10, 1, u"kept"_s});
    m_f->exec(service, {10, 2, u"no transponder"_s});
    m_f->exec(service, {20, 1, u"no satellite"_s});

    // The counts describe the records that follow, so the file reads back
    // whole; the user hears what had no place in it.
    QVERIFY(SaveRecordsFile(m_f->prompt, path(u"out.bin"_s), *m_f->store));
    // Service "no transponder" refers to transponder 2 of 10, which does not exist. Service "no
    // satellite" and transponder 20/1 sit under longitude 20, which has no satellite; the service
    // is counted among the channels.
    QCOMPARE(m_f->prompt.texts(),
             QStringList{u"1 transponder(s) without their satellite and 2 channel(s) without their transponder "
                         u"were left out of the file."_s});
    const QByteArray file = testsupport::readFile(path(u"out.bin"_s));
    QCOMPARE(file.size(), 8 + 30 + 16 + 44);
    const records::Info info = records::decodeInfo(file.constData());
    // The counts describe only the records written, one of each, so a later load reads the file
    // whole.
    QCOMPARE((QList<int>{info.satellites, info.transponders, info.services}), (QList<int>{1, 1, 1}));
    QCOMPARE(records::serviceName(records::decodeService(file.constData() + 54).name), u"kept"_s);
}

void TestRecordsFile::emptyStore()
{
    // With no rows, the file is just the 8-byte information record with every field 0.
    QCOMPARE(save(), QByteArray(8, '\0'));
}

void TestRecordsFile::replacesReadOnlyFile()
{
    testsupport::writeFile(path(u"out.bin"_s), "old"_ba);
    QFile::setPermissions(path(u"out.bin"_s), QFileDevice::ReadOwner);
    // A read-only file at the target is replaced, and the save reports nothing.
    QCOMPARE(save(), QByteArray(8, '\0'));
    // Nothing of the old file stays behind.
    QCOMPARE(QDir(m_f->dir.folder()).entryList({u"out.bin*"_s}, QDir::Files), QStringList{u"out.bin"_s});
}

void TestRecordsFile::saveRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message"); // its start

    // A folder cannot be deleted, even by root: the nearest thing to a
    // read-only file the tests can make.
    QTest::newRow("folder in the way")
        << u"out.bin"_s
        << u"Access denided!!\nThe Application Directory is read only, please change its attribute."_s;
    QTest::newRow("no such folder") << u"missing/out.bin"_s << u"Error 75: "_s;
}

void TestRecordsFile::saveRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, message);

    // A folder named out.bin is made in both rows; for "no such folder" the target is inside a
    // folder that does not exist, and the kept file checks that nothing under out.bin was touched.
    QDir(m_f->dir.folder()).mkdir(u"out.bin"_s);
    testsupport::writeFile(path(u"out.bin/keep"_s), "kept"_ba);
    QVERIFY(!SaveRecordsFile(m_f->prompt, path(name), *m_f->store));
    QCOMPARE(m_f->prompt.messages().size(), 1);
    // The message text is compared as the program gives it.
    QVERIFY2(m_f->prompt.texts().first().startsWith(message), qPrintable(m_f->prompt.texts().first()));
    QCOMPARE(m_f->prompt.messages().first().title, kSaveTitle);
    QCOMPARE(testsupport::readFile(path(u"out.bin/keep"_s)), "kept"_ba);
}

void TestRecordsFile::failedWriteKeepsOldFile()
{
#ifdef Q_OS_UNIX
    // A file size limit fails the write the way a full disk does.
    m_f->exec(u"INSERT INTO SatNetwork (SatNo, Longitude) VALUES (?, ?)"_s, {1, 10});
    m_f->exec(u"INSERT INTO SatTransponder (Longitude, TransportNo) VALUES (?, ?)"_s, {10, 1});
    m_f->exec(u"INSERT INTO SatService (Longitude, TransportNo) VALUES (?, ?)"_s, {10, 1});
    testsupport::writeFile(path(u"out.bin"_s), "old"_ba);
    QFile::setPermissions(path(u"out.bin"_s), QFileDevice::ReadOwner);

    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // A 50-byte limit is below the 98 bytes of this save, so the write fails partway.
    const rlimit small{50, limit.rlim_max};
    // Without ignoring SIGXFSZ, writing past the limit would end the process instead of failing
    // the write.
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const bool saved = SaveRecordsFile(m_f->prompt, path(u"out.bin"_s), *m_f->store);
    // The limit and the handler are put back before any check, so a failing check does not leave
    // the test run limited.
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, handler);

    QVERIFY(!saved);
    QCOMPARE(m_f->prompt.messages().size(), 1);
    QVERIFY2(m_f->prompt.texts().first().startsWith(u"Error "_s), qPrintable(m_f->prompt.texts().first()));
    QCOMPARE(m_f->prompt.messages().first().title, kSaveTitle);
    // The old content, its read-only permission, and a single out.bin entry with no leftover file
    // all have to survive the failed save.
    QCOMPARE(testsupport::readFile(path(u"out.bin"_s)), "old"_ba);
    QVERIFY(!(QFile::permissions(path(u"out.bin"_s)) & QFileDevice::WriteOwner));
    QCOMPARE(QDir(m_f->dir.folder()).entryList({u"out.bin*"_s}, QDir::Files), QStringList{u"out.bin"_s});
#else
    QSKIP("needs a file size limit");
#endif
}

// ------------------------------------------------------------------- both

void TestRecordsFile::lamedbRoundTrip_data()
{
    QTest::addColumn<bool>("field");
    QTest::newRow("ours") << false;
    QTest::newRow("field data") << true;
}

void TestRecordsFile::lamedbRoundTrip()
{
    QFETCH(bool, field);
    QString lamedb = testsupport::lamedbPath();
    // Field data is optional: with no such file the row is skipped, with the reason from
    // noFieldData.
    if (field) {
        lamedb = testsupport::fieldDataFile(u"lamedb"_s);
        if (lamedb.isEmpty())
            QSKIP(testsupport::noFieldData(u"lamedb"_s).constData());
    }
    const QByteArray original = testsupport::lamedbRecords(lamedb);
    QVERIFY(!original.isEmpty());
    QCOMPARE(load(original), path(u"in.bin"_s));
    QCOMPARE(m_f->prompt.texts(), QStringList());
    const records::Info info = records::decodeInfo(original.constData());
    // Every service counted in the information record must be stored, so a load that stops early
    // is noticed.
    QCOMPARE(count(*m_f->store, u"SELECT COUNT(*) FROM SatService"_s), info.services);

    const QByteArray saved = save();
    // Sizes are compared first, so a length difference shows plainly before the byte comparison.
    QCOMPARE(saved.size(), original.size());
    // Byte for byte: names nobody edited keep the bytes they came with, the
    // two-byte characters among them.
    QVERIFY(saved == original);

    // A second fresh store loads the saved file; its tables must match the first store row for
    // row.
    StoreFixture second;
    testsupport::writeFile(path(u"again.bin"_s), saved);
    QCOMPARE(LoadRecordsFile(second.prompt, path(u"again.bin"_s), *second.store), path(u"again.bin"_s));
    QCOMPARE(second.prompt.texts(), QStringList());
    for (const QString &sql : {u"SELECT * FROM SatNetwork ORDER BY rowid"_s,
                               u"SELECT * FROM SatTransponder ORDER BY rowid"_s,
                               u"SELECT * FROM SatService ORDER BY rowid"_s,
                               u"SELECT * FROM FavoriteListMember ORDER BY rowid"_s}) {
        const QStringList first = rows(*m_f->store, sql);
        // Only the favourites table may be empty; the other tables must have rows, or the
        // comparison would prove nothing.
        QVERIFY(!first.isEmpty() || sql.contains(u"Favorite"_s));
        QCOMPARE(rows(*second.store, sql), first);
    }
}

QTEST_GUILESS_MAIN(TestRecordsFile)
#include "test_recordsfile.moc"
