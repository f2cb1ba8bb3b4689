// SPDX-License-Identifier: GPL-3.0-or-later
#include "container/datablock.h"
#include "container/qmrdb.h"
#include "scriptedprompt.h"
#include "shell/dump.h"
#include "ssu/ssuheader.h"
#include "store/records.h"
#include "testsupport.h"

#include <QProcess>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// What the command lines print where: data on standard output, and only
// there; every notice, warning and refusal on standard error.
class TestCliOutput : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void escapingAndQuoting_data();
    void escapingAndQuoting();
    void dumpKeepsOneRowPerLine();
    void dumpOfRecordsCutShortFails();
    void backupNoticeGoesToStandardError();
    void missingFileSaysWhy_data();
    void missingFileSaysWhy();
    void sulmetRefusalGoesToStandardError();

private:
    // Valid only after initTestCase has created m_dir; the name is appended to the folder as
    // given, with no separator added.
    QString path(const QString &name) const { return m_dir->folder() + name; }
    // Outcome of one child process; exitCode stays -1, and out and err stay empty, when the
    // process timed out or did not exit normally, so any comparison against 0 or 1 then fails.
    struct Run {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };
    static Run run(const QString &program, const QStringList &arguments);

    // Created once in initTestCase and shared by every test function, so files written by one test
    // remain in the same folder for the later ones.
    std::unique_ptr<TempAppPaths> m_dir;
};

namespace {

// Builds a record stream of one Info, one satellite, one transponder and one service per name,
// with the counts in Info and the transponder matching names.size(). dropAtEnd chops that many
// bytes off the end. With three names and dropAtEnd 10, the cut falls in the third service record,
// so a reader can finish "One" and "Two" but not "Three".
QByteArray serviceRecords(const QList<QByteArray> &names, int dropAtEnd = 0)
{
    records::Info info;
    info.satellites = 1;
    info.transponders = 1;
    info.services = int(names.size());
    QByteArray out = records::encode(info);
    records::Satellite s;
    s.satNo = 1;
    s.longitude = 192;
    s.name = records::nameBytes(u"Astra"_s, records::kSatelliteNameSize);
    s.transponderCount = 1;
    out += records::encode(s);
    records::Transponder t;
    t.transportNo = 1;
    t.serviceCount = int(names.size());
    out += records::encode(t);
    for (int k = 0; k < names.size(); ++k) {
        records::Service v;
        v.channelNo = k + 1;
        // Short names are padded with NUL bytes up to kServiceNameSize; leftJustified does not
        // truncate by default, so a longer name keeps its full length.
        v.name = names[k].leftJustified(records::kServiceNameSize, '\0');
        out += records::encode(v);
    }
    out.chop(dropAtEnd);
    return out;
}

// Fills only the pending fields and lets BuildSSUHeader derive the complete header; fileType
// Database marks the file as a channel database.
ssu::Header databaseHeader()
{
    ssu::PendingHeader pending;
    pending.vendorName = u"quillmar"_s;
    pending.chipName = u"731"_s;
    pending.productModel = u"pelorine"_s;
    pending.softwareVersion = u"1"_s;
    pending.fileType = ssu::Database;
    ssu::Header h;
    ssu::BuildSSUHeader(pending, h);
    return h;
}

bool writeDatabase(const QString &file, const QByteArray &records, int backupBanks = 0)
{
    testsupport::writeFile(file + u".records"_s, records);
    ScriptedPrompt quiet;
    return QMRWriteToDbFile(quiet, databaseHeader(), file + u".records"_s, file, 2, backupBanks);
}

} // namespace

// The child inherits the test's environment minus DISPLAY and QT_QPA_PLATFORM, so it starts the
// same way whether or not a graphical session is present.
TestCliOutput::Run TestCliOutput::run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"DISPLAY"_s);
    env.remove(u"QT_QPA_PLATFORM"_s);
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    Run r;
    // Waits up to 60000 ms.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = process.exitCode();
    // QProcess keeps the two channels separate by default, which is what lets each test check
    // stdout and stderr apart.
    r.out = process.readAllStandardOutput();
    r.err = process.readAllStandardError();
    return r;
}

void TestCliOutput::initTestCase()
{
    m_dir = std::make_unique<TempAppPaths>();
}

// Each row gives an input, its expected escaped form for the plain dump and its expected CSV
// field. Plain output turns every control character into a backslash sequence and doubles
// backslashes. CSV leaves the text raw and quotes only for line breaks, commas or quotes.
void TestCliOutput::escapingAndQuoting_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("csv");
    QTest::newRow("ordinary") << u"Das Erste"_s << u"Das Erste"_s << u"Das Erste"_s;
    QTest::newRow("tab") << u"A\tB"_s << u"A\\tB"_s << u"A\tB"_s;
    QTest::newRow("line break") << u"A\nB"_s << u"A\\nB"_s << u"\"A\nB\""_s;
    QTest::newRow("carriage return") << u"A\rB"_s << u"A\\rB"_s << u"\"A\rB\""_s;
    QTest::newRow("escape") << u"\x1b[2J"_s << u"\\e[2J"_s << u"\x1b[2J"_s;
    // Both the C0 control 0x01 and the C1 control U+0085 fall back to the two-digit \xNN form.
    QTest::newRow("other control") << u"A\x01\u0085"_s << u"A\\x01\\x85"_s << u"A\x01\u0085"_s;
    QTest::newRow("backslash") << u"A\\nB"_s << u"A\\\\nB"_s << u"A\\nB"_s;
    // The plain form leaves commas and quotes alone; the CSV form wraps the field in quotes and
    // doubles each inner quote.
    QTest::newRow("comma and quote") << u"a,\"b\""_s << u"a,\"b\""_s << u"\"a,\"\"b\"\"\""_s;
}

void TestCliOutput::escapingAndQuoting()
{
    QFETCH(QString, value);
    QFETCH(QString, plain);
    QFETCH(QString, csv);
    QCOMPARE(dump::escaped(value), plain);
    QCOMPARE(dump::csvField(value), csv);
}

void TestCliOutput::dumpKeepsOneRowPerLine()
{
    // A name cannot forge a row: the tab, newline, carriage return and
    // escape in these stay inside their one line.
    const QString file = path(u"controls.ssu"_s);
    QVERIFY(writeDatabase(file, serviceRecords({"Evil\nSatNetwork\tX"_ba, "CR\rhere"_ba, "Esc\x1b[31m"_ba})));
    const Run plain = run(QStringLiteral(DORVIK_EXECUTABLE), {u"dump"_s, file});
    QCOMPARE(plain.exitCode, 0);
    QCOMPARE(plain.err, QByteArray());
    const QList<QByteArray> lines = plain.out.split('\n');
    QCOMPARE(lines.size(), 1 + 1 + 3 + 1); // satellite, transponder, 3 services, the final newline
    QVERIFY(plain.out.contains("ServiceName=Evil\\nSatNetwork\\tX\t"));
    QVERIFY(plain.out.contains("ServiceName=CR\\rhere\t"));
    QVERIFY(plain.out.contains("ServiceName=Esc\\e[31m\t"));
    // The raw ESC and CR bytes must never reach stdout, not even in another column.
    QVERIFY(!plain.out.contains('\x1b') && !plain.out.contains('\r'));

    const Run csv = run(QStringLiteral(DORVIK_EXECUTABLE), {u"dump"_s, file, u"--csv"_s});
    QCOMPARE(csv.exitCode, 0);
    // In CSV the raw newline and tab survive inside a quoted field, so here a row may span lines.
    QVERIFY(csv.out.contains(",\"Evil\nSatNetwork\tX\","));
    QVERIFY(csv.out.contains(",\"CR\rhere\","));
    QVERIFY(!csv.out.contains("NameBytes"));
}

void TestCliOutput::dumpOfRecordsCutShortFails()
{
    const QString file = path(u"cut.ssu"_s);
    // Cuts 10 bytes off the end, leaving the third service record incomplete.
    QVERIFY(writeDatabase(file, serviceRecords({"One"_ba, "Two"_ba, "Three"_ba}, 10)));
    const Run r = run(QStringLiteral(DORVIK_EXECUTABLE), {u"dump"_s, file});
    QCOMPARE(r.exitCode, 1);
    // What could be read is printed; why the rest is missing is told apart.
    QVERIFY(r.out.contains("ServiceName=One\t"));
    QVERIFY(r.out.contains("ServiceName=Two\t"));
    QVERIFY(!r.out.contains("Three"));
    QVERIFY2(r.err.contains("Input past end of file"), r.err.constData());

    const QString empty = path(u"empty.ssu"_s);
    // A database with no records at all must fail with exit code 1 and print nothing on stdout.
    QVERIFY(writeDatabase(empty, QByteArray()));
    const Run none = run(QStringLiteral(DORVIK_EXECUTABLE), {u"dump"_s, empty});
    QCOMPARE(none.exitCode, 1);
    QCOMPARE(none.out, QByteArray());

    // An Info record alone, with systemType changed from its default, must be refused with exit
    // code 1.
    records::Info dvbt;
    dvbt.systemType = 1;
    const QString other = path(u"dvbt.ssu"_s);
    QVERIFY(writeDatabase(other, records::encode(dvbt)));
    const Run foreign = run(QStringLiteral(DORVIK_EXECUTABLE), {u"dump"_s, other});
    QCOMPARE(foreign.exitCode, 1);
    QVERIFY(foreign.err.contains("not a DVB-S database"));
}

void TestCliOutput::backupNoticeGoesToStandardError()
{
    const QString file = path(u"damaged.ssu"_s);
    QVERIFY(writeDatabase(file, serviceRecords({"One"_ba}), 1));
    // Damage the main block and give the file a right CRC again: only the
    // backup copy can be read.
    QByteArray bytes = testsupport::readFile(file);
    // Flips bits in one byte of the first data block's payload, just past the SSU header and the
    // block header.
    bytes[ssu::kHeaderSize + datablock::kHeaderSize + 3] ^= 0x55;
    // Recomputing the CRC keeps the file's outer check passing, so the damage is found only when
    // the block itself is read.
    ssu::writeCrc(bytes);
    testsupport::writeFile(file, bytes);

    // Both dump and export-csv must take the backup copy, report it on stderr only and still exit
    // with 0.
    for (const QStringList &arguments :
         {QStringList{u"dump"_s, file}, QStringList{u"export-csv"_s, file, u"-o"_s, path(u"list.csv"_s)}}) {
        const Run r = run(QStringLiteral(DORVIK_EXECUTABLE), arguments);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.contains("the copy in its backup bank was read instead"), r.err.constData());
        QVERIFY(!r.out.contains("backup"));
    }
    const Run dump = run(QStringLiteral(DORVIK_EXECUTABLE), {u"dump"_s, file});
    // Three lines are expected: the satellite, the transponder and the single service, all read
    // from the backup.
    QCOMPARE(dump.out.count('\n'), 3);
}

void TestCliOutput::missingFileSaysWhy_data()
{
    QTest::addColumn<QStringList>("arguments");
    // A path in the temp folder that the tests never create.
    const QString none = QDir::cleanPath(QDir::tempPath()) + u"/no-such-dorvik-file.ssu"_s;
    QTest::newRow("info") << QStringList{u"info"_s, none};
    QTest::newRow("check") << QStringList{u"check"_s, none};
    QTest::newRow("dump") << QStringList{u"dump"_s, none};
    // The output path does not exist either; the command must fail on the missing input before
    // writing anything.
    QTest::newRow("export-csv") << QStringList{u"export-csv"_s, none, u"-o"_s, none + u".csv"_s};
}

void TestCliOutput::missingFileSaysWhy()
{
    QFETCH(QStringList, arguments);
    const Run r = run(QStringLiteral(DORVIK_EXECUTABLE), arguments);
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, QByteArray());
    QVERIFY2(r.err.contains("(No such file or directory)"), r.err.constData());
}

void TestCliOutput::sulmetRefusalGoesToStandardError()
{
    const QString file = path(u"image.ssu"_s);
    QVERIFY(writeDatabase(file, serviceRecords({"One"_ba})));
    // Converts the database; the next run expects this to have written image_su.ssu, and feeding
    // that result back in must be refused with exit code 1 and nothing on stdout.
    const Run made = run(QStringLiteral(SULMET_EXECUTABLE), {u"--to-super"_s, file});
    QCOMPARE(made.exitCode, 0);
    QCOMPARE(made.err, QByteArray());
    const Run refused = run(QStringLiteral(SULMET_EXECUTABLE), {u"--to-super"_s, path(u"image_su.ssu"_s)});
    QCOMPARE(refused.exitCode, 1);
    QCOMPARE(refused.out, QByteArray());
    QVERIFY2(refused.err.contains("The SSU file is just a Super file!"), refused.err.constData());
}

// Runs the tests under a QCoreApplication, with no GUI application object.
QTEST_GUILESS_MAIN(TestCliOutput)
#include "test_clioutput.moc"
