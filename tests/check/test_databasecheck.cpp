// SPDX-License-Identifier: GPL-3.0-or-later
// The check of a database: a table of small databases with one problem
// each, what the check says about it and what its fix leaves; Fix All Safe
// as one step of Undo; databases it cannot read; the field list.

#include "check/checkfixes.h"
#include "check/databasecheck.h"
#include "document/checkfile.h"
#include "lamedb.h"
#include "scriptedprompt.h"
#include "state/stbinfo.h"
#include "storecontents.h"
#include "store/undohistory.h"
#include "syntheticdb.h"
#include "testdata.h"
#include "testsupport.h"

#include "../store/storefixture.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using dbcheck::Kind;

namespace {

// One satellite at 19.2E (a universal LNB), one transponder, TV 1 and 2
// and radio 1 on it: nothing for the check to say.
const QStringList kBase = {
    u"INSERT INTO SatNetwork (SatNo,Longitude,SatName,LNBPower,LNBType,LNB,LNB_Hi,\"22KTone\",DiSEqC,Control12V,"
    u"MotorPosition,DiSEqC_Toneburst,ToneBurst) VALUES (1,192,'Astra 1KR',0,2,9750,10600,0,1,0,0,0,0)"_s,
    u"INSERT INTO SatTransponder (Longitude,TransportNo,Frequency,SymbolRate,Polarization,LocalFrequency) "
    u"VALUES (192,1,11494,22000,1,9750)"_s,
    u"INSERT INTO SatService (Longitude,TransportNo,ServiceType,ChannelNo,ServiceName,ServiceID,pmtPID,pcrPID,"
    u"vidPID,audPID,ttxPID) VALUES (192,1,0,1,'Das Erste',28106,100,101,101,102,104)"_s,
    u"INSERT INTO SatService (Longitude,TransportNo,ServiceType,ChannelNo,ServiceName,ServiceID,pmtPID,pcrPID,"
    u"vidPID,audPID,ttxPID) VALUES (192,1,0,2,'ZDF',28006,110,111,111,112,114)"_s,
    u"INSERT INTO SatService (Longitude,TransportNo,ServiceType,ChannelNo,ServiceName,ServiceID,pmtPID,pcrPID,"
    u"vidPID,audPID,ttxPID) VALUES (192,1,1,1,'Bayern 3',28400,120,121,8191,122,0)"_s,
};

// Builds one channel with fixed PIDs (pmt 100, pcr 101, audio 102, teletext 104) and only the
// video PID chosen; service(192, 7, 0, 3, "Lost", 99) gives VALUES
// (192,7,0,3,'Lost',99,100,101,101,102,104).
QString service(int longitude, int tp, int type, int channel, const QString &name, int id, int vid = 101)
{
    return u"INSERT INTO SatService (Longitude,TransportNo,ServiceType,ChannelNo,ServiceName,ServiceID,pmtPID,"
           u"pcrPID,vidPID,audPID,ttxPID) VALUES ("_s
        + QStringList{QString::number(longitude), QString::number(tp), QString::number(type),
                      QString::number(channel), u'\'' + name + u'\'', QString::number(id), u"100"_s, u"101"_s,
                      QString::number(vid), u"102"_s, u"104"_s}
              .join(u',')
        + u')';
}

// LocalFrequency is always 9750. Polarization 1 shows as "H" in the places the check reports and 0
// as "V", as in 11494 MHz H and 12603 MHz V below.
QString transponder(int longitude, int tp, int frequency, int polarization = 1, int symbolRate = 22000)
{
    return u"INSERT INTO SatTransponder (Longitude,TransportNo,Frequency,SymbolRate,Polarization,LocalFrequency) "
           u"VALUES ("_s
        + QStringList{QString::number(longitude), QString::number(tp), QString::number(frequency),
                      QString::number(symbolRate), QString::number(polarization), u"9750"_s}
              .join(u',')
        + u')';
}

// SatNo is always 2, so a database gets at most one satellite from here beside the one of kBase;
// "22KTone" is quoted because an SQL name cannot begin with a digit.
QString satellite(int longitude, const QString &name, int diseqc = 0, int motor = 0)
{
    return u"INSERT INTO SatNetwork (SatNo,Longitude,SatName,LNBPower,LNBType,LNB,LNB_Hi,\"22KTone\",DiSEqC,"
           u"Control12V,MotorPosition,DiSEqC_Toneburst,ToneBurst) VALUES (2,"_s
        + QString::number(longitude) + u",'"_s + name + u"',0,2,9750,10600,0,"_s + QString::number(diseqc)
        + u",0,"_s + QString::number(motor) + u",0,0)"_s;
}

// A second satellite with a transponder and a channel, so that it is not
// empty itself.
QStringList secondSatellite(int diseqc, int motor)
{
    // Longitude 130 appears as 13.0E in the check's texts, as 192 appears as 19.2E.
    return {satellite(130, u"Hot Bird"_s, diseqc, motor), transponder(130, 1, 11034),
            service(130, 1, 0, 3, u"Rai 1"_s, 3401)};
}

int countOf(const dbcheck::Report &report, Kind kind)
{
    // Counts the problems of one kind, so a row can require its problem exactly once.
    return int(std::count_if(report.problems.cbegin(), report.problems.cend(),
                             [kind](const dbcheck::Problem &p) { return p.kind == kind; }));
}

QStringList kinds(const dbcheck::Report &report)
{
    // One "kind: message" line per problem, printed when a test fails so the whole report is
    // visible.
    QStringList out;
    for (const dbcheck::Problem &p : report.problems)
        out << dbcheck::kindName(p.kind) + u": "_s + p.message;
    return out;
}

} // namespace

class TestDatabaseCheck : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void baseIsClean();
    void oneProblem_data();
    void oneProblem();
    void fixAllSafeIsOneUndoStep();
    void banks_data();
    void banks();
    void unreadable();
    void fieldList();
};

// kBase with the default context must give a clean report, or every row of oneProblem would find
// more than its one problem.
void TestDatabaseCheck::baseIsClean()
{
    StoreFixture f;
    for (const QString &sql : kBase)
        f.exec(sql);
    const dbcheck::Report report = dbcheck::Check(*f.store, {});
    QVERIFY2(report.clean(), qPrintable(kinds(report).join(u'\n')));
}

// Each row is kBase plus change, which must cause exactly one problem; the remaining columns say
// what that problem must be and, when it has a fix, what afterQuery gives once the fix is applied.
void TestDatabaseCheck::oneProblem_data()
{
    QTest::addColumn<QStringList>("change");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<dbcheck::Severity>("severity");
    QTest::addColumn<QString>("where");
    QTest::addColumn<dbcheck::Fix>("fix");
    QTest::addColumn<bool>("safe");
    // What the fix leaves, as one column of a query joined with ",".
    QTest::addColumn<QString>("afterQuery");
    QTest::addColumn<QString>("after");

    using S = dbcheck::Severity;
    using F = dbcheck::Fix;
    // TV numbers in order, the favourites as "list:channel" in insertion order, and TV names in
    // number order; the rows compare these after their fix.
    const QString tvNumbers = u"SELECT ChannelNo FROM SatService WHERE ServiceType=0 ORDER BY ChannelNo"_s;
    const QString members = u"SELECT ListNo || ':' || ChannelNo FROM FavoriteListMember ORDER BY rowid"_s;
    const QString tvNames = u"SELECT ServiceName FROM SatService WHERE ServiceType=0 ORDER BY ChannelNo"_s;

    // ZDF moves from 2 to 5, leaving TV numbers 1 and 5; renumbering gives 1,2.
    QTest::newRow("gap in the TV list")
        << QStringList{u"UPDATE SatService SET ChannelNo=5 WHERE ServiceType=0 AND ChannelNo=2"_s}
        << Kind::ChannelGap << S::Warning << u"TV 5 ZDF (19.2E Astra 1KR / TP 1 (11494 MHz H))"_s
        << F::RenumberChannels << true << tvNumbers << u"1,2"_s;
    // Radio 1 becomes 4; a list that does not start at 1 is a gap too, and the fix brings it back
    // to 1.
    QTest::newRow("list starts above 1")
        << QStringList{u"UPDATE SatService SET ChannelNo=ChannelNo+3 WHERE ServiceType=1"_s} << Kind::ChannelGap
        << S::Warning << u"Radio 4 Bayern 3 (19.2E Astra 1KR / TP 1 (11494 MHz H))"_s << F::RenumberChannels << true
        << u"SELECT ChannelNo FROM SatService WHERE ServiceType=1"_s << u"1"_s;
    // ZDF takes number 1 beside Das Erste, and list 2 holds channel 1; after renumbering the entry
    // still reads 2:1, so it stays with Das Erste, which keeps 1 while ZDF becomes 2.
    QTest::newRow("repeated number, favourite stays with the first")
        << QStringList{u"UPDATE SatService SET ChannelNo=1 WHERE ServiceType=0 AND ChannelNo=2"_s,
                       u"INSERT INTO FavoriteListMember VALUES (2,0,0,1)"_s}
        << Kind::ChannelRepeat << S::Error << u"TV 1 ZDF (19.2E Astra 1KR / TP 1 (11494 MHz H))"_s
        << F::RenumberChannels << true << members << u"2:1"_s;
    // TV 9 does not exist, so dropping the entry leaves no favourites at all.
    QTest::newRow("favourite of no channel")
        << QStringList{u"INSERT INTO FavoriteListMember VALUES (1,0,0,9)"_s} << Kind::DanglingFavorite
        << S::Warning << u"Favourite list 1 / TV 9"_s << F::DropFavorite << true << members << QString();
    // The channel exists but list 9 does not; the entry is dropped as well.
    QTest::newRow("favourite list the receiver lacks")
        << QStringList{u"INSERT INTO FavoriteListMember VALUES (9,0,0,1)"_s} << Kind::DanglingFavorite
        << S::Warning << u"Favourite list 9 / TV 1 Das Erste"_s << F::DropFavorite << true << members << QString();
    // The same entry twice; dropping one leaves a single 3:2.
    QTest::newRow("favourite twice")
        << QStringList{u"INSERT INTO FavoriteListMember VALUES (3,0,0,2)"_s,
                       u"INSERT INTO FavoriteListMember VALUES (3,0,0,2)"_s}
        << Kind::FavoriteTwice << S::Warning << u"Favourite list 3 / TV 2 ZDF"_s << F::DropFavorite << true
        << members << u"3:2"_s;
    // Transponder 7 is missing, so the channel is an orphan; its removal is not safe, yet
    // oneProblem applies it directly and only the two base channels remain.
    QTest::newRow("channel without its transponder")
        << QStringList{service(192, 7, 0, 3, u"Lost"_s, 99)} << Kind::ServiceOrphan << S::Error
        << u"TV 3 Lost (19.2E Astra 1KR / TP 7)"_s << F::RemoveService << false << tvNames << u"Das Erste,ZDF"_s;
    // With no satellite at 13.0E the where text has no satellite name; dropping leaves only the
    // transponder at 192.
    QTest::newRow("transponder without its satellite")
        << QStringList{transponder(130, 1, 11034)} << Kind::TransponderOrphan << S::Error
        << u"13.0E / TP 1 (11034 MHz H)"_s << F::DropTransponder << true
        << u"SELECT Longitude FROM SatTransponder"_s << u"192"_s;
    // The base transponder and its channels move to 2, and an empty transponder 1 at 12603 V goes
    // in; dropping it renumbers the rest back to 1 in both tables, hence 1:11494 and 1.
    QTest::newRow("empty transponder, the others renumbered")
        << QStringList{u"UPDATE SatTransponder SET TransportNo=2"_s, u"UPDATE SatService SET TransportNo=2"_s,
                       transponder(192, 1, 12603, 0)}
        << Kind::EmptyTransponder << S::Warning << u"19.2E Astra 1KR / TP 1 (12603 MHz V)"_s << F::DropTransponder
        << true << u"SELECT TransportNo || ':' || Frequency FROM SatTransponder UNION ALL "
                   u"SELECT DISTINCT TransportNo FROM SatService"_s
        << u"1:11494,1"_s;
    // F::None: oneProblem stops after checking the report, and the empty query and result columns
    // go unused.
    QTest::newRow("satellite without transponders")
        << QStringList{satellite(130, u"Hot Bird"_s)} << Kind::EmptySatellite << S::Warning << u"13.0E Hot Bird"_s
        << F::None << false << QString() << QString();
    // Same service id and the same PIDs as Das Erste: a plain copy, safe to remove; TV numbers go
    // back to 1,2.
    QTest::newRow("same service id twice")
        << QStringList{service(192, 1, 0, 3, u"Das Erste"_s, 28106)} << Kind::DuplicateService << S::Warning
        << u"TV 3 Das Erste (19.2E Astra 1KR / TP 1 (11494 MHz H))"_s << F::RemoveService << true << tvNumbers
        << u"1,2"_s;
    // Same name as ZDF but another service id, 4711: a copy of its own, so removing it is not
    // safe.
    QTest::newRow("same name twice, a copy of its own")
        << QStringList{service(192, 1, 0, 3, u"ZDF"_s, 4711)} << Kind::DuplicateService << S::Warning
        << u"TV 3 ZDF (19.2E Astra 1KR / TP 1 (11494 MHz H))"_s << F::RemoveService << false << tvNumbers
        << u"1,2"_s;
    // The id of Das Erste with video PID 5101 instead of 101; the differing PIDs make its removal
    // not safe.
    QTest::newRow("same id with PIDs of its own")
        << QStringList{service(192, 1, 0, 3, u"Das Erste HD"_s, 28106, 5101)} << Kind::DuplicateService
        << S::Warning << u"TV 3 Das Erste HD (19.2E Astra 1KR / TP 1 (11494 MHz H))"_s << F::RemoveService << false
        << tvNumbers << u"1,2"_s;
    // A plain copy that list 4 holds is not safe to remove either; removing it takes the favourite
    // with it, so no members remain.
    QTest::newRow("duplicate in a favourite list of its own")
        << QStringList{service(192, 1, 0, 3, u"Das Erste"_s, 28106), u"INSERT INTO FavoriteListMember VALUES (4,0,0,3)"_s}
        << Kind::DuplicateService << S::Warning << u"TV 3 Das Erste (19.2E Astra 1KR / TP 1 (11494 MHz H))"_s
        << F::RemoveService << false << members << QString();
    // 11494 and 11495 MHz on one satellite; the channel on TP 2 keeps it from also being an empty
    // transponder.
    QTest::newRow("transponders 1 MHz apart")
        << QStringList{transponder(192, 2, 11495), service(192, 2, 0, 3, u"Tagesschau24"_s, 28721)}
        << Kind::CloseTransponders << S::Warning << u"19.2E Astra 1KR / TP 2 (11495 MHz H)"_s << F::None << false
        << QString() << QString();
    QTest::newRow("frequency between the bands")
        << QStringList{u"UPDATE SatTransponder SET Frequency=8000"_s} << Kind::Frequency << S::Error
        << u"19.2E Astra 1KR / TP 1 (8000 MHz H)"_s << F::None << false << QString() << QString();
    QTest::newRow("symbol rate too high")
        << QStringList{u"UPDATE SatTransponder SET SymbolRate=60000"_s} << Kind::SymbolRate << S::Error
        << u"19.2E Astra 1KR / TP 1 (11494 MHz H)"_s << F::None << false << QString() << QString();
    QTest::newRow("video PID beyond 8191")
        << QStringList{u"UPDATE SatService SET vidPID=9000 WHERE ServiceType=0 AND ChannelNo=1"_s} << Kind::Pid
        << S::Error << u"TV 1 Das Erste (19.2E Astra 1KR / TP 1 (11494 MHz H))"_s << F::None << false << QString()
        << QString();
    // 3800 MHz under the base satellite's 9750/10600 LNB; the problem is reported at the
    // satellite, not at the transponder.
    QTest::newRow("C band under a Ku LNB")
        << QStringList{u"UPDATE SatTransponder SET Frequency=3800"_s} << Kind::LnbBand << S::Error
        << u"19.2E Astra 1KR"_s << F::None << false << QString() << QString();
    QTest::newRow("LNB power off")
        << QStringList{u"UPDATE SatNetwork SET LNBPower=1"_s} << Kind::LnbPower << S::Warning << u"19.2E Astra 1KR"_s
        << F::None << false << QString() << QString();
    QTest::newRow("one DiSEqC port for two satellites")
        << secondSatellite(1, 0) << Kind::DiseqcTwice << S::Warning << u"13.0E Hot Bird"_s << F::None << false
        << QString() << QString();
    // The base satellite is moved to position 3 first, so the second satellite on 3 makes two
    // share it; the problem is reported at the one added later.
    QTest::newRow("one motor position for two satellites")
        << (QStringList{u"UPDATE SatNetwork SET MotorPosition=3"_s} + secondSatellite(2, 3)) << Kind::MotorTwice
        << S::Warning << u"13.0E Hot Bird"_s << F::None << false << QString() << QString();
    QTest::newRow("motor position beyond 32")
        << QStringList{u"UPDATE SatNetwork SET MotorPosition=40"_s} << Kind::MotorRange << S::Error
        << u"19.2E Astra 1KR"_s << F::None << false << QString() << QString();
    QTest::newRow("character the receiver lacks")
        << QStringList{u"UPDATE SatService SET ServiceName='Caf\u00e9' WHERE ServiceType=1"_s}
        << Kind::NameCharacters << S::Warning << u"Radio 1 Caf\u00e9 (19.2E Astra 1KR / TP 1 (11494 MHz H))"_s
        << F::None << false << QString() << QString();
    // The two names differ only in their last letters; the problem is reported at the second
    // channel.
    QTest::newRow("names the same once cut")
        << QStringList{u"UPDATE SatService SET ServiceName='Sportkanal Deutschland HD' WHERE ChannelNo=1 AND "
                       u"ServiceType=0"_s,
                       u"UPDATE SatService SET ServiceName='Sportkanal Deutschland SD' WHERE ChannelNo=2 AND "
                       u"ServiceType=0"_s}
        << Kind::NameCut << S::Warning << u"TV 2 Sportkanal Deutschland SD (19.2E Astra 1KR / TP 1 (11494 MHz H))"_s
        << F::None << false << QString() << QString();
}

// Applies the fix of the single problem whether or not it is safe, then checks its changes, the
// after column and that a new check is clean.
void TestDatabaseCheck::oneProblem()
{
    QFETCH(QStringList, change);
    QFETCH(Kind, kind);
    QFETCH(dbcheck::Severity, severity);
    QFETCH(QString, where);
    QFETCH(dbcheck::Fix, fix);
    QFETCH(bool, safe);
    QFETCH(QString, afterQuery);
    QFETCH(QString, after);

    StoreFixture f;
    for (const QString &sql : kBase + change)
        f.exec(sql);
    // An empty Context is the default one; the bank and receiver cases have a test of their own
    // below.
    const dbcheck::Report report = dbcheck::Check(*f.store, {});
    // The problem, once, and nothing else.
    QVERIFY2(countOf(report, kind) == 1 && report.problems.size() == 1, qPrintable(kinds(report).join(u'\n')));
    const dbcheck::Problem &p = report.problems.first();
    QCOMPARE(p.severity, severity);
    QCOMPARE(p.where.text(), where);
    QVERIFY(!p.message.isEmpty());
    QCOMPARE(p.fix, fix);
    QCOMPARE(p.safe, safe);
    if (fix == dbcheck::Fix::None)
        return;

    // A status set in the outcome means the fix failed; its text is printed if so.
    const dbcheck::FixOutcome outcome = dbcheck::ApplyFixes(*f.store, {p});
    QVERIFY2(!outcome.status, qPrintable(outcome.status ? outcome.status->text() : QString()));
    QVERIFY(!outcome.changes.isEmpty());
    // f.column gives the query's first column as strings; an empty result joins to an empty
    // string, which is what the rows with QString() expect.
    QCOMPARE(f.column(afterQuery).join(u','), after);
    const dbcheck::Report fixed = dbcheck::Check(*f.store, {});
    QVERIFY2(fixed.clean(), qPrintable(kinds(fixed).join(u'\n')));
}

// Four safe problems and one unsafe one go in together: a plain copy of Das Erste as TV 3, Rai as
// TV 4, a favourite of TV 40, an empty transponder 2 at 12603 V, and a ZDF copy as TV 5 with video
// PID 6110.
void TestDatabaseCheck::fixAllSafeIsOneUndoStep()
{
    StoreFixture f;
    for (const QString &sql : kBase)
        f.exec(sql);
    UndoHistory history(*f.store);
    // start gives a false value on success, while checkpoint below gives true.
    QVERIFY(!history.start());
    // A copy to remove (which leaves a gap), a dangling favourite, an empty
    // transponder, and a copy with PIDs of its own that only the user may
    // remove.
    for (const QString &sql : {service(192, 1, 0, 3, u"Das Erste"_s, 28106), service(192, 1, 0, 4, u"Rai"_s, 3401),
                               u"INSERT INTO FavoriteListMember VALUES (1,0,0,40)"_s, transponder(192, 2, 12603, 0),
                               service(192, 1, 0, 5, u"ZDF"_s, 28006, 6110)})
        f.exec(sql);
    // The checkpoint after the inserts is the state Undo must come back to, not kBase alone.
    QVERIFY(history.checkpoint());
    const QStringList before = testsupport::storeContents(*f.store);

    const dbcheck::FixOutcome outcome = dbcheck::FixAllSafe(*f.store, {});
    QVERIFY(!outcome.status);
    // The copy (the numbers closed after it), the entry, the transponder.
    QCOMPARE(outcome.changes.size(), 3);
    const dbcheck::Report left = dbcheck::Check(*f.store, {});
    QCOMPARE(left.problems.size(), 1);
    QCOMPARE(left.problems.first().kind, Kind::DuplicateService);
    QVERIFY(!left.problems.first().safe);
    // The copy as TV 3 is gone and Rai and the ZDF copy moved up to 3 and 4; only the ZDF copy
    // remains, as the one unsafe problem.
    QCOMPARE(f.column(u"SELECT ServiceName FROM SatService WHERE ServiceType=0 ORDER BY ChannelNo"_s).join(u','),
             u"Das Erste,ZDF,Rai,ZDF"_s);

    // This checkpoint closes Fix All Safe as one step, so a single undo restores the state from
    // before it.
    QVERIFY(history.checkpoint());
    QVERIFY(!history.undo());
    QCOMPARE(testsupport::storeContents(*f.store), before);
}

// fileType and dataBanks replace the context's values; receiver says whether the check gets the
// default receiver. The row named "default database" uses file type 8.
void TestDatabaseCheck::banks_data()
{
    QTest::addColumn<int>("fileType");
    QTest::addColumn<int>("dataBanks");
    QTest::addColumn<bool>("receiver");
    QTest::addColumn<QStringList>("found");

    // The largest database takes 16 banks; the default receiver has 4 for
    // its database and 0x2C000 bytes for its default database.
    QTest::newRow("fits the file") << 13 << 16 << false << QStringList();
    QTest::newRow("more than the file") << 13 << 8 << false << QStringList{u"banks"_s};
    QTest::newRow("more than the receiver") << 13 << 16 << true << QStringList{u"receiver-banks"_s};
    QTest::newRow("default database") << 8 << 16 << true << QStringList{u"receiver-banks"_s};
}

// Only the two bank problems are collected, in report order, so other problems of the largest
// database do not matter here.
void TestDatabaseCheck::banks()
{
    QFETCH(int, fileType);
    QFETCH(int, dataBanks);
    QFETCH(bool, receiver);
    QFETCH(QStringList, found);

    QTemporaryDir dir;
    const QString ssu = dir.filePath(u"largest.ssu"_s);
    QVERIFY(testsupport::writeRecordsDatabase(ssu, testsupport::largestRecords(), 16, 1));
    const STBInfo stb = defaultReceiver();
    ScriptedPrompt prompt;
    // A null receiver checks the file alone, without a receiver's limits.
    std::optional<document::CheckedFile> checked = document::CheckFile(prompt, ssu, receiver ? &stb : nullptr);
    QVERIFY(checked);
    dbcheck::Context context = checked->context;
    context.fileType = fileType;
    context.dataBanks = dataBanks;
    QStringList bankKinds;
    for (const dbcheck::Problem &p : dbcheck::Check(*checked->store, context).problems)
        if (p.kind == Kind::DataBanks || p.kind == Kind::ReceiverBanks)
            bankKinds << dbcheck::kindName(p.kind);
    QCOMPARE(bankKinds, found);
}

// With whole false the first problem is Unreadable and an error, so the report is not clean even
// though the rows themselves are fine.
void TestDatabaseCheck::unreadable()
{
    // Records that end early: said first, never "no problems".
    StoreFixture f;
    for (const QString &sql : kBase)
        f.exec(sql);
    dbcheck::Context partial;
    partial.whole = false;
    const dbcheck::Report cut = dbcheck::Check(*f.store, partial);
    QVERIFY(!cut.clean());
    QCOMPARE(cut.problems.first().kind, Kind::Unreadable);
    QCOMPARE(cut.problems.first().severity, dbcheck::Severity::Error);

    // A store whose tables cannot be read.
    f.exec(u"DROP TABLE SatService"_s);
    // Once a table is gone the check gives only Unreadable, with no fix behind it.
    const dbcheck::Report broken = dbcheck::Check(*f.store, {});
    QCOMPARE(broken.problems.size(), 1);
    QCOMPARE(broken.problems.first().kind, Kind::Unreadable);
    // Nothing to fix, and Fix All Safe changes nothing.
    QVERIFY(dbcheck::FixAllSafe(*f.store, {}).changes.isEmpty());
}

// Skipped when the field data file is absent. The report from CheckFile is the one counted; a
// second check runs after Fix All Safe.
void TestDatabaseCheck::fieldList()
{
    const QString lamedb = testsupport::fieldDataFile(u"lamedb"_s);
    if (lamedb.isEmpty())
        QSKIP(testsupport::noFieldData(u"lamedb"_s).constData());
    QTemporaryDir dir;
    const QString ssu = dir.filePath(u"field.ssu"_s);
    QVERIFY(testsupport::writeLamedbDatabase(ssu, lamedb));
    ScriptedPrompt prompt;
    const STBInfo stb = defaultReceiver();
    std::optional<document::CheckedFile> checked = document::CheckFile(prompt, ssu, &stb);
    QVERIFY(checked);
    const dbcheck::Report &report = checked->report;
    QHash<QString, int> byKind;
    for (const dbcheck::Problem &p : report.problems) {
        ++byKind[dbcheck::kindName(p.kind)];
        QVERIFY(!p.where.text().isEmpty());
    }
    // The counts per kind are printed for the record only; no assertion rests on them.
    qInfo().noquote() << report.errors() << "errors," << report.warnings() << "warnings:" << byKind;
    // A list a receiver numbered and a scan filled: whole, numbered without
    // gaps, every row with its owner, within the format's limits.
    for (const Kind kind : {Kind::Unreadable, Kind::Limit, Kind::ChannelGap, Kind::ChannelRepeat,
                            Kind::ServiceOrphan, Kind::TransponderOrphan, Kind::DanglingFavorite})
        QVERIFY2(countOf(report, kind) == 0, qPrintable(dbcheck::kindName(kind)));
    // Fix All Safe leaves nothing safe to fix.
    QVERIFY(!dbcheck::FixAllSafe(*checked->store, checked->context).status);
    // After Fix All Safe, any problem still marked safe with a fix would be one it missed.
    for (const dbcheck::Problem &p : dbcheck::Check(*checked->store, checked->context).problems)
        QVERIFY2(!p.safe || p.fix == dbcheck::Fix::None, qPrintable(dbcheck::describe(p)));
}

// The check runs on the store alone, with no widgets, so the test needs no GUI application.
QTEST_GUILESS_MAIN(TestDatabaseCheck)
#include "test_databasecheck.moc"
