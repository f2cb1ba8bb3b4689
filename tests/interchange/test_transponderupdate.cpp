// SPDX-License-Identifier: GPL-3.0-or-later
#include "container/qmrdb.h"
#include "editorfixture.h"
#include "interchange/satellitesxml.h"
#include "interchange/transponderupdate.h"
#include "testdata.h"
#include "testsupport.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

using interchange::TransponderChange;

namespace {

// A satellites.xml of one satellite at 19.2E: "11362 H 22000" per
// transponder, blank-separated, MHz and kS/s.
QByteArray listOf(const QString &transponders, int position = 192)
{
    // Each transponder of the form freq/pol/rate becomes an element with the frequency and symbol
    // rate multiplied by 1000. For example, 11362/H/22000 is written as frequency 11362000,
    // symbol_rate 22000000, polarization 0.
    QByteArray xml = "<satellites><sat name=\"19.2E Astra\" position=\"" + QByteArray::number(position) + "\">";
    // Splitting on blanks while skipping empty parts lets an empty string produce a satellite with
    // no transponders.
    for (const QString &t : transponders.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = t.split(u'/');
        xml += "<transponder frequency=\"" + QByteArray::number(parts[0].toInt() * 1000) + "\" symbol_rate=\""
            + QByteArray::number(parts[2].toInt() * 1000) + "\" polarization=\""
            + (parts[1] == u"H"_s ? "0" : "1") + "\"/>";
    }
    // The XML is built by hand without escaping, so names and values must not contain quotes.
    return xml + "</sat></satellites>";
}

QList<satellitesxml::Satellite> parsed(const QByteArray &xml)
{
    const auto file = satellitesxml::parse(xml);
    // A file that fails to parse gives an empty list, so a test that needs satellites fails on its
    // own checks instead of crashing.
    return file ? file->satellites : QList<satellitesxml::Satellite>{};
}

// "C2", "A", "R3", "K1(2)": kind and the transponder number it names.
QString shortName(const TransponderChange &c)
{
    // The kind is used directly as an index, in the order C, A, R, K. The expected plans use C for
    // a changed transponder, A for an added one, R for a removed one and K for one that is kept.
    const char kinds[] = {'C', 'A', 'R', 'K'};
    // A change with transport number 0 gets only its letter. In every row below, additions appear
    // as a bare "A".
    return QString(QChar::fromLatin1(kinds[c.kind])) + (c.transportNo ? QString::number(c.transportNo) : QString());
}

} // namespace

// Bringing transponders up to a newer satellites.xml: what is planned, what
// it writes, and that channels stay where they are.
class TestTransponderUpdate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void plansAndApplies_data();
    void plansAndApplies();
    void onlyChosenSatellites();
    void refusedWhenTheAdditionsDoNotFit();
    void fieldListAgainstItself();
};

void TestTransponderUpdate::plansAndApplies_data()
{
    QTest::addColumn<QByteArray>("list");
    // The change list from the plan, in the plan's order, written the way shortName writes it.
    QTest::addColumn<QStringList>("plan");
    // After applying every change: transponders "number:frequency/pol/rate",
    // and each channel's transponder.
    QTest::addColumn<QStringList>("transponders");
    // Each channel on 19.2E, in channel-number order, as name:frequency of the transponder it ends
    // up on.
    QTest::addColumn<QStringList>("channels");

    // Ours: TP1 11000 H 27500 (S1), TP2 11100 V 27500 (S2), TP3 11200 H
    // 27500 (no channel), TP4 11300 V 27500 (S4).
    const QStringList untouched{u"1:11000/1/27500"_s, u"2:11100/0/27500"_s, u"3:11200/1/27500"_s,
                                u"4:11300/0/27500"_s};
    const QStringList channelsAsBefore{u"S1:11000"_s, u"S2:11100"_s, u"S4:11300"_s};
    // The list matches ours exactly, so the plan is empty and nothing moves.
    QTest::newRow("nothing changed") << listOf(u"11000/H/27500 11100/V/27500 11200/H/27500 11300/V/27500"_s) << QStringList() << untouched << channelsAsBefore;
    // Only TP1's rate differs: 22000 instead of 27500. TP1 changes in place and keeps its number
    // and its channel.
    QTest::newRow("symbol rate taken")
        << listOf(u"11000/H/22000 11100/V/27500 11200/H/27500 11300/V/27500"_s) << QStringList{u"C1"_s}
        << QStringList{u"1:11000/1/22000"_s, u"2:11100/0/27500"_s, u"3:11200/1/27500"_s, u"4:11300/0/27500"_s}
        << channelsAsBefore;
    // Frequency 11002 is 2 away from TP1's 11000 with the same polarisation, so it counts as TP1.
    // TP1 takes the new frequency, and S1 follows it.
    QTest::newRow("frequency within the tolerance")
        << listOf(u"11002/H/27500 11100/V/27500 11200/H/27500 11300/V/27500"_s) << QStringList{u"C1"_s}
        << QStringList{u"1:11002/1/27500"_s, u"2:11100/0/27500"_s, u"3:11200/1/27500"_s, u"4:11300/0/27500"_s}
        << QStringList{u"S1:11002"_s, u"S2:11100"_s, u"S4:11300"_s};
    // Beyond it the list's is another transponder: ours has a channel and
    // stays, theirs is added.
    QTest::newRow("frequency beyond the tolerance")
        << listOf(u"11003/H/27500 11100/V/27500 11200/H/27500 11300/V/27500"_s) << QStringList{u"K1"_s, u"A"_s}
        << QStringList{u"1:11000/1/27500"_s, u"2:11100/0/27500"_s, u"3:11200/1/27500"_s, u"4:11300/0/27500"_s,
                       u"5:11003/1/27500"_s}
        << channelsAsBefore;
    // A V transponder at 11000 does not match the H one there. TP1 has a channel, so it is kept,
    // and the V one is added as TP5.
    QTest::newRow("other polarisation is another transponder")
        << listOf(u"11000/V/27500 11100/V/27500 11200/H/27500 11300/V/27500"_s) << QStringList{u"K1"_s, u"A"_s}
        << QStringList{u"1:11000/1/27500"_s, u"2:11100/0/27500"_s, u"3:11200/1/27500"_s, u"4:11300/0/27500"_s,
                       u"5:11000/0/27500"_s}
        << channelsAsBefore;
    // TP3 goes; TP4 becomes TP3 and its channel moves with it.
    QTest::newRow("vanished without channels removed, new added")
        << listOf(u"11000/H/27500 11100/V/27500 11300/V/27500 12000/H/30000"_s) << QStringList{u"R3"_s, u"A"_s}
        << QStringList{u"1:11000/1/27500"_s, u"2:11100/0/27500"_s, u"3:11300/0/27500"_s, u"4:12000/1/30000"_s}
        << channelsAsBefore;
    // Only 11200 is in the list, and it matches TP3 exactly. TP1, TP2 and TP4 are missing but
    // carry channels, so each one is kept rather than removed.
    QTest::newRow("vanished with channels kept")
        << listOf(u"11200/H/27500"_s) << QStringList{u"K1"_s, u"K2"_s, u"K4"_s}
        << untouched << channelsAsBefore;
    // Two of theirs within the tolerance of ours: the nearer is ours, the
    // other is new.
    QTest::newRow("nearest pairs first")
        << listOf(u"10998/H/27500 11001/H/27500 11100/V/27500 11200/H/27500 11300/V/27500"_s)
        << QStringList{u"C1"_s, u"A"_s}
        << QStringList{u"1:11001/1/27500"_s, u"2:11100/0/27500"_s, u"3:11200/1/27500"_s, u"4:11300/0/27500"_s,
                       u"5:10998/1/27500"_s}
        << QStringList{u"S1:11001"_s, u"S2:11100"_s, u"S4:11300"_s};
    // The list only has a satellite at 28.2E, and our satellites are at 19.2E and 13.0E, so
    // nothing is compared.
    QTest::newRow("a list of another position changes nothing")
        << listOf(u"12000/H/27500"_s, 282) << QStringList() << untouched << channelsAsBefore;
}

void TestTransponderUpdate::plansAndApplies()
{
    QFETCH(QByteArray, list);
    QFETCH(QStringList, plan);
    QFETCH(QStringList, transponders);
    QFETCH(QStringList, channels);

    // A fresh database with one satellite at 19.2E and one at 13.0E.
    EditorFixture f;
    f.addSatellite(1, 192, u"Astra"_s);
    f.addSatellite(2, 130, u"Hot Bird"_s);
    const int frequencies[] = {11000, 11100, 11200, 11300};
    // TP1 to TP4 on 19.2E, all at 27500. The polarisation is n%2, so odd transponders get 1, which
    // the expected rows show as H.
    for (int n = 1; n <= 4; ++n)
        f.exec(u"INSERT INTO SatTransponder VALUES (192,?,?,27500,?,0,0,0,0,0,1,?,0)"_s,
               {n, frequencies[n - 1], n % 2, n});
    // Checked at the end: the plan must not touch this transponder.
    f.addTransponder(130, 1, 10700); // another satellite: never touched
    // Channels 1 and 2 sit on TP1 and TP2, and channel 3 on TP4, so TP3 is the only transponder
    // with no channel.
    f.addService(192, 1, 1);
    f.addService(192, 2, 2);
    f.addService(192, 4, 3);
    // The rename makes the expected names follow the transponder the channel is on.
    f.exec(u"UPDATE SatService SET ServiceName='S4' WHERE ChannelNo=3"_s);
    f.addService(130, 1, 4);

    // The empty choice still lets the 19.2E list be compared, as every row above expects.
    const interchange::TransponderPlan planned = interchange::PlanTransponderUpdate(f.store(), parsed(list), {});
    QStringList names;
    for (const TransponderChange &c : planned.changes)
        names << shortName(c);
    QCOMPARE(names, plan);

    // Every planned change is applied, so the rows show the plan's full effect.
    const interchange::TransponderUpdateReport report = interchange::ApplyTransponderUpdate(f.store(), planned.changes);
    QVERIFY2(report.ok(), qPrintable(report.summary()));
    // The query builds the same number:frequency/pol/rate strings as the expected column, in
    // transponder-number order.
    QCOMPARE(f.column(u"SELECT TransportNo||':'||Frequency||'/'||Polarization||'/'||SymbolRate FROM SatTransponder "
                      "WHERE Longitude=192 ORDER BY TransportNo"_s),
             transponders);
    // The join follows each channel to its transponder, so a renumbering that left a channel on
    // the wrong transponder would show up here.
    QCOMPARE(f.column(u"SELECT s.ServiceName||':'||t.Frequency FROM SatService s JOIN SatTransponder t ON "
                      "t.Longitude=s.Longitude AND t.TransportNo=s.TransportNo WHERE s.Longitude=192 "
                      "ORDER BY s.ChannelNo"_s),
             channels);
    // The 13.0E transponder is checked in every row, since the list only covers 19.2E.
    QCOMPARE(f.column(u"SELECT Frequency FROM SatTransponder WHERE Longitude=130"_s), QStringList{u"10700"_s});
    // No change may delete a channel, not even when TP4 is renumbered to TP3.
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM SatService"_s), u"4"_s);
}

void TestTransponderUpdate::onlyChosenSatellites()
{
    EditorFixture f;
    f.addSatellite(1, 192, u"Astra"_s);
    f.addSatellite(2, 130, u"Hot Bird"_s);
    // Both of our transponders have rate 27500, while the list gives 22000, so each satellite
    // would have one change.
    f.addTransponder(192, 1, 11000);
    f.addTransponder(130, 1, 10700);
    const QByteArray xml = "<satellites><sat name=\"a\" position=\"192\"><transponder frequency=\"11000000\" "
                           "symbol_rate=\"22000000\" polarization=\"1\"/></sat><sat name=\"b\" position=\"130\">"
                           "<transponder frequency=\"10700000\" symbol_rate=\"22000000\" polarization=\"1\"/></sat>"
                           "</satellites>";
    // Only 13.0E and 28.2E are chosen. 19.2E is skipped despite its difference, and 28.2E has no
    // satellite in the database.
    const interchange::TransponderPlan plan = interchange::PlanTransponderUpdate(f.store(), parsed(xml), {130, 282});
    // Only 13.0E is both chosen and present in the database.
    QCOMPARE(plan.satellitesCompared, 1);
    QCOMPARE(plan.changes.size(), 1);
    QCOMPARE(plan.changes.first().longitude, 130);
    // The change text names the satellite, the transponder number and the old and new frequency,
    // polarisation and rate.
    QCOMPARE(plan.changes.first().text(), u"13.0E Hot Bird: TP1 10700 V 27500 -> 10700 V 22000"_s);
    // A chosen position with no satellite in the database produces a note rather than a change.
    QCOMPARE(plan.notes, QStringList{u"28.2E: no satellite there in the database"_s});
}

void TestTransponderUpdate::refusedWhenTheAdditionsDoNotFit()
{
    EditorFixture f;
    f.addSatellite(1, 192, u"Astra"_s);
    // Full but for one, with one that changes.
    f.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<?) "
           "INSERT INTO SatTransponder SELECT 192, i, 3000+i, 27500, 0, 0,0,0,0,0,0,0,0 FROM n"_s,
           {QMRGetMaximumTransports(0) - 1});
    // The 3001 MHz transponder matches TP1 (3000+1) but has another rate, so it is a change. The
    // two 12 GHz transponders are new, but only one slot is free.
    const QByteArray xml = "<satellites><sat name=\"a\" position=\"192\">"
                           "<transponder frequency=\"3001000\" symbol_rate=\"22000000\" polarization=\"1\"/>"
                           "<transponder frequency=\"12000000\" symbol_rate=\"22000000\" polarization=\"0\"/>"
                           "<transponder frequency=\"12100000\" symbol_rate=\"22000000\" polarization=\"0\"/>"
                           "</satellites>";
    // Nothing is in the list but the first: the rest would be removed,
    // which is why only the additions are handed on here.
    interchange::TransponderPlan plan = interchange::PlanTransponderUpdate(f.store(), parsed(xml), {});
    // Every removal is left out, so the one change and the two additions are handed on unchanged.
    QList<TransponderChange> chosen;
    for (const TransponderChange &c : plan.changes)
        if (c.kind != TransponderChange::Removed)
            chosen << c;
    // One change plus two additions.
    QCOMPARE(chosen.size(), 3);
    const interchange::TransponderUpdateReport report = interchange::ApplyTransponderUpdate(f.store(), chosen);
    // The additions do not fit, so the whole update is refused.
    QVERIFY(!report.ok());
    QVERIFY2(report.summary().contains(u"Nothing was changed"_s), qPrintable(report.summary()));
    // TP1's rate change fitted but was not applied either, so a refusal writes nothing at all.
    QCOMPARE(f.value(u"SELECT SymbolRate FROM SatTransponder WHERE TransportNo=1"_s), u"27500"_s);
    // No transponder was added, so the table is still one short of full.
    QCOMPARE(f.value(u"SELECT COUNT(*) FROM SatTransponder"_s), QString::number(QMRGetMaximumTransports(0) - 1));
}

// The field list: a database made of it and then updated from it again
// changes nothing; made older (a rate changed, one gone), the update
// brings exactly those back.
void TestTransponderUpdate::fieldListAgainstItself()
{
    // An empty path means the field data file is missing, and the test is skipped instead of
    // failing.
    const QString path = testsupport::fieldDataFile(u"satellites.xml"_s);
    if (path.isEmpty())
        QSKIP(testsupport::noFieldData(u"satellites.xml"_s).constData());
    const QList<satellitesxml::Satellite> list = parsed(testsupport::readFile(path));
    QVERIFY(!list.isEmpty());
    // The first satellite with a few transponders of distinct frequencies.
    satellitesxml::Satellite sat;
    // Stops at the first satellite with at least five transponders.
    for (const satellitesxml::Satellite &s : list)
        if (s.transponders.size() >= 5) {
            sat = s;
            break;
        }
    // An empty satellite here means no satellite in the file had five transponders.
    QVERIFY(!sat.transponders.isEmpty());

    EditorFixture f;
    // The satellite is added with no transponders, so the plan below consists only of additions.
    f.addSatellite(1, sat.longitude, sat.name);
    // Only the chosen satellite is passed, so the plan adds exactly its transponders.
    const interchange::TransponderPlan fresh = interchange::PlanTransponderUpdate(f.store(), {sat}, {});
    QVERIFY2(interchange::ApplyTransponderUpdate(f.store(), fresh.changes).ok(), "adding the list");
    // This time the whole file is compared with no choice. Its other satellites are not in the
    // database, so only the one that was filled is compared.
    const interchange::TransponderPlan again = interchange::PlanTransponderUpdate(f.store(), list, {});
    // A database built from the list, compared with the same list, needs no changes.
    QCOMPARE(again.changes.size(), 0);

    // Older: TP2 with another rate, TP3 gone from ours.
    f.exec(u"UPDATE SatTransponder SET SymbolRate=SymbolRate+1000 WHERE TransportNo=2"_s);
    // Removing TP3 leaves a list transponder that we lack, which the update must add back.
    f.exec(u"DELETE FROM SatTransponder WHERE TransportNo=3"_s);
    // The update is restricted to the one satellite that is in the database.
    const interchange::TransponderPlan older = interchange::PlanTransponderUpdate(f.store(), list, {sat.longitude});
    QStringList kinds;
    for (const TransponderChange &c : older.changes)
        kinds << shortName(c);
    // TP2's rate is changed back, and the missing TP3 is added with no number yet.
    QCOMPARE(kinds, (QStringList{u"C2"_s, u"A"_s}));
}

// These tests create no widgets, so a core application is enough.
QTEST_GUILESS_MAIN(TestTransponderUpdate)
#include "test_transponderupdate.moc"
