// SPDX-License-Identifier: GPL-3.0-or-later
#include "interchange/bouquets.h"
#include "interchange/databasediff.h"
#include "interchange/databasesnapshot.h"
#include "interchange/enigma2export.h"
#include "interchange/importer.h"
#include "interchange/lamedbfile.h"
#include "interchange/satellitesxml.h"
#include "interchange/servicelistimport.h"
#include "lamedb.h"
#include "scriptedprompt.h"
#include "document/databasedocument.h"
#include "store/favoritelists.h"
#include "store/records.h"
#include "store/recordsfile.h"
#include "store/store.h"
#include "store/valuetables.h"
#include "testdata.h"
#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace interchange;

namespace {

// A store of its own in dir, with the eight favourite lists as start-up
// makes them.
std::unique_ptr<Store> freshStore(const QString &dir, const QString &name)
{
    // Messages from creating the store and filling the lists go to a local prompt that nothing
    // reads. none.ini is never written here, so the names are whatever ReadFavoriteNames gives for
    // that absent file. Returns null if either step fails.
    ScriptedPrompt quiet;
    std::unique_ptr<Store> store = CreateStore(quiet, QDir(dir).filePath(name + u".db"_s));
    if (store && !FillFavoriteLists(quiet, *store, ReadFavoriteNames(QDir(dir).filePath(u"none.ini"_s))))
        return nullptr;
    return store;
}

// A failing statement marks the current test failed with the store's error text. The calling test
// function still keeps running after this returns.
void exec(Store &store, const QString &sql, const QVariantList &values = {})
{
    if (const SqlStatus failed = store.exec(sql, values))
        QTest::qFail(qPrintable(failed->text()), __FILE__, __LINE__);
}

// A channel name as it comes back: what the files cannot carry made "?",
// then in ASCII letters and cut to a record's 20, as every import writes it.
QString nameAfterRoundTrip(const QString &name)
{
    // Trims the name, then turns every control character into "?". For example, "Line\nBreak"
    // becomes "Line?Break" before asciiName, the 20-character cut and a final trim.
    QString mended = name.trimmed();
    for (QChar &c : mended)
        if (c.category() == QChar::Other_Control)
            c = u'?';
    return asciiName(mended).left(20).trimmed();
}

// What both enigma2 formats carry of a database, one line per entry.
QStringList carried(const DatabaseSnapshot &db)
{
    // Satellite names are compared as asciiName cut to 16 and trimmed.
    QStringList out;
    for (const SatelliteRow &s : db.satellites)
        out << u"sat %1 %2 %3"_s.arg(s.satNo).arg(s.longitude).arg(asciiName(s.name).left(16).trimmed());
    for (const TransponderRow &t : db.transponders)
        out << u"tp %1/%2 %3 %4 %5 %6:%7"_s.arg(t.longitude)
                   .arg(t.transportNo)
                   .arg(t.frequency)
                   .arg(t.symbolRate)
                   .arg(t.polarization)
                   .arg(t.orgNid)
                   .arg(t.tpid);
    // lastList becomes the highest favourite list number that any channel belongs to. Lists after
    // it are neither compared nor expected back.
    int lastList = 0;
    for (const ChannelRow &c : db.channels) {
        const bool tv = c.serviceType == 0;
        // Flags that depend on one another are compared only where they mean something. AC3 counts
        // only with a nonzero audio PID, the CA system only when scrambled, and HD only for TV.
        out << u"ch %1:%2 [%3] on %4/%5 sid=%6 pcr=%7 vid=%8 aud=%9 ttx=%10 ac3=%11 ca=%12:%13 hd=%14 fav=%15"_s
                   .arg(c.serviceType)
                   .arg(c.channelNo)
                   .arg(nameAfterRoundTrip(c.name))
                   .arg(c.longitude)
                   .arg(c.transportNo)
                   .arg(c.serviceId)
                   .arg(c.pcrPid)
                   .arg(c.vidPid)
                   .arg(c.audPid)
                   .arg(c.ttxPid)
                   .arg(c.ac3 && c.audPid ? 1 : 0)
                   .arg(c.scramble)
                   .arg(c.scramble ? c.caSystemId : 0)
                   .arg(tv ? c.hdtv : 0)
                   .arg(c.favorites);
        // The scan runs from the top list down and stops at the current lastList. The first bit
        // found is the highest one. For example, a mask of 0b101 with lastList 0 sets lastList to
        // 3 and ends the loop.
        for (int n = kFavoriteLists; n > lastList; --n)
            if (c.favorites & (1 << (n - 1)))
                lastList = n;
    }
    // List names come by index n for list n + 1, as an empty string if the snapshot has fewer
    // names.
    for (int n = 0; n < lastList; ++n)
        out << u"list %1 %2"_s.arg(n + 1).arg(db.favoriteNames.value(n));
    return out;
}

// Exports the store into folder and imports that into a fresh store.
std::unique_ptr<Store> roundTrip(Store &source, const QString &dir, Enigma2Export *exported = nullptr,
                                 ImportReport *imported = nullptr)
{
    // The export is written into dir/receiver and read back from there. The files go through the
    // disk, not straight from memory.
    const Enigma2Export files = BuildEnigma2Export(ReadSnapshot(source));
    QString error;
    const QString folder = QDir(dir).filePath(u"receiver"_s);
    if (!WriteFilesTogether(folder, files.files, &error)) {
        qWarning("%s", qPrintable(error));
        return nullptr;
    }
    const auto read = ReadServiceListFiles(QDir(folder).filePath(u"lamedb"_s), &error);
    // The target store is always named target.db in dir, so each dir serves a single round trip.
    std::unique_ptr<Store> target = freshStore(dir, u"target"_s);
    if (!read || !target)
        return nullptr;
    // The out-parameters are filled only once the import has run. Failure to write, read or create
    // the store returns null with them untouched. A failed import returns null after they are
    // filled.
    const ImportReport report = ImportServiceList(*target, *read);
    if (exported)
        *exported = files;
    if (imported)
        *imported = report;
    return report.failed ? nullptr : std::move(target);
}

// Gives the bytes of the first exported file with that name, or empty bytes if there is none.
QByteArray fileOf(const Enigma2Export &e, const QString &name)
{
    for (const ExportFile &f : e.files)
        if (f.name == name)
            return f.bytes;
    return {};
}

// A small database: two satellites (one west), a transponder with its ids
// and one without, channels with the flags both formats share.
void smallDatabase(Store &store)
{
    // Longitude 3300 is the western satellite. The second transponder has OrgNID and TPID 0.
    exec(store, u"INSERT INTO SatNetwork (SatNo,Longitude,SatName,LNBType,LNB,LNB_Hi) VALUES "
                u"(1,192,'Astra 1KR',2,9750,10600),(2,3300,'Hispasat',2,9750,10600)"_s);
    exec(store, u"INSERT INTO SatTransponder (Longitude,TransportNo,Frequency,SymbolRate,Polarization,OrgNID,TPID) "
                u"VALUES (192,1,11362,22000,1,1,1101),(3300,1,12092,27500,0,0,0)"_s);
    // Three rows set up the special cases. The second row puts a line break in a name, which the
    // export mends. The last row sits on TransportNo 9, which has no transponder, so it is counted
    // but left out of the files.
    exec(store, u"INSERT INTO SatService (Longitude,TransportNo,ServiceType,ChannelNo,ServiceName,ServiceID,pmtPID,"
                u"pcrPID,vidPID,audPID,ttxPID,Scramble,AC3Flag,HDTV,CASystemID) VALUES "
                u"(192,1,0,1,'Das Erste HD',10301,5100,5101,5101,5106,0,1,1,1,1794),"
                u"(3300,1,0,2,'Line' || char(10) || 'Break',77,0,0,0,0,0,0,0,0,0),"
                u"(192,1,1,1,'Bayern 1',28400,0,0,0,601,0,0,0,0,0),"
                u"(192,9,0,3,'Nowhere',5,0,0,0,0,0,0,0,0,0)"_s);
    exec(store, u"UPDATE FavoriteList SET ListName='News & Sport' WHERE ListNo=2"_s);
    // List 2 gets one TV and one radio member, both on channel 1. List 1 stays empty.
    exec(store, u"INSERT INTO FavoriteListMember VALUES (2,0,0,1),(2,0,1,1)"_s);
}

} // namespace

class TestRoundTrip : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before any test function.
    void initTestCase() { BuildValueTables(); }
    void writesReceiverFiles();
    void roundTripKeepsWhatBothFormatsCarry_data();
    void roundTripKeepsWhatBothFormatsCarry();
    void bouquetsOnTheWayIn();
    void bouquetReferencesByType();
    void runawayBouquetsAreBounded();
    void eachServiceHasItsOwnReference();
    void exportIsNeverHalfWritten();
    void comparesDatabases();
    void readsRecordsAsTheStoreLoadsThem();
};

// The files as a receiver reads them, line for line where it matters.
void TestRoundTrip::writesReceiverFiles()
{
    QTemporaryDir dir;
    std::unique_ptr<Store> store = freshStore(dir.path(), u"small"_s);
    QVERIFY(store);
    smallDatabase(*store);
    const Enigma2Export e = BuildEnigma2Export(ReadSnapshot(*store));
    QCOMPARE(e.tvChannels, 2);
    QCOMPARE(e.radioChannels, 1);
    QCOMPARE(e.channelsWithoutTransponder, 1);
    QCOMPARE(e.namesMended, 1);
    QCOMPARE(e.favoriteBouquets, 2); // list 1 is empty, but keeps list 2 in its place

    const QString lamedb = QString::fromUtf8(fileOf(e, u"lamedb"_s));
    // Version 4: a transponders section first, each transponder as a key line, a tab-indented "s"
    // line and "/".
    QVERIFY(lamedb.startsWith(u"eDVB services /4/\ntransponders\n"_s));
    // The namespace: the position, then frequency and polarisation (H = 0).
    QVERIFY2(lamedb.contains(u"00c02c62:044d:0001\n\ts 11362000:22000000:0:0:192:2:0\n/\n"_s), qPrintable(lamedb));
    // West of 180.0E the position is written negative, as enigma2 does.
    QVERIFY(lamedb.contains(u"0ce4af3c:0000:0000\n\ts 12092000:27500000:1:0:-300:2:0\n/\n"_s));
    // The Das Erste HD row's flags show up in the lamedb service entry: its type field reads 25,
    // and a C: entry follows the c: PID entries.
    QVERIFY(lamedb.contains(u"283d:00c02c62:044d:0001:25:0\nDas Erste HD\np:,c:0013ed,c:0413f2,c:0313ed,C:0702\n"_s));
    QVERIFY(lamedb.contains(u"\nLine?Break\n"_s));
    QVERIFY(lamedb.contains(u"6ef0:00c02c62:044d:0001:2:0\nBayern 1\np:,c:010259\n"_s));
    // The channel without a transponder is written nowhere.
    QVERIFY(!lamedb.contains(u"Nowhere"_s));

    // lamedb5 beside it: the same, one line each.
    const QString lamedb5 = QString::fromUtf8(fileOf(e, u"lamedb5"_s));
    QVERIFY(lamedb5.startsWith(u"eDVB services /5/\n"_s));
    QVERIFY2(lamedb5.contains(u"\nt:0ce4af3c:0000:0000,s:12092000:27500000:1:0:-300:2:0\n"_s), qPrintable(lamedb5));
    QVERIFY(lamedb5.contains(
        u"\ns:283d:00c02c62:044d:0001:25:0:0,\"Das Erste HD\",p:,c:0013ed,c:0413f2,c:0313ed,C:0702\n"_s));
    // Our reader takes both back alike, the west position as 30.0W.
    const auto four = lamedb::parseBytes(fileOf(e, u"lamedb"_s));
    const auto five = lamedb::parseBytes(fileOf(e, u"lamedb5"_s));
    QVERIFY(four && five);
    QCOMPARE(five->version, 5);
    QCOMPARE(five->transponders.size(), four->transponders.size());
    QCOMPARE(five->services.size(), four->services.size());
    // Both readers turn the -300 in the files back into the stored 3300.
    QCOMPARE(four->transponders.value(1).position, 3300);
    QCOMPARE(five->transponders.value(1).position, 3300);
    for (qsizetype i = 0; i < four->services.size(); ++i) {
        QCOMPARE(five->services[i].name, four->services[i].name);
        QCOMPARE(five->services[i].type, four->services[i].type);
        QCOMPARE(five->services[i].pids, four->services[i].pids);
    }

    // list 1 is written even though it is empty, so News & Sport stays the third entry. That
    // bouquet's file name is its list name in lower case, with " & " made "_".
    QCOMPARE(QString::fromUtf8(fileOf(e, u"bouquets.tv"_s)),
             u"#NAME Bouquets (TV)\n"
             u"#SERVICE 1:7:1:0:0:0:0:0:0:0:FROM BOUQUET \"userbouquet.all.tv\" ORDER BY bouquet\n"
             u"#SERVICE 1:7:1:0:0:0:0:0:0:0:FROM BOUQUET \"userbouquet.fav1.tv\" ORDER BY bouquet\n"
             u"#SERVICE 1:7:1:0:0:0:0:0:0:0:FROM BOUQUET \"userbouquet.news_sport.tv\" ORDER BY bouquet\n"_s);
    QCOMPARE(QString::fromUtf8(fileOf(e, u"userbouquet.news_sport.tv"_s)),
             u"#NAME News & Sport\n#SERVICE 1:0:19:283D:44D:1:C02C62:0:0:0:\n"_s);
    QCOMPARE(QString::fromUtf8(fileOf(e, u"userbouquet.all.radio"_s)),
             u"#NAME All Radio\n#SERVICE 1:0:2:6EF0:44D:1:C02C62:0:0:0:\n"_s);
    // List 2 also has a radio member, so it gets a radio bouquet of its own.
    QVERIFY(fileOf(e, u"bouquets.radio"_s).contains("1:7:2:0:0:0:0:0:0:0:FROM BOUQUET \"userbouquet.news_sport.radio\""));

    // Our own reader and the public list's format agree on the satellites.
    const auto xml = satellitesxml::parse(fileOf(e, u"satellites.xml"_s));
    QVERIFY(xml);
    QCOMPARE(xml->satellites.size(), 2);
    QCOMPARE(xml->satellites[1].name, u"Hispasat"_s);
    QCOMPARE(xml->satellites[1].longitude, 3300);
    // The file has -300, and the parser gives back 3300.
    QVERIFY(fileOf(e, u"satellites.xml"_s).contains("position=\"-300\""));
    QCOMPARE(xml->satellites[0].transponders.value(0).frequency, 11362);
    QCOMPARE(xml->satellites[0].transponders.value(0).polarization, 1);
}

void TestRoundTrip::roundTripKeepsWhatBothFormatsCarry_data()
{
    QTest::addColumn<bool>("field");
    QTest::newRow("ours") << false;
    QTest::newRow("field data") << true;
}

// A database exported and imported into an empty one comes back with its
// satellites, transponders, channels, order and favourite lists.
void TestRoundTrip::roundTripKeepsWhatBothFormatsCarry()
{
    QFETCH(bool, field);
    // The field-data row uses a lamedb from outside the test data if one is provided, and is
    // skipped otherwise.
    QString lamedbPath = testsupport::lamedbPath();
    if (field) {
        lamedbPath = testsupport::fieldDataFile(u"lamedb"_s);
        if (lamedbPath.isEmpty())
            QSKIP(testsupport::noFieldData(u"lamedb"_s).constData());
    }
    QTemporaryDir dir;
    const QString ssu = QDir(dir.path()).filePath(u"source.ssu"_s);
    QVERIFY(testsupport::writeLamedbDatabase(ssu, lamedbPath));
    std::unique_ptr<Store> source = freshStore(dir.path(), u"source"_s);
    ScriptedPrompt prompt;
    QVERIFY(document::OpenFile(prompt, ssu, *source, dir.path()));

    // What a user's database has beyond a receiver's scan: names, flags,
    // favourites, channels moved about.
    exec(*source, u"UPDATE SatNetwork SET SatName='Astra 1KR/1L' WHERE SatNo=1"_s);
    exec(*source, u"UPDATE SatNetwork SET SatName='Hot Bird' WHERE SatNo=2"_s);
    // HD, scrambling and a CA system are set on every fifth TV channel before the order is
    // reversed, so they end up scattered over the new order.
    exec(*source, u"UPDATE SatService SET HDTV=1, Scramble=1, CASystemID=1794 WHERE ServiceType=0 AND ChannelNo%5=1"_s);
    // Channel k of N becomes N + 1 - k; for N = 30, 1 becomes 30 and 30 becomes 1. Negating first
    // means that no number assigned along the way is one still held by another channel.
    exec(*source, u"UPDATE SatService SET ChannelNo=-ChannelNo WHERE ServiceType=0"_s);
    exec(*source, u"UPDATE SatService SET ChannelNo=(SELECT COUNT(*) FROM SatService WHERE ServiceType=0)+1+ChannelNo "
                  u"WHERE ServiceType=0"_s); // the TV list reversed
    // List 1 takes every channel number divisible by 3, of both kinds. List 3 takes the odd radio
    // channels, and the non-ASCII name checks that list names survive the files.
    exec(*source, u"INSERT INTO FavoriteListMember SELECT 1,0,ServiceType,ChannelNo FROM SatService "
                  u"WHERE ChannelNo%3=0"_s);
    exec(*source, u"INSERT INTO FavoriteListMember SELECT 3,0,ServiceType,ChannelNo FROM SatService "
                  u"WHERE ServiceType=1 AND ChannelNo%2=1"_s);
    exec(*source, u"UPDATE FavoriteList SET ListName=? WHERE ListNo=3"_s, {u"Radio für unterwegs"_s});
    // A service kept twice (the same ids and kind) is one service to a
    // receiver's bouquets: which copy is the favourite cannot be told.
    exec(*source, u"DELETE FROM FavoriteListMember WHERE EXISTS (SELECT 1 FROM SatService s, SatService t "
                  u"WHERE s.ServiceType=FavoriteListMember.ServiceType AND s.ChannelNo=FavoriteListMember.ChannelNo "
                  u"AND t.Longitude=s.Longitude AND t.TransportNo=s.TransportNo AND t.ServiceID=s.ServiceID "
                  u"AND t.ServiceType=s.ServiceType AND t.ChannelNo<>s.ChannelNo)"_s);
    const DatabaseSnapshot before = ReadSnapshot(*source);
    // More than 20 channels, so the comparison covers a real list and not only a few rows.
    QVERIFY(before.channels.size() > 20);

    ImportReport report;
    std::unique_ptr<Store> target = roundTrip(*source, dir.path(), nullptr, &report);
    QVERIFY(target);
    // The channel order must come from the bouquet. Lists 1 and 3 are used, so lastList is 3 and
    // three lists come back, the empty list 2 holding list 3 in its place.
    QVERIFY2(report.orderFromBouquet, qPrintable(report.summary()));
    QCOMPARE(report.favoriteLists, 3);
    QCOMPARE(report.bouquetEntriesMissing + report.bouquetProblems, 0);
    const QStringList expected = carried(before);
    const QStringList got = carried(ReadSnapshot(*target));
    // Lines are compared one by one first, so a failure shows the first line that differs. The
    // count is checked last.
    for (qsizetype i = 0; i < qMin(expected.size(), got.size()); ++i)
        QCOMPARE(got[i], expected[i]);
    QCOMPARE(got.size(), expected.size());
}

// Bouquets beside a foreign service list: the order from the bouquet that
// holds them all, favourite lists from the rest, and every fault counted.
void TestRoundTrip::bouquetsOnTheWayIn()
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    QVERIFY(QFile::copy(testsupport::lamedbPath(), QDir(folder).filePath(u"lamedb"_s)));
    // A reference to a service on the C00000 namespace, given its "sid:tsid:onid" in hex.
    const auto ref = [](const char *sidTsidOnid) {
        return u"#SERVICE 1:0:1:%1:C00000:0:0:0:\n"_s.arg(QString::fromLatin1(sidTsidOnid));
    };
    // The TV services of our list on 19.2E, their order turned about.
    QString all = u"#NAME Everything\n"_s;
    {
        const auto files = ReadServiceListFiles(QDir(folder).filePath(u"lamedb"_s), nullptr);
        QVERIFY(files);
        // The TV services, walked from last to first, so the bouquet holds them in reverse file
        // order. The three parts of the key fill the places after the service id, in the same
        // layout that ref uses.
        for (qsizetype i = files->services.services.size() - 1; i >= 0; --i) {
            const lamedb::Service &s = files->services.services[i];
            if (!s.isRadio())
                all += u"#SERVICE 1:0:1:%1:%2:%3:%4:0:0:0:\n"_s.arg(s.serviceId, 0, 16)
                           .arg((s.key >> 16) & 0xFFFF, 0, 16)
                           .arg(s.key & 0xFFFF, 0, 16)
                           .arg(s.key >> 32, 0, 16);
        }
    }
    testsupport::writeFile(QDir(folder).filePath(u"userbouquet.all.tv"_s), all.toUtf8());
    // News holds one service that exists, one whose ids match nothing, a marker, a line that
    // cannot be read, and a stream entry.
    testsupport::writeFile(QDir(folder).filePath(u"userbouquet.news.tv"_s),
                           (u"#NAME News\n"_s + ref("101:401:1") + ref("FFFF:1:1")
                            + u"#SERVICE 1:64:0:0:0:0:0:0:0:0::--- marker ---\n#SERVICE 1:0:zz\n"_s
                            + u"#SERVICE 4097:0:1:0:0:0:0:0:0:0:http%3a//stream:Stream\n"_s)
                               .toUtf8());
    QString list = u"#NAME Bouquets (TV)\n"_s;
    const auto line = [](const QString &name) {
        return u"#SERVICE 1:7:1:0:0:0:0:0:0:0:FROM BOUQUET \"%1\" ORDER BY bouquet\n"_s.arg(name);
    };
    // The order in bouquets.tv decides list numbers: News first, then the full list, then a name
    // leading out of the folder, a file that is not there, and B1 to B9.
    list += line(u"userbouquet.news.tv"_s) + line(u"userbouquet.all.tv"_s) + line(u"../../etc/passwd"_s)
        + line(u"userbouquet.gone.tv"_s);
    for (int n = 1; n <= 9; ++n) {
        testsupport::writeFile(QDir(folder).filePath(u"userbouquet.b%1.tv"_s.arg(n)),
                               (u"#NAME B%1\n"_s.arg(n) + ref("100:401:1")).toUtf8());
        list += line(u"userbouquet.b%1.tv"_s.arg(n));
    }
    testsupport::writeFile(QDir(folder).filePath(u"bouquets.tv"_s), list.toUtf8());

    const auto files = ReadServiceListFiles(QDir(folder).filePath(u"lamedb"_s), nullptr);
    QVERIFY(files);
    QCOMPARE(files->bouquets.problems, 3); // the path outside, the missing file, the unreadable line
    std::unique_ptr<Store> store = freshStore(folder, u"in"_s);
    exec(*store, u"INSERT INTO SatNetwork (SatNo,Longitude,SatName) VALUES (1,130,'Mine')"_s);
    // List 2 already has a member before the import.
    exec(*store, u"INSERT INTO FavoriteListMember VALUES (2,0,0,99)"_s); // list 2 is in use: keeps its name
    const ImportReport report = ImportServiceList(*store, *files);
    QVERIFY2(!report.failed, qPrintable(report.summary()));
    QVERIFY(report.orderFromBouquet);
    // B1 goes into list 2 without renaming it, so B2 lands in list 3. That makes 8 lists, and the
    // two bouquets past the eighth are left out.
    QCOMPARE(report.favoriteLists, 8);          // News, B1 ... B7
    QCOMPARE(report.bouquetsLeftOut, 2);        // B8, B9
    QCOMPARE(report.bouquetEntriesMissing, 1);  // FFFF:1:1
    // One entry from News and one from each of B1 to B7, for 8 in all.
    QCOMPARE(report.favoritesAdded, 8);
    QVERIFY(report.summary().contains(u"2 bouquets past the eighth left out"_s));

    const auto column = [&store](const QString &sql) {
        QStringList out;
        QSqlQuery query(store->database());
        query.exec(sql);
        while (query.next())
            out << query.value(0).toString();
        return out;
    };
    // The TV list in the bouquet's order: the last TV service of the file first.
    const QStringList tvNames = column(u"SELECT ServiceName FROM SatService WHERE ServiceType=0 ORDER BY ChannelNo"_s);
    // The full-list bouquet, walked backwards, puts the file's last TV service at channel 1.
    QCOMPARE(tvNames.value(0), u"Leerzeichen"_s);
    QCOMPARE(column(u"SELECT ListName FROM FavoriteList WHERE ListNo IN (1,2,3) ORDER BY ListNo"_s),
             QStringList({u"News"_s, u"FAV2"_s, u"B2"_s}));
    QCOMPARE(column(u"SELECT s.ServiceName FROM FavoriteListMember f JOIN SatService s ON s.ServiceType=f.ServiceType "
                    u"AND s.ChannelNo=f.ChannelNo WHERE f.ListNo=1"_s),
             QStringList{u"Nordlicht Zwei"_s});
    // The satellites.xml was not there: the new satellites are named by position.
    QCOMPARE(column(u"SELECT SatName FROM SatNetwork WHERE Longitude=192"_s), QStringList{u"19.2E"_s});
}

// enigma2 names a service in a bouquet by its ids and its type: a bouquet
// entry goes to the service of that type, not to another one of the same
// ids; a bouquet named in both bouquets.tv and bouquets.radio is one list;
// a second import adds no entry twice.
void TestRoundTrip::bouquetReferencesByType()
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    // Four services with the same ids and types 1, 25, 201 and 2, so only the type tells their
    // references apart.
    testsupport::writeFile(QDir(folder).filePath(u"lamedb"_s),
                           "eDVB services /4/\ntransponders\n"
                           "00c00000:0401:0001\n\ts 11229000:22000000:1:2:192:2:0\n/\nend\nservices\n"
                           "33fe:00c00000:0401:0001:1:0\nService 13310\np:\n"
                           "33fe:00c00000:0401:0001:25:0\nflimmit\np:\n"
                           "33fe:00c00000:0401:0001:201:0\nCAMPUS\np:\n"
                           "33fe:00c00000:0401:0001:2:0\nRadio\np:\n"
                           "end\n");
    const auto line = [](const QString &name, int type) {
        return u"#SERVICE 1:7:%1:0:0:0:0:0:0:0:FROM BOUQUET \"%2\" ORDER BY bouquet\n"_s.arg(type).arg(name);
    };
    testsupport::writeFile(QDir(folder).filePath(u"bouquets.tv"_s),
                           (line(u"userbouquet.fav.tv"_s, 1) + line(u"userbouquet.mix.mix"_s, 1)).toUtf8());
    testsupport::writeFile(QDir(folder).filePath(u"bouquets.radio"_s), line(u"userbouquet.mix.mix"_s, 2).toUtf8());
    // Reference types are written in hex: 19 is 25 (flimmit) and C9 is 201 (CAMPUS).
    testsupport::writeFile(QDir(folder).filePath(u"userbouquet.fav.tv"_s),
                           "#NAME Favs\n#SERVICE 1:0:19:33FE:401:1:C00000:0:0:0:\n"
                           "#SERVICE 1:0:C9:33FE:401:1:C00000:0:0:0:\n");
    // mix.mix is named in both bouquets.tv (type 1) and bouquets.radio (type 2). It must become
    // one list, Mixed, holding flimmit (type 19) and Radio (type 2).
    testsupport::writeFile(QDir(folder).filePath(u"userbouquet.mix.mix"_s),
                           "#NAME Mixed\n#SERVICE 1:0:19:33FE:401:1:C00000:0:0:0:\n"
                           "#SERVICE 1:0:2:33FE:401:1:C00000:0:0:0:\n");
    const auto files = ReadServiceListFiles(QDir(folder).filePath(u"lamedb"_s), nullptr);
    QVERIFY(files);
    std::unique_ptr<Store> store = freshStore(folder, u"in"_s);
    const ImportReport report = ImportServiceList(*store, *files);
    QVERIFY2(!report.failed, qPrintable(report.summary()));
    // Favs and Mixed give 2 lists with 2 entries each, for 4 added.
    QCOMPARE(report.favoriteLists, 2);
    QCOMPARE(report.favoritesAdded, 4);
    const auto column = [&store](const QString &sql) {
        QStringList out;
        QSqlQuery query(store->database());
        query.exec(sql);
        while (query.next())
            out << query.value(0).toString();
        return out;
    };
    const QString members = u"SELECT f.ListNo||' '||s.ServiceName FROM FavoriteListMember f JOIN SatService s "
                            u"ON s.ServiceType=f.ServiceType AND s.ChannelNo=f.ChannelNo ORDER BY f.ListNo, s.ServiceName"_s;
    const QStringList want{u"1 CAMPUS"_s, u"1 flimmit"_s, u"2 Radio"_s, u"2 flimmit"_s};
    QCOMPARE(column(members), want);
    QCOMPARE(column(u"SELECT ListName FROM FavoriteList WHERE ListNo<=2 ORDER BY ListNo"_s),
             QStringList({u"Favs"_s, u"Mixed"_s}));

    // The same folder again: nothing new, nothing twice.
    const ImportReport again = ImportServiceList(*store, *files);
    QCOMPARE(again.servicesAdded, 0);
    QCOMPARE(again.servicesUnchanged, 4);
    QCOMPARE(again.favoritesAdded, 0);
    QCOMPARE(again.favoritesPresent, 4);
    QCOMPARE(column(members), want);
}

// A bouquet file far larger than any receiver writes, and a bouquets.tv
// naming one bouquet over and over, are read in bounded time and memory:
// the large file is left out and counted, the other read once.
void TestRoundTrip::runawayBouquetsAreBounded()
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    QVERIFY(QFile::copy(testsupport::lamedbPath(), QDir(folder).filePath(u"lamedb"_s)));
    QFile huge(QDir(folder).filePath(u"userbouquet.huge.tv"_s));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    huge.write("#NAME Huge\n#SERVICE 1:0:1:100:401:1:C00000:0:0:0:\n");
    // The file is written with a real header and entry, then grown to 17 MB without writing its
    // data. That puts it past the 16 MB limit.
    QVERIFY(huge.resize(17 * 1024 * 1024)); // sparse
    huge.close();
    testsupport::writeFile(QDir(folder).filePath(u"userbouquet.news.tv"_s),
                           "#NAME News\n#SERVICE 1:0:1:101:401:1:C00000:0:0:0:\n");
    QByteArray list = "#NAME Bouquets (TV)\n#SERVICE 1:7:1:0:0:0:0:0:0:0:FROM BOUQUET \"userbouquet.huge.tv\" "
                      "ORDER BY bouquet\n";
    // 100000 references to the same news bouquet.
    for (int n = 0; n < 100000; ++n)
        list += "#SERVICE 1:7:1:0:0:0:0:0:0:0:FROM BOUQUET \"userbouquet.news.tv\" ORDER BY bouquet\n";
    testsupport::writeFile(QDir(folder).filePath(u"bouquets.tv"_s), list);

    QElapsedTimer timer;
    timer.start();
    const auto files = ReadServiceListFiles(QDir(folder).filePath(u"lamedb"_s), nullptr);
    QVERIFY(files);
    // The oversized file is the only problem counted. The repeated references are not problems.
    QCOMPARE(files->bouquets.problems, 1);
    QVERIFY(files->bouquets.reasons.contains(u"bouquet files over 16 MB, left out"_s));
    std::unique_ptr<Store> store = freshStore(folder, u"in"_s);
    const ImportReport report = ImportServiceList(*store, *files);
    QVERIFY2(!report.failed, qPrintable(report.summary()));
    // The reading and the import together must finish within 20 seconds.
    QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
    // The first 8 references each make a list, and every further one is counted as left out:
    // 100000 - 8.
    QCOMPARE(report.favoriteLists, 8);
    QCOMPARE(report.favoritesAdded, 8); // Nordlicht Zwei in each list, once
    QCOMPARE(report.bouquetsLeftOut, 100000 - 8);
}

// Channels the database cannot tell apart by ids and kind (one kept twice,
// services of other types with the same ids) each get a reference of their
// own, so that a receiver keeps them all and the favourites stay with the
// right one; what is left over is named in the report.
void TestRoundTrip::eachServiceHasItsOwnReference()
{
    QTemporaryDir dir;
    std::unique_ptr<Store> store = freshStore(dir.path(), u"twice"_s);
    QVERIFY(store);
    exec(*store, u"INSERT INTO SatNetwork (SatNo,Longitude,SatName) VALUES (1,192,'Astra')"_s);
    exec(*store, u"INSERT INTO SatTransponder (Longitude,TransportNo,Frequency,SymbolRate,Polarization,OrgNID,TPID) "
                 u"VALUES (192,1,11362,22000,1,1,1101)"_s);
    // Seven services share service id 5 on one transponder: three plain TV, two HD TV and two
    // radio. Only name, type and HD tell them apart.
    exec(*store, u"INSERT INTO SatService (Longitude,TransportNo,ServiceType,ChannelNo,ServiceName,ServiceID,HDTV) "
                 u"VALUES (192,1,0,1,'First',5,0),(192,1,0,2,'Second',5,0),(192,1,0,3,'Third',5,0),"
                 u"(192,1,0,4,'Sharp',5,1),(192,1,0,5,'Sharper',5,1),(192,1,1,1,'Radio',5,0),(192,1,1,2,'Radio 2',5,0)"_s);
    // Favourites sit on the second plain TV, the second HD TV and the second radio, exactly the
    // ones that need a type of their own.
    exec(*store, u"INSERT INTO FavoriteListMember VALUES (1,0,0,2),(1,0,0,5),(1,0,1,2)"_s);

    Enigma2Export exported;
    ImportReport imported;
    std::unique_ptr<Store> back = roundTrip(*store, dir.path(), &exported, &imported);
    QVERIFY(back);
    // Second, Sharper and Radio 2 get new types. Third has none left and keeps type 1 beside
    // First, which puts it in notApart.
    QCOMPARE(exported.typesChanged, 3);
    QCOMPARE(exported.notApart, QStringList{u"Third"_s});
    QVERIFY(exported.summary().contains(u"could not be told apart"_s));
    const QString lamedb = QString::fromUtf8(fileOf(exported, u"lamedb"_s));
    // The expected types in lamedb: First 1, Second 22, Third 1, Sharp 25, Sharper 31, Radio 2,
    // Radio 2 10.
    for (const QString &head : {u":1:0\nFirst\n"_s, u":22:0\nSecond\n"_s, u":1:0\nThird\n"_s, u":25:0\nSharp\n"_s,
                                u":31:0\nSharper\n"_s, u":2:0\nRadio\n"_s, u":10:0\nRadio 2\n"_s})
        QVERIFY2(lamedb.contains(head), qPrintable(head));
    // The bouquet references Second by its new type, 22, written in hex as 16.
    QVERIFY(fileOf(exported, u"userbouquet.fav1.tv"_s).contains("1:0:16:5:44D:1:C02C62:0:0:0:"));

    // Back in, the favourites are on the same channels.
    const auto favourites = [](Store &s) {
        QStringList out;
        QSqlQuery query(s.database());
        query.exec(u"SELECT f.ServiceType||' '||s.ServiceName||' '||s.HDTV FROM FavoriteListMember f JOIN SatService s "
                   u"ON s.ServiceType=f.ServiceType AND s.ChannelNo=f.ChannelNo ORDER BY f.ServiceType, f.ChannelNo"_s);
        while (query.next())
            out << query.value(0).toString();
        return out;
    };
    // The favourites come back on the same names, kinds and HD flags as in the source store.
    QCOMPARE(favourites(*back), favourites(*store));
    QCOMPARE(favourites(*back), QStringList({u"0 Second 0"_s, u"0 Sharper 1"_s, u"1 Radio 2 0"_s}));
}

// A failure while writing leaves the folder as it was; a second export
// replaces the files of the first one whole.
void TestRoundTrip::exportIsNeverHalfWritten()
{
    QTemporaryDir dir;
    const QList<ExportFile> files{{u"lamedb"_s, "new list"}, {u"bouquets.tv"_s, "new bouquets"}};
    QString error;

    const QString fresh = QDir(dir.path()).filePath(u"fresh"_s);
    // Writing into a folder that does not exist creates it. Afterwards only that folder is in dir,
    // with no temporary siblings.
    QVERIFY(WriteFilesTogether(fresh, files, &error));
    QCOMPARE(testsupport::readFile(QDir(fresh).filePath(u"bouquets.tv"_s)), QByteArray("new bouquets"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{u"fresh"_s});

    const QString used = QDir(dir.path()).filePath(u"used"_s);
    // A folder named bouquets.tv stands where a file must go. The write must fail with that name,
    // and the existing lamedb must keep its old bytes.
    QVERIFY(QDir().mkpath(QDir(used).filePath(u"bouquets.tv"_s))); // a folder where a file goes
    testsupport::writeFile(QDir(used).filePath(u"lamedb"_s), "old list");
    QVERIFY(!WriteFilesTogether(used, files, &error));
    QVERIFY(error.contains(u"bouquets.tv is a folder"_s));
    QCOMPARE(testsupport::readFile(QDir(used).filePath(u"lamedb"_s)), QByteArray("old list"));

    QVERIFY(QDir(QDir(used).filePath(u"bouquets.tv"_s)).removeRecursively());
    // With the folder gone, the same call replaces the old lamedb. The listing includes hidden
    // files, so any leftover temporary would show.
    QVERIFY(WriteFilesTogether(used, files, &error));
    QCOMPARE(testsupport::readFile(QDir(used).filePath(u"lamedb"_s)), QByteArray("new list"));
    QCOMPARE(QDir(used).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({u"bouquets.tv"_s, u"lamedb"_s})); // no temporaries left

    // Fails when the target's parent folders do not exist.
    QVERIFY(!WriteFilesTogether(QDir(dir.path()).filePath(u"no/such/folder"_s), files, &error));
}

void TestRoundTrip::comparesDatabases()
{
    QTemporaryDir dir;
    std::unique_ptr<Store> store = freshStore(dir.path(), u"a"_s);
    smallDatabase(*store);
    // Two channels with no ids on the same transponder, alike in everything but channel number.
    exec(*store, u"INSERT INTO SatService (Longitude,TransportNo,ServiceType,ChannelNo,ServiceName) VALUES "
                 u"(3300,1,0,4,'No Ids'),(3300,1,0,5,'No Ids')"_s);
    const DatabaseSnapshot a = ReadSnapshot(*store);
    // A snapshot compared with itself must show no difference.
    QVERIFY(CompareDatabases(a, a).equal());

    exec(*store, u"UPDATE SatNetwork SET SatName='Astra' WHERE Longitude=192"_s);
    exec(*store, u"UPDATE SatNetwork SET LNB=5150 WHERE Longitude=3300"_s);
    exec(*store, u"INSERT INTO SatNetwork (SatNo,Longitude,SatName) VALUES (3,130,'Hot Bird')"_s);
    // The transponder is renumbered, and its services follow, so the channel shows up as moved and
    // changed but keeps its transponder.
    exec(*store, u"UPDATE SatTransponder SET TransportNo=2, SymbolRate=27500 WHERE Longitude=192"_s);
    exec(*store, u"UPDATE SatService SET TransportNo=2 WHERE Longitude=192 AND TransportNo=1"_s);
    // ServiceID 10301 is only Das Erste HD. It is moved, renamed and given a new video PID at
    // once.
    exec(*store, u"UPDATE SatService SET ChannelNo=6, ServiceName='Das Erste', vidPID=5102 WHERE ServiceID=10301"_s);
    // Its favourite follows it to channel 6, so no favourites change is reported for it.
    exec(*store, u"UPDATE FavoriteListMember SET ChannelNo=6 WHERE ServiceType=0 AND ChannelNo=1"_s);
    exec(*store, u"DELETE FROM FavoriteListMember WHERE ServiceType=1"_s);
    // Removes the second of the two No Ids channels. It can be told from the first only by its
    // channel number.
    exec(*store, u"DELETE FROM SatService WHERE ChannelNo=5 AND ServiceType=0"_s);
    const DatabaseSnapshot b = ReadSnapshot(*store);

    const QStringList lines = DiffLines(CompareDatabases(a, b), false);
    // Each line is kind, change, item, first value and second value, joined by tabs. The item
    // keeps the first database's name, and the transponder label is frequency plus H or V.
    const QStringList want{
        u"satellite\trenamed\t19.2E Astra 1KR\tAstra 1KR\tAstra"_s,
        u"satellite\tchanged\t30.0W Hispasat\tLNB=9750\tLNB=5150"_s,
        u"satellite\tadded\t13.0E Hot Bird\t\t#3"_s,
        u"transponder\trenumbered\t19.2E 11362 H\t#1\t#2"_s,
        u"transponder\tchanged\t19.2E 11362 H\tSymbolRate=22000\tSymbolRate=27500"_s,
        u"channel\tmoved\tTV Das Erste HD (sid 10301, 19.2E 11362 H)\tTV 1\tTV 6"_s,
        u"channel\trenamed\tTV Das Erste HD (sid 10301, 19.2E 11362 H)\tDas Erste HD\tDas Erste"_s,
        u"channel\tchanged\tTV Das Erste HD (sid 10301, 19.2E 11362 H)\tvidPID=5101\tvidPID=5102"_s,
        u"channel\tremoved\tTV No Ids (30.0W 12092 V)\tTV 5\t"_s, // the second of two alike
        u"channel\tchanged\tRadio Bayern 1 (sid 28400, 19.2E 11362 H)\tfavourites=2\tfavourites=none"_s,
    };
    QCOMPARE(lines, want);
    // With true, the lines come out as CSV, starting with this header.
    QCOMPARE(DiffLines(CompareDatabases(a, b), true).value(0), u"Kind,Change,Item,First,Second"_s);
}

// diff reads the files' records without a store: it must see what loading
// them shows, numbers of 0, a repeated longitude and a cut-off file included.
void TestRoundTrip::readsRecordsAsTheStoreLoadsThem()
{
    QByteArray bytes = records::encode(records::Info{0, 3, 4, 5});
    // One helper per record kind encodes a record with only the fields these tests need. Service
    // names are padded with zero bytes to the record's size.
    const auto satellite = [](int longitude, int satNo, int transponders, const QString &name) {
        records::Satellite s;
        s.longitude = longitude;
        s.satNo = satNo;
        s.transponderCount = transponders;
        s.lnb = 9750;
        s.name = records::nameBytes(name, records::kSatelliteNameSize);
        return records::encode(s);
    };
    const auto transponder = [](int frequency, int number, int services) {
        records::Transponder t;
        t.frequency = frequency;
        t.transportNo = number;
        t.serviceCount = services;
        t.tpid = frequency;
        return records::encode(t);
    };
    const auto service = [](int type, int channel, int mask, const QByteArray &name) {
        records::Service v;
        v.serviceType = type;
        v.channelNo = channel;
        v.favoriteMask = mask;
        v.serviceId = channel + 100;
        v.name = name.leftJustified(records::kServiceNameSize, '\0');
        return records::encode(v);
    };
    // The first satellite has satNo 0 and transponder number 0. Its first service sits in two
    // lists (mask 0x101), and the second service's name begins with a control byte.
    bytes += satellite(192, 0, 2, u"Astra"_s) + transponder(11362, 0, 2) + service(0, 0, 0x101, "One")
        + service(0, 5, 0, "\x13\x41\x42\x43") + transponder(11000, 7, 1) + service(1, 0, 2, "Radio");
    // A second satellite at the same longitude 192. Its service, Dropped, must not reach either
    // result: the whole file gives 4 channels from its 5 services.
    bytes += satellite(192, 2, 1, u"Twice"_s) + transponder(12000, 1, 1) + service(0, 0, 0, "Dropped");
    bytes += satellite(130, 9, 1, u"Hot Bird"_s) + transponder(10992, 0, 1) + service(0, 0, 4, "Two");

    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(u"records.bin"_s);
    for (const bool cut : {false, true}) {
        // Cutting the last 10 bytes breaks the record of the final service, Two. That leaves 3
        // channels, and both satellites are still there.
        const QByteArray file = cut ? bytes.left(bytes.size() - 10) : bytes;
        testsupport::writeFile(path, file);
        std::unique_ptr<Store> store = freshStore(dir.path(), cut ? u"cut"_s : u"whole"_s);
        ScriptedPrompt prompt;
        // The load must return something non-empty for both files, the cut one included.
        QVERIFY(!LoadRecordsFile(prompt, path, *store).isEmpty());
        bool whole = true;
        // whole starts true and must end false exactly for the cut file.
        const DatabaseSnapshot direct = SnapshotFromRecords(file, &whole);
        QCOMPARE(whole, !cut);
        const DatabaseSnapshot loaded = ReadSnapshot(*store);
        // The records read without a store and what loading them into a store shows must give no
        // diff line at all.
        QCOMPARE(DiffLines(CompareDatabases(loaded, direct), false), QStringList());
        QCOMPARE(direct.channels.size(), loaded.channels.size());
        QCOMPARE(direct.channels.size(), cut ? 3 : 4);
        QCOMPARE(direct.satellites.size(), 2);
    }
}

QTEST_GUILESS_MAIN(TestRoundTrip)
#include "test_roundtrip.moc"
