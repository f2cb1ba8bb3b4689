// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter.h"
#include "fixtures.h"
#include "scriptedprompt.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using fixtures::be32;

class TestConverter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void ssuToSuperChangesOnlyIdentity();
    void binAndSsu10ToSuper();
    void ssuToSsu10_data();
    void ssuToSsu10();
    void binToSsu10();
    void ssu10RoundTripKeepsPayload();
    void detectsLayout();
    void refusals_data();
    void refusals();
    void targetThatCannotBeCreated();

private:
    QString put(const QString &name, const QByteArray &content);
    QString path(const QString &name) const { return m_dir->folder() + name; }

    // Replaced in init, so each test function writes into its own folder.
    std::unique_ptr<TempAppPaths> m_dir;
    // Shared by all tests; init empties its recorded messages but leaves any scripted answers
    // queued.
    ScriptedPrompt m_prompt;
};

void TestConverter::init()
{
    m_dir = std::make_unique<TempAppPaths>();
    m_prompt.clear();
}

// Returns the full path, so a test can write a source and pass it to a converter in one
// expression.
QString TestConverter::put(const QString &name, const QByteArray &content)
{
    testsupport::writeFile(path(name), content);
    return path(name);
}

void TestConverter::ssuToSuperChangesOnlyIdentity()
{
    const QByteArray source = fixtures::ssuFile(ssu::LoaderAndFirstApplication, 5000, 7, 0x1234);
    // Bytes beyond the length field are not part of the file and are dropped.
    const QString src = put(u"image.ssu"_s, source + "trailing"_ba);
    QVERIFY(ConvertSsuToSuper(m_prompt, src, path(u"image_su.ssu"_s)));
    // A successful conversion adds no message; only refusals do.
    QVERIFY(m_prompt.messages().isEmpty());

    const QByteArray out = testsupport::readFile(path(u"image_su.ssu"_s));
    // Same size as the source without the trailing bytes, because the header and payload keep
    // their sizes.
    QCOMPARE(out.size(), source.size());
    // Every text byte becomes 0xFF.
    QCOMPARE(out.left(48), QByteArray(48, '\xff'));
    // Type byte 17 marks a Super file.
    QCOMPARE(int(uchar(out[48])), 17);
    QCOMPARE(out.mid(49, 9), source.mid(49, 9)); // length, start bank, offset
    // The two bytes just before the payload are set to 0xFF too.
    QCOMPARE(out.mid(58, 2), "\xff\xff"_ba);
    // Everything from 60 up to the last four bytes is copied unchanged; only those four CRC bytes
    // are recomputed.
    QCOMPARE(out.mid(60, source.size() - 64), source.mid(60, source.size() - 64));
    QVERIFY(ssu::crcMatches(out));
    QCOMPARE(testsupport::readFile(src), source + "trailing"_ba); // the source is never touched
}

void TestConverter::binAndSsu10ToSuper()
{
    const QByteArray payload = testsupport::patternBytes(1000);
    const QString bin = put(u"image.bin"_s, payload);
    QVERIFY(ConvertBinToSuper(m_prompt, bin, path(u"a.ssu"_s)));
    const QByteArray fromBin = testsupport::readFile(path(u"a.ssu"_s));
    // 1064 = 60-byte header + 1000 payload + 4-byte CRC, and the length field at 49 holds that
    // whole size.
    QCOMPARE(fromBin.size(), 1064);
    QCOMPARE(be32(fromBin, 49), 1064u);
    QCOMPARE(fromBin.mid(53, 5), QByteArray(5, '\0')); // start bank 0, offset 0
    QCOMPARE(fromBin.mid(60, 1000), payload);
    QVERIFY(ssu::crcMatches(fromBin));

    // The same payload as an SSU1.0 file gives the same Super file.
    QVERIFY(ConvertBinToSsu10(m_prompt, bin, path(u"b.ssu"_s)));
    QVERIFY(ConvertSsu10ToSuper(m_prompt, path(u"b.ssu"_s), path(u"c.ssu"_s)));
    // Going through SSU1.0 must give the direct result byte for byte, so both routes must build
    // the same header.
    QCOMPARE(testsupport::readFile(path(u"c.ssu"_s)), fromBin);
    QVERIFY(m_prompt.messages().isEmpty());
}

void TestConverter::ssuToSsu10_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("defaultHeader");
    QTest::newRow("loader and application, default header") << int(ssu::LoaderAndFirstApplication) << true;
    QTest::newRow("whole flash, texts kept") << int(ssu::AllFlashBank) << false;
}

void TestConverter::ssuToSsu10()
{
    QFETCH(int, type);
    QFETCH(bool, defaultHeader);
    QByteArray source = fixtures::ssuFile(type, 3000);
    // Changing the vendor text breaks the CRC, so it is rewritten; otherwise the CRC check would
    // refuse the file.
    source.replace(0, 8, "Vendor X");
    ssu::writeCrc(source);
    const QString src = put(u"image.ssu"_s, source);
    // CheckSsuForSsu10 refuses database files and a non-zero start bank or offset, as the refusals
    // rows show.
    QVERIFY(CheckSsuForSsu10(m_prompt, src));
    QVERIFY(ConvertSsuToSsu10(src, path(u"image_crd.ssu"_s), m_prompt, defaultHeader));

    const QByteArray out = testsupport::readFile(path(u"image_crd.ssu"_s));
    const qsizetype length = source.size();
    // The SSU1.0 header is 64 bytes against 60, and the payload and CRC keep their sizes, so the
    // file grows by four.
    QCOMPARE(out.size(), length + 4);
    if (defaultHeader) {
        // The default texts are zero-padded into the four fields of 16, 8, 16 and 8 bytes.
        QCOMPARE(out.left(16), QByteArray("quillmar\0\0\0\0\0\0\0\0", 16));
        QCOMPARE(out.mid(16, 8), QByteArray("731\0\0\0\0\0", 8));
        QCOMPARE(out.mid(24, 16), QByteArray("pelorine\0\0\0\0\0\0\0\0", 16));
        QCOMPARE(out.mid(40, 8), QByteArray("0.01a\0\0\0", 8));
    } else {
        QCOMPARE(out.left(48), source.left(48));
    }
    // For a 3000-byte source these fields are 3004, 60, 0 and 2940.
    QCOMPARE(be32(out, 48), quint32(length + 4));
    QCOMPARE(be32(out, 52), 60u);
    QCOMPARE(be32(out, 56), 0u);
    QCOMPARE(be32(out, 60), quint32(length - 60));
    // The source payload moves four bytes later, from 60 to 64.
    QCOMPARE(out.mid(64, length - 64), source.mid(60, length - 64));
    QVERIFY(ssu::crcMatches(out));
}

void TestConverter::binToSsu10()
{
    // A .bin has no texts: the default ones always.
    const QByteArray payload = testsupport::patternBytes(1000);
    QVERIFY(ConvertBinToSsu10(m_prompt, put(u"x.bin"_s, payload), path(u"x_crd.ssu"_s)));
    const QByteArray out = testsupport::readFile(path(u"x_crd.ssu"_s));
    // 1068 = 64-byte header + 1000 payload + 4-byte CRC; the field at 60 is 1000 + 4 = 1004.
    QCOMPARE(out.size(), 1068);
    QCOMPARE(out.left(8), "quillmar"_ba);
    QCOMPARE(be32(out, 48), 1068u);
    QCOMPARE(be32(out, 52), 60u);
    QCOMPARE(be32(out, 60), 1004u);
    QCOMPARE(out.mid(64, 1000), payload);
    QVERIFY(ssu::crcMatches(out));
}

void TestConverter::ssu10RoundTripKeepsPayload()
{
    const QByteArray payload = testsupport::patternBytes(4096, 9);
    QVERIFY(ConvertBinToSsu10(m_prompt, put(u"p.bin"_s, payload), path(u"p10.ssu"_s)));
    QVERIFY(ConvertSsu10ToSuper(m_prompt, path(u"p10.ssu"_s), path(u"psuper.ssu"_s)));
    // A Super file made from a .bin has start bank 0 and offset 0, so it passes the SSU1.0 check.
    QVERIFY(CheckSsuForSsu10(m_prompt, path(u"psuper.ssu"_s)));
    QVERIFY(ConvertSsuToSsu10(path(u"psuper.ssu"_s), path(u"pback.ssu"_s), m_prompt, false));
    const QByteArray back = testsupport::readFile(path(u"pback.ssu"_s));
    // 64 header bytes plus the 4-byte CRC around the 4096 payload bytes.
    QCOMPARE(back.size(), 4096 + 68);
    QCOMPARE(back.mid(64, 4096), payload);
    QVERIFY(ssu::crcMatches(back));
    QVERIFY(m_prompt.messages().isEmpty());
}

void TestConverter::detectsLayout()
{
    // DetectSsuLayout returns 0 for the SSU2.0 layout, 1 for SSU1.0 and -1 when the file cannot be
    // read as either.
    QCOMPARE(DetectSsuLayout(m_prompt, put(u"a.ssu"_s, fixtures::ssuFile(ssu::AllFlashBank))), 0);
    QVERIFY(ConvertBinToSsu10(m_prompt, put(u"b.bin"_s, "x"_ba), path(u"b.ssu"_s)));
    QCOMPARE(DetectSsuLayout(m_prompt, path(u"b.ssu"_s)), 1);
    QVERIFY(m_prompt.messages().isEmpty());
    // 63 bytes are too short for either header and give one message; the empty path gives the
    // second, and both are checked in order below.
    QCOMPARE(DetectSsuLayout(m_prompt, put(u"c.ssu"_s, QByteArray(63, '\0'))), -1);
    QCOMPARE(DetectSsuLayout(m_prompt, QString()), -1);
    QCOMPARE(m_prompt.texts(), QStringList({u"The SSU file has been broken!"_s, u"Get file name error!!"_s}));
}

namespace {

// One value per converter entry point, so the data-driven tests can call each of them from a table
// row.
enum class Step { SsuToSuper, Ssu10ToSuper, BinToSuper, CheckForSsu10, SsuToSsu10, BinToSsu10 };

bool runStep(Step step, Prompt &prompt, const QString &source, const QString &target)
{
    switch (step) {
    case Step::SsuToSuper:
        return ConvertSsuToSuper(prompt, source, target);
    case Step::Ssu10ToSuper:
        return ConvertSsu10ToSuper(prompt, source, target);
    case Step::BinToSuper:
        return ConvertBinToSuper(prompt, source, target);
    case Step::CheckForSsu10:
        return CheckSsuForSsu10(prompt, source);
    case Step::SsuToSsu10:
        // Always with the default header, because the texts play no part in a refusal.
        return ConvertSsuToSsu10(source, target, prompt, true);
    case Step::BinToSsu10:
        return ConvertBinToSsu10(prompt, source, target);
    }
    // Reached only for a value outside the listed enumerators.
    return false;
}

// Builds a valid SSU1.0 file without the converter: a 64-byte header, pattern bytes and a zeroed
// CRC slot that writeCrc fills. For payloadSize 500 the file is 568 bytes with 504 at 60.
QByteArray ssu10File(qsizetype payloadSize)
{
    QByteArray out(64, '\0');
    out.replace(0, 8, "quillmar");
    out += testsupport::patternBytes(payloadSize);
    out += QByteArray(4, '\0');
    auto *b = reinterpret_cast<std::uint8_t *>(out.data());
    ssu::writeBigEndian32(b + 48, static_cast<std::uint32_t>(out.size()));
    ssu::writeBigEndian32(b + 52, 60);
    ssu::writeBigEndian32(b + 60, static_cast<std::uint32_t>(payloadSize + 4));
    ssu::writeCrc(out);
    return out;
}

// Takes the file by value and flips the lowest bit of one byte, so every size stays valid and only
// the CRC check can fail.
QByteArray flipped(QByteArray file, qsizetype at)
{
    file[at] = static_cast<char>(file[at] ^ 1);
    return file;
}

} // namespace

// Needed so Step can be a QTest column type and be read back with QFETCH.
Q_DECLARE_METATYPE(Step)

void TestConverter::refusals_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");

    const QString error = u"Error"_s;
    const QByteArray app = fixtures::ssuFile(ssu::LoaderAndFirstApplication, 2000);
    // Shared text of the CheckSsuForSsu10 refusals about a file's kind or placement.
    const QString notWhole = u"The source file is not a SSU 2.0 or App+Loader/Whole Flash SSU file!"_s;

    // 59 bytes is one short of the 60-byte header.
    QTest::newRow("super: header cut short") << Step::SsuToSuper << app.left(59) << u"The SSU file has broken!"_s << error;
    QTest::newRow("super: type 18") << Step::SsuToSuper << fixtures::withByte(app, 48, 18)
                                    << u"The SSU file type is wrong!"_s << error;
    // A file already of type 17 is reported in an Information box rather than as an error.
    QTest::newRow("super: type 17 with texts") << Step::SsuToSuper << fixtures::withByte(app, 48, 17)
                                               << u"The SSU file is just a Super file!"_s << u"Information"_s;
    // Setting only the first byte of each text field to 0xFF is enough for the file to count as a
    // Super file, even with its original type byte.
    QByteArray blanked = app;
    for (int at : {0, 16, 24, 40})
        blanked[at] = '\xff';
    QTest::newRow("super: texts start with 0xFF") << Step::SsuToSuper << blanked
                                                  << u"The SSU file is just a Super file!"_s << u"Information"_s;
    QTest::newRow("super: one byte short") << Step::SsuToSuper << app.left(app.size() - 1)
                                           << u"SSU file length error!"_s << error;
    QByteArray tinyLength = app;
    // A length field of 10 is smaller than the header, so the length check fails although all the
    // bytes are present.
    ssu::writeBigEndian32(reinterpret_cast<std::uint8_t *>(tinyLength.data()) + 49, 10);
    QTest::newRow("super: length field below a header") << Step::SsuToSuper << tinyLength
                                                         << u"SSU file length error!"_s << error;
    QTest::newRow("super: payload bit flipped") << Step::SsuToSuper << flipped(app, 500)
                                                << u"SSU file's CRC is wrong!"_s << error;

    const QByteArray s10 = ssu10File(500);
    QTest::newRow("ssu1.0: cut short") << Step::Ssu10ToSuper << s10.left(s10.size() - 1)
                                       << u"SSU1.0 file length error!"_s << error;
    // 40 bytes cannot hold the 64-byte SSU1.0 header.
    QTest::newRow("ssu1.0: header only") << Step::Ssu10ToSuper << s10.left(40) << u"SSU1.0 file length error!"_s
                                         << error;
    QByteArray noPayload = s10;
    // A payload-plus-CRC size of 2 is below the 4 bytes the CRC alone needs.
    ssu::writeBigEndian32(reinterpret_cast<std::uint8_t *>(noPayload.data()) + 60, 2);
    QTest::newRow("ssu1.0: length below a CRC") << Step::Ssu10ToSuper << noPayload
                                                << u"SSU1.0 file length error!"_s << error;
    QTest::newRow("ssu1.0: bit flipped") << Step::Ssu10ToSuper << flipped(s10, 100)
                                         << u"SSU1.0 file's CRC is wrong!"_s << error;

    QTest::newRow("to ssu1.0: database") << Step::CheckForSsu10 << fixtures::ssuFile(ssu::Database) << notWhole
                                         << error;
    // A non-zero start bank at 53, or an offset byte at 57 in the next row, disqualifies the file.
    QTest::newRow("to ssu1.0: start bank 1") << Step::CheckForSsu10 << fixtures::withByte(app, 53, 1) << notWhole
                                             << error;
    QTest::newRow("to ssu1.0: offset") << Step::CheckForSsu10 << fixtures::withByte(app, 57, 1) << notWhole << error;
    QTest::newRow("to ssu1.0: short header") << Step::CheckForSsu10 << app.left(58)
                                             << u"The SSU file has been broken!"_s << error;
    QTest::newRow("to ssu1.0: one byte short") << Step::CheckForSsu10 << app.left(app.size() - 1)
                                               << u"SSU file length error!"_s << error;
    QTest::newRow("to ssu1.0: bit flipped") << Step::CheckForSsu10 << flipped(app, 70)
                                            << u"SSU file's CRC is wrong!"_s << error;
    // Without CheckSsuForSsu10 first, the conversion still refuses a bad CRC by itself.
    QTest::newRow("to ssu1.0 unchecked: bit flipped") << Step::SsuToSsu10 << flipped(app, 70)
                                                      << u"SSU file's CRC is wrong!"_s << error;
}

// Each row must fail with exactly its one message, with a Critical icon for an Error title and
// Information otherwise. It must also leave no target and leave the source bytes as written.
void TestConverter::refusals()
{
    QFETCH(Step, step);
    QFETCH(QByteArray, source);
    QFETCH(QString, message);
    QFETCH(QString, title);

    const QString src = put(u"source.ssu"_s, source);
    const QString target = path(u"target.ssu"_s);
    QVERIFY(!runStep(step, m_prompt, src, target));
    QCOMPARE(m_prompt.texts(), QStringList{message});
    QCOMPARE(m_prompt.messages().first().title, title);
    QCOMPARE(m_prompt.messages().first().icon,
             title == u"Error"_s ? prompt::Icon::Critical : prompt::Icon::Information);
    QVERIFY(!QFile::exists(target));
    QCOMPARE(testsupport::readFile(src), source);
}

void TestConverter::targetThatCannotBeCreated()
{
    const QString bin = put(u"x.bin"_s, "payload"_ba);
    // A missing file and a folder both fail to open, and the message names the path that was
    // given.
    const QString unreadable[] = {path(u"missing.bin"_s), m_dir->folder()};
    for (const Step step : {Step::SsuToSuper, Step::Ssu10ToSuper, Step::BinToSuper, Step::CheckForSsu10,
                            Step::SsuToSsu10, Step::BinToSsu10}) {
        for (const QString &source : unreadable) {
            // Cleared before each call, so each step's single message is checked on its own.
            m_prompt.clear();
            QVERIFY(!runStep(step, m_prompt, source, path(u"t.ssu"_s)));
            QCOMPARE(m_prompt.texts(), QStringList{u"Open file "_s + source + u" failed!"_s});
        }
    }
    // A target in a folder that does not exist, or a folder itself.
    for (const QString &target : {path(u"no/such/x_su.ssu"_s), m_dir->folder()}) {
        m_prompt.clear();
        QVERIFY(!ConvertBinToSuper(m_prompt, bin, target));
        QCOMPARE(m_prompt.texts(), QStringList{u"Create new file failed!"_s});
    }
    // Only the source remains, so no failing call left a partial target behind.
    QCOMPARE(QDir(m_dir->folder()).entryList(QDir::Files), QStringList{u"x.bin"_s});
}

QTEST_GUILESS_MAIN(TestConverter)
#include "test_converter.moc"
