// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/channeledits.h"
#include "editor/channelorder.h"
#include "editorfixture.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace channel;

namespace {

using Numbers = QList<int>;

// TV channels 1..6 named C1..C6 on one transponder, radio channels R1, R2,
// and favourite entries in two lists, so a test can follow each channel and
// each entry through a reorder.
struct Ordered : EditorFixture {
    Ordered()
    {
        // Longitude 130 is used by every service added below, so all of them sit on this
        // satellite.
        addSatellite(1, 130, u"Hotbird"_s);
        addTransponder(130, 1, 11000);
        for (int n = 1; n <= 6; ++n)
            add(kTV, n, u"C"_s + QString::number(n));
        for (int n = 1; n <= 2; ++n)
            add(kRadio, n, u"R"_s + QString::number(n));
        // Each entry is list, type, channel: TV 2 and 5 in list 1, TV 6 in list 2 and radio 2 in
        // list 1.
        const int entries[][3] = {{1, kTV, 2}, {1, kTV, 5}, {2, kTV, 6}, {1, kRadio, 2}};
        for (const auto &entry : entries)
            exec(u"INSERT INTO FavoriteListMember VALUES (?,0,?,?)"_s, {entry[0], entry[1], entry[2]});
    }
    // Service id and transport number default to 0 and 1; only the duplicates test sets them, to
    // build services that differ in a single id.
    void add(int type, int channel, const QString &name, qint64 serviceID = 0, int transportNo = 1)
    {
        exec(u"INSERT INTO SatService (Longitude,TransportNo,ServiceType,ChannelNo,ServiceName,ServiceID) "
             u"VALUES (130,?,?,?,?,?)"_s,
             {transportNo, type, channel, name, serviceID});
    }
    QStringList names(int type)
    {
        // Ordered by channel number, so the list shows which name now holds each position after a
        // reorder.
        return column(u"SELECT ServiceName FROM SatService WHERE ServiceType=? ORDER BY ChannelNo"_s, {type});
    }
    // "list:name" of the favourite entries of the type.
    QStringList favorites(int type)
    {
        // The LEFT JOIN with '?' keeps an entry whose number lost its service visible, and sorting
        // by name instead of number makes the result independent of renumbering, so it can be
        // compared before and after a move.
        return column(u"SELECT f.ListNo||':'||COALESCE(s.ServiceName,'?') FROM FavoriteListMember f LEFT JOIN "
                      u"SatService s ON s.ServiceType=f.ServiceType AND s.ChannelNo=f.ChannelNo WHERE "
                      u"f.ServiceType=? ORDER BY f.ListNo, s.ServiceName"_s,
                      {type});
    }
};

} // namespace

class TestChannelOrder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void placeBlock_data();
    void placeBlock();
    void stepOrder_data();
    void stepOrder();
    void moveKeepsFavouritesWithTheirChannels_data();
    void moveKeepsFavouritesWithTheirChannels();
    void badOrdersChangeNothing_data();
    void badOrdersChangeNothing();
    void duplicates();
};

// The result lists old numbers in their new order: the chosen numbers, sorted and with repeats and
// out-of-range numbers dropped, form a block starting at position first, and the rest keep their
// order around it. For 6 with {1, 6} at 3, the rest 2, 3, 4, 5 put 1 and 6 after 2 and 3; a first
// of 0 is taken as 1, and 9 with two of five is taken as 4, the last start that fits.
void TestChannelOrder::placeBlock_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<Numbers>("chosen");
    QTest::addColumn<int>("first");
    QTest::addColumn<Numbers>("order");
    QTest::newRow("one down, as Move To") << 5 << Numbers{2} << 4 << Numbers{1, 3, 4, 2, 5};
    QTest::newRow("one up, as Move To") << 5 << Numbers{4} << 1 << Numbers{4, 1, 2, 3, 5};
    QTest::newRow("scattered to the front") << 6 << Numbers{5, 2, 6} << 1 << Numbers{2, 5, 6, 1, 3, 4};
    QTest::newRow("scattered to the middle") << 6 << Numbers{1, 6} << 3 << Numbers{2, 3, 1, 6, 4, 5};
    QTest::newRow("first beyond the end") << 5 << Numbers{1, 2} << 9 << Numbers{3, 4, 5, 1, 2};
    QTest::newRow("first below 1") << 4 << Numbers{3} << 0 << Numbers{3, 1, 2, 4};
    QTest::newRow("in place") << 4 << Numbers{2, 3} << 2 << Numbers{1, 2, 3, 4};
    QTest::newRow("repeats and strays ignored") << 4 << Numbers{4, 4, 0, 7} << 1 << Numbers{4, 1, 2, 3};
    QTest::newRow("nothing chosen") << 3 << Numbers{} << 2 << Numbers{1, 2, 3};
    // With every number chosen, there is nothing for the block to move past, so the order stays.
    QTest::newRow("all chosen") << 3 << Numbers{3, 1, 2} << 2 << Numbers{1, 2, 3};
}

void TestChannelOrder::placeBlock()
{
    QFETCH(int, count);
    QFETCH(Numbers, chosen);
    QFETCH(int, first);
    QFETCH(Numbers, order);
    QCOMPARE(PlaceBlock(count, chosen, first), order);
}

// Each chosen number trades places with its neighbour one step away, and a run of chosen numbers
// moves as one; a run already at the edge it moves towards stays, while the other chosen numbers
// still move: {1, 2, 5} up gives 1, 2, 3, 5, 4, 6.
void TestChannelOrder::stepOrder_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<Numbers>("chosen");
    QTest::addColumn<int>("step");
    QTest::addColumn<Numbers>("order");
    QTest::newRow("scattered up") << 6 << Numbers{2, 5} << -1 << Numbers{2, 1, 3, 5, 4, 6};
    QTest::newRow("scattered down") << 6 << Numbers{2, 5} << 1 << Numbers{1, 3, 2, 4, 6, 5};
    QTest::newRow("run up") << 5 << Numbers{3, 4} << -1 << Numbers{1, 3, 4, 2, 5};
    QTest::newRow("run down") << 5 << Numbers{3, 4} << 1 << Numbers{1, 2, 5, 3, 4};
    QTest::newRow("top run stays, the rest moves") << 6 << Numbers{1, 2, 5} << -1 << Numbers{1, 2, 3, 5, 4, 6};
    QTest::newRow("bottom run stays, the rest moves") << 6 << Numbers{2, 5, 6} << 1 << Numbers{1, 3, 2, 4, 5, 6};
    QTest::newRow("single at the top") << 3 << Numbers{1} << -1 << Numbers{1, 2, 3};
}

void TestChannelOrder::stepOrder()
{
    QFETCH(int, count);
    QFETCH(Numbers, chosen);
    QFETCH(int, step);
    QFETCH(Numbers, order);
    QCOMPARE(StepOrder(count, chosen, step), order);
}

// Kind picks MoveChannelsTo with a start position or StepChannels with a step; placed is the new
// numbers of the chosen channels, ascending. For a block {5, 2} to 1, C2 and C5 take 1 and 2; {1,
// 3} to 5 in six channels ends at 5 and 6.
void TestChannelOrder::moveKeepsFavouritesWithTheirChannels_data()
{
    // Each kind of reorder on the same list: drag and drop / Renumber From
    // (a block from a start) and Move Up / Down of a selection.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Numbers>("chosen");
    QTest::addColumn<int>("argument");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<Numbers>("placed");
    QTest::newRow("block to 1") << u"block"_s << Numbers{5, 2} << 1
                                << QStringList{u"C2"_s, u"C5"_s, u"C1"_s, u"C3"_s, u"C4"_s, u"C6"_s} << Numbers{1, 2};
    QTest::newRow("block to the end") << u"block"_s << Numbers{1, 3} << 5
                                      << QStringList{u"C2"_s, u"C4"_s, u"C5"_s, u"C6"_s, u"C1"_s, u"C3"_s}
                                      << Numbers{5, 6};
    QTest::newRow("up") << u"step"_s << Numbers{2, 6} << -1
                        << QStringList{u"C2"_s, u"C1"_s, u"C3"_s, u"C4"_s, u"C6"_s, u"C5"_s} << Numbers{1, 5};
    QTest::newRow("down") << u"step"_s << Numbers{2, 5} << 1
                          << QStringList{u"C1"_s, u"C3"_s, u"C2"_s, u"C4"_s, u"C6"_s, u"C5"_s} << Numbers{3, 6};
}

void TestChannelOrder::moveKeepsFavouritesWithTheirChannels()
{
    QFETCH(QString, kind);
    QFETCH(Numbers, chosen);
    QFETCH(int, argument);
    QFETCH(QStringList, names);
    QFETCH(Numbers, placed);
    Ordered f;
    // Taken before the move; favorites() sorts by list and name, so an unchanged result means each
    // entry was renumbered along with its channel.
    const QStringList favouritesBefore = f.favorites(kTV);
    Numbers newNumbers;
    // Both calls report failure with a true SqlStatus and fill newNumbers with the chosen
    // channels' new numbers.
    const SqlStatus failed = kind == u"block"_s
        ? MoveChannelsTo(f.store(), kTV, chosen, argument, &newNumbers)
        : StepChannels(f.store(), kTV, chosen, argument, &newNumbers);
    QVERIFY(!failed);
    QCOMPARE(f.names(kTV), names);
    QCOMPARE(newNumbers, placed);
    // Every favourite entry still points at the channel it pointed at.
    QCOMPARE(f.favorites(kTV), favouritesBefore);
    // The radio services share channel numbers 1 and 2 with TV but must not be renumbered or lose
    // their favourite entry.
    QCOMPARE(f.names(kRadio), QStringList({u"R1"_s, u"R2"_s}));
    QCOMPARE(f.favorites(kRadio), QStringList({u"1:R2"_s}));
}

// Each order fails to be a permutation of the six TV numbers: one number short, a number twice, or
// 7, beyond the list.
void TestChannelOrder::badOrdersChangeNothing_data()
{
    QTest::addColumn<Numbers>("order");
    QTest::newRow("too short") << Numbers{2, 1, 3, 4, 5};
    QTest::newRow("a repeat") << Numbers{2, 2, 3, 4, 5, 6};
    QTest::newRow("beyond the list") << Numbers{7, 1, 2, 3, 4, 5};
}

void TestChannelOrder::badOrdersChangeNothing()
{
    QFETCH(Numbers, order);
    Ordered f;
    // A value in the result means the order was refused; names and favourite entries must then be
    // exactly as the fixture built them.
    QVERIFY(ApplyOrder(f.store(), kTV, order).has_value());
    QCOMPARE(f.names(kTV), QStringList({u"C1"_s, u"C2"_s, u"C3"_s, u"C4"_s, u"C5"_s, u"C6"_s}));
    QCOMPARE(f.favorites(kTV), QStringList({u"1:C2"_s, u"1:C5"_s, u"2:C6"_s}));
}

void TestChannelOrder::duplicates()
{
    Ordered f;
    // Removes the fixture's services so that only the ones added below are compared.
    f.exec(u"DELETE FROM SatService"_s);
    // At this point the table holds transponder 1 only, so only it gets network id 1 and stream id
    // 10.
    f.exec(u"UPDATE SatTransponder SET OrgNID=1, TPID=10"_s);
    f.addTransponder(130, 2, 11500);
    f.exec(u"UPDATE SatTransponder SET OrgNID=1, TPID=20 WHERE TransportNo=2"_s);
    f.addTransponder(130, 3, 11000); // the frequency of transponder 1, other ids
    f.exec(u"UPDATE SatTransponder SET OrgNID=2, TPID=10 WHERE TransportNo=3"_s);
    f.add(kTV, 1, u"News"_s, 100, 1);
    f.add(kTV, 2, u"News HD"_s, 100, 2);  // same service id, other stream
    f.add(kTV, 3, u"Copy"_s, 100, 1);     // ids of 1, another name: a copy
    f.add(kTV, 4, u"Other"_s, 100, 3);    // same stream id, other network
    f.add(kTV, 5, u"Feed"_s, 0, 1);
    f.add(kTV, 6, u"Feed  "_s, 0, 3);     // no ids, same name and frequency
    f.add(kTV, 7, u"Feed"_s, 0, 2);       // no ids, other frequency
    f.add(kTV, 8, u"News"_s, 100, 1);
    f.add(kRadio, 1, u"News"_s, 100, 1);  // another type is no copy
    // Channel 8 repeats channel 1 exactly and 3 keeps its ids under another name; 6 has no ids but
    // the same name, apart from trailing spaces, and the same frequency on transponder 3. Channels
    // 2, 4 and 7 each differ in stream id, network id or frequency, and the first service of each
    // pair is never listed.
    QCOMPARE(FindDuplicates(f.store(), kTV), Numbers({3, 6, 8}));
    QCOMPARE(FindDuplicates(f.store(), kRadio), Numbers());
}

QTEST_MAIN(TestChannelOrder)
#include "test_channelorder.moc"
