// SPDX-License-Identifier: GPL-3.0-or-later
#include "interchange/lamedbfile.h"
#include "lamedb.h"
#include "testdata.h"
#include "testsupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// update-transponders and import-csv as scripts run them: what they print,
// that they save, and that a refusal leaves the file alone.
class TestInterchangeCli : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void updatesTransponders();
    void importsCsv();
    void refusedCsvLeavesTheFile();

private:
    // Outcome of one run of the program. exitCode stays -1 unless the process finished normally,
    // so a comparison against 0 or 1 fails when the run hung or crashed.
    struct Run {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };
    static Run run(const QStringList &arguments);
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

// Starts the program with DISPLAY removed from its environment and waits up to 60 seconds. If it
// times out or does not exit normally, the result keeps exitCode -1 and empty output. Otherwise
// both streams are read only after the process has finished, so each holds everything it printed.
TestInterchangeCli::Run TestInterchangeCli::run(const QStringList &arguments)
{
    QProcess dorvik;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"DISPLAY"_s);
    dorvik.setProcessEnvironment(env);
    dorvik.start(QStringLiteral(DORVIK_EXECUTABLE), arguments);
    Run r;
    if (!dorvik.waitForFinished(60000) || dorvik.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = dorvik.exitCode();
    r.out = dorvik.readAllStandardOutput();
    r.err = dorvik.readAllStandardError();
    return r;
}

void TestInterchangeCli::updatesTransponders()
{
    const QString db = path(u"update.ssu"_s);
    QVERIFY(testsupport::writeLamedbDatabase(db));
    // The transponders of 19.2E as our service list has them, the
    // first at another rate, and one more.
    const auto file = lamedb::parseBytes(testsupport::readFile(testsupport::lamedbPath()));
    QVERIFY(file);
    // The satellites.xml for 19.2E (position 192) is built from the test lamedb's own
    // transponders, so only two things differ from the database: the first transponder's symbol
    // rate, raised by 1000000, and the extra transponder added after the loop.
    QByteArray xml = "<satellites><sat name=\"19.2E\" position=\"192\">";
    bool first = true;
    for (const lamedb::Transponder &t : file->transponders) {
        if (t.position != 192)
            continue;
        xml += "<transponder frequency=\"" + QByteArray::number(t.frequency) + "\" symbol_rate=\""
            + QByteArray::number(t.symbolRate + (first ? 1000000 : 0)) + "\" polarization=\""
            + QByteArray::number(t.polarization) + "\"/>";
        first = false;
    }
    // first is still true only if no transponder at 192 was found. Without this check the "1
    // changed" expectation below would have nothing behind it.
    QVERIFY(!first);
    // The extra transponder is what the program prints as "new 12999 H 27500", with polarization 0
    // shown as H. The 13.0E satellite has no transponders and is not asked for in --positions.
    xml += "<transponder frequency=\"12999000\" symbol_rate=\"27500000\" polarization=\"0\"/></sat>"
           "<sat name=\"13.0E\" position=\"130\"/></satellites>";
    testsupport::writeFile(path(u"newer.xml"_s), xml);

    // -300 is 30.0W, which the database does not hold, so its line is printed first. It does not
    // make the run fail.
    const Run r = run({u"update-transponders"_s, db, path(u"newer.xml"_s), u"--positions"_s, u"192,-300"_s});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.startsWith("30.0W: no satellite there in the database\n19.2E: TP") && r.out.contains(" -> ") && r.out.contains(": new 12999 H 27500\n"),
             r.out.constData());
    QVERIFY2(r.out.contains("1 transponder(s) changed, 1 added, 0 removed.\n" + db.toUtf8() + " saved.\n"),
             r.out.constData());
    // Saved: a second run finds nothing to do and writes nothing.
    const QByteArray saved = testsupport::readFile(db);
    // The same file again, only for 192. The output must be the bare summary with no "saved" line,
    // and the bytes on disk must not change.
    const Run again = run({u"update-transponders"_s, db, path(u"newer.xml"_s), u"--positions"_s, u"192"_s});
    QCOMPARE(again.exitCode, 0);
    QCOMPARE(again.out, QByteArray("0 transponder(s) changed, 0 added, 0 removed.\n"));
    QCOMPARE(testsupport::readFile(db), saved);
}

void TestInterchangeCli::importsCsv()
{
    const QString db = path(u"csv.ssu"_s);
    QVERIFY(testsupport::writeLamedbDatabase(db));
    QCOMPARE(run({u"export-csv"_s, db, u"-o"_s, path(u"list.csv"_s)}).exitCode, 0);
    QByteArray csv = testsupport::readFile(path(u"list.csv"_s));
    // The first TV channel renamed (its name is the third field of row 2).
    const qsizetype row2 = csv.indexOf("\r\n") + 2;
    const qsizetype nameAt = csv.indexOf(',', csv.indexOf(',', row2) + 1) + 1;
    csv.replace(nameAt, csv.indexOf(',', nameAt) - nameAt, "Renamed");
    testsupport::writeFile(path(u"edited.csv"_s), csv);

    const Run r = run({u"import-csv"_s, db, path(u"edited.csv"_s)});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains("0 renumbered, 1 renamed") && r.out.endsWith(db.toUtf8() + " saved.\n"),
             r.out.constData());
    QCOMPARE(run({u"export-csv"_s, db, u"-o"_s, path(u"again.csv"_s)}).exitCode, 0);
    // A second export matching the edited file byte for byte shows that the import changed only
    // that one name.
    QCOMPARE(testsupport::readFile(path(u"again.csv"_s)), csv);
}

void TestInterchangeCli::refusedCsvLeavesTheFile()
{
    const QString db = path(u"refused.ssu"_s);
    QVERIFY(testsupport::writeLamedbDatabase(db));
    const QByteArray before = testsupport::readFile(db);
    // A ";" separated file whose second row opens a quote in its second field and never closes it.
    testsupport::writeFile(path(u"bad.csv"_s), "Type;Channel No.;Service Name;Position;TP No.;Frequency (MHz);"
                                               "Polarization;Service ID\nTV;\"1;x;19.2E;1;11362;Vertical;61\n");
    const Run r = run({u"import-csv"_s, db, path(u"bad.csv"_s)});
    // The refusal goes to stderr only, with exit code 1. The database bytes stay as they were.
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(r.err, QByteArray("Row 2: a quoted field is not closed\nNothing was changed.\n"));
    QCOMPARE(testsupport::readFile(db), before);
}

QTEST_GUILESS_MAIN(TestInterchangeCli)
#include "test_interchangecli.moc"
