// SPDX-License-Identifier: GPL-3.0-or-later
// Many channels at once: flags and favourite lists changed on a set of
// channels in the store, and on a channel page the filters beside the text
// filter and Ctrl+A, which selects only what they show.
#include "editor/channelbulk.h"
#include "editor/channeledits.h"
#include "editor/ui/channelpage.h"
#include "editor/ui/displaygrid.h"
#include "editor/ui/frmdatabase.h"
#include "editorfixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace channel;

namespace {

// Two satellites with two transponders each and ten TV channels:
// 130/TP1 1-3, 130/TP2 4-5, 192/TP1 6-8, 192/TP2 9-10; scrambled 2, 4, 6, 9;
// HD 3, 4, 9, 10; 5 skipped; 7 locked. Radio 1-2 on 130/TP1.
struct Channels : EditorFixture {
    Channels()
    {
        addSatellite(1, 130, u"Hotbird"_s);
        addSatellite(2, 192, u"Astra"_s);
        // Both satellites get transponders 1 and 2 on 11001 and 11002, so transponder numbers and
        // frequencies repeat across satellites.
        for (int longitude : {130, 192})
            for (int tp = 1; tp <= 2; ++tp)
                addTransponder(longitude, tp, 11000 + tp);
        const struct {
            int longitude, tp, first, last;
            const char *prefix;
        } blocks[] = {{130, 1, 1, 3, "A"}, {130, 2, 4, 5, "B"}, {192, 1, 6, 8, "C"}, {192, 2, 9, 10, "D"}};
        // Each channel is named with its block's letter and its number, e.g. "C7" on 192/TP1, so a
        // row can be identified by name in prompt texts.
        for (const auto &b : blocks)
            for (int n = b.first; n <= b.last; ++n)
                add(kTV, b.longitude, b.tp, n, QString::fromLatin1(b.prefix) + QString::number(n));
        // Radio 1 and 2 share numbers with TV 1 and 2, so tests can check that an edit keyed by
        // number stays within its type.
        add(kRadio, 130, 1, 1, u"R1"_s);
        add(kRadio, 130, 1, 2, u"R2"_s);
        exec(u"UPDATE SatService SET Scramble=1 WHERE ServiceType=0 AND ChannelNo IN (2,4,6,9)"_s);
        exec(u"UPDATE SatService SET HDTV=1 WHERE ServiceType=0 AND ChannelNo IN (3,4,9,10)"_s);
        exec(u"UPDATE SatService SET Skip=1 WHERE ServiceType=0 AND ChannelNo=5"_s);
        exec(u"UPDATE SatService SET ParentLock=1 WHERE ServiceType=0 AND ChannelNo=7"_s);
    }
    void add(int type, int longitude, int tp, int n, const QString &name)
    {
        // Every column is written explicitly: ServiceID is 100 + n, audio_mode is 1, and all flags
        // start at 0 until the updates in the constructor.
        exec(u"INSERT INTO SatService (Longitude,TransportNo,ServiceType,ChannelNo,ServiceName,ServiceID,pmtPID,"
             u"pcrPID,vidPID,audPID,ttxPID,ParentLock,Scramble,Skip,AC3Flag,MultiAudio,HDTV,audio_channel,"
             u"audio_mode,AudioVol,CASystemID,PCN) VALUES (?,?,?,?,?,?,0,0,0,0,0,0,0,0,0,0,0,0,1,0,0,0)"_s,
             {longitude, tp, type, n, name, 100 + n});
    }
    // The channels of the type whose field is 1, as "2,4".
    QString flagged(const QString &field, int type = kTV)
    {
        // The field name is pasted into the SQL and only the type is bound; when no channel
        // matches, joining the empty list gives an empty string.
        return column(u"SELECT ChannelNo FROM SatService WHERE ServiceType=? AND "_s + field +
                          u"=1 ORDER BY ChannelNo"_s,
                      {type})
            .join(u',');
    }
    QString members(int list, int type = kTV)
    {
        return column(u"SELECT ChannelNo FROM FavoriteListMember WHERE ListNo=? AND ServiceType=? ORDER BY "
                      u"ChannelNo"_s,
                      {list, type})
            .join(u',');
    }
};

// Joins the numbers with commas in list order, so the result can be compared directly with
// flagged() and members().
QString numbers(const QList<int> &list)
{
    QStringList out;
    for (int n : list)
        out << QString::number(n);
    return out.join(u',');
}

} // namespace

class TestChannelBulk : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void flagsOnManyChannels_data();
    void flagsOnManyChannels();
    void favoriteListsOnManyChannels();
    void filtersCombined_data();
    void filtersCombined();
    void selectAllShownActsOnFilteredRowsOnly();
};

void TestChannelBulk::flagsOnManyChannels_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QList<int>>("chosen");
    QTest::addColumn<int>("changed");
    QTest::addColumn<QString>("field");
    // In "set skip", 5 is already skipped and 99 is no channel, so only 4 and 6 change: a count of
    // 2, leaving 4,5,6.
    QTest::addColumn<QString>("after");

    // Only what changes is counted (and written); the radio channels with
    // the same numbers keep their flags; numbers of no channel are passed over.
    QTest::newRow("set skip") << int(Skip) << true << QList<int>{4, 5, 6, 99} << 2 << u"Skip"_s << u"4,5,6"_s;
    // Of 1-4, only 2 and 4 are scrambled, so clearing changes two rows and leaves 6 and 9.
    QTest::newRow("clear scramble") << int(Scramble) << false << QList<int>{1, 2, 3, 4} << 2 << u"Scramble"_s
                                    << u"6,9"_s;
    // Channel 1 is listed twice but counted once, and 7 is already locked, so only 1 and 10 count.
    QTest::newRow("set lock, repeats") << int(ParentLock) << true << QList<int>{1, 1, 7, 10} << 2
                                       << u"ParentLock"_s << u"1,7,10"_s;
    // An empty choice still succeeds and reports 0, and the fixture's skip on 5 is left as it was.
    QTest::newRow("nothing chosen") << int(Skip) << true << QList<int>{} << 0 << u"Skip"_s << u"5"_s;
}

void TestChannelBulk::flagsOnManyChannels()
{
    QFETCH(int, column);
    QFETCH(bool, on);
    QFETCH(QList<int>, chosen);
    QFETCH(int, changed);
    QFETCH(QString, field);
    QFETCH(QString, after);
    Channels f;
    // Forces the radio rows' flag to 0 first, so the radio check below can only pass if SetFlag
    // leaves them untouched.
    f.exec(u"UPDATE SatService SET "_s + field + u"=0 WHERE ServiceType=1"_s);
    // Starts at -1 so the comparison fails if SetFlag never writes the count.
    int count = -1;
    // SetFlag returns an empty optional on success, hence the negation.
    QVERIFY(!SetFlag(f.store(), kTV, chosen, column, on, &count));
    QCOMPARE(count, changed);
    QCOMPARE(f.flagged(field), after);
    QCOMPARE(f.flagged(field, kRadio), QString());

    // A column that is no such flag changes nothing.
    const QString hd = f.flagged(u"HDTV"_s);
    // With HDTV, which is not one of the flags SetFlag handles, the call returns a value, and the
    // HD set must stay the same.
    QVERIFY(SetFlag(f.store(), kTV, {1, 2}, HDTV, true).has_value());
    QCOMPARE(f.flagged(u"HDTV"_s), hd);
}

void TestChannelBulk::favoriteListsOnManyChannels()
{
    Channels f;
    // Rows are (list, 0, type, channel); radio 4 in list 2 is there to show that TV changes to
    // list 2 leave radio members alone.
    f.exec(u"INSERT INTO FavoriteListMember VALUES (2,0,0,3), (3,0,0,3), (2,0,1,4)"_s);
    int added = -1;
    // 3 is in list 2 already, 99 is no channel: 1 and 4 join, once each.
    QVERIFY(!AddToFavorite(f.store(), kTV, 2, {4, 1, 3, 4, 99}, &added));
    QCOMPARE(added, 2);
    QCOMPARE(f.members(2), u"1,3,4"_s);
    QCOMPARE(f.members(2, kRadio), u"4"_s);

    int removed = -1;
    // 8 is not in list 2, so only 3 and 4 are removed and counted.
    QVERIFY(!RemoveFromFavorite(f.store(), kTV, 2, {3, 4, 8}, &removed));
    QCOMPARE(removed, 2);
    QCOMPARE(f.members(2), u"1"_s);
    // Other lists and the other type keep theirs.
    QCOMPARE(f.members(3), u"3"_s);
    QCOMPARE(f.members(2, kRadio), u"4"_s);
}

void TestChannelBulk::filtersCombined_data()
{
    // The satellite data value is the longitude, found in the combo with findData.
    QTest::addColumn<int>("satellite"); // longitude, 0 for all
    QTest::addColumn<int>("transponder"); // 0 for all
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("everything") << 0 << 0 << u"All channels"_s << QString() << u"1,2,3,4,5,6,7,8,9,10"_s;
    QTest::newRow("satellite") << 130 << 0 << u"All channels"_s << QString() << u"1,2,3,4,5"_s;
    QTest::newRow("transponder") << 192 << 2 << u"All channels"_s << QString() << u"9,10"_s;
    QTest::newRow("scrambled") << 0 << 0 << u"Scrambled"_s << QString() << u"2,4,6,9"_s;
    // 192 holds 6-10, and 6 and 9 are scrambled, which leaves 7, 8 and 10.
    QTest::newRow("free to air on a satellite") << 192 << 0 << u"Free to air"_s << QString() << u"7,8,10"_s;
    // HD is 3, 4, 9 and 10; the lower-case "d" is expected to match only "D9" and "D10", so the
    // text filter ignores case.
    QTest::newRow("HD and text") << 0 << 0 << u"HD"_s << u"d"_s << u"9,10"_s;
    // SD is every TV channel that is not HD: 1, 2, 5, 6, 7 and 8.
    QTest::newRow("SD") << 0 << 0 << u"SD"_s << QString() << u"1,2,5,6,7,8"_s;
    QTest::newRow("locked") << 0 << 0 << u"Parental lock"_s << QString() << u"7"_s;
    QTest::newRow("skipped") << 0 << 0 << u"Skipped"_s << QString() << u"5"_s;
    // 192/TP2 holds 9-10, of which only 9 is scrambled, and the text "9" keeps it.
    QTest::newRow("all four") << 192 << 2 << u"Scrambled"_s << u"9"_s << u"9"_s;
    // Satellite 130 holds 1-5, so "1" cannot reach channel 10, which is on 192.
    QTest::newRow("number text and satellite") << 130 << 0 << u"All channels"_s << u"1"_s << u"1"_s;
    // 130/TP1 holds A1-A3, whose only HD channel is A3, so "b" leaves no rows.
    QTest::newRow("nothing left") << 130 << 1 << u"HD"_s << u"b"_s << QString();
}

void TestChannelBulk::filtersCombined()
{
    QFETCH(int, satellite);
    QFETCH(int, transponder);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    Channels f;
    frmDatabase window(&f.store());
    window.setPrompt(f.prompt);
    window.resize(1200, 600);
    window.show();
    // The TV page's widgets are read only after page 2 is selected.
    window.selectPage(2);
    ChannelPage *page = window.tvPage();
    DisplayGrid *grid = page->grid();

    // The satellites of the list, and the transponders of the one chosen.
    QCOMPARE(page->satelliteFilter()->count(), 3);
    // The transponder filter stays disabled until a satellite is chosen; afterwards it holds the
    // "all" entry and that satellite's two transponders.
    QVERIFY(!page->transponderFilter()->isEnabled());
    if (satellite) {
        page->satelliteFilter()->setCurrentIndex(page->satelliteFilter()->findData(satellite));
        QCOMPARE(page->transponderFilter()->count(), 3);
        QVERIFY(page->transponderFilter()->isEnabled());
    }
    if (transponder)
        page->transponderFilter()->setCurrentIndex(page->transponderFilter()->findData(transponder));
    page->kindFilter()->setCurrentIndex(page->kindFilter()->findText(kind));
    page->filterBox()->setText(text);

    // Walks every model row, keeping the channel number of each row the grid shows, in model
    // order.
    const auto shownChannels = [grid] {
        QList<int> out;
        for (int row = 0; row < grid->displayModel()->rowCount(); ++row)
            if (grid->isRowShown(row))
                out << grid->displayModel()->text(row, ChannelNo).toInt();
        return numbers(out);
    };
    QCOMPARE(shownChannels(), shown);
    // With a filter on, the counter says how many rows are shown.
    const int count = shown.isEmpty() ? 0 : int(shown.count(u',')) + 1;
    // A transponder choice needs a satellite, so it does not appear in the test. Without any
    // filter the label is expected to read "1 / 10".
    const bool filtered = satellite || kind != u"All channels"_s || !text.isEmpty();
    QCOMPARE(window.findChild<QLabel *>(u"dataChannelTV"_s)->text(),
             (filtered ? QString::number(count) : u"1"_s) + u" / 10"_s);

    // The filters stay over a refill of the list.
    page->refresh();
    QCOMPARE(shownChannels(), shown);
    // With no satellite chosen, the current data must still be 0, i.e. the "all" entry.
    QCOMPARE(page->satelliteFilter()->currentData().toInt(), satellite);
}

void TestChannelBulk::selectAllShownActsOnFilteredRowsOnly()
{
    Channels f;
    frmDatabase window(&f.store());
    window.setPrompt(f.prompt);
    window.resize(1200, 600);
    window.show();
    window.selectPage(2);
    // Waits until the window is on screen, so that the grid can take focus before the key click.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ChannelPage *page = window.tvPage();
    DisplayGrid *grid = page->grid();
    page->kindFilter()->setCurrentIndex(page->kindFilter()->findText(u"Scrambled"_s));
    grid->setFocus();
    // Ctrl+A is expected to select only the four scrambled rows the filter shows, not all ten.
    QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
    QList<int> selected;
    // rowsToActOn gives model rows, which are turned into channel numbers for comparison.
    for (int row : grid->rowsToActOn())
        selected << grid->displayModel()->text(row, ChannelNo).toInt();
    QCOMPARE(numbers(selected), u"2,4,6,9"_s);

    // Only the rows shown get the flag; the question names how many.
    f.prompt.answerNext(prompt::Answer::Yes);
    window.setChannelFlag(Skip, true);
    // Channel 5 was already skipped; the four selected rows are added to it.
    QCOMPARE(f.flagged(u"Skip"_s), u"2,4,5,6,9"_s);
    QCOMPARE(f.prompt.messages().size(), 1);
    // The question names the count and then lists each channel as number, two blanks and name,
    // starting with "2  A2".
    QVERIFY2(f.prompt.texts().at(0).startsWith(u"Set Skip on the 4 selected channels?\n\n4 channels:\n2  A2"_s),
             qPrintable(f.prompt.texts().at(0)));
    // The same channels stay selected for the next command.
    selected.clear();
    for (int row : grid->rowsToActOn())
        selected << grid->displayModel()->text(row, ChannelNo).toInt();
    QCOMPARE(numbers(selected), u"2,4,6,9"_s);

    // No to the question changes nothing.
    f.prompt.answerNext(prompt::Answer::No);
    // The answer No was queued before the call, so clearing Skip on the selection must leave the
    // flags as they were.
    window.setChannelFlag(Skip, false);
    QCOMPARE(f.flagged(u"Skip"_s), u"2,4,5,6,9"_s);
}

QTEST_MAIN(TestChannelBulk)
#include "test_channelbulk.moc"
