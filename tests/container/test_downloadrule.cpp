// SPDX-License-Identifier: GPL-3.0-or-later
#include "container/downloadrule.h"
#include "container/qmrdb.h"
#include "containerfixtures.h"
#include "scriptedprompt.h"
#include "testdata.h"
#include "testsupport.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestDownloadRule : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rule_data();
    void rule();
    void unreadableFile();
};

namespace {

// A file the default receiver accepts, of the given type: our own data for
// the kinds that carry it, filler for the others.
QByteArray acceptedFile(int type, const QString &folder)
{
    // The default receiver supplies the start banks, bank counts, backup flag and logo offset, so
    // the made file passes every rule unless a row patches it.
    const STBInfo stb = defaultReceiver();
    ScriptedPrompt prompt;
    const QString file = folder + u"made.ssu"_s, data = folder + u"data.bin"_s;
    // 100 zero bytes serve as the payload for the kinds that carry a data block.
    testsupport::writeFile(data, QByteArray(100, '\0'));
    switch (type) {
    case ssu::Database: {
        ssu::Header h = fixtures::header(type, stb.dbStart);
        // An empty file where one was not made: the check then refuses it.
        if (!QMRWriteToDbFile(prompt, h, data, file, stb.dbBanks, stb.backupFlag))
            return {};
        break;
    }
    case ssu::TvLogo: {
        ssu::Header h = fixtures::header(type, stb.shareStart);
        // The offset field must equal the receiver's TV logo offset, or rule 8 refuses the file.
        ssu::writeBigEndian32(h.data() + ssu::field::kFileDataOffset, static_cast<std::uint32_t>(stb.tvLogoOffset));
        if (!QMRWriteToLogoFile(prompt, h, data, file, stb.shareBanks))
            return {};
        break;
    }
    case ssu::Wallpaper:
        if (!QMRWriteToWallpaperFile(prompt, fixtures::header(type, stb.wallpaperStart), data, file))
            return {};
        break;
    // The other types get a raw header plus one bank and 4 bytes of 0x55 filler, with no data
    // block. A loader starts at the receiver's loader bank and every other type at bank 0.
    default: {
        const ssu::Header h = fixtures::header(type, type == ssu::Loader ? stb.loaderStart : 0);
        QByteArray bytes(reinterpret_cast<const char *>(h.data()), ssu::kHeaderSize);
        bytes += QByteArray(ssu::kBankSize + 4, '\x55');
        // The total length, header plus kBankSize + 4, goes big-endian into the length field at
        // byte 49 so that rule 6 finds it exact.
        ssu::writeBigEndian32(reinterpret_cast<std::uint8_t *>(bytes.data()) + 49, static_cast<std::uint32_t>(bytes.size()));
        testsupport::writeFile(file, bytes);
    }
    }
    // Any prompt from the writers means the file is not the accepted one the rows patch, so setup
    // stops there.
    SETUP_VERIFY(prompt.messages().isEmpty());
    return testsupport::readFile(file);
}

// Four big-endian bytes, used to patch the length field at 49 and the offset field at 54.
QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    ssu::writeBigEndian32(reinterpret_cast<std::uint8_t *>(b.data()), v);
    return b;
}

} // namespace

// Each row overwrites bytes of an accepted file in place. The row name gives the number of the
// rule it hits, and a %1 in the message stands for the sent file's path.
void TestDownloadRule::rule_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("at");          // where the patch goes, -1 for none
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<int>("shareBanks");  // of the receiver
    QTest::addColumn<QString>("message"); // "" = accepted

    const int db = ssu::Database;
    const QByteArray none;
    QTest::newRow("database as made") << db << -1 << none << 2 << QString();
    QTest::newRow("1: type 18") << db << 48 << "\x12"_ba << 2 << u"The file type is out of range!"_s;
    QTest::newRow("2: vendor") << db << 0 << "quillmax"_ba << 2 << u"The vender is not match with the STB!"_s;
    QTest::newRow("2: vendor in other case") << db << 0 << "Quillmar"_ba << 2 << u"The vender is not match with the STB!"_s;
    // The 9-byte patch leaves "quill", a NUL and "mar" in the vendor field; the NUL is skipped, so
    // the text still matches "quillmar".
    QTest::newRow("2: NUL inside is skipped") << db << 0 << QByteArray("quill\0mar", 9) << 2 << QString();
    // Forty 0xFF bytes cover the vendor, chip, product and software version fields at offsets 0 to
    // 39, and all-0xFF fields match any receiver.
    QTest::newRow("2-4: all 0xFF is any receiver") << db << 0 << QByteArray(40, '\xff') << 2 << QString();
    QTest::newRow("3: chip") << db << 16 << "732"_ba << 2 << u"the chip is not match with the STB!"_s;
    QTest::newRow("4: product") << db << 24 << "pelorinf"_ba << 2 << u"The product module is not match with the STB!"_s;
    QTest::newRow("4: software version is not compared") << db << 40 << "9.99z"_ba << 2 << QString();
    QTest::newRow("5: TV logo, one share bank") << int(ssu::TvLogo) << -1 << none << 1
                                                << u"Tv/Radio logo must have 2 sharebanks!"_s;
    QTest::newRow("5: TV logo, two share banks") << int(ssu::TvLogo) << -1 << none << 2 << QString();
    // Only the high byte of the length at 49 is patched to 0x80, so the top-bit test fires before
    // the length is compared.
    QTest::newRow("6: length top bit") << db << 49 << "\x80"_ba << 2 << u"The file length first byte is not correct!"_s;
    QTest::newRow("6: length differs") << db << 49 << be32(64) << 2 << u"The file length is not correct!"_s;
    // 0x7FFFFFFF in the length field is accepted as "not fixed" rather than compared with the real
    // size.
    QTest::newRow("6: length not fixed") << db << 49 << be32(0x7FFFFFFF) << 2 << QString();
    QTest::newRow("7: start bank") << db << 53 << "\x2c"_ba << 2 << u"The start bank is not match with the STB!"_s;
    QTest::newRow("7: any start bank") << db << 53 << "\xff"_ba << 2 << QString();
    QTest::newRow("7: loader at bank 1") << int(ssu::Loader) << 53 << "\x01"_ba << 2
                                         << u"The start bank is not match with the STB!"_s;
    QTest::newRow("8: wallpaper offset top bit") << int(ssu::Wallpaper) << 54 << be32(0x80000000) << 2
                                                 << u"The offset first byte is not correct!"_s;
    QTest::newRow("8: loader offset 1") << int(ssu::Loader) << 54 << be32(1) << 2 << u"The offset is not correct!"_s;
    // An all-0xFF offset is accepted for a loader, just as 0xFF accepts any start bank in rule 7.
    QTest::newRow("8: loader offset all 0xFF") << int(ssu::Loader) << 54 << be32(0xFFFFFFFF) << 2 << QString();
    QTest::newRow("8: TV logo at another offset") << int(ssu::TvLogo) << 54 << be32(0) << 2
                                                  << u"The offset is not correct!"_s;
    QTest::newRow("8: TV logo offset not fixed") << int(ssu::TvLogo) << 54 << be32(0x7FFFFFFF) << 2 << QString();
    QTest::newRow("9: DVB-C database") << db << 58 << "\x02"_ba << 2 << u"This SW only support DVB-S!"_s;
    QTest::newRow("9: database version") << db << 59 << "\x02"_ba << 2 << u"The Db version is not correct!"_s;
    QTest::newRow("9: any version") << db << 58 << "\xff\xff"_ba << 2 << QString();
    // Byte 90 lies inside the data block that starts at offset 60. This is the only row whose
    // message carries the path and a title, which is why the title check below skips it.
    QTest::newRow("10: damaged data") << db << 60 + 30 << "\x01"_ba << 2
                                      << u"The database data of %1 is damaged (a damaged data block), it can not be sent to the STB!"_s;
    // For Super SSU 2.0 the text fields are not compared at all, but its length field still is.
    QTest::newRow("Super SSU 2.0: texts not compared") << int(ssu::SuperSsu) << 0 << "someone else"_ba << 2 << QString();
    QTest::newRow("Super SSU 2.0: length still is") << int(ssu::SuperSsu) << 49 << be32(100) << 2
                                                    << u"The file length is not correct!"_s;
}

void TestDownloadRule::rule()
{
    QFETCH(int, type);
    QFETCH(int, at);
    QFETCH(QByteArray, patch);
    QFETCH(int, shareBanks);
    QFETCH(QString, message);

    TempAppPaths dir;
    QByteArray file = acceptedFile(type, dir.folder());
    if (at >= 0)
        file.replace(at, patch.size(), patch);
    const QString path = dir.folder() + u"send.ssu"_s;
    testsupport::writeFile(path, file);

    STBInfo stb = defaultReceiver();
    // Only the share bank count varies between rows; rule 5 needs 2 for a TV logo.
    stb.shareBanks = shareBanks;
    ScriptedPrompt prompt;
    QCOMPARE(CheckDownloadRule(prompt, path, stb), message.isEmpty());
    // A refusal shows exactly one message, with the path filled in; acceptance shows none.
    QCOMPARE(prompt.texts(), message.isEmpty() ? QStringList() : QStringList{message.arg(path)});
    if (!message.isEmpty() && at != 60 + 30)
        QVERIFY(prompt.messages().first().title.isEmpty());
    // The check never alters the file it examines.
    QCOMPARE(testsupport::readFile(path), file);
}

void TestDownloadRule::unreadableFile()
{
    TempAppPaths dir;
    ScriptedPrompt prompt;
    QVERIFY(!CheckDownloadRule(prompt, dir.folder() + u"none.ssu"_s, defaultReceiver()));
    // A file that cannot be read fails at the header step, with its own fixed message.
    QCOMPARE(prompt.texts(), QStringList{u"Get SSU Header Failed!"_s});
}

QTEST_GUILESS_MAIN(TestDownloadRule)
#include "test_downloadrule.moc"
