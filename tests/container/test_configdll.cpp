// SPDX-License-Identifier: GPL-3.0-or-later
#include "container/configdll.h"
#include "container/layoutkeys.h"
#include "platform/privateprofile.h"
#include "scriptedprompt.h"
#include "testsupport.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestConfigDll : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void freshFileHoldsEveryKey();
    void whatCountsAsLayoutFile_data();
    void whatCountsAsLayoutFile();
};

// Creating a layout file must give one that QMRCheckINI accepts, with every key holding the value
// layoutValue derives from the default receiver, and without raising any prompt.
void TestConfigDll::freshFileHoldsEveryKey()
{
    TempAppPaths dir;
    ScriptedPrompt prompt;
    const QString path = dir.paths().configFolder() + u"pelorine.ini"_s;
    QVERIFY(dir.paths().createFolders());
    testsupport::writeFile(path, "[Old]\r\nleft=over\r\n"_ba); // replaced, not merged
    QVERIFY(QMRCreateINI(prompt, path));
    QVERIFY(QMRCheckINI(path));

    const ProfileDocument doc = ProfileDocument::load(path);
    // Comparing the whole section list, in order, proves that the [Old] section written beforehand
    // is gone and that no extra section was added.
    QCOMPARE(doc.sectionNames(), layoutSections());
    const STBInfo defaults = defaultReceiver();
    const QList<LayoutKey> &keys = layoutKeys();
    QCOMPARE(keys.size(), 26);
    // The "missing" fallback makes an absent key fail the comparison, where an empty default could
    // otherwise match an empty expected value.
    for (qsizetype i = 0; i < keys.size(); ++i)
        QCOMPARE(doc.readString(keys[i].section, keys[i].key, u"missing"_s), layoutValue(defaults, i));
    // Two literal spot checks catch a change that moved layoutValue and the writer together, which
    // the loop above cannot see.
    QCOMPARE(doc.readString(u"STB Info"_s, u"Vender Name"_s), u"quillmar"_s);
    QCOMPARE(doc.readString(u"Share Bank"_s, u"TV Logo Offset"_s), u"32768"_s);
    QVERIFY(prompt.messages().isEmpty());

    // Creation under a folder that does not exist must report failure.
    QVERIFY(!QMRCreateINI(prompt, dir.folder() + u"no/such/folder/x.ini"_s));
}

// Only the four section headers decide acceptance: keys may be absent, and names match whatever
// their case and surrounding blanks, but dropping any one of the four sections refuses the file.
void TestConfigDll::whatCountsAsLayoutFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("accepted");
    const QByteArray all = "[STB Info]\n[Database Bank]\n[Share Bank]\n[Other Flash Bank]\n"_ba;
    QTest::newRow("four sections, no keys yet") << all << true;
    QTest::newRow("names in other case") << "[stb info]\n[DATABASE BANK]\n[ Share Bank ]\n[Other Flash Bank]\n"_ba << true;
    QTest::newRow("one section missing") << "[STB Info]\n[Database Bank]\n[Share Bank]\n"_ba << false;
    QTest::newRow("settings file") << "[RS232]\nCommPort=1\n"_ba << false;
    QTest::newRow("not a profile file") << QByteArray("\x00\x01\x02", 3) << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestConfigDll::whatCountsAsLayoutFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, accepted);
    TempAppPaths dir;
    testsupport::writeFile(dir.folder() + u"x.ini"_s, content);
    QCOMPARE(QMRCheckINI(dir.folder() + u"x.ini"_s), accepted);
    // A path that does not exist and a path that names a folder are both refused, whatever the
    // row.
    QVERIFY(!QMRCheckINI(dir.folder() + u"missing.ini"_s));
    QVERIFY(!QMRCheckINI(dir.folder()));
}

QTEST_GUILESS_MAIN(TestConfigDll)
#include "test_configdll.moc"
