// SPDX-License-Identifier: GPL-3.0-or-later
#include "picturefixtures.h"
#include "pictures/mpegstill.h"
#include "pictures/picturefit.h"
#include "testsupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

extern "C" {
#include <libavcodec/avcodec.h>
}

using namespace Qt::Literals::StringLiterals;
using picturefixtures::lumaPsnr;
using picturefixtures::makePicture;

// The wallpaper's two banks and a logo's single bank, less the block around
// the data.
constexpr qint64 kWallpaperBudget = 2 * 65536 - 24;
// 65536 - 24 = 65512 bytes, against 131,048 for the wallpaper's two banks.
constexpr qint64 kOneBankBudget = 65536 - 24;

// Making stills from pictures and pictures from stills.
class TestMpegStill : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function and every data row, so each one writes into a fresh empty
    // folder.
    void init();
    void transformRoundTrip_data();
    void transformRoundTrip();
    void standardDecoderShowsStill();
    void fitsBudgetByCoarserQuant_data();
    void fitsBudgetByCoarserQuant();
    void refusesSource_data();
    void refusesSource();
    void fitsOtherSizes_data();
    void fitsOtherSizes();
    void suggestedFit_data();
    void suggestedFit();
    void keepsExistingBinBesideSource();
    void rejectsDamagedStill_data();
    void rejectsDamagedStill();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Replacing the pointer destroys the previous QTemporaryDir, which by default removes its
    // folder.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// The fields keep these defaults when nothing decodes, so a failed decode fails the comparisons
// instead of matching by chance.
struct Decoded {
    int frames = 0;
    AVPictureType type = AV_PICTURE_TYPE_NONE;
    int width = 0, height = 0, format = -1, profile = -1;
};

// What FFmpeg's own parser and decoder make of the raw bytes, as any player
// of elementary streams would read them.
Decoded decodeWithFfmpeg(const QByteArray &stream)
{
    Decoded out;
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
    AVCodecParserContext *parser = av_parser_init(AV_CODEC_ID_MPEG2VIDEO);
    AVCodecContext *c = avcodec_alloc_context3(codec);
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    if (avcodec_open2(c, codec, nullptr) == 0) {
        QByteArray padded = stream;
        // FFmpeg needs AV_INPUT_BUFFER_PADDING_SIZE zero bytes past the input because its bit
        // readers may read ahead; left counts only the real stream.
        padded.append(QByteArray(AV_INPUT_BUFFER_PADDING_SIZE, '\0'));
        const auto *data = reinterpret_cast<const uint8_t *>(padded.constData());
        int left = int(stream.size());
        // Pulls every finished frame, counting all of them but keeping only the last one's
        // properties.
        const auto drain = [&] {
            while (avcodec_receive_frame(c, frame) == 0) {
                ++out.frames;
                out.type = frame->pict_type;
                out.width = frame->width;
                out.height = frame->height;
                out.format = frame->format;
                out.profile = c->profile;
                av_frame_unref(frame);
            }
        };
        // The loop runs once more with left == 0, so the parser flushes the picture it still
        // buffers; last is set before parsing, which makes that call the final pass.
        for (bool last = false; !last;) {
            last = left == 0;
            // The parser cuts the raw elementary stream into packets and returns how many input
            // bytes it consumed.
            const int used = av_parser_parse2(parser, c, &packet->data, &packet->size, data, left, AV_NOPTS_VALUE,
                                              AV_NOPTS_VALUE, 0);
            data += used;
            left -= used;
            if (packet->size > 0 && avcodec_send_packet(c, packet) == 0)
                drain();
        }
        // A null packet puts the decoder into draining mode, so it hands back any frame it still
        // holds.
        avcodec_send_packet(c, nullptr);
        drain();
    }
    // The frees run whether or not avcodec_open2 succeeded, so nothing leaks when the decoder
    // fails to open.
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&c);
    av_parser_close(parser);
    return out;
}

void savePicture(const QImage &picture, const QString &path, const char *format, int quality = -1)
{
    // On failure QVERIFY records the error and returns from this helper only, so the calling test
    // goes on.
    QVERIFY(picture.save(path, format, quality));
}

} // namespace

void TestMpegStill::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestMpegStill::transformRoundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<qint64>("budget");
    QTest::newRow("bmp, wallpaper") << u"wall.bmp"_s << QByteArray("BMP") << kWallpaperBudget;
    QTest::newRow("jpg, one-bank logo") << u"logo.jpg"_s << QByteArray("JPG") << kOneBankBudget;
    QTest::newRow("JPG in capitals") << u"TV LOGO.JPG"_s << QByteArray("JPG") << kOneBankBudget;
    QTest::newRow("png, wallpaper") << u"wall.png"_s << QByteArray("PNG") << kWallpaperBudget;
    // The content decides, not the name.
    QTest::newRow("png named gif") << u"logo.gif"_s << QByteArray("PNG") << kOneBankBudget;
}

void TestMpegStill::transformRoundTrip()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QFETCH(qint64, budget);
    // Quality 95 only matters for the JPG rows; the other formats ignore it.
    savePicture(makePicture(), path(name), format.constData(), 95);
    // The reference is read back from disk, so JPG's own loss is part of it and does not count
    // against the still.
    const QImage source(path(name));

    // Returns the path of the still it wrote, or an empty string when it refuses the source.
    const QString still = TransformPicture(path(name), budget);
    // The still sits beside the source, named after its complete base name: "TV LOGO.JPG" gives
    // "TV LOGO.bin".
    QCOMPARE(still, path(QFileInfo(name).completeBaseName() + u".bin"_s));
    const QByteArray bytes = testsupport::readFile(still);
    // More than 1000 bytes rules out a near-empty output; the size is printed on failure.
    QVERIFY2(bytes.size() > 1000 && bytes.size() <= budget, QByteArray::number(bytes.size()).constData());
    const QImage shown = mpegstill::decode(bytes);
    QCOMPARE(shown.size(), QSize(704, 576));
    const double psnr = lumaPsnr(source, shown);
    QVERIFY2(psnr >= 35, QByteArray::number(psnr).constData());
}

void TestMpegStill::standardDecoderShowsStill()
{
    const QByteArray still = mpegstill::encode(makePicture(), 2);
    // Sequence header: 704 x 576, 4:3 (code 2), 25 Hz (code 3); one picture;
    // the sequence end code last.
    QVERIFY(still.startsWith(QByteArray::fromHex("000001b32c0240")));
    QCOMPARE(quint8(still.at(7)), quint8(0x23));
    QVERIFY(still.endsWith(QByteArray::fromHex("000001b7")));
    // Exactly one picture start code means exactly one picture in the stream.
    QCOMPARE(still.count(QByteArray::fromHex("00000100")), 1);

    const Decoded decoded = decodeWithFfmpeg(still);
    QCOMPARE(decoded.frames, 1);
    // An intra picture, 4:2:0 and the main profile are what the test requires a standard decoder
    // to report.
    QCOMPARE(decoded.type, AV_PICTURE_TYPE_I);
    QCOMPARE(decoded.width, 704);
    QCOMPARE(decoded.height, 576);
    QCOMPARE(decoded.format, int(AV_PIX_FMT_YUV420P));
    QCOMPARE(decoded.profile, FF_PROFILE_MPEG2_MAIN);
}

void TestMpegStill::fitsBudgetByCoarserQuant_data()
{
    QTest::addColumn<qint64>("budget");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<double>("minPsnr");
    QTest::newRow("roomy: finest") << kOneBankBudget << true << 45.0;
    QTest::newRow("tight") << qint64(20000) << true << 33.0;
    QTest::newRow("tighter") << qint64(15500) << true << 30.0;
    // 4000 bytes is below what the coarsest quantiser reaches, so the encode must fail.
    QTest::newRow("below the coarsest") << qint64(4000) << false << 0.0;
}

void TestMpegStill::fitsBudgetByCoarserQuant()
{
    QFETCH(qint64, budget);
    QFETCH(bool, fits);
    QFETCH(double, minPsnr);
    const QImage picture = makePicture();
    // Preset to -1, so the test sees that encodeToFit writes it; on failure it must write 0.
    int quant = -1;
    const QByteArray still = mpegstill::encodeToFit(picture, budget, &quant);
    QCOMPARE(!still.isEmpty(), fits);
    if (!fits) {
        QCOMPARE(quant, 0);
        return;
    }
    QVERIFY(still.size() <= budget);
    // The finest that fits: one step finer would not.
    QVERIFY(quant >= mpegstill::kFinestQuant && quant <= mpegstill::kCoarsestQuant);
    // Unless the finest step already fits, encoding one step finer must overshoot, which shows the
    // search stopped at the finest step that fits.
    if (quant > mpegstill::kFinestQuant)
        QVERIFY(mpegstill::encode(picture, quant - 1).size() > budget);
    const double psnr = lumaPsnr(picture, mpegstill::decode(still));
    QVERIFY2(psnr >= minPsnr, QByteArray::number(psnr).constData());
}

void TestMpegStill::refusesSource_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QByteArray bmp;
    {
        // The inner block ends the QBuffer's life before the bytes are used.
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        makePicture().save(&buffer, "BMP");
    }
    QByteArray wide;
    {
        QBuffer buffer(&wide);
        buffer.open(QIODevice::WriteOnly);
        // One column too wide is enough to be refused when no fit is given.
        makePicture(0, QSize(705, 576)).save(&buffer, "BMP");
    }
    QByteArray jpg;
    {
        QBuffer buffer(&jpg);
        buffer.open(QIODevice::WriteOnly);
        makePicture().save(&buffer, "JPG");
    }
    QTest::newRow("no source") << QString() << QByteArray();
    QTest::newRow("empty file") << u"empty.png"_s << QByteArray();
    QTest::newRow("705 wide") << u"wide.bmp"_s << wide;
    // Keeping only the first third of the BMP leaves a header that promises more pixels than are
    // present.
    QTest::newRow("truncated bmp") << u"cut.bmp"_s << bmp.left(bmp.size() / 3);
    QTest::newRow("truncated jpg") << u"cut.jpg"_s << jpg.left(jpg.size() * 2 / 3);
    QTest::newRow("not a picture") << u"text.jpg"_s << QByteArray("just some text, no picture");
}

void TestMpegStill::refusesSource()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    // The no-source row writes nothing and passes an empty path.
    if (!name.isEmpty())
        testsupport::writeFile(path(name), content);
    QCOMPARE(TransformPicture(name.isEmpty() ? QString() : path(name), kWallpaperBudget), QString());
    // A refused source must leave no .bin file behind.
    QCOMPARE(QDir(m_dir->path()).entryList({u"*.bin"_s}), QStringList());
}

void TestMpegStill::fitsOtherSizes_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("fit");
    QTest::addColumn<QRect>("kept"); // the part of the source that ends up on the screen
    // 720 - 704 = 16 columns, 8 off each side, at full height.
    QTest::newRow("720 x 576 cropped: 8 columns off each side")
        << QSize(720, 576) << int(PictureFit::Crop) << QRect(8, 0, 704, 576);
    // 1408 x 1152 is exactly twice 704 x 576, so cropping keeps everything and only scales.
    QTest::newRow("1408 x 1152 cropped: halved, nothing cut")
        << QSize(1408, 1152) << int(PictureFit::Crop) << QRect(0, 0, 1408, 1152);
    // The height scale is 1080 / 576 = 1.875; 704 * 1.875 = 1320 columns kept, and (1920 - 1320) /
    // 2 = 300 cut from each side.
    QTest::newRow("1920 x 1080 cropped: the middle, full height")
        << QSize(1920, 1080) << int(PictureFit::Crop) << QRect(300, 0, 1320, 1080);
    // Scaling keeps the whole picture and ignores its aspect ratio.
    QTest::newRow("720 x 576 scaled: all of it") << QSize(720, 576) << int(PictureFit::Scale)
                                                 << QRect(0, 0, 720, 576);
}

// A picture of another size goes into the still made to size as asked; the
// same picture without a way to fit it is refused.
void TestMpegStill::fitsOtherSizes()
{
    QFETCH(QSize, size);
    QFETCH(int, fit);
    QFETCH(QRect, kept);
    const QImage source = makePicture(0, size);
    const PictureFit how = PictureFit(fit);
    const QImage fitted = FitPicture(source, how);
    QCOMPARE(fitted.size(), QSize(704, 576));
    // The reference uses Qt's smooth scaling; a 35 dB floor absorbs the difference from whatever
    // filter FitPicture uses.
    const QImage expected = source.copy(kept).scaled(704, 576, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const double match = lumaPsnr(expected, fitted);
    QVERIFY2(match >= 35, QByteArray::number(match).constData());

    savePicture(source, path(u"other.png"_s), "PNG");
    // Without a fit argument the off-size picture is refused.
    QCOMPARE(TransformPicture(path(u"other.png"_s), kWallpaperBudget), QString());
    // The fit goes in by pointer as the fourth argument; the third is left at its default.
    const QString still = TransformPicture(path(u"other.png"_s), kWallpaperBudget, {}, &how);
    QVERIFY(!still.isEmpty());
    // The still is measured against the fitted picture, so only the encoding loss counts.
    const double psnr = lumaPsnr(fitted, mpegstill::decode(testsupport::readFile(still)));
    QVERIFY2(psnr >= 35, QByteArray::number(psnr).constData());
}

void TestMpegStill::suggestedFit_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("fit");
    QTest::newRow("720 x 576, the full PAL line") << QSize(720, 576) << int(PictureFit::Crop);
    QTest::newRow("768 x 576, square pixels") << QSize(768, 576) << int(PictureFit::Crop);
    // In these rows, a picture at least 704 x 576 both ways is cropped and a smaller one is
    // scaled; 705 and 700 sit on either side of that edge.
    QTest::newRow("352 x 288, a quarter") << QSize(352, 288) << int(PictureFit::Scale);
    QTest::newRow("1920 x 1080, wide") << QSize(1920, 1080) << int(PictureFit::Crop);
    QTest::newRow("705 x 576") << QSize(705, 576) << int(PictureFit::Crop);
    QTest::newRow("700 x 576, a little small") << QSize(700, 576) << int(PictureFit::Scale);
}

void TestMpegStill::suggestedFit()
{
    QFETCH(QSize, size);
    QFETCH(int, fit);
    QCOMPARE(int(SuggestedFit(size)), fit);
}

void TestMpegStill::keepsExistingBinBesideSource()
{
    // A "logo.bin" of the user's beside the picture is neither overwritten
    // nor handed back, since the caller deletes what it gets.
    savePicture(makePicture(), path(u"logo.bmp"_s), "BMP");
    testsupport::writeFile(path(u"logo.bin"_s), "mine");
    const QString still = TransformPicture(path(u"logo.bmp"_s), kOneBankBudget);
    QVERIFY(!still.isEmpty());
    // The still gets another name, in the same folder as the source.
    QVERIFY(still != path(u"logo.bin"_s));
    QCOMPARE(QFileInfo(still).absolutePath(), QFileInfo(path(u"logo.bmp"_s)).absolutePath());
    QVERIFY(!mpegstill::decode(testsupport::readFile(still)).isNull());
    // The user's own file keeps its content.
    QCOMPARE(testsupport::readFile(path(u"logo.bin"_s)), QByteArray("mine"));
}

void TestMpegStill::rejectsDamagedStill_data()
{
    QTest::addColumn<QByteArray>("still");
    const QByteArray good = mpegstill::encode(makePicture(), 3);
    QByteArray scribbled = good;
    // 64 bytes of 0x55 are written over the middle of an otherwise valid stream.
    for (qsizetype i = good.size() / 2; i < good.size() / 2 + 64; ++i)
        scribbled[i] = char(0x55);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not a still") << testsupport::patternBytes(20000);
    // The first 200 bytes hold headers but no complete picture.
    QTest::newRow("headers only") << good.left(200);
    QTest::newRow("cut in half") << good.left(good.size() / 2);
    QTest::newRow("scribbled over") << scribbled;
}

void TestMpegStill::rejectsDamagedStill()
{
    QFETCH(QByteArray, still);
    // Every damaged input must give a null image, never a partly decoded one.
    QVERIFY(mpegstill::decode(still).isNull());
}

// QTEST_MAIN rather than the GUI-less variant, because painting text on the fixture pictures needs
// a QGuiApplication.
QTEST_MAIN(TestMpegStill)
#include "test_mpegstill.moc"
