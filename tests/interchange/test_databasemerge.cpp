// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/channeledits.h"
#include "editor/networkedits.h"
#include "editor/transponderedits.h"
#include "interchange/databasediff.h"
#include "interchange/databasemerge.h"
#include "interchange/databasesnapshot.h"
#include "scriptedprompt.h"
#include "store/favoritelists.h"
#include "store/store.h"
#include "store/undohistory.h"
#include "store/valuetables.h"
#include "syntheticdb.h"
#include "store/recordsfile.h"
#include "testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace interchange;

namespace {

// Runs raw SQL on the store; a non-empty SqlStatus holds the error, and its text is recorded as a
// test failure at this helper's line rather than at the caller's.
void exec(Store &store, const QString &sql)
{
    if (const SqlStatus failed = store.exec(sql))
        QTest::qFail(qPrintable(failed->text()), __FILE__, __LINE__);
}

// Same failure reporting as exec, for statuses that the editor and merge functions return instead
// of running SQL here.
void check(const SqlStatus &status)
{
    if (status)
        QTest::qFail(qPrintable(status->text()), __FILE__, __LINE__);
}

// Two satellites, three transponders, six TV channels and two radio
// channels, some in favourite lists.
std::unique_ptr<Store> smallStore(const QString &dir, const QString &name)
{
    ScriptedPrompt quiet;
    // Each store is a separate file named after the caller's tag inside the test directory, so the
    // two databases of one test never share rows.
    std::unique_ptr<Store> store = CreateStore(quiet, QDir(dir).filePath(name + u".db"_s));
    // A null result means the store could not be created or its favourite lists could not be
    // filled; callers dereference it without checking.
    if (!store || !FillFavoriteLists(quiet, *store, ReadFavoriteNames(QDir(dir).filePath(u"none.ini"_s))))
        return nullptr;
    // Longitude is the satellite key that transponders and services refer to (192 shows as 19.2E,
    // 130 as 13.0E in diff lines), while SatNo gives the #1, #2 order that the diff reports as
    // renumbered.
    exec(*store, u"INSERT INTO SatNetwork (SatNo,Longitude,SatName,LNBType,LNB,LNB_Hi) VALUES "
                 u"(1,192,'Astra',2,9750,10600),(2,130,'Hot Bird',2,9750,10600)"_s);
    // Transponders are keyed by (Longitude, TransportNo); Polarization 1 appears as H and 0 as V
    // in the expected lines, so 11362 with 1 reads "19.2E 11362 H".
    exec(*store, u"INSERT INTO SatTransponder (Longitude,TransportNo,Frequency,SymbolRate,Polarization,OrgNID,TPID) "
                 u"VALUES (192,1,11362,22000,1,1,1101),(192,2,11494,22000,1,1,1107),(130,1,10992,27500,0,318,200)"_s);
    // ServiceType 0 is TV and 1 is radio; channel numbers run separately per type (TV 1 to 6,
    // radio 1 to 2), and ServiceID is the sid that identifies a channel across both databases.
    exec(*store, u"INSERT INTO SatService (Longitude,TransportNo,ServiceType,ChannelNo,ServiceName,ServiceID,vidPID,"
                 u"audPID) VALUES "
                 u"(192,1,0,1,'One',1,101,102),(192,1,0,2,'Two',2,201,202),(192,2,0,3,'Three',3,301,302),"
                 u"(192,2,0,4,'Four',4,401,402),(130,1,0,5,'Five',5,501,502),(130,1,0,6,'Six',6,601,602),"
                 u"(192,1,1,1,'Radio A',11,0,111),(130,1,1,2,'Radio B',12,0,121)"_s);
    // Entries refer to channels by ChannelNo, so TV Two and Five sit in list 1; a merge that
    // renumbers channels must move these rows with them.
    exec(*store, u"INSERT INTO FavoriteListMember VALUES (1,0,0,2),(1,0,0,5),(2,0,1,2)"_s);
    return store;
}

// The edits of the data tables, each of one kind, as the editor makes them.
void edit(Store &store, const QString &what)
{
    // Each label makes one kind of change to the store it is given; an unknown label fails the
    // test through QFAIL.
    if (what == u"remove channel"_s)
        check(channel::Remove(store, channel::kTV, {2}));
    else if (what == u"add channel"_s) {
        channel::NewService s;
        s.longitude = 192;
        s.transportNo = 2;
        // Taking number 3 pushes Three to Six up by one, which is why the compare row expects "TV
        // 3-6" to become "TV 4-7" next to the added channel.
        s.channelNo = 3;
        s.name = u"New"_s;
        s.serviceID = 99;
        check(channel::Add(store, channel::kTV, s));
    } else if (what == u"move channel"_s)
        check(channel::MoveChannelTo(store, channel::kTV, 5, 1, channel::GetMaxChannelNo(store, -1, channel::kTV)));
    else if (what == u"rename channel"_s)
        exec(store, u"UPDATE SatService SET ServiceName='Uno' WHERE ServiceID=1"_s);
    else if (what == u"change channel"_s)
        exec(store, u"UPDATE SatService SET vidPID=777, Scramble=1 WHERE ServiceID=4"_s);
    else if (what == u"favourites"_s)
        exec(store, u"DELETE FROM FavoriteListMember WHERE ChannelNo=5; "_s);
    else if (what == u"channel to new transponder"_s) {
        // The multiplex moved to another frequency: the channel keeps its ids.
        check(transponder::Add(store, 130, 2, 11034, 27500, 0));
        // The ids of the existing 13.0E transponder are copied onto the new one, so channel Six
        // keeps the same network ids after it moves.
        exec(store, u"UPDATE SatTransponder SET TPID=200, OrgNID=318 WHERE Longitude=130 AND TransportNo=2"_s);
        // Only TransportNo changes; ServiceID 6 stays, so the diff can match Six to itself rather
        // than report a removal and an addition.
        exec(store, u"UPDATE SatService SET TransportNo=2 WHERE ServiceID=6"_s);
    } else if (what == u"add transponder"_s)
        check(transponder::Add(store, 192, 3, 12603, 22000, 0));
    else if (what == u"change transponder"_s)
        exec(store, u"UPDATE SatTransponder SET SymbolRate=27500 WHERE Frequency=11494"_s);
    else if (what == u"remove transponder"_s)
        check(transponder::Remove(store, {{192, 1}}));
    else if (what == u"add satellite"_s) {
        // Adding one satellite, one transponder and one channel makes the merge summary read
        // "Added 1 satellite(s), 1 transponder(s) and 1 channel(s)".
        check(network::Add(store, 3300, u"Hispasat"_s));
        check(transponder::Add(store, 3300, 1, 12092, 27500, 1));
        // The raw insert names no PID columns, so they take the table defaults; channel number 7
        // follows Six.
        exec(store, u"INSERT INTO SatService (Longitude,TransportNo,ServiceType,ChannelNo,ServiceName,ServiceID) "
                    u"VALUES (3300,1,0,7,'Far',70)"_s);
    } else if (what == u"remove satellite"_s)
        check(network::Remove(store, {192}));
    else if (what == u"rename satellite"_s)
        exec(store, u"UPDATE SatNetwork SET SatName='Astra 1' WHERE Longitude=192"_s);
    else if (what == u"change satellite"_s)
        exec(store, u"UPDATE SatNetwork SET LNB=5150 WHERE Longitude=130"_s);
    else
        QFAIL(qPrintable(u"no edit "_s + what));
}

// Each line is tab-separated as kind, change, description, old value and new value, as the
// expected rows below spell out.
QStringList lines(const DatabaseDiff &diff)
{
    return DiffLines(diff, false);
}

// The index of every diff row, used as the ticked selection so Merge is offered the whole
// difference.
QList<int> everything(const DatabaseDiff &diff)
{
    QList<int> rows;
    for (qsizetype i = 0; i < diff.rows.size(); ++i)
        rows << int(i);
    return rows;
}

} // namespace

// Each test builds its own pair of stores from smallStore, edits one of them, compares snapshots
// and then merges or inspects the diff.
class TestDatabaseMerge : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // initTestCase runs once before any test slot, so the value tables are built before any store
    // is created.
    void initTestCase() { BuildValueTables(); }
    void comparesAsAChange_data();
    void comparesAsAChange();
    void mergesEachKindOfEdit_data();
    void mergesEachKindOfEdit();
    void placesAddedChannels_data();
    void placesAddedChannels();
    void mergeIsOneUndoStep();
    void refusesWhatDoesNotFit();
    void shiftedRunsAlignInLargeLists();

private:
    // Holds every database file the tests create; the directory goes away with the test object.
    QTemporaryDir m_dir;
};

void TestDatabaseMerge::comparesAsAChange_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QStringList>("want");
    // Removing Two leaves Three to Six as one renumbered stretch 3-6 to 2-5 instead of four
    // separate rows; a removed row has an empty last field.
    QTest::newRow("remove channel") << u"remove channel"_s
                                    << QStringList{u"channel\tremoved\tTV Two (sid 2, 19.2E 11362 H)\tTV 2\t"_s,
                                                   u"channel\trenumbered\t4 TV channels, Three to Six\tTV 3-6\tTV 2-5"_s};
    QTest::newRow("add channel") << u"add channel"_s
                                 << QStringList{u"channel\trenumbered\t4 TV channels, Three to Six\tTV 3-6\tTV 4-7"_s,
                                                u"channel\tadded\tTV New (sid 99, 19.2E 11494 H)\t\tTV 3"_s};
    QTest::newRow("move channel") << u"move channel"_s
                                  << QStringList{u"channel\trenumbered\t4 TV channels, One to Four\tTV 1-4\tTV 2-5"_s,
                                                 u"channel\tmoved\tTV Five (sid 5, 13.0E 10992 V)\tTV 5\tTV 1"_s};
    QTest::newRow("rename channel") << u"rename channel"_s
                                    << QStringList{u"channel\trenamed\tTV One (sid 1, 19.2E 11362 H)\tOne\tUno"_s};
    // Removing transponder 19.2E/1 also removes its channels One, Two and Radio A, renumbers 11494
    // from #2 to #1, shifts TV 3-6 down to 1-4 and moves Radio B from 2 to 1.
    QTest::newRow("remove transponder")
        << u"remove transponder"_s
        << QStringList{u"transponder\tremoved\t19.2E 11362 H\t#1\t"_s,
                       u"transponder\trenumbered\t19.2E 11494 H\t#2\t#1"_s,
                       u"channel\tremoved\tTV One (sid 1, 19.2E 11362 H)\tTV 1\t"_s,
                       u"channel\tremoved\tTV Two (sid 2, 19.2E 11362 H)\tTV 2\t"_s,
                       u"channel\trenumbered\t4 TV channels, Three to Six\tTV 3-6\tTV 1-4"_s,
                       u"channel\tremoved\tRadio Radio A (sid 11, 19.2E 11362 H)\tRadio 1\t"_s,
                       u"channel\trenumbered\tRadio Radio B (sid 12, 13.0E 10992 V)\tRadio 2\tRadio 1"_s};
    // Removing Astra cascades to both of its transponders and five channels; only Hot Bird, TV
    // Five and Six, and Radio B survive, all renumbered.
    QTest::newRow("remove satellite")
        << u"remove satellite"_s
        << QStringList{u"satellite\tremoved\t19.2E Astra\t#1\t"_s,
                       u"satellite\trenumbered\t13.0E Hot Bird\t#2\t#1"_s,
                       u"transponder\tremoved\t19.2E 11362 H\t#1\t"_s,
                       u"transponder\tremoved\t19.2E 11494 H\t#2\t"_s,
                       u"channel\tremoved\tTV One (sid 1, 19.2E 11362 H)\tTV 1\t"_s,
                       u"channel\tremoved\tTV Two (sid 2, 19.2E 11362 H)\tTV 2\t"_s,
                       u"channel\tremoved\tTV Three (sid 3, 19.2E 11494 H)\tTV 3\t"_s,
                       u"channel\tremoved\tTV Four (sid 4, 19.2E 11494 H)\tTV 4\t"_s,
                       u"channel\trenumbered\t2 TV channels, Five to Six\tTV 5-6\tTV 1-2"_s,
                       u"channel\tremoved\tRadio Radio A (sid 11, 19.2E 11362 H)\tRadio 1\t"_s,
                       u"channel\trenumbered\tRadio Radio B (sid 12, 13.0E 10992 V)\tRadio 2\tRadio 1"_s};
}

// A change reads from the first database to the second; channels that only
// shifted because others came or went are one row per stretch.
void TestDatabaseMerge::comparesAsAChange()
{
    QFETCH(QString, edit);
    QFETCH(QStringList, want);
    std::unique_ptr<Store> base = smallStore(m_dir.path(), u"cmpbase"_s);
    std::unique_ptr<Store> other = smallStore(m_dir.path(), u"cmpother"_s);
    ::edit(*other, edit);
    const DatabaseSnapshot a = ReadSnapshot(*base);
    const DatabaseSnapshot b = ReadSnapshot(*other);
    // The order of the expected lines is checked too: satellites, then transponders, then
    // channels, with each stretch placed where its channels sit.
    QCOMPARE(lines(CompareDatabases(a, b)), want);
    // The reverse reads as the opposite change.
    const QStringList back = lines(CompareDatabases(b, a));
    QCOMPARE(back.size(), want.size());
    for (const QString &line : want)
        if (line.contains(u"\tremoved\t"_s))
            QVERIFY2(back.join(u'\n').contains(line.section(u'\t', 2, 2)), qPrintable(line));
}

void TestDatabaseMerge::mergesEachKindOfEdit_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("did");
    // Only the first summary line is compared; for example, removing transponder 19.2E/1 counts
    // its three channels One, Two and Radio A.
    QTest::newRow("remove channel") << u"remove channel"_s << u"Removed 0 satellite(s), 0 transponder(s) and 1 channel(s)."_s;
    QTest::newRow("add channel") << u"add channel"_s << u"Added 0 satellite(s), 0 transponder(s) and 1 channel(s)."_s;
    QTest::newRow("rename channel") << u"rename channel"_s
                                    << u"Took the changes of 0 satellite(s), 0 transponder(s) and 1 channel(s)."_s;
    QTest::newRow("change channel") << u"change channel"_s
                                    << u"Took the changes of 0 satellite(s), 0 transponder(s) and 1 channel(s)."_s;
    QTest::newRow("favourites") << u"favourites"_s
                                << u"Took the changes of 0 satellite(s), 0 transponder(s) and 1 channel(s)."_s;
    QTest::newRow("channel to new transponder") << u"channel to new transponder"_s
                                                << u"Added 0 satellite(s), 1 transponder(s) and 0 channel(s)."_s;
    QTest::newRow("add transponder") << u"add transponder"_s
                                     << u"Added 0 satellite(s), 1 transponder(s) and 0 channel(s)."_s;
    QTest::newRow("change transponder") << u"change transponder"_s
                                        << u"Took the changes of 0 satellite(s), 1 transponder(s) and 0 channel(s)."_s;
    QTest::newRow("remove transponder") << u"remove transponder"_s
                                        << u"Removed 0 satellite(s), 1 transponder(s) and 3 channel(s)."_s;
    QTest::newRow("add satellite") << u"add satellite"_s
                                   << u"Added 1 satellite(s), 1 transponder(s) and 1 channel(s)."_s;
    QTest::newRow("remove satellite") << u"remove satellite"_s
                                      << u"Removed 1 satellite(s), 2 transponder(s) and 5 channel(s)."_s;
    QTest::newRow("rename satellite") << u"rename satellite"_s
                                      << u"Took the changes of 1 satellite(s), 0 transponder(s) and 0 channel(s)."_s;
    QTest::newRow("change satellite") << u"change satellite"_s
                                      << u"Took the changes of 1 satellite(s), 0 transponder(s) and 0 channel(s)."_s;
}

// Everything ticked, added channels after the one they follow: the store
// ends up as the other database, whatever the kind of edit.
void TestDatabaseMerge::mergesEachKindOfEdit()
{
    QFETCH(QString, edit);
    QFETCH(QString, did);
    std::unique_ptr<Store> base = smallStore(m_dir.path(), u"base"_s);
    std::unique_ptr<Store> other = smallStore(m_dir.path(), u"other"_s);
    ::edit(*other, edit);
    const DatabaseSnapshot mine = ReadSnapshot(*base);
    const DatabaseSnapshot theirs = ReadSnapshot(*other);
    const DatabaseDiff diff = CompareDatabases(mine, theirs);
    // A non-empty diff proves the edit took effect, so the final empty comparison means something.
    QVERIFY(!diff.equal());
    MergeOutcome outcome;
    // The selection pairs the ticked rows with the afterPrevious flag. A refusal comes back in
    // outcome.refused, while check only catches SQL errors.
    check(Merge(*base, mine, theirs, diff, {everything(diff), true}, LimitsForBanks(4), &outcome));
    QCOMPARE(outcome.refused, QString());
    QCOMPARE(outcome.summary().first(), did);
    // No lines left between the merged base and the other snapshot means the store now matches it
    // in every compared field.
    QCOMPARE(lines(CompareDatabases(ReadSnapshot(*base), theirs)), QStringList());
}

void TestDatabaseMerge::placesAddedChannels_data()
{
    QTest::addColumn<bool>("afterPrevious");
    QTest::addColumn<QStringList>("tv");
    // "New" is added at number 3 in the other database, so placing it after the channel it follows
    // puts it between Two and Three; otherwise it goes last as 7.
    QTest::newRow("after the channel it follows")
        << true << QStringList{u"One"_s, u"Two"_s, u"New"_s, u"Three"_s, u"Four"_s, u"Five"_s, u"Six"_s};
    QTest::newRow("at the end") << false
                                << QStringList{u"One"_s, u"Two"_s, u"Three"_s, u"Four"_s, u"Five"_s, u"Six"_s, u"New"_s};
}

// Only the added channel is ticked; a move in the other database is not
// taken, and the favourite entries follow the renumbered channels.
void TestDatabaseMerge::placesAddedChannels()
{
    QFETCH(bool, afterPrevious);
    QFETCH(QStringList, tv);
    std::unique_ptr<Store> base = smallStore(m_dir.path(), u"pbase"_s);
    std::unique_ptr<Store> other = smallStore(m_dir.path(), u"pother"_s);
    // The add comes before the move, so the diff holds one added channel, one moved channel (Five
    // to 1) and renumbered stretches around them.
    edit(*other, u"add channel"_s);
    edit(*other, u"move channel"_s);
    const DatabaseSnapshot mine = ReadSnapshot(*base);
    const DatabaseSnapshot theirs = ReadSnapshot(*other);
    const DatabaseDiff diff = CompareDatabases(mine, theirs);
    QList<int> added;
    for (qsizetype i = 0; i < diff.rows.size(); ++i)
        if (diff.rows[i].change == DiffRow::Added)
            added << int(i);
    QCOMPARE(added.size(), 1);
    MergeOutcome outcome;
    // Every row is ticked, but rows that CanMerge rejects are skipped rather than applied, so the
    // move of Five is never taken.
    check(Merge(*base, mine, theirs, diff, {everything(diff), afterPrevious}, LimitsForBanks(4), &outcome));
    int informative = 0; // the move and the renumbered stretches
    for (const DiffRow &row : diff.rows)
        informative += CanMerge(row) ? 0 : 1;
    // At least the move and one renumbered stretch cannot be merged, and the outcome must report
    // exactly that many skips.
    QVERIFY(informative >= 2);
    QCOMPARE(outcome.skipped, informative);
    const DatabaseSnapshot after = ReadSnapshot(*base);
    QStringList names;
    for (const ChannelRow &c : after.channels)
        if (c.serviceType == 0) {
            names << c.name;
            // TV numbers must run 1, 2, 3 and so on without gaps in list order, so the insertion
            // shifted the channels after it.
            QCOMPARE(c.channelNo, int(names.size()));
            // Two and Five were in list 1, and still are under their new numbers.
            QCOMPARE(c.favorites, c.name == u"Two"_s || c.name == u"Five"_s ? 1 : 0);
        }
    QCOMPARE(names, tv);
}

void TestDatabaseMerge::mergeIsOneUndoStep()
{
    std::unique_ptr<Store> base = smallStore(m_dir.path(), u"ubase"_s);
    std::unique_ptr<Store> other = smallStore(m_dir.path(), u"uother"_s);
    // Several kinds of edit at once (satellite added, channel removed and renamed, transponder
    // changed), so the single undo step must cover every table.
    for (const QString &e : {u"add satellite"_s, u"remove channel"_s, u"rename channel"_s, u"change transponder"_s})
        edit(*other, e);
    UndoHistory history(*base);
    // History is started before the merge so that its checkpoint captures everything Merge wrote.
    check(history.start());
    const DatabaseSnapshot mine = ReadSnapshot(*base);
    const DatabaseSnapshot theirs = ReadSnapshot(*other);
    const DatabaseDiff diff = CompareDatabases(mine, theirs);
    MergeOutcome outcome;
    check(Merge(*base, mine, theirs, diff, {everything(diff), true}, LimitsForBanks(4), &outcome));
    // One checkpoint after the merge; the test expects it to report a recorded step.
    QVERIFY(history.checkpoint());
    QVERIFY(CompareDatabases(ReadSnapshot(*base), theirs).equal());
    check(history.undo());
    // After one undo nothing is left to undo, so the whole merge was a single step and base is
    // back to its own snapshot.
    QVERIFY(!history.canUndo());
    QCOMPARE(lines(CompareDatabases(ReadSnapshot(*base), mine)), QStringList());
}

// Nothing changes when the result would not fit the file or the format.
void TestDatabaseMerge::refusesWhatDoesNotFit()
{
    std::unique_ptr<Store> base = smallStore(m_dir.path(), u"fbase"_s);
    std::unique_ptr<Store> other = smallStore(m_dir.path(), u"fother"_s);
    edit(*other, u"add satellite"_s);
    const DatabaseSnapshot mine = ReadSnapshot(*base);
    const DatabaseSnapshot theirs = ReadSnapshot(*other);
    const DatabaseDiff diff = CompareDatabases(mine, theirs);
    MergeLimits tight = LimitsForBanks(1);
    // Room for the small store's 2 satellites, 3 transponders and 8 channels with one bank; the
    // added satellite, transponder and channel cannot fit, and the refusal quotes that byte limit.
    tight.bytes = RecordsSize(2, 3, 8); // room for what is there, not one more
    MergeOutcome outcome;
    check(Merge(*base, mine, theirs, diff, {everything(diff), false}, tight, &outcome));
    QVERIFY2(outcome.refused.contains(u"more than the 468 bytes"_s), qPrintable(outcome.refused));
    // A refused merge leaves the store exactly as its own snapshot, so nothing was partly written.
    QCOMPARE(lines(CompareDatabases(ReadSnapshot(*base), mine)), QStringList());

    MergeLimits few = LimitsForBanks(4);
    // Four banks give enough bytes, but a cap of 2 satellites refuses a result with 3; the same
    // outcome object is reused and overwritten.
    few.satellites = 2;
    check(Merge(*base, mine, theirs, diff, {everything(diff), false}, few, &outcome));
    QVERIFY2(outcome.refused.contains(u"at most 2,"_s), qPrintable(outcome.refused));
    QCOMPARE(lines(CompareDatabases(ReadSnapshot(*base), mine)), QStringList());
}

// The largest database less its first channel: 20,000 channels that all
// shift by one read as one stretch per type.
void TestDatabaseMerge::shiftedRunsAlignInLargeLists()
{
    // Both snapshots come from the same records, and only b is changed: its first channel is
    // dropped and every TV channel after it moves down by one.
    const DatabaseSnapshot a = SnapshotFromRecords(testsupport::largestRecords());
    DatabaseSnapshot b = a;
    b.channels.removeFirst();
    for (ChannelRow &c : b.channels)
        if (c.serviceType == 0)
            --c.channelNo;
    const QStringList got = lines(CompareDatabases(a, b));
    // Exactly two lines: the removed first channel and one renumbered stretch of 17499 TV
    // channels, instead of one row per channel; radio numbers are untouched, so no radio line
    // appears.
    QCOMPARE(got.size(), 2);
    QVERIFY2(got[0].startsWith(u"channel\tremoved\t"_s), qPrintable(got[0]));
    QVERIFY2(got[1].startsWith(u"channel\trenumbered\t17499 TV channels"_s), qPrintable(got[1]));
}

// Builds a main that runs every private slot of the test class with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestDatabaseMerge)
#include "test_databasemerge.moc"
