// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/privateprofile.h"
#include "testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// One file with the shapes the Windows tools leave behind: a preamble,
// comments, blanks around names and values, duplicates and a long value.
QByteArray readingFixture()
{
    // Section lookups ignore case, so '[stb info]' near the end is a second copy of '[STB Info]',
    // not a new section.
    return "Orphan=before any section\r\n"
           "; Header written by the receiver tool\r\n"
           "[STB Info]\r\n"
           "Vender Name = Quill Systems  \r\n"
           "\tModel\t=\tQ-100\t\r\n"
           "Empty=\r\n"
           "Query=a=b;c\r\n"
           ";Commented=1\r\n"
           "no equals sign here\r\n"
           "Dup=first\r\n"
           "dup=second\r\n"
           "Long="_ba
        + QByteArray(1100, 'x') + "  \r\n"
                                  "[  Spaced Section  ]\r\n"
                                  "Key=spaced\r\n"
                                  "[stb info]\r\n"
                                  "Later=in the duplicate section\r\n"
                                  "[Other]\r\n"
                                  "Orphan=other\r\n";
}

} // namespace

class TestPrivateProfile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readString_data();
    void readString();
    void readInt_data();
    void readInt();
    void namesInFileOrder();
    void missingFileGivesDefaults();
    void writeString_data();
    void writeString();
    void refusesLinesThatWouldNotReadBack_data();
    void refusesLinesThatWouldNotReadBack();
    void writeCreatesMissingFileWithCrLf();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void windows1252RoundTrip();
};

// found is what hasKey must report; where it is false, readString returns the default.
void TestPrivateProfile::readString_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("expected");

    const QString def = u"<default>"_s;
    QTest::newRow("key with blanks, value trimmed") << u"STB Info"_s << u"Vender Name"_s << true << u"Quill Systems"_s;
    QTest::newRow("names ignore case") << u"stb INFO"_s << u"vender name"_s << true << u"Quill Systems"_s;
    QTest::newRow("tabs trimmed") << u"STB Info"_s << u"Model"_s << true << u"Q-100"_s;
    QTest::newRow("caller's blanks ignored") << u" STB Info "_s << u" Model "_s << true << u"Q-100"_s;
    QTest::newRow("blanks inside brackets") << u"Spaced Section"_s << u"Key"_s << true << u"spaced"_s;
    // An empty value still counts as found and reads as an empty string, not the default.
    QTest::newRow("empty value is not the default") << u"STB Info"_s << u"Empty"_s << true << QString();
    QTest::newRow("'=' inside the value") << u"STB Info"_s << u"Query"_s << true << u"a=b;c"_s;
    // The 1100 x's are cut to 1023 characters, and the two blanks after them are trimmed as well.
    QTest::newRow("value cut to 1023") << u"STB Info"_s << u"Long"_s << true << QString(1023, u'x');
    // Key names ignore case, so Dup and dup are one key and the first line wins.
    QTest::newRow("first duplicate key") << u"STB Info"_s << u"DUP"_s << true << u"first"_s;
    // Only the first section of a name is searched; keys under the later '[stb info]' are not
    // merged in.
    QTest::newRow("first duplicate section") << u"STB Info"_s << u"Later"_s << false << def;
    // Keys above the first section header belong to no section.
    QTest::newRow("preamble is in no section") << u"STB Info"_s << u"Orphan"_s << false << def;
    QTest::newRow("comment is no key") << u"STB Info"_s << u"Commented"_s << false << def;
    // A line without '=' is skipped, whatever its text.
    QTest::newRow("line without '='") << u"STB Info"_s << u"no equals sign here"_s << false << def;
    // A section ends at the next header, so Model is not seen from Spaced Section.
    QTest::newRow("key of the next section") << u"Spaced Section"_s << u"Model"_s << false << def;
    QTest::newRow("missing section") << u"Absent"_s << u"Key"_s << false << def;
    QTest::newRow("later section") << u"Other"_s << u"Orphan"_s << true << u"other"_s;
}

void TestPrivateProfile::readString()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(bool, found);
    QFETCH(QString, expected);

    const ProfileDocument doc = ProfileDocument::fromBytes(readingFixture());
    const QString value = doc.readString(section, key, u"<default>"_s);
    QCOMPARE(value, expected);
    QCOMPARE(doc.hasKey(section, key), found);
}

// Values read as leading blanks, an optional sign, then decimal digits up to the first other
// character; no digits gives 0 and out of range clamps to the int limits. Only a missing key gives
// the default.
void TestPrivateProfile::readInt_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("expected");

    constexpr int maxInt = std::numeric_limits<int>::max();
    constexpr int minInt = std::numeric_limits<int>::min();
    QTest::newRow("plain") << "Key=42"_ba << 42;
    QTest::newRow("blanks and sign") << "Key = \t-17 "_ba << -17;
    QTest::newRow("plus sign") << "Key=+8"_ba << 8;
    QTest::newRow("digits then text") << "Key=12abc"_ba << 12;
    QTest::newRow("no number") << "Key=abc"_ba << 0;
    QTest::newRow("empty value") << "Key="_ba << 0;
    // A blank between the sign and the digits leaves no digits, so 0.
    QTest::newRow("blank after sign") << "Key=- 5"_ba << 0;
    // Only decimal is read: the 0 is taken and the x stops it.
    QTest::newRow("decimal only") << "Key=0x1F"_ba << 0;
    QTest::newRow("largest") << "Key=2147483647"_ba << maxInt;
    QTest::newRow("smallest") << "Key=-2147483648"_ba << minInt;
    QTest::newRow("too large clamps") << "Key=99999999999999999999"_ba << maxInt;
    QTest::newRow("too small clamps") << "Key=-2147483649"_ba << minInt;
    // -3 comes back only for an absent key, unlike 'no number', which gives 0.
    QTest::newRow("missing key") << "Other=1"_ba << -3;
}

void TestPrivateProfile::readInt()
{
    QFETCH(QByteArray, line);
    QFETCH(int, expected);

    // Section and key are asked in lower case against S and Key in the file.
    const ProfileDocument doc = ProfileDocument::fromBytes("[S]\r\n" + line + "\r\n");
    QCOMPARE(doc.readInt(u"s"_s, u"key"_s, -3), expected);
}

// Names keep the file's spelling and order: the repeated [ZETA] adds no name and its z is not
// listed, comments and preamble keys are left out, and b and B count once as b.
void TestPrivateProfile::namesInFileOrder()
{
    const ProfileDocument doc = ProfileDocument::fromBytes("k0=0\r\n[Zeta]\r\nb=1\r\n;c=2\r\nB=3\r\na=4\r\n"
                                                           "[Alpha]\r\n[ZETA]\r\nz=5\r\n");
    QCOMPARE(doc.sectionNames(), (QStringList{u"Zeta"_s, u"Alpha"_s}));
    QCOMPARE(doc.keyNames(u"zeta"_s), (QStringList{u"b"_s, u"a"_s}));
    QCOMPARE(doc.keyNames(u"Alpha"_s), QStringList());
    QCOMPARE(doc.keyNames(u"Absent"_s), QStringList());
}

// Reading a missing file gives the defaults and does not create it.
void TestPrivateProfile::missingFileGivesDefaults()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"absent.ini"_s);
    QCOMPARE(profile::readString(path, u"S"_s, u"K"_s, u"fallback"_s), u"fallback"_s);
    QCOMPARE(profile::readInt(path, u"S"_s, u"K"_s, 7), 7);
    QVERIFY(ProfileDocument::load(path).sectionNames().isEmpty());
    QVERIFY(!QFileInfo::exists(path));
}

// Writes edit the document line by line: a replaced key line becomes key=value without its old
// blanks or trailing comment, while other lines, comments and line ends stay as they were.
void TestPrivateProfile::writeString_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("replace in place, comments kept")
        << "; top\r\n[A]\r\n  x = 1 ; old\r\n\r\n; note\r\n[B]\r\nx=2\r\n"_ba << u"A"_s << u"x"_s << u"5"_s
        << "; top\r\n[A]\r\nx=5\r\n\r\n; note\r\n[B]\r\nx=2\r\n"_ba;
    QTest::newRow("replace keeps key spelling") << "[Vender Info]\r\nVender Name=old\r\n"_ba << u"vender info"_s
                                                << u"VENDER NAME"_s << u"new"_s
                                                << "[Vender Info]\r\nVender Name=new\r\n"_ba;
    // ' 1' trims to '1', equal to the stored value, so the line keeps its blanks and is not
    // rewritten.
    QTest::newRow("same value leaves line alone") << "[A]\r\nk = 1 \r\n"_ba << u"A"_s << u"k"_s << u" 1"_s
                                                  << "[A]\r\nk = 1 \r\n"_ba;
    // A new key goes right after the last key line of its section, ahead of the comment and blank
    // line that follow it.
    QTest::newRow("new key after last key of section")
        << "[A]\r\na=1\r\n; about a\r\n\r\n[B]\r\nb=2\r\n"_ba << u"A"_s << u"n"_s << u"3"_s
        << "[A]\r\na=1\r\nn=3\r\n; about a\r\n\r\n[B]\r\nb=2\r\n"_ba;
    QTest::newRow("new key in section without keys") << "[A]\r\n\r\n[B]\r\n"_ba << u"A"_s << u"k"_s << u"v"_s
                                                     << "[A]\r\nk=v\r\n\r\n[B]\r\n"_ba;
    QTest::newRow("new section at end") << "[A]\r\na=1\r\n\r\n"_ba << u"New Section"_s << u"b"_s << u"2"_s
                                        << "[A]\r\na=1\r\n\r\n[New Section]\r\nb=2\r\n"_ba;
    QTest::newRow("LF file stays LF") << "[A]\na=1\n"_ba << u"A"_s << u"b"_s << u"2"_s << "[A]\na=1\nb=2\n"_ba;
    QTest::newRow("LF file, new section") << "[A]\na=1\n"_ba << u"C"_s << u"c"_s << u"3"_s
                                          << "[A]\na=1\n[C]\nc=3\n"_ba;
    QTest::newRow("mixed ends kept per line") << "[A]\r\na=1\nb=2\r\n"_ba << u"A"_s << u"a"_s << u"5"_s
                                              << "[A]\r\na=5\nb=2\r\n"_ba;
    // The new line gets the CRLF break before it, and the file still ends without a final newline.
    QTest::newRow("no final newline, new key") << "[A]\r\na=1"_ba << u"A"_s << u"b"_s << u"2"_s
                                               << "[A]\r\na=1\r\nb=2"_ba;
    QTest::newRow("no final newline, new section") << "[A]\r\na=1"_ba << u"B"_s << u"b"_s << u"2"_s
                                                   << "[A]\r\na=1\r\n[B]\r\nb=2"_ba;
    // With no lines to copy, a new document uses CRLF.
    QTest::newRow("empty document gets CRLF") << QByteArray() << u"S"_s << u"k"_s << u"v"_s << "[S]\r\nk=v\r\n"_ba;
    // Only the first k of the first [A] changes; the duplicate key and the later [a] keep their
    // values.
    QTest::newRow("first of duplicates written") << "[A]\r\nk=1\r\nk=2\r\n[a]\r\nk=3\r\n"_ba << u"A"_s << u"K"_s
                                                 << u"9"_s << "[A]\r\nk=9\r\nk=2\r\n[a]\r\nk=3\r\n"_ba;
    // The preamble k is not in [A], so a new k is added there instead.
    QTest::newRow("preamble key untouched") << "k=1\r\n[A]\r\n"_ba << u"A"_s << u"k"_s << u"2"_s
                                            << "k=1\r\n[A]\r\nk=2\r\n"_ba;
}

void TestPrivateProfile::writeString()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);

    ProfileDocument doc = ProfileDocument::fromBytes(before);
    QVERIFY(doc.writeString(section, key, value));
    QCOMPARE(doc.toBytes(), after);
    // Reading back gives the value trimmed, which is how ' 1' reads as '1'.
    QCOMPARE(doc.readString(section, key), value.trimmed());
}

// Each row would break the line structure or give a name that reads back differently; the write
// returns false and the document keeps its bytes.
void TestPrivateProfile::refusesLinesThatWouldNotReadBack_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    // A line break in the value would add a section and a key of its own.
    QTest::newRow("line break in value") << u"A"_s << u"k"_s << u"x\r\n[B]\r\nb=evil"_s;
    QTest::newRow("line break in key") << u"A"_s << u"k\nj"_s << u"v"_s;
    QTest::newRow("line break in section") << u"A\nB"_s << u"k"_s << u"v"_s;
    // A section of blanks only trims to an empty name.
    QTest::newRow("empty section") << u" "_s << u"k"_s << u"v"_s;
    QTest::newRow("empty key") << u"A"_s << QString() << u"v"_s;
    QTest::newRow("'=' in key") << u"A"_s << u"a=b"_s << u"v"_s;
    QTest::newRow("key reads as comment") << u"A"_s << u";k"_s << u"v"_s;
    QTest::newRow("key reads as section") << u"A"_s << u"[k]"_s << u"v"_s;
}

void TestPrivateProfile::refusesLinesThatWouldNotReadBack()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);

    const QByteArray before = "[A]\r\nk=1\r\n[B]\r\nb=2\r\n"_ba;
    ProfileDocument doc = ProfileDocument::fromBytes(before);
    QVERIFY(!doc.writeString(section, key, value));
    QCOMPARE(doc.toBytes(), before);
}

void TestPrivateProfile::writeCreatesMissingFileWithCrLf()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"new.ini"_s);
    // The file does not exist yet; the two writes give one section holding both keys in order,
    // every line ending in CRLF.
    QVERIFY(profile::writeString(path, u"STB Info"_s, u"Vender Name"_s, u"Quill"_s));
    QVERIFY(profile::writeString(path, u"STB Info"_s, u"Model"_s, u"Q-100"_s));
    QCOMPARE(testsupport::readFile(path), "[STB Info]\r\nVender Name=Quill\r\nModel=Q-100\r\n"_ba);
    QCOMPARE(profile::readString(path, u"stb info"_s, u"model"_s), u"Q-100"_s);
}

// Each row makes the save fail without permissions: the target sits under a file, the target is a
// folder, or a 255-character name leaves no room for a longer temporary name beside it.
void TestPrivateProfile::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("oldFile");
    QTest::addColumn<QString>("target");

    // Tests run as root, so permissions cannot make a save fail.
    const QString longName = QString(255, u'n');
    QTest::newRow("parent is a file") << QString() << u"old.ini"_s << u"old.ini/new.ini"_s;
    // The old file lives inside the folder, so there is still a file whose bytes can be checked.
    QTest::newRow("path is a folder") << u"profile.ini"_s << u"profile.ini/keep.ini"_s << u"profile.ini"_s;
    QTest::newRow("no room for the temporary name") << QString() << longName << longName;
}

void TestPrivateProfile::failedSaveKeepsOldFile()
{
    QFETCH(QString, folder);
    QFETCH(QString, oldFile);
    QFETCH(QString, target);

    QTemporaryDir dir;
    if (!folder.isEmpty())
        QVERIFY(QDir(dir.path()).mkdir(folder));
    const QByteArray old = "[A]\r\nk=old\r\n"_ba;
    testsupport::writeFile(dir.filePath(oldFile), old);
    // Compared after the failed saves, the list shows that no temporary file was left behind.
    const QStringList entriesBefore = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    ProfileDocument doc = ProfileDocument::fromBytes(old);
    QVERIFY(doc.writeString(u"A"_s, u"k"_s, u"new"_s));
    // Both the document's save and the one-step profile::writeString must fail.
    QVERIFY(!doc.save(dir.filePath(target)));
    QVERIFY(!profile::writeString(dir.filePath(target), u"A"_s, u"k"_s, u"new"_s));

    QCOMPARE(testsupport::readFile(dir.filePath(oldFile)), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entriesBefore);
}

void TestPrivateProfile::windows1252RoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"ansi.ini"_s);
    // Names and values are written in code page 1252, one byte per character, and read back with
    // case ignored on the accented letter too.
    QVERIFY(profile::writeString(path, u"Café"_s, u"Prix"_s, u"5 €"_s));
    QCOMPARE(testsupport::readFile(path), "[Caf\xE9]\r\nPrix=5 \x80\r\n"_ba);
    QCOMPARE(profile::readString(path, u"CAFÉ"_s, u"prix"_s), u"5 €"_s);

    // A character the code page lacks is stored as '?', and writing the same
    // name again must find that line rather than add a second one.
    QVERIFY(profile::writeString(path, u"Café"_s, u"Ω"_s, u"1"_s));
    QVERIFY(profile::writeString(path, u"Café"_s, u"Ω"_s, u"2"_s));
    // One line with '?' holds the second value, not two lines.
    QCOMPARE(testsupport::readFile(path), "[Caf\xE9]\r\nPrix=5 \x80\r\n?=2\r\n"_ba);
}

QTEST_GUILESS_MAIN(TestPrivateProfile)
#include "test_privateprofile.moc"
