// SPDX-License-Identifier: GPL-3.0-or-later
#include "container/qmrdb.h"
#include "lamedb.h"
#include "scriptedprompt.h"
#include "shell/dump.h"
#include "store/records.h"
#include "testdata.h"
#include "testsupport.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Dumps database files to text rows and CSV rows, and refuses files that are not databases.
class TestDump : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void wholeDatabase_data();
    void wholeDatabase();
    void refusesOtherFiles();
};

namespace {

// Builds a header with BuildSSUHeader from the same vendor, chip, model and version as the other
// tests, varying only the file type.
ssu::Header header(int type)
{
    ssu::PendingHeader pending;
    pending.vendorName = u"quillmar"_s;
    pending.chipName = u"731"_s;
    pending.productModel = u"pelorine"_s;
    pending.softwareVersion = u"0.01a"_s;
    pending.fileType = type;
    pending.dbVersion = 1;
    ssu::Header h;
    ssu::BuildSSUHeader(pending, h);
    return h;
}

} // namespace

// "ours" uses the lamedb file of the tests; "field data" uses an outside file and is skipped when
// that file is not there.
void TestDump::wholeDatabase_data()
{
    QTest::addColumn<bool>("field");
    QTest::newRow("ours") << false;
    QTest::newRow("field data") << true;
}

// The rows of the database file are counted per table and compared with the counts decoded from
// the records used to write it. The plain dump's first row must be satellite number 1. The CSV
// dump adds a header row per table, so it has four rows more than the plain dump.
void TestDump::wholeDatabase()
{
    QFETCH(bool, field);
    QString lamedb = testsupport::lamedbPath();
    if (field) {
        lamedb = testsupport::fieldDataFile(u"lamedb"_s);
        if (lamedb.isEmpty())
            QSKIP(testsupport::noFieldData(u"lamedb"_s).constData());
    }
    TempAppPaths dir;
    ScriptedPrompt prompt;
    const QByteArray records = testsupport::lamedbRecords(lamedb);
    QVERIFY(!records.isEmpty());
    testsupport::writeFile(dir.folder() + u"records.bin"_s, records);
    QVERIFY(QMRWriteToDbFile(prompt, header(ssu::Database), dir.folder() + u"records.bin"_s,
                             dir.folder() + u"db.ssu"_s, 4, 1));

    const auto rows = dump::databaseFile(prompt, dir.folder() + u"db.ssu"_s, false);
    QVERIFY(rows);
    QVERIFY(prompt.messages().isEmpty());
    const records::Info info = records::decodeInfo(records.constData());
    // A row belongs to a table when it begins with the table's name followed by a tab, so one
    // table's name cannot match rows of another table whose name starts the same way.
    const auto count = [&rows](const QString &table) {
        return int(std::count_if(rows->begin(), rows->end(),
                                 [&table](const QString &row) { return row.startsWith(table + u'\t'); }));
    };
    QCOMPARE(count(u"SatNetwork"_s), info.satellites);
    QCOMPARE(count(u"SatTransponder"_s), info.transponders);
    QCOMPARE(count(u"SatService"_s), info.services);
    QVERIFY(rows->first().startsWith(u"SatNetwork\tSatNo=1\t"_s));

    const auto csv = dump::databaseFile(prompt, dir.folder() + u"db.ssu"_s, true);
    QVERIFY(csv);
    QCOMPARE(csv->size(), rows->size() + 4); // a header row per table
    QVERIFY(csv->first().startsWith(u"table,SatNo,Longitude,SatName,"_s));
}

// A TV logo file made from a one-byte picture must be refused with the "not supported" text, and a
// missing file must give exactly one message, whose text is not checked.
void TestDump::refusesOtherFiles()
{
    TempAppPaths dir;
    ScriptedPrompt prompt;
    testsupport::writeFile(dir.folder() + u"logo.bin"_s, "x"_ba);
    QVERIFY(QMRWriteToLogoFile(prompt, header(ssu::TvLogo), dir.folder() + u"logo.bin"_s, dir.folder() + u"tv.ssu"_s, 2));
    QVERIFY(!dump::databaseFile(prompt, dir.folder() + u"tv.ssu"_s, false));
    QCOMPARE(prompt.texts(), QStringList{u"The file type is not supported by this tool!"_s});
    prompt.clear();
    QVERIFY(!dump::databaseFile(prompt, dir.folder() + u"none.ssu"_s, false));
    QCOMPARE(prompt.messages().size(), 1);
}

// No QApplication with widgets is needed: the dump works on files only.
QTEST_GUILESS_MAIN(TestDump)
#include "test_dump.moc"
