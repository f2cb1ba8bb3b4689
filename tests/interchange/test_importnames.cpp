// SPDX-License-Identifier: GPL-3.0-or-later
#include "interchange/importer.h"
#include "interchange/lamedbfile.h"
#include "scriptedprompt.h"
#include "store/records.h"
#include "store/recordsfile.h"
#include "store/store.h"
#include "testsupport.h"

#include <QDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Names through an import: what is in the database keeps its bytes, what
// comes in is written in letters the receiver can show.
class TestImportNames : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void asciiNames_data();
    void asciiNames();
    void importKeepsNamesAlreadyThere();
    void fieldServiceListSavesTheSameTwice();
};

namespace {

// Pads the text with NUL bytes up to the fixed width of a record field; "Astra" at 16 becomes 5
// letters and 11 zeros. A longer text is returned whole, since leftJustified does not truncate
// unless asked to.
QByteArray name(const char *text, int size)
{
    return QByteArray(text).leftJustified(size, '\0');
}

// One satellite at 19.2E whose one service is called "Ulm-Allgä" in the
// receiver's bytes (shown "Ulm-Allg-").
QByteArray recordsWithUmlaut()
{
    // The counts in the header must match the records appended after it, which come in the order
    // header, satellite, transponder, service: one of each here.
    records::Info info;
    info.satellites = 1;
    info.transponders = 1;
    info.services = 1;
    QByteArray out = records::encode(info);
    records::Satellite s;
    s.satNo = 1;
    // Tenths of a degree east, so 192 is the 19.2E that the lamedb below points at with namespace
    // 00c00000 and position 192.
    s.longitude = 192;
    s.name = name("Astra", 16);
    s.transponderCount = 1;
    out += records::encode(s);
    records::Transponder t;
    t.transportNo = 1;
    // In MHz, the lamedb's 12188000 divided by 1000. Frequency and polarization must both match
    // for the import to find this transponder already there and put the new services on it.
    t.frequency = 12188;
    t.polarization = 1; // horizontal, as the lamedb below has it
    t.serviceCount = 1;
    out += records::encode(t);
    records::Service v;
    v.channelNo = 1;
    v.name = name("Ulm-Allg\xE4", 20);
    out += records::encode(v);
    return out;
}

// All three services sit on the one transponder above. "Das Erste" is plain ASCII, while
// "Ulm-Allgäu TV" and "Straße 日本" need other letters, which gives the 2 names counted as
// transliterated further down.
const char16_t kLamedb[] = u"eDVB services /4/\ntransponders\n"
                           u"00c00000:0441:0001\n\ts 12188000:27500000:0:3:192:2:0\n/\n"
                           u"end\nservices\n"
                           u"0010:00c00000:0441:0001:1:0\nUlm-Allgäu TV\np:x,c:000100\n"
                           u"0011:00c00000:0441:0001:1:0\nDas Erste\np:x,c:000101\n"
                           u"0012:00c00000:0441:0001:1:0\nStraße 日本\np:x,c:000102\n"
                           u"end\n";

} // namespace

void TestImportNames::asciiNames_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::addColumn<bool>("changed");
    QTest::newRow("ascii") << u"Das Erste HD"_s << u"Das Erste HD"_s << false;
    QTest::newRow("umlaut") << u"Ulm-Allgäu"_s << u"Ulm-Allgau"_s << true;
    QTest::newRow("accents") << u"Télé Ça Ëñ"_s << u"Tele Ca En"_s << true;
    QTest::newRow("sharp s") << u"Straße"_s << u"Strasse"_s << true;
    QTest::newRow("letters without marks") << u"Ørsted Łódź Æther"_s << u"Orsted Lodz AEther"_s << true;
    QTest::newRow("no letter") << u"CCTV 日本 €"_s << u"CCTV ?? ?"_s << true;
    // The emoji takes two UTF-16 units but yields a single '?', so the replacement counts code
    // points, not units.
    QTest::newRow("outside the basic plane") << u"A😀B"_s << u"A?B"_s << true;
}

void TestImportNames::asciiNames()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QFETCH(bool, changed);
    // Starting the flag at the opposite of the expected value proves that asciiName writes it in
    // both directions, not only when it sets it.
    bool was = !changed;
    QCOMPARE(interchange::asciiName(in, &was), out);
    QCOMPARE(was, changed);
}

void TestImportNames::importKeepsNamesAlreadyThere()
{
    TempAppPaths dir;
    ScriptedPrompt prompt;
    std::unique_ptr<Store> store = CreateStore(prompt, dir.folder() + u"dur32.db"_s);
    QVERIFY(store);
    const QByteArray original = recordsWithUmlaut();
    testsupport::writeFile(dir.folder() + u"in.bin"_s, original);
    // The records file in the receiver's format is loaded first, so the imported services are
    // added beside a service whose name is not ASCII.
    QVERIFY(!LoadRecordsFile(prompt, dir.folder() + u"in.bin"_s, *store).isEmpty());

    const auto file = lamedb::parse(QString::fromUtf16(kLamedb));
    QVERIFY(file);
    const interchange::ImportReport report = interchange::ImportServices(*store, *file);
    QVERIFY2(!report.failed, qPrintable(report.summary()));
    // None of the three lamedb services is taken for the one already stored, although that one
    // also has an umlaut in its name.
    QCOMPARE(report.servicesAdded, 3);
    QCOMPARE(report.namesTransliterated, 2);
    QVERIFY(report.summary().contains(u"2 names were written in ASCII letters"_s));

    QVERIFY(SaveRecordsFile(prompt, dir.folder() + u"out.bin"_s, *store));
    const QByteArray saved = testsupport::readFile(dir.folder() + u"out.bin"_s);
    // Offset of the first service record: one header, one satellite and one transponder come
    // before it, and the transponder ends exactly there.
    const int services = records::kInfoSize + records::kSatelliteSize + records::kTransponderSize;
    // The one service loaded from the file plus the three imported.
    QCOMPARE(records::decodeTransponder(saved.constData() + services - records::kTransponderSize).serviceCount, 4);
    QList<QByteArray> bytes;
    for (int k = 0; k < 4; ++k) {
        const records::Service s = records::decodeService(saved.constData() + services + k * records::kServiceSize);
        bytes << s.name;
    }
    // The service that was there keeps the receiver's own bytes; the new
    // ones are ASCII.
    QCOMPARE(bytes[0], name("Ulm-Allg\xE4", 20));
    // "Ulm-Allgäu TV" loses its umlaut mark and keeps its length of 13, padded to 20.
    QCOMPARE(bytes[1], name("Ulm-Allgau TV", 20));
    QCOMPARE(bytes[2], name("Das Erste", 20));
    // The ß becomes two letters and each CJK character becomes one '?', per the asciiName table
    // above.
    QCOMPARE(bytes[3], name("Strasse ??", 20));
}

void TestImportNames::fieldServiceListSavesTheSameTwice()
{
    const QString lamedbPath = testsupport::sharedDataFolder() + u"/lamedb"_s;
    // The test depends on a real list that is not kept with the tests, so it skips instead of
    // failing when that list is absent.
    if (!QFile::exists(lamedbPath))
        QSKIP("the field data (../shared/data/lamedb) is not there");
    const auto file = lamedb::parse(QString::fromUtf8(testsupport::readFile(lamedbPath)));
    QVERIFY(file);
    TempAppPaths dir;
    ScriptedPrompt prompt;
    std::unique_ptr<Store> first = CreateStore(prompt, dir.folder() + u"first.db"_s);
    QVERIFY(first);
    const interchange::ImportReport report = interchange::ImportServices(*first, *file);
    QVERIFY2(!report.failed, qPrintable(report.summary()));
    // Makes sure the round trip covers names that were rewritten, not only ones that were already
    // ASCII.
    QVERIFY(report.namesTransliterated > 0);
    QVERIFY(SaveRecordsFile(prompt, dir.folder() + u"once.bin"_s, *first));

    std::unique_ptr<Store> second = CreateStore(prompt, dir.folder() + u"second.db"_s);
    QVERIFY(second);
    QVERIFY(!LoadRecordsFile(prompt, dir.folder() + u"once.bin"_s, *second).isEmpty());
    QVERIFY(SaveRecordsFile(prompt, dir.folder() + u"twice.bin"_s, *second));
    // Creating, loading and saving asked the user nothing; any text shown through the prompt would
    // fail here.
    QCOMPARE(prompt.texts(), QStringList());
    const QByteArray once = testsupport::readFile(dir.folder() + u"once.bin"_s);
    // A byte-for-byte match shows that loading the saved file and saving it again reproduces every
    // record, the rewritten names included.
    QVERIFY(once == testsupport::readFile(dir.folder() + u"twice.bin"_s));
}

QTEST_GUILESS_MAIN(TestImportNames)
#include "test_importnames.moc"
