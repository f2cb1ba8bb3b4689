// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/channeledits.h"
#include "editor/ui/channelpage.h"
#include "editor/ui/displaygrid.h"
#include "editor/ui/frmdatabase.h"
#include "editorfixture.h"

#include <QApplication>
#include <QDropEvent>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace channel;

namespace {

// Two satellites; TV services named after their first number ("A3" started
// as channel 3 on satellite A), so a test can follow them through a move.
struct Channels : EditorFixture {
    // Two satellites at longitudes 130 and 192. Each gets one transponder entry whose second
    // argument is 1, the TransportNo that add() writes, and whose third argument is 11000 plus the
    // longitude (11130 and 11192), so the two entries differ.
    Channels()
    {
        addSatellite(1, 130, u"Hotbird"_s);
        addSatellite(2, 192, u"Astra"_s);
        for (int longitude : {130, 192})
            addTransponder(longitude, 1, 11000 + longitude);
    }
    // Inserts one TV service (ServiceType 0) for each number from first to last inclusive, so
    // first > last inserts nothing. A zero serviceID gives each row the id 100 + n: add(130, 1, 3,
    // "A") makes A1..A3 with ids 101..103. A nonzero serviceID gives every inserted row that same
    // id, which the duplicate test relies on.
    void add(int longitude, int first, int last, const QString &prefix, qint64 serviceID = 0)
    {
        for (int n = first; n <= last; ++n)
            exec(u"INSERT INTO SatService (Longitude,TransportNo,ServiceType,ChannelNo,ServiceName,ServiceID,pmtPID,"
                 u"pcrPID,vidPID,audPID,ttxPID,ParentLock,Scramble,Skip,AC3Flag,MultiAudio,HDTV,audio_channel,"
                 u"audio_mode,AudioVol,CASystemID,PCN) VALUES (?,1,0,?,?,?,0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0)"_s,
                 {longitude, n, prefix + QString::number(n), serviceID ? serviceID : 100 + n});
    }
    // The member names its channel by number only, so favorites() shows whether the membership
    // still points at the same service after a move or renumber.
    void favorite(int list, int channel)
    {
        exec(u"INSERT INTO FavoriteListMember VALUES (?,0,0,?)"_s, {list, channel});
    }
    QStringList names()
    {
        // Only TV services, in channel order: the order a move or renumber must produce.
        return column(u"SELECT ServiceName FROM SatService WHERE ServiceType=0 ORDER BY ChannelNo"_s);
    }
    QStringList numbers()
    {
        return column(u"SELECT ChannelNo FROM SatService WHERE ServiceType=0 ORDER BY ChannelNo"_s);
    }
    // Gives "list:name" for each member, sorted by list and then by name. The LEFT JOIN with
    // COALESCE turns a member whose channel number matches no TV service into "list:?", so a
    // dangling membership makes the comparison fail instead of vanishing.
    QStringList favorites()
    {
        return column(u"SELECT f.ListNo||':'||COALESCE(s.ServiceName,'?') FROM FavoriteListMember f LEFT JOIN "
                      u"SatService s ON s.ServiceType=f.ServiceType AND s.ChannelNo=f.ChannelNo "
                      u"ORDER BY f.ListNo, s.ServiceName"_s);
    }
};

// The strings "1".."n", compared against numbers() to check that numbering runs from 1 with no
// gaps. Zero or less gives an empty list.
QStringList oneToN(int n)
{
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << QString::number(i);
    return out;
}

// The database window on the TV page.
struct Window {
    frmDatabase window;
    // The window works on the fixture's store and answers its questions through the fixture's
    // prompt, so tests can queue answers and read the messages it shows.
    explicit Window(EditorFixture &f)
        : window(&f.store())
    {
        window.setPrompt(f.prompt);
        window.resize(1200, 600);
        window.show();
        // Page 2 is the TV page, so tvPage(), txtFilterTV and dataChannelTV below all refer to
        // what is on screen.
        window.selectPage(2);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    ChannelPage *page() { return window.tvPage(); }
    DisplayGrid *grid() { return page()->grid(); }
    QLineEdit *filter() { return testsupport::child<QLineEdit>(&window, u"txtFilterTV"_s); }
    QString counter() { return testsupport::child<QLabel>(&window, u"dataChannelTV"_s)->text(); }
    // A model row, not a view row. The view index for it comes from grid()->viewIndex().
    int rowOf(const QString &name) { return grid()->displayModel()->find(ServiceName, name); }
    // The names of the rows the grid shows.
    QStringList shown()
    {
        QStringList out;
        // Walks every model row and keeps those the grid shows, so rows a filter hides are left
        // out.
        for (int row = 0; row < grid()->displayModel()->rowCount(); ++row)
            if (grid()->isRowShown(row))
                out << grid()->displayModel()->text(row, ServiceName);
        return out;
    }
    QStringList selected()
    {
        QStringList out;
        // Reads selectedRowNumbers(), not the raw selection model. The first test shows that it
        // reports only the shown rows even after selectAll().
        for (int row : grid()->selectedRowNumbers())
            out << grid()->displayModel()->text(row, ServiceName);
        return out;
    }
    void select(const QStringList &names)
    {
        // The old selection is cleared first, so names replace it instead of adding to it. Each
        // name selects its whole row.
        grid()->clearSelection();
        for (const QString &name : names)
            grid()->selectionModel()->select(grid()->viewIndex(rowOf(name), 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Drops the selected rows on the row showing target, as a drag from the
    // grid itself ends.
    void dropOn(const QString &target)
    {
        // The drop point is the centre of the target's name cell, so the grid resolves the drop to
        // that row.
        const QRect cell = grid()->visualRect(grid()->viewIndex(rowOf(target), ServiceName));
        // The mime data is built from the current selection the way a drag from the grid builds
        // it. The events only point at it, so the unique_ptr keeps it alive until both events have
        // been sent.
        std::unique_ptr<QMimeData> data(grid()->model()->mimeData(grid()->selectionModel()->selectedIndexes()));
        // The drop goes to the widget that took the drag's entry.
        QDragEnterEvent enter(cell.center(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid()->viewport(), &enter);
        // A viewport that refuses the enter event would not take part in the drop, so the enter
        // event is checked before the drop is sent.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(cell.center()), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid()->viewport(), &drop);
        QVERIFY(drop.isAccepted());
    }
};

} // namespace

class TestChannelListTools : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void filterShowsAndCommandsActOnShownRows();
    void filterKeys();
    void dropMovesSelectionWithFavourites_data();
    void dropMovesSelectionWithFavourites();
    void moveUpAndDownOfASelection();
    void findDuplicatesSelectsTheCopies();
    void renumberFromAStart();
    void satelliteAndTransponderFilters();
};

void TestChannelListTools::filterShowsAndCommandsActOnShownRows()
{
    Channels f;
    // Twelve channels A1..A12, with A11 in favourite list 1, so removing A11 must also take its
    // membership.
    f.add(130, 1, 12, u"A"_s);
    f.favorite(1, 11);
    Window w(f);
    // By name in any case, or by the start of the number.
    w.filter()->setText(u"a1"_s);
    QCOMPARE(w.shown(), QStringList({u"A1"_s, u"A10"_s, u"A11"_s, u"A12"_s}));
    // The counter reads "shown / total" here: four rows match and twelve exist.
    QCOMPARE(w.counter(), u"4 / 12"_s);
    w.filter()->setText(u"2"_s);
    QCOMPARE(w.shown(), QStringList({u"A2"_s, u"A12"_s}));
    // The row header counts the rows shown; unfiltered, every row again.
    const auto label = [&](int row) {
        return w.grid()->model()->headerData(w.grid()->viewIndex(row, 0).row(), Qt::Vertical, Qt::DisplayRole).toInt();
    };
    QCOMPARE(label(1), 1);
    QCOMPARE(label(11), 2);
    w.filter()->clear();
    QCOMPARE(label(11), 12);
    w.filter()->setText(u"A1"_s);

    // Select everything (hidden rows included, as a shift-click range does):
    // Remove takes the shown rows only and numbers stay 1..n.
    w.grid()->setFocus();
    w.grid()->selectAll();
    QCOMPARE(w.selected(), QStringList({u"A1"_s, u"A10"_s, u"A11"_s, u"A12"_s}));
    // Queues the Yes that confirms the removal the button asks for.
    f.prompt.answerNext(prompt::Answer::Yes);
    testsupport::child<QPushButton>(&w.window, u"cmdRemoveTV"_s)->click();
    // Removing A1 and A10..A12 leaves A2..A9, renumbered 1..8. The favourite on A11 goes with it,
    // so no member is left dangling.
    QCOMPARE(f.names(), QStringList({u"A2"_s, u"A3"_s, u"A4"_s, u"A5"_s, u"A6"_s, u"A7"_s, u"A8"_s, u"A9"_s}));
    QCOMPARE(f.numbers(), oneToN(8));
    QCOMPARE(f.favorites(), QStringList());
    // The filter stays on over the refill.
    QCOMPARE(w.shown(), QStringList());
    QCOMPARE(w.counter(), u"0 / 8"_s);
    // Nothing shown, nothing to move.
    f.prompt.clear();
    // With nothing shown, Move To only shows a message and leaves the numbering as it was.
    w.window.moveTo();
    QCOMPARE(f.prompt.texts(), QStringList({u"Please select one channel."_s}));
    QCOMPARE(f.numbers(), oneToN(8));
    w.filter()->clear();
    QCOMPARE(w.shown().size(), 8);
    QCOMPARE(w.counter(), u"1 / 8"_s);
}

void TestChannelListTools::filterKeys()
{
    Channels f;
    f.add(130, 1, 3, u"A"_s);
    Window w(f);
    w.grid()->setFocus();
    QTest::keyClick(w.grid(), Qt::Key_F, Qt::ControlModifier);
    // QTRY_COMPARE waits, because the focus change may only land once events are processed.
    QTRY_COMPARE(QApplication::focusWidget(), w.filter());
    QTest::keyClicks(w.filter(), u"3"_s);
    QCOMPARE(w.shown(), QStringList({u"A3"_s}));
    // Escape in the filter clears the text, and all three rows show again.
    QTest::keyClick(w.filter(), Qt::Key_Escape);
    QCOMPARE(w.filter()->text(), QString());
    QCOMPARE(w.shown().size(), 3);
}

void TestChannelListTools::dropMovesSelectionWithFavourites_data()
{
    QTest::addColumn<QStringList>("dragged");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("order");
    // One channel takes the target's number, as Move To gives it.
    QTest::newRow("one down") << QStringList{u"A2"_s} << u"A4"_s
                              << QStringList{u"A1"_s, u"A3"_s, u"A4"_s, u"A2"_s, u"A5"_s, u"A6"_s};
    QTest::newRow("one up") << QStringList{u"A5"_s} << u"A2"_s
                            << QStringList{u"A1"_s, u"A5"_s, u"A2"_s, u"A3"_s, u"A4"_s, u"A6"_s};
    // "scattered down": A1 and A3 dropped on A5 become a block in their channel order, placed
    // after the target: A2 A4 A5 A1 A3 A6.
    QTest::newRow("scattered down") << QStringList{u"A1"_s, u"A3"_s} << u"A5"_s
                                    << QStringList{u"A2"_s, u"A4"_s, u"A5"_s, u"A1"_s, u"A3"_s, u"A6"_s};
    // "scattered up": A6 and A4 are listed out of order but land in channel order, A4 then A6,
    // ahead of A1.
    QTest::newRow("scattered up") << QStringList{u"A6"_s, u"A4"_s} << u"A1"_s
                                  << QStringList{u"A4"_s, u"A6"_s, u"A1"_s, u"A2"_s, u"A3"_s, u"A5"_s};
    // Dropping a block onto one of its own rows leaves the order unchanged.
    QTest::newRow("onto itself") << QStringList{u"A2"_s, u"A3"_s} << u"A3"_s
                                 << QStringList{u"A1"_s, u"A2"_s, u"A3"_s, u"A4"_s, u"A5"_s, u"A6"_s};
}

void TestChannelListTools::dropMovesSelectionWithFavourites()
{
    QFETCH(QStringList, dragged);
    QFETCH(QString, target);
    QFETCH(QStringList, order);
    Channels f;
    // Channels 1-3 are on satellite 130 and 4-6 on satellite 192, so several rows move across
    // satellites.
    f.add(130, 1, 3, u"A"_s);
    f.add(192, 4, 6, u"A"_s);
    // Members are set in two lists. After each drop they must still name the same services, which
    // shows that memberships follow the service and not its old number.
    for (int n : {1, 4, 6})
        f.favorite(1, n);
    f.favorite(2, 3);
    Window w(f);
    w.select(dragged);
    w.dropOn(target);
    QCOMPARE(f.names(), order);
    QCOMPARE(f.numbers(), oneToN(6));
    QCOMPARE(f.favorites(), QStringList({u"1:A1"_s, u"1:A4"_s, u"1:A6"_s, u"2:A3"_s}));
    // Both lists are sorted before the comparison, because the selection is compared by content
    // and need not keep the drag order.
    std::sort(dragged.begin(), dragged.end());
    QStringList selected = w.selected();
    std::sort(selected.begin(), selected.end());
    QCOMPARE(selected, dragged);
}

void TestChannelListTools::moveUpAndDownOfASelection()
{
    Channels f;
    // A2 has a membership in list 1, and it must follow A2 through each move.
    f.add(130, 1, 6, u"A"_s);
    f.favorite(1, 2);
    Window w(f);
    w.select({u"A2"_s, u"A5"_s});
    // Each selected row swaps with the one above it: A2 with A1 and A5 with A4. The selection
    // stays on the moved rows.
    w.window.moveUp();
    QCOMPARE(f.names(), QStringList({u"A2"_s, u"A1"_s, u"A3"_s, u"A5"_s, u"A4"_s, u"A6"_s}));
    QCOMPARE(w.selected(), QStringList({u"A2"_s, u"A5"_s}));
    // The top one stays, the other goes on.
    w.window.moveUp();
    QCOMPARE(f.names(), QStringList({u"A2"_s, u"A1"_s, u"A5"_s, u"A3"_s, u"A4"_s, u"A6"_s}));
    // Two steps down, each swapping A2 and A5 with the row below: A1 A2 A3 A5 A4 A6, then A1 A3 A2
    // A4 A5 A6.
    w.window.moveDown();
    w.window.moveDown();
    QCOMPARE(f.names(), QStringList({u"A1"_s, u"A3"_s, u"A2"_s, u"A4"_s, u"A5"_s, u"A6"_s}));
    QCOMPARE(f.favorites(), QStringList({u"1:A2"_s}));

    // With a filter on, the hidden rows of a range stay where they are.
    w.filter()->setText(u"A5"_s);
    w.grid()->selectAll();
    w.filter()->setText(u"A"_s);
    // A1 and A3 are selected, then the filter hides A1. Move Up lifts only A3, from second place
    // to the top, and the hidden A1 keeps its place in the range.
    w.select({u"A1"_s, u"A3"_s});
    w.filter()->setText(u"A3"_s);
    w.window.moveUp();
    QCOMPARE(f.names(), QStringList({u"A3"_s, u"A1"_s, u"A2"_s, u"A4"_s, u"A5"_s, u"A6"_s}));
}

void TestChannelListTools::findDuplicatesSelectsTheCopies()
{
    Channels f;
    f.add(130, 1, 2, u"A"_s);
    // A3 gets id 101, the id A1 already has on the same satellite and transponder, so A3 is a copy
    // of A1.
    f.add(130, 3, 3, u"A"_s, 101);  // the ids of A1 on the same transponder
    f.exec(u"UPDATE SatTransponder SET TPID=2 WHERE Longitude=192"_s);
    // B4 also has id 101, but on longitude 192, whose transponder now has another TPID, so it is
    // not counted as a copy.
    f.add(192, 4, 4, u"B"_s, 101);  // the same service id on another stream
    f.add(130, 5, 5, u"A"_s, 102);  // the ids of A2
    f.favorite(1, 5);
    Window w(f);
    // The search is started while a satellite node and a filter narrow the view. It clears the
    // filter and selects copies on satellite 130, so the search does not stop at what was shown.
    w.page()->selectNode(u"S0192"_s);
    w.filter()->setText(u"B"_s);
    w.window.findDuplicates();
    QCOMPARE(w.filter()->text(), QString());
    // The later channel of each pair is selected (A3 and A5), not the first one.
    QCOMPARE(w.selected(), QStringList({u"A3"_s, u"A5"_s}));
    QCOMPARE(f.prompt.messages().last().title, u"Find Duplicates"_s);
    f.prompt.answerNext(prompt::Answer::Yes);
    // Removal takes the selected copies. A5's favourite goes with it.
    w.window.remove();
    QCOMPARE(f.names(), QStringList({u"A1"_s, u"A2"_s, u"B4"_s}));
    QCOMPARE(f.favorites(), QStringList());

    f.prompt.clear();
    w.window.findDuplicates();
    QCOMPARE(f.prompt.texts(), QStringList({u"No duplicate channels were found."_s}));
}

void TestChannelListTools::renumberFromAStart()
{
    Channels f;
    f.add(130, 1, 6, u"A"_s);
    f.favorite(1, 6);
    Window w(f);
    w.select({u"A5"_s, u"A6"_s});
    int highest = 0;
    // The zero-delay timer runs inside the modal input dialog's own event loop, so it can read and
    // answer the dialog before renumberFrom() returns.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        highest = dialog->intMaximum();
        dialog->setIntValue(2);
        dialog->accept();
    });
    w.window.renumberFrom();
    // With six channels and two selected, the highest start is 6 - 2 + 1 = 5, so the block still
    // fits.
    QCOMPARE(highest, 5);
    // Starting at 2, A5 and A6 take 2 and 3, and A2..A4 each move down two places.
    QCOMPARE(f.names(), QStringList({u"A1"_s, u"A5"_s, u"A6"_s, u"A2"_s, u"A3"_s, u"A4"_s}));
    QCOMPARE(f.favorites(), QStringList({u"1:A6"_s}));
    QCOMPARE(w.selected(), QStringList({u"A5"_s, u"A6"_s}));
}

void TestChannelListTools::satelliteAndTransponderFilters()
{
    Channels f;
    f.addSatellite(3, 282, u"Astra 2"_s);
    f.addTransponder(130, 2, 12500); // the transponder page lists the first satellite
    Window w(f);
    const auto shownRows = [&](const QString &gridName) {
        auto *grid = testsupport::child<DisplayGrid>(&w.window, gridName);
        int shown = 0;
        for (int row = 0; row < grid->displayModel()->rowCount(); ++row)
            shown += grid->isRowShown(row) ? 1 : 0;
        return shown;
    };
    w.window.selectPage(0);
    testsupport::child<QLineEdit>(&w.window, u"txtFilterNetwork"_s)->setText(u"astra"_s);
    // "astra" matches both "Astra" and "Astra 2" regardless of case: two of the three satellites.
    QCOMPARE(shownRows(u"gridNetwork"_s), 2);
    QCOMPARE(testsupport::child<QLabel>(&w.window, u"DataNetwork"_s)->text(), u"2 / 3"_s);
    w.window.selectPage(1);
    testsupport::child<QLineEdit>(&w.window, u"txtFilterTransport"_s)->setText(u"125"_s);
    QCOMPARE(shownRows(u"gridTransport"_s), 1);
    // Only the 12500 transponder matches "125", out of the two that the first satellite lists.
    QCOMPARE(testsupport::child<QLabel>(&w.window, u"dataTransport"_s)->text(), u"1 / 2"_s);
}

QTEST_MAIN(TestChannelListTools)
#include "test_channellisttools.moc"
