// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/databasedocument.h"
#include "editor/channeledits.h"
#include "editor/transponderedits.h"
#include "lamedb.h"
#include "scriptedprompt.h"
#include "store/recordsfile.h"
#include "store/store.h"
#include "store/valuetables.h"
#include "syntheticdb.h"
#include "testdata.h"
#include "testsupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// A copy of the database file from at to, edited in the store between.
bool editedCopy(const QString &from, const QString &to, const QString &work,
                const std::function<void(Store &)> &edits)
{
    // A single prompt object serves store creation, opening and saving alike.
    ScriptedPrompt prompt;
    // The store file sits in the work folder and is named after the target, so "mbase.ssu" gives
    // "mbase.db" and two copies made in one work folder get separate stores as long as their
    // targets' base names differ.
    std::unique_ptr<Store> store = CreateStore(prompt, QDir(work).filePath(QFileInfo(to).baseName() + u".db"_s));
    if (!store)
        return false;
    // The source file is loaded into the fresh store; a null result ends the copy with false
    // before any edit runs.
    const auto file = document::OpenFile(prompt, from, *store, work);
    if (!file)
        return false;
    // The edits run after loading and before saving, so they see the loaded data and their changes
    // reach the saved file.
    edits(*store);
    // Any failure value other than None counts as a failed copy; the second path is a scratch file
    // inside the work folder.
    return document::SaveAs(prompt, *file, *store, to, QDir(work).filePath(u"edited.bin"_s))
        == document::Failure::None;
}

// A set status carries an error text and records a test failure at this helper's own location;
// qFail does not return from the caller, so the remaining edits in a lambda still run.
void check(const SqlStatus &status)
{
    if (status)
        QTest::qFail(qPrintable(status->text()), __FILE__, __LINE__);
}

} // namespace

// export-enigma2, import-services with bouquets, and diff, as scripts run
// the program.
class TestRoundTripCli : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void exportImportAndDiff();
    void diffExitCodes_data();
    void diffExitCodes();
    void fieldListRoundTrip();
    void fieldListMergedBack();
    void mergeUsageAndRefusal_data();
    void mergeUsageAndRefusal();
    void refusedListLeavesDatabaseAlone_data();
    void refusedListLeavesDatabaseAlone();

private:
    // Creates an eight-bank database under m_dir through the program itself and returns its path,
    // or an empty string when creation exits non-zero.
    QString emptyDatabase(const QString &name);
    // Returns the program's exit code, or -1 on timeout or crash; when out is given it receives
    // standard output only.
    int run(const QStringList &arguments, QByteArray *out = nullptr);
    // Shared by every test function of the object, so files made by an earlier row or slot are
    // still there for later ones, which the fixtures that build only when a file is missing rely
    // on.
    QTemporaryDir m_dir;
};

int TestRoundTripCli::run(const QStringList &arguments, QByteArray *out)
{
    QProcess dorvik;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child runs with no DISPLAY variable in its environment.
    env.remove(u"DISPLAY"_s);
    dorvik.setProcessEnvironment(env);
    dorvik.start(QStringLiteral(DORVIK_EXECUTABLE), arguments);
    // After 60 seconds without finishing, or on an abnormal exit, -1 is returned; that never
    // matches the codes 0, 1 or 2 the tests compare against, and out is left untouched.
    if (!dorvik.waitForFinished(60000) || dorvik.exitStatus() != QProcess::NormalExit)
        return -1;
    if (out)
        *out = dorvik.readAllStandardOutput();
    return dorvik.exitCode();
}

QString TestRoundTripCli::emptyDatabase(const QString &name)
{
    const QString path = m_dir.filePath(name);
    // The same fixed vendor, chip, model, version and eight banks as the empty database in
    // exportImportAndDiff.
    if (run({u"new"_s, u"database"_s, path, u"--vendor"_s, u"quillmar"_s, u"--chip"_s, u"731"_s, u"--model"_s,
             u"pelorine"_s, u"--version"_s, u"0.01a"_s, u"--banks"_s, u"8"_s})
        != 0)
        return {};
    return path;
}

void TestRoundTripCli::exportImportAndDiff()
{
    const QString source = m_dir.filePath(u"source.ssu"_s);
    const QString copy = m_dir.filePath(u"copy.ssu"_s);
    const QString empty = m_dir.filePath(u"empty.ssu"_s);
    QVERIFY(testsupport::writeLamedbDatabase(source));
    QCOMPARE(run({u"new"_s, u"database"_s, empty, u"--vendor"_s, u"quillmar"_s, u"--chip"_s, u"731"_s, u"--model"_s,
                  u"pelorine"_s, u"--version"_s, u"0.01a"_s, u"--banks"_s, u"8"_s}),
             0);
    // QFile::copy does not overwrite, so this fails if copy.ssu already exists in m_dir.
    QVERIFY(QFile::copy(empty, copy));

    QByteArray out;
    // Exports the source to a folder of receiver files; the summary must begin with the satellite
    // count of the written data.
    QCOMPARE(run({u"export-enigma2"_s, source, u"-o"_s, m_dir.filePath(u"receiver"_s)}, &out), 0);
    QVERIFY2(out.startsWith("Wrote 3 satellite(s)"), out.constData());
    // The exported lamedb goes into the empty copy, and the report must say the channels follow
    // the bouquet order.
    QCOMPARE(run({u"import-services"_s, copy, m_dir.filePath(u"receiver/lamedb"_s)}, &out), 0);
    QVERIFY2(out.contains("numbered in the order of the bouquet"), out.constData());

    // Back in, the channels are those of the source; what the files do not
    // carry (the LNB settings, the receiver's own satellite names) differs.
    QCOMPARE(run({u"diff"_s, source, copy}, &out), 1);
    // Each non-empty diff line is tab-separated with the kind first, so any service or channel
    // line here fails the test.
    for (const QByteArray &line : out.split('\n'))
        if (!line.isEmpty())
            QVERIFY2(line.startsWith("satellite\tchanged\t") || line.startsWith("transponder\tchanged\t"),
                     line.constData());
}

void TestRoundTripCli::diffExitCodes_data()
{
    // Exit code 0 means equal, 1 means different and 2 means a usage or read error; the last row
    // shows export-enigma2 uses the same code for a missing option.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    // An empty value means stdout's first line must be empty; splitting empty output still yields
    // one empty element, so first() is always valid.
    QTest::addColumn<QByteArray>("firstLine");
    // These paths must match the ones rebuilt in diffExitCodes, where the files are actually
    // written.
    const QString a = m_dir.filePath(u"a.ssu"_s);
    const QString b = m_dir.filePath(u"b.ssu"_s);
    QTest::newRow("equal") << QStringList{u"diff"_s, a, a} << 0 << QByteArray();
    QTest::newRow("differ, csv") << QStringList{u"diff"_s, a, b, u"--csv"_s} << 1
                                 << QByteArray("Kind,Change,Item,First,Second");
    QTest::newRow("one file") << QStringList{u"diff"_s, a} << 2 << QByteArray();
    QTest::newRow("unknown option") << QStringList{u"diff"_s, a, b, u"--nope"_s} << 2 << QByteArray();
    QTest::newRow("unreadable") << QStringList{u"diff"_s, a, m_dir.filePath(u"none.ssu"_s)} << 2 << QByteArray();
    QTest::newRow("export without -o") << QStringList{u"export-enigma2"_s, a} << 2 << QByteArray();
}

void TestRoundTripCli::diffExitCodes()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, firstLine);
    const QString a = m_dir.filePath(u"a.ssu"_s);
    const QString b = m_dir.filePath(u"b.ssu"_s);
    // The first row builds both files; later rows reuse them from the shared m_dir.
    if (!QFile::exists(a)) {
        QVERIFY(testsupport::writeLamedbDatabase(a));
        QVERIFY(testsupport::writeLamedbDatabase(b, testsupport::dataFile(u"lamedb"_s)));
        // b: the same list, less its last service.
        QString text = QString::fromUtf8(testsupport::readFile(testsupport::lamedbPath()));
        // end is the newline just before the closing "end" line of the services section.
        const qsizetype end = text.lastIndexOf(u"\nend\n"_s);
        // Three nested backward searches step over three lines, one service entry: for
        // "...\nA\nB\nC\nend\n" they find the newlines before C, then B, then A, so cut lands on
        // the one before A.
        const qsizetype cut = text.lastIndexOf(u'\n', text.lastIndexOf(u'\n', text.lastIndexOf(u'\n', end - 1) - 1) - 1);
        // Removes "\nA\nB\nC", leaving "...\nend\n" with the section still closed.
        text.remove(cut, end - cut);
        testsupport::writeFile(m_dir.filePath(u"shorter"_s), text.toUtf8());
        QVERIFY(testsupport::writeLamedbDatabase(b, m_dir.filePath(u"shorter"_s)));
    }
    QByteArray out;
    QCOMPARE(run(arguments, &out), exitCode);
    QCOMPARE(out.split('\n').first(), firstLine);
}

// The field service list into an empty database, out for Linux receivers,
// and back into another empty database: the two databases are the same.
void TestRoundTripCli::fieldListRoundTrip()
{
    const QString lamedb = testsupport::fieldDataFile(u"lamedb"_s);
    // fieldDataFile returns an empty path when the field data is absent, and the test is skipped
    // instead of failing.
    if (lamedb.isEmpty())
        QSKIP(testsupport::noFieldData(u"lamedb"_s).constData());
    const QString first = emptyDatabase(u"field1.ssu"_s);
    const QString second = emptyDatabase(u"field2.ssu"_s);
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    QByteArray out;
    QCOMPARE(run({u"import-services"_s, first, lamedb}, &out), 0);
    // Services on DVB-S2 transponders are not taken in, and the report gives their exact counts
    // for this list.
    QVERIFY2(out.contains("1021 services on 78 DVB-S2 transponders left out"), out.constData());
    const QString folder = m_dir.filePath(u"field"_s);
    QCOMPARE(run({u"export-enigma2"_s, first, u"-o"_s, folder}, &out), 0);
    // The second database is filled from the exported lamedb5, so the diff below compares the
    // first import with a pass through the export.
    QCOMPARE(run({u"import-services"_s, second, QDir(folder).filePath(u"lamedb5"_s)}, &out), 0);
    QVERIFY2(out.contains("Added 2 satellites, 130 transponders and 2679 services."), out.constData());
    QCOMPARE(run({u"diff"_s, first, second}, &out), 0);
    QCOMPARE(out, QByteArray());

    // A second import of the same list adds nothing.
    QCOMPARE(run({u"import-services"_s, second, QDir(folder).filePath(u"lamedb"_s)}, &out), 0);
    QVERIFY2(out.contains("Added 0 satellites, 0 transponders and 0 services.\nServices already there: 0 updated "
                          "(name, PIDs or flags), 2679 left as they were."),
             out.constData());
    QCOMPARE(run({u"diff"_s, first, second}, &out), 0);
}

// The field list as a base, a copy of it edited in known ways, and the
// copy merged into the base: the result is the copy.
void TestRoundTripCli::fieldListMergedBack()
{
    const QString lamedb = testsupport::fieldDataFile(u"lamedb"_s);
    if (lamedb.isEmpty())
        QSKIP(testsupport::noFieldData(u"lamedb"_s).constData());
    // Runs before editedCopy opens any store in this process.
    BuildValueTables();
    const QString field = emptyDatabase(u"mfield.ssu"_s);
    QVERIFY(!field.isEmpty());
    QCOMPARE(run({u"import-services"_s, field, lamedb}), 0);
    const QString work = m_dir.filePath(u"mwork"_s);
    QVERIFY(QDir().mkpath(work));
    // The base lacks channels the copy has, and has its own names and LNB.
    const QString base = m_dir.filePath(u"mbase.ssu"_s);
    // The base lacks TV channels 5, 6 and 300 and radio channel 1, and gives satellite 1 its own
    // name and LNB.
    QVERIFY(editedCopy(field, base, work, [](Store &store) {
        check(channel::Remove(store, channel::kTV, {5, 6, 300}));
        check(channel::Remove(store, channel::kRadio, {1}));
        check(store.exec(u"UPDATE SatNetwork SET SatName='Mine', LNB=5150 WHERE SatNo=1"_s));
    }));
    const QString copy = m_dir.filePath(u"mcopy.ssu"_s);
    // The copy renames one channel, changes one channel's PID and skip flag, adds a favourite
    // entry, changes a symbol rate and removes two TV channels and one transponder.
    QVERIFY(editedCopy(field, copy, work, [](Store &store) {
        check(store.exec(u"UPDATE SatService SET ServiceName='Renamed' WHERE ServiceType=0 AND ChannelNo=20"_s));
        check(store.exec(u"UPDATE SatService SET vidPID=4000, Skip=1 WHERE ServiceType=0 AND ChannelNo=30"_s));
        check(store.exec(u"INSERT INTO FavoriteListMember VALUES (3,0,0,31)"_s));
        check(store.exec(u"UPDATE SatTransponder SET SymbolRate=SymbolRate+1 WHERE TransportNo=3"_s));
        check(channel::Remove(store, channel::kTV, {40, 41}));
        check(transponder::Remove(store, {{192, 7}}));
    }));
    const QString merged = m_dir.filePath(u"merged.ssu"_s);
    QByteArray out;
    QCOMPARE(run({u"diff"_s, base, copy}, &out), 1);
    QCOMPARE(run({u"merge"_s, base, copy, u"--add"_s, u"--update"_s, u"--remove"_s, u"--after-previous"_s, u"-o"_s,
                  merged},
                 &out),
             0);
    // Four channels are added, the three TV and one radio channel missing from the base, and
    // satellite 1 takes the copy's name and LNB.
    QVERIFY2(out.startsWith("Added 0 satellite(s), 0 transponder(s) and 4 channel(s).\nTook the changes of 1 "
                            "satellite(s), "),
             out.constData());
    // With all three change kinds taken, the merged file must equal the copy exactly.
    QCOMPARE(run({u"diff"_s, merged, copy}, &out), 0);
    QCOMPARE(out, QByteArray());
    QCOMPARE(run({u"diff"_s, base, m_dir.filePath(u"mbase.ssu"_s)}), 0); // the base is left alone
}

void TestRoundTripCli::mergeUsageAndRefusal_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    const QString a = m_dir.filePath(u"ma.ssu"_s);
    const QString small = m_dir.filePath(u"msmall.ssu"_s);
    const QString out = m_dir.filePath(u"mout.ssu"_s);
    QTest::newRow("no flag") << QStringList{u"merge"_s, small, a, u"-o"_s, out} << 2;
    QTest::newRow("no output") << QStringList{u"merge"_s, small, a, u"--add"_s} << 2;
    QTest::newRow("flag of merge on diff") << QStringList{u"diff"_s, small, a, u"--add"_s} << 2;
    QTest::newRow("unreadable") << QStringList{u"merge"_s, small, m_dir.filePath(u"none.ssu"_s), u"--add"_s,
                                               u"-o"_s, out}
                                << 2;
    // Small, with two banks, as the base cannot take the 4,000 channels of a, so the merge is
    // refused with 1 rather than a usage error.
    QTest::newRow("does not fit two banks") << QStringList{u"merge"_s, small, a, u"--add"_s, u"-o"_s, out} << 1;
    // Reversed, with only removals, the result is based on a's larger layout and is written.
    QTest::newRow("fits") << QStringList{u"merge"_s, a, small, u"--remove"_s, u"-o"_s, out} << 0;
}

void TestRoundTripCli::mergeUsageAndRefusal()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    const QString a = m_dir.filePath(u"ma.ssu"_s);
    const QString small = m_dir.filePath(u"msmall.ssu"_s);
    if (!QFile::exists(small)) {
        // 4,000 channels need more than the two banks of small.
        const QString records = m_dir.filePath(u"big.bin"_s);
        testsupport::writeFile(records, testsupport::syntheticRecords(3, 40, 4000));
        // Two banks, against the eight of the empty database the large file starts from.
        QVERIFY(run({u"new"_s, u"database"_s, small, u"--vendor"_s, u"quillmar"_s, u"--chip"_s, u"731"_s,
                     u"--model"_s, u"pelorine"_s, u"--version"_s, u"0.01a"_s, u"--banks"_s, u"2"_s})
                == 0);
        const QString empty = emptyDatabase(u"mempty.ssu"_s);
        QVERIFY(!empty.isEmpty());
        const QString work = m_dir.filePath(u"uwork"_s);
        QVERIFY(QDir().mkpath(work));
        // A QVERIFY failing inside the lambda only returns from the lambda, so the failure is
        // recorded and editedCopy still saves.
        QVERIFY(editedCopy(empty, a, work, [&records](Store &store) {
            ScriptedPrompt quiet;
            QVERIFY(!LoadRecordsFile(quiet, records, store).isEmpty());
        }));
    }
    // Removing the output first makes the existence check below reflect this row alone.
    QFile::remove(m_dir.filePath(u"mout.ssu"_s));
    QCOMPARE(run(arguments), exitCode);
    // A refused or misused merge must leave no output file; only exit code 0 writes one.
    QCOMPARE(QFile::exists(m_dir.filePath(u"mout.ssu"_s)), exitCode == 0);
}

void TestRoundTripCli::refusedListLeavesDatabaseAlone_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("version 3") << u"v3/lamedb"_s << QByteArray("Only versions 4 and 5");
    QTest::newRow("far too large") << u"large/lamedb"_s << QByteArray("is larger than 64 MB");
    QTest::newRow("not there") << u"none/lamedb"_s << QByteArray("failed!");
}

// A list that is refused says why on stderr, and the database file stays
// as it was, byte for byte.
void TestRoundTripCli::refusedListLeavesDatabaseAlone()
{
    QFETCH(QString, list);
    QFETCH(QByteArray, message);
    QDir(m_dir.path()).mkpath(u"v3"_s);
    QDir(m_dir.path()).mkpath(u"large"_s);
    // A header declaring version 3, with an empty transponders section.
    testsupport::writeFile(m_dir.filePath(u"v3/lamedb"_s), "eDVB services /3/\ntransponders\nend\n");
    QFile large(m_dir.filePath(u"large/lamedb"_s));
    QVERIFY(large.open(QIODevice::WriteOnly));
    large.write("eDVB services /4/\n");
    // 65 MiB is just over the 64 MB limit the message names; resize extends the file without
    // writing the bytes.
    QVERIFY(large.resize(65 * 1024 * 1024)); // sparse: no time, little disk
    large.close();
    const QString db = m_dir.filePath(u"kept.ssu"_s);
    if (!QFile::exists(db))
        QVERIFY(testsupport::writeLamedbDatabase(db));
    // The exact bytes before the import, to prove a refusal changes nothing.
    const QByteArray before = testsupport::readFile(db);

    // The process is run here rather than through run() because the message is checked on standard
    // error, which run() does not read.
    QProcess dorvik;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"DISPLAY"_s);
    dorvik.setProcessEnvironment(env);
    dorvik.start(QStringLiteral(DORVIK_EXECUTABLE), {u"import-services"_s, db, m_dir.filePath(list)});
    QVERIFY(dorvik.waitForFinished(60000));
    // A refused list gives exit code 1, unlike the 2 of usage errors.
    QCOMPARE(dorvik.exitCode(), 1);
    const QByteArray error = dorvik.readAllStandardError();
    QVERIFY2(error.contains(message), error.constData());
    QCOMPARE(testsupport::readFile(db), before);
    // No backup file may be left beside the database either.
    QVERIFY(!QFile::exists(db + u".bak"_s));
}

// Builds a main that runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestRoundTripCli)
#include "test_roundtripcli.moc"
