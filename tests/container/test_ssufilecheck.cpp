// SPDX-License-Identifier: GPL-3.0-or-later
#include "container/ssufilecheck.h"
#include "containerfixtures.h"
#include "scriptedprompt.h"
#include "testsupport.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Checks CheckSSUFile against hand-made files: each row names the warning it must show, or none,
// and the file must be left as it was.
class TestSsuFileCheck : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void wholeFileCheck_data();
    void wholeFileCheck();
    void pathsThatAreNotFiles();
};

namespace {

// A file of n banks with a header of type, its length field right unless
// lengthField is given, and its CRC right.
QByteArray ssuFile(int type, int banks, qint64 lengthField = -1)
{
    // The header comes from the fixtures for the given type; the banks, CRC space and length field
    // are added here.
    const ssu::Header h = fixtures::header(type);
    QByteArray file(reinterpret_cast<const char *>(h.data()), ssu::kHeaderSize);
    // Each bank is filled with 0xff bytes.
    file += QByteArray(banks * ssu::kBankSize, '\xff');
    // Four zero bytes hold the place of the CRC, which writeCrc fills in last.
    file += QByteArray(4, '\0');
    // The length field is a big-endian 32-bit value at byte 49 of the header. By default it is the
    // true size, so 2 banks give 60 + 2 * 65536 + 4 = 131140. A lengthField of zero or more
    // replaces it, and the value is cut to 32 bits.
    ssu::writeBigEndian32(reinterpret_cast<std::uint8_t *>(file.data()) + 49,
                          static_cast<std::uint32_t>(lengthField < 0 ? file.size() : lengthField));
    // The CRC is written after the length field, so the CRC covers it and only the intended defect
    // remains.
    ssu::writeCrc(file);
    return file;
}

// Takes its argument by value and recomputes the CRC over the changed bytes. A cut or lengthened
// file then fails on its length or type, not on its CRC.
QByteArray withCrc(QByteArray file)
{
    ssu::writeCrc(file);
    return file;
}

} // namespace

void TestSsuFileCheck::wholeFileCheck_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message"); // "" = valid; "%1" stands for the path
    QTest::addColumn<QString>("title");

    const QString check = u"Check SSU"_s;
    QTest::newRow("database") << ssuFile(ssu::Database, 5) << QString() << QString();
    QTest::newRow("header and CRC only, length 64") << ssuFile(ssu::Database, 0) << QString() << QString();
    // A header of type 16 with one bank passes just like a database.
    QTest::newRow("type 16") << ssuFile(ssu::AllFlashBank, 1) << QString() << QString();

    // One byte is changed without recomputing the CRC, so only the CRC check can catch it.
    QByteArray flipped = ssuFile(ssu::Database, 1);
    flipped[1000] = 'x';
    QTest::newRow("wrong CRC") << flipped << u"Bad SSU File,%1 File's CRC is Wrong!"_s << check;
    QTest::newRow("empty file") << QByteArray() << u"Bad SSU File,%1 File's CRC is Wrong!"_s << check;
    // Four bytes that are the CRC of nothing: no header to read.
    QTest::newRow("CRC only") << QByteArray(4, '\xff') << u"Bad SSU File,%1 Open file fail! (CRC = True)"_s << check;
    // With byte 0 overwritten and the file cut to 100 bytes, both the type and the length are
    // wrong. The type message wins, and it has no title.
    QByteArray erased = ssuFile(ssu::Database, 1);
    erased[0] = '\xff';
    QTest::newRow("erased vendor, before any length check")
        << withCrc(erased.left(100)) << u"The file type is not supported by this tool!"_s << QString();
    // One extra byte makes the size 64 + 65536 + 1, which is not 64 plus whole banks.
    QTest::newRow("not whole banks") << withCrc(ssuFile(ssu::Database, 1) + "x"_ba)
                                     << u"Bad SSU File,%1 File Length is Wrong!"_s << check;
    // 62 bytes is less than the 64 that a header and CRC take.
    QTest::newRow("shorter than a header and CRC") << withCrc(ssuFile(ssu::Database, 0).left(62))
                                                   << u"Bad SSU File,%1 File Length is Wrong!"_s << check;
    // The field claims one bank while two are present.
    QTest::newRow("length field differs") << ssuFile(ssu::Database, 2, 64 + 65536)
                                          << u"Bad SSU File,%1 File Length is Wrong!"_s << check;
    // The length field has its top bit set; the check still reports it as a wrong length.
    QTest::newRow("length field above 2 GB") << ssuFile(ssu::Database, 1, 0x80000000ll + 64 + 65536)
                                             << u"Bad SSU File,%1 File Length is Wrong!"_s << check;
    QTest::newRow("Super SSU 2.0") << ssuFile(ssu::SuperSsu, 1) << u"Bad SSU File,%1 File Type is Wrong!"_s << check;
    QTest::newRow("type 200") << ssuFile(200, 1) << u"Bad SSU File,%1 File Type is Wrong!"_s << check;
}

void TestSsuFileCheck::wholeFileCheck()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    QFETCH(QString, title);
    TempAppPaths dir;
    const QString path = dir.folder() + u"file.ssu"_s;
    testsupport::writeFile(path, file);
    ScriptedPrompt prompt;
    // CheckSSUFile returns true exactly when the row expects no message.
    QCOMPARE(CheckSSUFile(prompt, path), message.isEmpty());
    if (message.isEmpty()) {
        QVERIFY(prompt.messages().isEmpty());
    } else {
        QCOMPARE(prompt.texts(), QStringList{message.arg(path)});
        QCOMPARE(prompt.messages().first().title, title);
        QCOMPARE(prompt.messages().first().icon, prompt::Icon::Warning);
    }
    // The check only reads: the bytes on disk are unchanged whatever the outcome.
    QCOMPARE(testsupport::readFile(path), file);
}

void TestSsuFileCheck::pathsThatAreNotFiles()
{
    TempAppPaths dir;
    ScriptedPrompt prompt;
    // The usual text, and the system's reason beside it.
    for (const auto &[path, reason] : {std::pair{dir.folder() + u"missing.ssu"_s, u"No such file or directory"_s},
                                       std::pair{dir.folder(), u"Is a directory"_s}}) {
        // The prompt is cleared for each path, so only that path's message is compared.
        prompt.clear();
        QVERIFY(!CheckSSUFile(prompt, path));
        QCOMPARE(prompt.texts(),
                 QStringList{u"Bad SSU File,"_s + path + u" Open file fail! (CRC = False) ("_s + reason + u")"_s});
        // The CRC check alone refuses these paths too.
        QVERIFY(!QMRCheckSSUFileCRC32(prompt, path));
    }
}

QTEST_GUILESS_MAIN(TestSsuFileCheck)
#include "test_ssufilecheck.moc"
