// SPDX-License-Identifier: GPL-3.0-or-later
// Undo and Redo of every kind of database edit, on a whole service list (our
// own, and the field data's when it is here): each edit undone gives back the
// store's exact rows (rowids and value kinds included), and redone gives the
// edited rows again.

#include "editorfixture.h"
#include "testdata.h"
#include "lamedb.h"
#include "storecontents.h"

#include "editor/channeledits.h"
#include "editor/channelmanagerdata.h"
#include "editor/channelorder.h"
#include "editor/networkedits.h"
#include "editor/transponderedits.h"
#include "interchange/importer.h"
#include "interchange/referencelist.h"
#include "interchange/satellitesxml.h"
#include "store/maintenance.h"
#include "store/recordsfile.h"
#include "store/undohistory.h"


#include <algorithm>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Two states of the store count as equal only when these snapshot lists compare equal. Every test
// below rests on that comparison.
QStringList contents(Store &store)
{
    return testsupport::storeContents(store);
}

using Edit = std::function<SqlStatus(Store &)>;

// Loads a lamedb into a fresh store, then starts the undo history. The loaded rows are therefore
// the starting point and the file's state, not a step that can be undone.
struct Fixture : EditorFixture {
    // Members are built after the EditorFixture base, so store() already exists when the history
    // is attached to it.
    UndoHistory history{store()};

    explicit Fixture(const QString &lamedb = testsupport::lamedbPath())
    {
        const QByteArray records = testsupport::lamedbRecords(lamedb);
        SETUP_VERIFY(!records.isEmpty());
        testsupport::writeFile(dir.folder() + u"db.bin"_s, records);
        // loaded is true only when LoadRecordsFile returns something non-empty and start() reports
        // no failure. loaded is initialised to false before this body runs.
        loaded = !LoadRecordsFile(prompt, dir.folder() + u"db.bin"_s, store()).isEmpty() && !history.start();
    }
    bool loaded = false;
};

// Counts services of type 0, the list that most edits below pass as 0. It lets edits pick channel
// numbers that exist in either list.
int tvCount(Store &s)
{
    return s.scalar(u"SELECT COUNT(*) FROM SatService WHERE ServiceType=0"_s)->toInt();
}

} // namespace

class TestUndoHistory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eachEditUndoneAndRedone_data();
    void eachEditUndoneAndRedone();

private:
    static void addEdits(bool field);

private Q_SLOTS:
    void stepsGoBackInOrder();
    void newEditDropsRedo();
    void failedCommandLeavesNoStep();
    void oldestStepsDroppedAtTheLimit();
    void stoppedHistoryNotesNothing();
};

// Every edit is added twice: once on the project's own lamedb and once on the field data, which is
// skipped when absent.
void TestUndoHistory::eachEditUndoneAndRedone_data()
{
    QTest::addColumn<bool>("field");
    QTest::addColumn<Edit>("edit");
    for (const bool field : {false, true})
        addEdits(field);
}

// Each edit reads what it needs from the loaded store when it runs, so the same lambda works on
// either list. Each returns the status of its last call, which tests false on success.
void TestUndoHistory::addEdits(bool field)
{
    const auto row = [field](const char *name, Edit edit) {
        QTest::addRow("%s: %s", field ? "field data" : "ours", name) << field << edit;
    };

    row("channel name typed", [](Store &s) { return channel::UpdateCell(s, 0, 5, channel::ServiceName, u"Renamed"_s); });
    row("channel flag chosen", [](Store &s) { return channel::UpdateCell(s, 1, 2, channel::ParentLock, u"Y"_s); });
    // The new service goes onto the transponder of TV channel 3, read from the store, and is
    // inserted at channel 3.
    row("channel added", [](Store &s) {
        channel::NewService service;
        const auto at = s.scalar(u"SELECT Longitude || ',' || TransportNo FROM SatService WHERE ServiceType=0 AND "
                                 u"ChannelNo=3"_s);
        const QStringList parts = at->toString().split(u',');
        service.longitude = parts[0].toInt();
        service.transportNo = parts[1].toInt();
        service.channelNo = 3;
        service.name = u"New One"_s;
        return channel::Add(s, 0, service);
    });
    // Removes channels 2, 7, the middle one and the last. The last two are worked out from the
    // count, so both lists have those channels.
    row("channels removed", [](Store &s) {
        const int count = tvCount(s);
        return channel::Remove(s, 0, {2, 7, count / 2, count});
    });
    row("radio of a satellite cleared", [](Store &s) {
        const auto longitude = s.scalar(u"SELECT Longitude FROM SatService WHERE ServiceType=1 LIMIT 1"_s);
        return channel::Clear(s, 1, longitude->toInt(), std::nullopt);
    });
    row("channel moved to", [](Store &s) {
        const int highest = channel::GetMaxChannelNo(s, -1, 0);
        return channel::MoveChannelTo(s, 0, 1, std::min(40, highest - 1), highest);
    });
    row("block dragged", [](Store &s) { return channel::MoveChannelsTo(s, 0, {3, 4, tvCount(s) - 2}, 20); });
    row("selection moved down", [](Store &s) { return channel::StepChannels(s, 0, {1, 5, 6}, +1); });
    // The order lists every TV channel number from count down to 1, reversing the whole list in
    // one call.
    row("whole order applied", [](Store &s) {
        const int count = s.scalar(u"SELECT COUNT(*) FROM SatService WHERE ServiceType=0"_s)->toInt();
        QList<int> order;
        for (int i = count; i >= 1; --i)
            order << i;
        return channel::ApplyOrder(s, 0, order);
    });
    row("satellite added", [](Store &s) { return network::Add(s, 3555, u"Test Sat"_s); });
    row("satellites removed", [](Store &s) {
        const auto longitude = s.scalar(u"SELECT Longitude FROM SatNetwork ORDER BY SatNo LIMIT 1"_s);
        return network::Remove(s, {longitude->toInt()});
    });
    row("satellite moved", [](Store &s) { return network::Move(s, network::HighestNumber(s), 1, 3); });
    row("transponder frequency typed", [](Store &s) {
        const auto at = s.scalar(u"SELECT Longitude || ',' || TransportNo FROM SatTransponder LIMIT 1"_s);
        const QStringList parts = at->toString().split(u',');
        return transponder::UpdateColumn(s, parts[0].toInt(), parts[1].toInt(), transponder::Frequency, u"12345"_s);
    });
    // Several manager steps run in sequence, and the first failure ends the edit with its status.
    // Undo must still bring back everything they did, all at once.
    row("manager favourites applied", [](Store &s) {
        if (SqlStatus failed = channelmanager::Load(s))
            return failed;
        if (SqlStatus failed = channelmanager::RecordMove(s, channelmanager::FavoriteTab, 0, 1, {1, 2, 3}, true))
            return failed;
        if (SqlStatus failed = channelmanager::RecordMove(s, channelmanager::SkipTab, 0, 0, {4, 9}, true))
            return failed;
        if (SqlStatus failed = channelmanager::RenameFavorite(s, 1, u"Sport"_s))
            return failed;
        return channelmanager::Apply(s);
    });
    // A satellites.xml that cannot be parsed is turned into an SqlError, so the test fails with
    // that text instead of going on.
    row("satellites imported", [](Store &s) {
        const auto file = satellitesxml::parse(testsupport::readFile(testsupport::dataFile(u"satellites.xml"_s)));
        if (!file)
            return SqlStatus(SqlError{u"0"_s, u"satellites.xml cannot be read"_s});
        return interchange::ImportSatellites(s, interchange::ChooseSatellites(file->satellites, {192, 130, 3300}))
            .failed;
    });
    // The names are read from the store, so the same reference list works on both lists.
    row("reference list applied", [](Store &s) {
        // The last two channels named first.
        const int count = tvCount(s);
        const auto name = [&s](int channel) {
            return s.scalar(u"SELECT ServiceName FROM SatService WHERE ServiceType=0 AND ChannelNo=?"_s, {channel})
                ->toString();
        };
        // Example: with 50 TV channels the list reads "1;<name of 50>" and "2;<name of 49>".
        const QString list = u"1;%1\n2;%2\n"_s.arg(name(count), name(count - 1));
        return interchange::ApplyReferenceList(s, 0, interchange::ParseReferenceList(list)).failed;
    });
    row("everything removed", [](Store &s) { return DeleteAll(s); });
}

// One edit becomes one step: checkpoint closes it, undo restores the exact rows and the file's
// state, and redo brings the edited rows back. A second undo shows the step can be used again
// after a redo.
void TestUndoHistory::eachEditUndoneAndRedone()
{
    QFETCH(bool, field);
    QFETCH(Edit, edit);
    QString lamedb = testsupport::lamedbPath();
    if (field) {
        lamedb = testsupport::fieldDataFile(u"lamedb"_s);
        // With no field data file, the row is skipped with a message instead of failing.
        if (lamedb.isEmpty())
            QSKIP(testsupport::noFieldData(u"lamedb"_s).constData());
    }
    Fixture f(lamedb);
    QVERIFY(f.loaded);
    const QStringList before = contents(f.store());
    if (SqlStatus failed = edit(f.store()))
        QFAIL(qPrintable(failed->text()));
    const QStringList after = contents(f.store());
    // An edit that changed nothing would make the later comparisons prove nothing.
    QVERIFY(after != before);
    QVERIFY(f.history.checkpoint());
    // The edit leaves the store different from the loaded file until it is undone.
    QVERIFY(!f.history.matchesFile());

    QVERIFY(!f.history.undo());
    QCOMPARE(contents(f.store()), before);
    QVERIFY(f.history.matchesFile());
    // Exactly one step exists, so after one undo nothing is left to undo and one step can be
    // redone.
    QVERIFY(!f.history.canUndo() && f.history.canRedo());

    QVERIFY(!f.history.redo());
    QCOMPARE(contents(f.store()), after);
    QVERIFY(!f.history.matchesFile());

    QVERIFY(!f.history.undo());
    QCOMPARE(contents(f.store()), before);
}

// states[0] is the loaded store, and states[i] is the state after step i. Undo must walk back
// through every state in turn, and redo forward again.
void TestUndoHistory::stepsGoBackInOrder()
{
    Fixture f;
    QVERIFY(f.loaded);
    QList<QStringList> states{contents(f.store())};
    const QList<Edit> edits{
        [](Store &s) { return channel::Remove(s, 0, {1}); },
        [](Store &s) { return channel::UpdateCell(s, 0, 1, channel::ServiceName, u"First"_s); },
        // The same rows changed again in the next step.
        [](Store &s) { return channel::UpdateCell(s, 0, 1, channel::ServiceName, u"Second"_s); },
        [](Store &s) { return channel::MoveChannelsTo(s, 0, {1, 2}, 10); },
    };
    for (const Edit &edit : edits) {
        QVERIFY(!edit(f.store()));
        QVERIFY(f.history.checkpoint());
        states << contents(f.store());
    }
    // A checkpoint with no edit since the last one records no step.
    QVERIFY(!f.history.checkpoint()); // nothing new
    // The walk starts at size() - 2 because the last entry is the current state.
    for (qsizetype i = states.size() - 2; i >= 0; --i) {
        QVERIFY(!f.history.undo());
        QCOMPARE(contents(f.store()), states[i]);
    }
    QVERIFY(!f.history.canUndo());
    // Undo with nothing left reports no failure and leaves the rows as they are.
    QVERIFY(!f.history.undo()); // nothing to undo: nothing happens
    QCOMPARE(contents(f.store()), states.first());
    for (qsizetype i = 1; i < states.size(); ++i) {
        QVERIFY(!f.history.redo());
        QCOMPARE(contents(f.store()), states[i]);
    }
    QVERIFY(!f.history.canRedo());
}

// After an undo, an edit that is not yet checkpointed still drops the pending redo step.
void TestUndoHistory::newEditDropsRedo()
{
    Fixture f;
    QVERIFY(f.loaded);
    const QStringList start = contents(f.store());
    QVERIFY(!channel::Remove(f.store(), 0, {1}));
    f.history.checkpoint();
    QVERIFY(!f.history.undo());
    QVERIFY(f.history.canRedo());
    // An edit not yet closed into a step still counts when Redo is asked.
    QVERIFY(!channel::UpdateCell(f.store(), 0, 2, channel::ServiceName, u"Other"_s));
    const QStringList edited = contents(f.store());
    // Redo reports no failure but does nothing: the rows stay as edited and nothing is left to
    // redo.
    QVERIFY(!f.history.redo());
    QVERIFY(!f.history.canRedo());
    QCOMPARE(contents(f.store()), edited);
    // Undo closes the pending edit into a step and reverts it. Since the Remove was already
    // undone, this returns to the loaded rows.
    QVERIFY(!f.history.undo());
    QCOMPARE(contents(f.store()), start);
}

// A transaction dropped without a commit rolls back. The history's own log rows sit in the same
// store, so they vanish with it and no step is left.
void TestUndoHistory::failedCommandLeavesNoStep()
{
    Fixture f;
    QVERIFY(f.loaded);
    const QStringList start = contents(f.store());
    {
        Store::Transaction transaction(f.store());
        f.exec(u"DELETE FROM SatService WHERE ServiceType=0"_s);
        // Not committed: rolled back, log rows included.
    }
    QCOMPARE(contents(f.store()), start);
    QVERIFY(!f.history.checkpoint());
    QVERIFY(!f.history.canUndo());
}

// With a limit of 2, three steps leave only the last two. Two undos reach the state after "A", not
// the loaded one.
void TestUndoHistory::oldestStepsDroppedAtTheLimit()
{
    Fixture f;
    QVERIFY(f.loaded);
    f.history.setLimit(2);
    QList<QStringList> states;
    for (const QString &name : {u"A"_s, u"B"_s, u"C"_s}) {
        QVERIFY(!channel::UpdateCell(f.store(), 0, 1, channel::ServiceName, name));
        f.history.checkpoint();
        states << contents(f.store());
    }
    QVERIFY(!f.history.undo());
    QVERIFY(!f.history.undo());
    QCOMPARE(contents(f.store()), states[0]);
    QVERIFY(!f.history.canUndo());
    // The file's state is out of reach now.
    QVERIFY(!f.history.matchesFile());
}

// A stopped history notes no edits and leaves no temporary table whose name starts with "undo".
void TestUndoHistory::stoppedHistoryNotesNothing()
{
    Fixture f;
    QVERIFY(f.loaded);
    f.history.stop();
    QVERIFY(!DeleteAll(f.store()));
    QVERIFY(!f.history.checkpoint());
    QVERIFY(!f.history.canUndo());
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM sqlite_temp_master WHERE name LIKE 'undo%'"_s), u"0"_s);
    // Started again: a new, empty history that notes the next edit.
    QVERIFY(!f.history.start(false));
    QVERIFY(!f.history.matchesFile());
    QVERIFY(!network::Add(f.store(), 100, u"Only"_s));
    QVERIFY(f.history.checkpoint());
    // Only the new satellite is undone; DeleteAll happened while stopped, so SatNetwork is left
    // empty.
    QVERIFY(!f.history.undo());
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM SatNetwork"_s), u"0"_s);
}

QTEST_GUILESS_MAIN(TestUndoHistory)
#include "test_undohistory.moc"
