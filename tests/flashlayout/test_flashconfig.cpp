// SPDX-License-Identifier: GPL-3.0-or-later
#include "flashlayout/flashconfig.h"
#include "container/layoutkeys.h"
#include "platform/privateprofile.h"
#include "scriptedprompt.h"
#include "state/documentstate.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

using Changes = QList<std::pair<int, QString>>;
// Lets STBInfo be a QTest data column for roundTrip.
Q_DECLARE_METATYPE(STBInfo)

namespace {

// Every layout key as text, in key order. Comparing two of these lists compares the whole layout
// but not nimType.
QStringList layoutOf(const STBInfo &info)
{
    QStringList values;
    for (qsizetype i = 0; i < layoutkey::Count; ++i)
        values.append(layoutValue(info, i));
    return values;
}

// Works on a copy. A value that setLayoutValue refuses ends the test run through qFatal, since
// test data must always be settable.
STBInfo changed(STBInfo info, const Changes &changes)
{
    for (const auto &[key, value] : changes)
        if (!setLayoutValue(info, key, value))
            qFatal("cannot set key %d to %s", key, qPrintable(value));
    return info;
}

// The layout file of the default receiver with one key's text replaced.
QByteArray defaultFileWith(qsizetype key, const QString &value)
{
    // Every key is written under its section and name from layoutKeys(). The file therefore
    // differs from the default receiver's only in the one key given.
    ProfileDocument doc;
    const QList<LayoutKey> &keys = layoutKeys();
    const STBInfo defaults = defaultReceiver();
    for (qsizetype i = 0; i < keys.size(); ++i)
        doc.writeString(keys[i].section, keys[i].key, i == key ? value : layoutValue(defaults, i));
    return doc.toBytes();
}

// What a failed load must not touch.
STBInfo sentinel()
{
    // VendorName, CaStart and nimType are set away from the defaults, so any part of a refused
    // load would show in the comparison.
    STBInfo info = changed(defaultReceiver(), {{layoutkey::VendorName, u"before"_s}, {layoutkey::CaStart, u"7"_s}});
    info.nimType = u"QPSK-9"_s;
    return info;
}

} // namespace

// Tests saving, loading, creating and checking the layout file, each slot against a freshly
// emptied config folder.
class TestFlashConfig : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void roundTrip_data();
    void roundTrip();
    void loadValue_data();
    void loadValue();
    void loadRefusesOtherFiles_data();
    void loadRefusesOtherFiles();
    void saveFailure_data();
    void saveFailure();
    void create_data();
    void create();
    void check_data();
    void check();

private:
    // A temporary program folder whose paths give the config folder and settings file.
    TempAppPaths m_app;
    // Records every message shown, so tests can compare the texts and the icon.
    ScriptedPrompt m_prompt;
    // The layout loads go into, with the file it came from.
    LinkState m_link;
};

// Runs before every test slot. The plain file comes from create's blocked row, and chopped(1)
// drops the trailing separator from the folder path so the file at that spot is removed.
void TestFlashConfig::init()
{
    m_link.stbInfo = sentinel();
    m_link.strConfigFile = u"current.ini"_s;
    QDir(m_app.paths().configFolder()).removeRecursively();
    QFile::remove(m_app.paths().configFolder().chopped(1)); // left by create(no folder can be made)
    QVERIFY(m_app.paths().createFolders());
    m_prompt.clear();
}

void TestFlashConfig::roundTrip_data()
{
    QTest::addColumn<STBInfo>("layout");
    QTest::addColumn<QByteArray>("before"); // the file before saving; null: none

    using namespace layoutkey;
    QTest::newRow("default receiver into a new file") << defaultReceiver() << QByteArray();

    // The text values hold non-ASCII letters, '=', ';' and brackets, and the product model has 16
    // characters. Every other numeric key except SystemType and BackupFlag gets 255, or 131070 for
    // the offsets from PowerOnLogoOffset to DefaultDbOffset.
    Changes largest{{SystemType, u"2"_s}, {VendorName, u"M\u00fcller=S\u00f6hne;[1]"_s},
                    {ChipName, u"\u20acuro 7 x"_s}, {ProductModel, u"1234567890123456"_s},
                    {SoftwareVersion, u"v 1.0 rc"_s}, {BackupFlag, u"1"_s}};
    for (qsizetype key = 0; key < Count; ++key) {
        if (!layoutKeys()[key].isText && key != SystemType && key != BackupFlag)
            largest.append({int(key), key >= PowerOnLogoOffset && key <= DefaultDbOffset ? u"131070"_s : u"255"_s});
    }
    // changed({}, ...) starts from a default-built STBInfo, not the default receiver. The existing
    // file carries a comment line, an unknown key in [STB Info] and an [Extra] section, and saving
    // must keep all three.
    QTest::newRow("largest values over another layout")
        << changed({}, largest) << "; kept\r\n[STB Info]\r\nVender Name=old\r\nNote=kept\r\n[Extra]\r\nx=1\r\n"_ba;

    Changes smallest{{SystemType, u"1"_s}, {VendorName, u"v"_s}, {ChipName, u"c"_s}, {ProductModel, u"m"_s},
                     {SoftwareVersion, u"1"_s}};
    // An empty but non-null array writes a file with no content, unlike the null array of the
    // first row.
    QTest::newRow("smallest values into an empty file") << changed({}, smallest) << ""_ba;
}

// Saves, then loads into the sentinel, so every layout key must be overwritten by the file.
// Loading leaves nimType alone and shows no message.
void TestFlashConfig::roundTrip()
{
    QFETCH(STBInfo, layout);
    QFETCH(QByteArray, before);
    const QString path = m_app.paths().configFolder() + u"layout.ini"_s;
    if (!before.isNull())
        testsupport::writeFile(path, before);

    QVERIFY(SaveFlashConfig(path, layout));
    QVERIFY(LoadFlashConfig(m_prompt, path, m_link.stbInfo));
    QCOMPARE(layoutOf(m_link.stbInfo), layoutOf(layout));
    QCOMPARE(m_link.stbInfo.nimType, u"QPSK-9"_s); // only the receiver reports it
    QCOMPARE(m_prompt.texts(), QStringList());

    const ProfileDocument saved = ProfileDocument::load(path);
    // The extra key, section and leading comment survive exactly when the earlier file held them.
    for (const auto &[section, key] : {std::pair{u"STB Info"_s, u"Note"_s}, std::pair{u"Extra"_s, u"x"_s}})
        QCOMPARE(saved.hasKey(section, key), before.contains("kept"));
    QCOMPARE(testsupport::readFile(path).startsWith("; kept"), before.contains("kept"));
}

// Each row replaces one key in an otherwise default file and states the text the key holds after
// loading.
void TestFlashConfig::loadValue_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("value"); // as it stands in the file
    QTest::addColumn<QString>("stored"); // null: the file is refused

    using namespace layoutkey;
    // SystemType takes 2, while 3 and -1 make the whole file refused.
    QTest::newRow("system type 2") << int(SystemType) << u"2"_s << u"2"_s;
    QTest::newRow("system type 3") << int(SystemType) << u"3"_s << QString();
    QTest::newRow("system type -1") << int(SystemType) << u"-1"_s << QString();
    QTest::newRow("empty vendor") << int(VendorName) << u""_s << QString();
    // The vendor name takes 16 characters; at 17 the file is refused, and an empty name is refused
    // too.
    QTest::newRow("vendor of 16") << int(VendorName) << u"abcdefghijklmnop"_s << u"abcdefghijklmnop"_s;
    QTest::newRow("vendor of 17") << int(VendorName) << u"abcdefghijklmnopq"_s << QString();
    QTest::newRow("chip of 9") << int(ChipName) << u"123456789"_s << QString();
    // Left for the dialog's checks: only the vendor name must be there.
    QTest::newRow("empty chip") << int(ChipName) << u""_s << u""_s;
    // A number may only be digits with blanks around them. Leading zeros are dropped, and an empty
    // number loads as 0.
    QTest::newRow("letters after digits") << int(TotalBanks) << u"12abc"_s << QString();
    QTest::newRow("decimal point") << int(TotalBanks) << u"1.5"_s << QString();
    QTest::newRow("sign") << int(TotalBanks) << u"+12"_s << QString();
    QTest::newRow("blanks and leading zeros") << int(TotalBanks) << u"  064 "_s << u"64"_s;
    QTest::newRow("empty number") << int(TotalBanks) << u""_s << u"0"_s;
    QTest::newRow("bank 255") << int(CaStart) << u"255"_s << u"255"_s;
    // A file written at connect time holds whatever the receiver sent: up
    // to 16 bits for banks, 31 bits for offsets.
    QTest::newRow("bank 256") << int(CaStart) << u"256"_s << u"256"_s;
    QTest::newRow("bank 65535") << int(TotalBanks) << u"65535"_s << u"65535"_s;
    // Bank keys stop at 65535 and offsets at 2147483647; one more is refused.
    QTest::newRow("bank 65536") << int(CaStart) << u"65536"_s << QString();
    QTest::newRow("offset 131070") << int(DefaultDbOffset) << u"131070"_s << u"131070"_s;
    QTest::newRow("offset 131071") << int(DefaultDbOffset) << u"131071"_s << u"131071"_s;
    QTest::newRow("offset 2^31 - 1") << int(TvLogoOffset) << u"2147483647"_s << u"2147483647"_s;
    QTest::newRow("offset 2^31") << int(TvLogoOffset) << u"2147483648"_s << QString();
    QTest::newRow("backup 2") << int(BackupFlag) << u"2"_s << QString();
    // A value that overflows 64 bits is refused rather than wrapped.
    QTest::newRow("beyond 64 bits") << int(TvLogoOffset) << u"99999999999999999999999"_s << QString();
}

// Checks the load result, the message and the layout for each row. On refusal nothing of the file
// reaches the layout.
void TestFlashConfig::loadValue()
{
    QFETCH(int, key);
    QFETCH(QString, value);
    QFETCH(QString, stored);
    const QString path = m_app.paths().configFolder() + u"value.ini"_s;
    testsupport::writeFile(path, defaultFileWith(key, value));

    QCOMPARE(LoadFlashConfig(m_prompt, path, m_link.stbInfo), !stored.isNull());
    // Neither outcome changes the file name kept in the link state.
    QCOMPARE(m_link.strConfigFile, u"current.ini"_s); // set by the caller, on success
    if (stored.isNull()) {
        QCOMPARE(m_prompt.texts(), QStringList{u"The Config File "_s + path + u" is Error!"_s});
        QCOMPARE(m_prompt.messages().constFirst().icon, prompt::Icon::Warning);
        QCOMPARE(layoutOf(m_link.stbInfo), layoutOf(sentinel()));
    } else {
        QCOMPARE(m_prompt.texts(), QStringList());
        QCOMPARE(layoutValue(m_link.stbInfo, key), stored);
        // Setting the loaded key back to its default must give the default receiver, so no other
        // key changed.
        QCOMPARE(layoutOf(changed(m_link.stbInfo, {{key, layoutValue(defaultReceiver(), key)}})),
                 layoutOf(defaultReceiver()));
    }
}

// Each of these is refused with the "not a STB Flash Config" message rather than the value error.
// A file holding only these three sections is refused too.
void TestFlashConfig::loadRefusesOtherFiles_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file

    QTest::newRow("missing") << QByteArray();
    QTest::newRow("settings file") << "[RS232]\r\nCommPort=1\r\n"_ba;
    QTest::newRow("three of the sections") << "[STB Info]\r\nVender Name=x\r\n[Database Bank]\r\n[Share Bank]\r\n"_ba;
}

void TestFlashConfig::loadRefusesOtherFiles()
{
    QFETCH(QByteArray, content);
    const QString path = m_app.paths().configFolder() + u"other.ini"_s;
    if (!content.isNull())
        testsupport::writeFile(path, content);

    QVERIFY(!LoadFlashConfig(m_prompt, path, m_link.stbInfo));
    QCOMPARE(m_prompt.texts(), QStringList{u"The Config File "_s + path + u" is not a STB Flash Config file!"_s});
    QCOMPARE(layoutOf(m_link.stbInfo), layoutOf(sentinel()));
    QCOMPARE(m_link.strConfigFile, u"current.ini"_s);
}

// The paths sit inside the program folder: one under a folder that does not exist, and one naming
// an existing folder.
void TestFlashConfig::saveFailure_data()
{
    QTest::addColumn<QString>("path"); // inside the program folder

    QTest::newRow("missing folder") << u"Gone/layout.ini"_s;
    QTest::newRow("a folder") << u"Config"_s;
}

void TestFlashConfig::saveFailure()
{
    QFETCH(QString, path);
    QVERIFY(!SaveFlashConfig(m_app.folder() + path, defaultReceiver()));
    // A failed save must not leave a regular file at the path.
    QVERIFY(!QFileInfo(m_app.folder() + path).isFile());
}

// The expected names show that '/', '\\', ':', '*' and '?' each become '_', so "a\\b:c*?" gives
// "a_b_c__.ini".
void TestFlashConfig::create_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("blocked"); // a plain file stands where the Config folder belongs
    QTest::addColumn<QString>("file"); // "" when nothing can be created

    QTest::newRow("product model") << u"pelorine"_s << false << u"pelorine.ini"_s;
    QTest::newRow("no reaching out of the folder") << u"../dur32"_s << false << u".._dur32.ini"_s;
    QTest::newRow("names Windows refuses") << u"a\\b:c*?"_s << false << u"a_b_c__.ini"_s;
    QTest::newRow("no folder can be made") << u"pelorine"_s << true << QString();
}

void TestFlashConfig::create()
{
    QFETCH(QString, name);
    QFETCH(bool, blocked);
    QFETCH(QString, file);
    const QString config = m_app.paths().configFolder();
    const QString settings = m_app.paths().settingsFile();
    // The settings file is written first and compared at the end, so creating a layout file must
    // not touch it.
    testsupport::writeFile(settings, "[RS232]\r\nCommPort=2\r\n"_ba);
    QVERIFY(QDir(config).removeRecursively());
    if (blocked) {
        // A plain file at the folder's path, without its trailing separator, makes the Config
        // folder impossible to create.
        testsupport::writeFile(config.chopped(1), "not a folder"_ba);
    } else {
        // An old file of that name is replaced, whatever it held.
        QVERIFY(QDir().mkpath(config));
        testsupport::writeFile(config + file, "[Old]\r\nx=1\r\n"_ba);
    }

    // An empty path together with the "Create Config File Failed!" message marks failure.
    const QString path = CreateFlashConfig(m_prompt, config, name);
    if (file.isEmpty()) {
        QCOMPARE(path, QString());
        QCOMPARE(m_prompt.texts(), QStringList{u"Create Config File Failed!"_s});
        return;
    }
    QCOMPARE(path, config + file);
    QCOMPARE(m_prompt.texts(), QStringList());
    QVERIFY(LoadFlashConfig(m_prompt, path, m_link.stbInfo));
    // The new file holds exactly the default receiver's layout, and the old [Old] section is gone.
    QCOMPARE(layoutOf(m_link.stbInfo), layoutOf(defaultReceiver()));
    QVERIFY(!ProfileDocument::load(path).hasKey(u"Old"_s, u"x"_s));
    QCOMPARE(testsupport::readFile(settings), "[RS232]\r\nCommPort=2\r\n"_ba);
}

// focus is the key the problem points at, and 0 when the layout passes. Each row starts from the
// default receiver.
void TestFlashConfig::check_data()
{
    QTest::addColumn<Changes>("changes"); // to the default receiver: 64 banks, 48 in use with the backup bank
    QTest::addColumn<QString>("message"); // "" when the layout passes
    QTest::addColumn<int>("focus");

    using namespace layoutkey;
    QTest::newRow("default receiver") << Changes{} << QString() << 0;
    QTest::newRow("vendor") << Changes{{VendorName, u""_s}} << u"Error: Vender Name can not be null!"_s
                            << int(VendorName);
    QTest::newRow("vendor of blanks") << Changes{{VendorName, u"   "_s}} << u"Error: Vender Name can not be null!"_s
                                      << int(VendorName);
    // Vendor, chip and total banks are all wrong here, but only the vendor problem is reported.
    QTest::newRow("first failure wins") << Changes{{ChipName, u""_s}, {VendorName, u""_s}, {TotalBanks, u"0"_s}}
                                        << u"Error: Vender Name can not be null!"_s << int(VendorName);
    QTest::newRow("chip") << Changes{{ChipName, u""_s}} << u"Error: Chip Type can not be null!"_s << int(ChipName);
    QTest::newRow("model") << Changes{{ProductModel, u""_s}} << u"Error: Product Model can not be null!"_s
                           << int(ProductModel);
    QTest::newRow("version") << Changes{{SoftwareVersion, u""_s}} << u"Error: Software Version can not be null!"_s
                             << int(SoftwareVersion);

    // 190 + 10 banks end exactly at 200. That fits without the backup bank, and with it the sum is
    // 201.
    const Changes dbAtEnd{{TotalBanks, u"200"_s}, {DbStart, u"190"_s}, {DbBanks, u"10"_s}};
    QTest::newRow("database to the last bank") << dbAtEnd + Changes{{BackupFlag, u"0"_s}} << QString() << 0;
    QTest::newRow("database and backup past the end")
        << dbAtEnd + Changes{{BackupFlag, u"1"_s}}
        << u"Error: DB start bank + DB bank number + Backup Bank > Total flash bank!"_s << int(DbStart);
    // With the backup bank off, moving the database start to 61 alone takes it past the 64 banks.
    QTest::newRow("database past the end")
        << Changes{{BackupFlag, u"0"_s}, {DbStart, u"61"_s}}
        << u"Error: DB start bank + DB bank number > Total flash bank!"_s << int(DbStart);

    // Each area's start key, bank-count key and the message reported when it runs past the end.
    const struct {
        const char *name;
        qsizetype start;
        qsizetype count;
        QString message;
    } areas[] = {
        {"share", ShareStart, ShareBanks, u"Error: Share bank start + Share bank number > Total flash bank!"_s},
        {"loader", LoaderStart, LoaderBanks, u"Error: Loader start bank + Loader bank number > Total flash bank!"_s},
        {"app1", App1Start, App1Banks, u"Error: App1 start bank + App1 bank number > Total flash bank!"_s},
        {"app2", App2Start, App2Banks, u"Error: App2 start bank + App2 bank number > Total flash bank!"_s},
        {"wallpaper", WallpaperStart, WallpaperBanks,
         u"Error: Wallpaper start bank + Wallpaper bank number > Total flash bank!"_s},
        {"CA", CaStart, CaBanks, u"Error: CA start bank + CA bank number > Total flash bank!"_s},
    };
    // With one bank, start 63 ends at 63 + 1 = 64 and fits, while start 64 ends at 65 and is
    // reported against the start key.
    for (const auto &a : areas) {
        // One bank each: the area fits on the last bank, not one further.
        const Changes oneBank{{int(a.count), u"1"_s}};
        QTest::addRow("%s on the last bank", a.name) << oneBank + Changes{{int(a.start), u"63"_s}} << QString() << 0;
        QTest::addRow("%s past the end", a.name) << oneBank + Changes{{int(a.start), u"64"_s}} << a.message
                                                 << int(a.start);
    }

    // 48 banks in use with the backup bank; APP2 takes the other 16.
    QTest::newRow("every bank in use") << Changes{{App2Banks, u"16"_s}} << QString() << 0;
    // Seventeen APP2 banks make 65 with the backup bank, past 64, and the problem points at
    // TotalBanks.
    QTest::newRow("one bank more than there are")
        << Changes{{App2Banks, u"17"_s}} << u"Error: All banks' sum is bigger than total flash bank!"_s
        << int(TotalBanks);
    // Without the backup bank the same layout adds up to 64 and passes, so the backup bank counts
    // as one bank.
    QTest::newRow("one bank more, without the backup bank") << Changes{{App2Banks, u"17"_s}, {BackupFlag, u"0"_s}}
                                                            << QString() << 0;
}

// Only one problem is returned, with its message and the key to focus. No problem at all means the
// layout passes.
void TestFlashConfig::check()
{
    QFETCH(Changes, changes);
    QFETCH(QString, message);
    QFETCH(int, focus);

    const std::optional<LayoutProblem> problem = CheckFlashLayout(changed(defaultReceiver(), changes));
    QCOMPARE(problem.has_value(), !message.isEmpty());
    if (problem) {
        QCOMPARE(problem->message, message);
        QCOMPARE(problem->key, focus);
    }
}

QTEST_GUILESS_MAIN(TestFlashConfig)
#include "test_flashconfig.moc"
