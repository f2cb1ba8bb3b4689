// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/channelmanagerdata.h"
#include "managerfixture.h"

#include <QTest>

using namespace channelmanager;

namespace {

// One recorded move: tab, service type, group, channels, direction.
struct Move {
    // Tab of the manager the move is made on, one of FavoriteTab, ParentLockTab, ScrambleTab or
    // SkipTab in the rows below.
    int tab;
    int type;
    // Favourite list number on FavoriteTab; the other tabs are always given kNoGroup here, and
    // FavoriteTab with kNoGroup is a case of its own.
    int group;
    // Channel numbers of the chosen services; a number with no service behind it, such as 99, may
    // be given too.
    QList<int> channels;
    // True moves the channels into the tab's set list, false back into its unset list.
    bool toSet;
};

// Flattens entries to their display texts, in the same order, so whole lists compare as one
// QStringList; no entries give an empty list.
QStringList texts(const QList<Entry> &entries)
{
    QStringList out;
    for (const Entry &entry : entries)
        out << entry.text;
    return out;
}

} // namespace

// Needed so a QList<Move> can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(QList<Move>)

class TestChannelManagerData : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void entryText_data();
    void entryText();
    void listsPerTab_data();
    void listsPerTab();
    void apply_data();
    void apply();
    void pendingEditsStayOutOfTheStore();
    void movingTwiceKeepsOneMembership();
    void otherSystemsKeptOnce();
    void rename_data();
    void rename();
};

// The number is padded with zeros to four digits and followed by one space and the name; five
// digits are kept whole, and an empty name leaves the trailing space.
void TestChannelManagerData::entryText_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");

    QTest::newRow("news") << 7 << u"News"_s << u"0007 News"_s;
    QTest::newRow("four digits") << 1234 << u"BBC One"_s << u"1234 BBC One"_s;
    QTest::newRow("no name") << 12 << u""_s << u"0012 "_s;
    QTest::newRow("five digits") << 10000 << u"Big"_s << u"10000 Big"_s;
}

void TestChannelManagerData::entryText()
{
    QFETCH(int, channel);
    QFETCH(QString, name);
    QFETCH(QString, text);
    // Checks the text one way and the number parsed back from that text the other way, including
    // the empty-name and five-digit rows.
    QCOMPARE(EntryText(channel, name), text);
    QCOMPARE(ChannelOfEntry(text), channel);
}

// The expected lists follow the fixture's stored state, the same state the "nothing moved" row of
// apply_data reads back: favourite 1 holds TV 1 and favourite 2 holds radio 2, TV 2 and radio 4
// are locked, TV 4 is skipped and TV 3 scrambled.
void TestChannelManagerData::listsPerTab_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("group");
    QTest::addColumn<QStringList>("unset");
    QTest::addColumn<QStringList>("set");

    QTest::newRow("favourite 1, TV") << int(FavoriteTab) << 0 << 1
                                     << QStringList{u"0002 TV2"_s, u"0003 TV3"_s, u"0004 TV4"_s, u"0005 TV5"_s,
                                                    u"0006 TV6"_s}
                                     << QStringList{u"0001 TV1"_s};
    QTest::newRow("favourite 2, radio") << int(FavoriteTab) << 1 << 2
                                        << QStringList{u"0001 Radio1"_s, u"0003 Radio3"_s, u"0004 Radio4"_s}
                                        << QStringList{u"0002 Radio2"_s};
    // With no favourite list chosen, both lists are empty, not the whole service list.
    QTest::newRow("no group chosen") << int(FavoriteTab) << 0 << kNoGroup << QStringList{} << QStringList{};
    QTest::newRow("lock, radio") << int(ParentLockTab) << 1 << kNoGroup
                                 << QStringList{u"0001 Radio1"_s, u"0002 Radio2"_s, u"0003 Radio3"_s}
                                 << QStringList{u"0004 Radio4"_s};
    QTest::newRow("scramble, TV") << int(ScrambleTab) << 0 << kNoGroup
                                  << QStringList{u"0001 TV1"_s, u"0002 TV2"_s, u"0004 TV4"_s, u"0005 TV5"_s,
                                                 u"0006 TV6"_s}
                                  << QStringList{u"0003 TV3"_s};
    // Only TV 4 is skipped, so every radio service is unset.
    QTest::newRow("skip, radio") << int(SkipTab) << 1 << kNoGroup
                                 << QStringList{u"0001 Radio1"_s, u"0002 Radio2"_s, u"0003 Radio3"_s,
                                                u"0004 Radio4"_s}
                                 << QStringList{};
}

void TestChannelManagerData::listsPerTab()
{
    QFETCH(int, tab);
    QFETCH(int, type);
    QFETCH(int, group);
    QFETCH(QStringList, unset);
    QFETCH(QStringList, set);
    ManagerFixture f;
    // The manager state is loaded from the store before it is listed; Load, RecordMove and Apply
    // all report success with a false result.
    QVERIFY(!Load(f.store()));
    // Type 0 is TV and 1 radio, as the service names of the rows show.
    const TabLists lists = ListsOf(f.store(), tab, type, group);
    QCOMPARE(texts(lists.unset), unset);
    QCOMPARE(texts(lists.set), set);
}

// Flags are read back as "type:channel" and memberships as "list:type:channel", sorted; the three
// lists below are the fixture's state, expected again wherever a row leaves them alone.
void TestChannelManagerData::apply_data()
{
    QTest::addColumn<QList<Move>>("moves");
    QTest::addColumn<QStringList>("locked");
    QTest::addColumn<QStringList>("skipped");
    QTest::addColumn<QStringList>("members");

    const QStringList locked{u"0:2"_s, u"1:4"_s};
    const QStringList skipped{u"0:4"_s};
    const QStringList members{u"1:0:1"_s, u"2:1:2"_s};

    QTest::newRow("nothing moved") << QList<Move>{} << locked << skipped << members;
    // The three radio locks join the two already there, giving five in sorted order.
    QTest::newRow("three radio services locked")
        << QList<Move>{{ParentLockTab, 1, kNoGroup, {1, 2, 3}, true}}
        << QStringList{u"0:2"_s, u"1:1"_s, u"1:2"_s, u"1:3"_s, u"1:4"_s} << skipped << members;
    QTest::newRow("group 2 for a TV and a radio service")
        << QList<Move>{{FavoriteTab, 0, 2, {5}, true}, {FavoriteTab, 1, 2, {3}, true}} << locked << skipped
        << QStringList{u"1:0:1"_s, u"2:0:5"_s, u"2:1:2"_s, u"2:1:3"_s};
    // Each tab undoes one stored flag or membership: TV 2 unlocked, TV 4 unskipped and radio 2
    // taken out of list 2, leaving list 1's TV 1.
    QTest::newRow("unlock, unskip, leave a group")
        << QList<Move>{{ParentLockTab, 0, kNoGroup, {2}, false},
                       {SkipTab, 0, kNoGroup, {4}, false},
                       {FavoriteTab, 1, 2, {2}, false}}
        << QStringList{u"1:4"_s} << QStringList{} << QStringList{u"1:0:1"_s};
    // A move and its reverse cancel out before Apply, for a flag tab and a favourite list alike.
    QTest::newRow("moved there and back")
        << QList<Move>{{SkipTab, 1, kNoGroup, {1, 3}, true},
                       {SkipTab, 1, kNoGroup, {1, 3}, false},
                       {FavoriteTab, 0, 3, {6}, true},
                       {FavoriteTab, 0, 3, {6}, false}}
        << locked << skipped << members;
    // Locking TV 4 adds "0:4" while radio 4 stays locked and the skip flag of TV 4 is untouched,
    // so type and number together name a service.
    QTest::newRow("same number, other type")
        << QList<Move>{{ParentLockTab, 0, kNoGroup, {4}, true}} << QStringList{u"0:2"_s, u"0:4"_s, u"1:4"_s}
        << skipped << members;
    // On the favourite tab with no list chosen the move is still accepted, but Apply changes
    // nothing.
    QTest::newRow("tab 0 without a group") << QList<Move>{{FavoriteTab, 0, kNoGroup, {2}, true}} << locked
                                           << skipped << members;
}

void TestChannelManagerData::apply()
{
    QFETCH(QList<Move>, moves);
    QFETCH(QStringList, locked);
    QFETCH(QStringList, skipped);
    QFETCH(QStringList, members);
    ManagerFixture f;
    QVERIFY(!Load(f.store()));
    // Moves are only recorded here; nothing reaches the store until the single Apply below.
    for (const Move &move : moves)
        QVERIFY(!RecordMove(f.store(), move.tab, move.type, move.group, move.channels, move.toSet));
    QVERIFY(!Apply(f.store()));
    QCOMPARE(f.flagged(u"ParentLock"_s), locked);
    QCOMPARE(f.flagged(u"Skip"_s), skipped);
    // No row moves anything on the scramble tab, so its one flag must come through unchanged in
    // every row.
    QCOMPARE(f.flagged(u"Scramble"_s), QStringList{u"0:3"_s});
    QCOMPARE(f.members(), members);
}

// Recorded moves live in the loaded manager state only: ListsOf shows them at once, while the
// store snapshot stays as it was until Apply.
void TestChannelManagerData::pendingEditsStayOutOfTheStore()
{
    ManagerFixture f;
    const QStringList before = f.snapshot();
    QVERIFY(!Load(f.store()));
    QVERIFY(!RecordMove(f.store(), ScrambleTab, 0, kNoGroup, {1, 2}, true));
    QVERIFY(!RecordMove(f.store(), FavoriteTab, 0, 1, {1}, false));
    // The manager shows its pending edits...
    QCOMPARE(texts(ListsOf(f.store(), ScrambleTab, 0).set),
             (QStringList{u"0001 TV1"_s, u"0002 TV2"_s, u"0003 TV3"_s}));
    // Taking TV 1 out of favourite 1 empties that list, as it held no other TV service.
    QVERIFY(ListsOf(f.store(), FavoriteTab, 0, 1).set.isEmpty());
    // ...but the store has none of them, and the next manager starts afresh.
    QCOMPARE(f.snapshot(), before);
    // Loading again drops the pending moves, so the scrambled list is back to TV 3 and an Apply
    // with nothing recorded leaves the store as it was.
    QVERIFY(!Load(f.store()));
    QCOMPARE(texts(ListsOf(f.store(), ScrambleTab, 0).set), QStringList{u"0003 TV3"_s});
    QVERIFY(!Apply(f.store()));
    QCOMPARE(f.snapshot(), before);
}

// Channel 3 is recorded twice for list 4 but stored once, and 99, with no TV service behind it
// among channels 1 to 6, gives no membership.
void TestChannelManagerData::movingTwiceKeepsOneMembership()
{
    ManagerFixture f;
    QVERIFY(!Load(f.store()));
    QVERIFY(!RecordMove(f.store(), FavoriteTab, 0, 4, {2, 3}, true));
    QVERIFY(!RecordMove(f.store(), FavoriteTab, 0, 4, {3, 99}, true));
    QVERIFY(!Apply(f.store()));
    QCOMPARE(f.members(), (QStringList{u"1:0:1"_s, u"2:1:2"_s, u"4:0:2"_s, u"4:0:3"_s}));
}

void TestChannelManagerData::otherSystemsKeptOnce()
{
    ManagerFixture f;
    // A member row with 1 in its second column, the SystemType that the count below filters on,
    // while the fixture's rows are read with 0 there.
    f.exec(u"INSERT INTO FavoriteListMember VALUES (5,1,0,3)"_s);
    QVERIFY(!Load(f.store()));
    // Applying twice shows the row of the other system type is neither dropped nor copied again
    // when memberships are rewritten.
    QVERIFY(!Apply(f.store()));
    QVERIFY(!Apply(f.store()));
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM FavoriteListMember WHERE SystemType=1"_s), u"1"_s);
    QCOMPARE(f.members(), (QStringList{u"1:0:1"_s, u"2:1:2"_s, u"5:0:3"_s}));
}

// A blank or empty name leaves the old one, an apostrophe is stored as typed, and a longer name is
// cut to its first 16 characters: "Documentaries an".
void TestChannelManagerData::rename_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");

    QTest::newRow("sport") << u"Sport"_s << u"Sport"_s;
    QTest::newRow("blank is ignored") << u"   "_s << u"FAV3"_s;
    QTest::newRow("empty is ignored") << u""_s << u"FAV3"_s;
    QTest::newRow("apostrophe") << u"Kid's"_s << u"Kid's"_s;
    QTest::newRow("cut to 16") << u"Documentaries and more"_s << u"Documentaries an"_s;
}

void TestChannelManagerData::rename()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    ManagerFixture f;
    // List 9 is there to show that FavoriteGroups stops short of it while ListName order still
    // includes it.
    f.exec(u"INSERT INTO FavoriteList VALUES (1,'FAV1'), (2,'FAV2'), (3,'FAV3'), (9,'Beyond')"_s);
    // Renames list 3 only; the other names must come back unchanged.
    QVERIFY(!RenameFavorite(f.store(), 3, typed));
    QCOMPARE(f.column(u"SELECT ListName FROM FavoriteList ORDER BY ListNo"_s),
             (QStringList{u"FAV1"_s, u"FAV2"_s, stored, u"Beyond"_s}));
    const QList<Group> groups = FavoriteGroups(f.store());
    QCOMPARE(groups.size(), 3); // list 9 is more than the receiver holds
    QCOMPARE(groups[2].listNo, 3);
    // Group texts are the list number, a dash and the stored name, so "3-FAV3" when the typed name
    // is ignored.
    QCOMPARE(groups[2].text, u"3-"_s + stored);
}

QTEST_GUILESS_MAIN(TestChannelManagerData)
#include "test_channelmanagerdata.moc"
