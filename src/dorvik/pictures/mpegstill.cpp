// SPDX-License-Identifier: GPL-3.0-or-later
#include "mpegstill.h"

#include "picturefit.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryFile>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

using namespace Qt::Literals::StringLiterals;

namespace mpegstill {

namespace {

struct CodecContextFree {
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct ParserFree {
    void operator()(AVCodecParserContext *p) const { av_parser_close(p); }
};
struct ScalerFree {
    void operator()(SwsContext *s) const { sws_freeContext(s); }
};
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;
using Parser = std::unique_ptr<AVCodecParserContext, ParserFree>;
using Scaler = std::unique_ptr<SwsContext, ScalerFree>;

constexpr char kSequenceEnd[] = {0, 0, 1, char(0xB7)};

// Damaged picture data makes the decoder complain on stderr for every slice;
// the caller reports the failure once, in a message box.
void quietLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

Frame yuvFrameOf(const QImage &picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    Frame frame(av_frame_alloc());
    if (!frame)
        return {};
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = kWidth;
    frame->height = kHeight;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return {};
    // Accurate rounding and full chroma input keep coloured edges clean.
    Scaler scaler(sws_getContext(kWidth, kHeight, AV_PIX_FMT_RGB24, kWidth, kHeight, AV_PIX_FMT_YUV420P,
                                 SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr));
    if (!scaler)
        return {};
    const uint8_t *src[] = {rgb.constBits()};
    const int srcStride[] = {static_cast<int>(rgb.bytesPerLine())};
    sws_scale(scaler.get(), src, srcStride, 0, kHeight, frame->data, frame->linesize);
    frame->pts = 0;
    frame->pict_type = AV_PICTURE_TYPE_I;
    return frame;
}

QByteArray encodeFrame(const AVFrame &source, int quant)
{
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO);
    if (!codec)
        return {};
    CodecContext c(avcodec_alloc_context3(codec));
    if (!c)
        return {};
    c->width = kWidth;
    c->height = kHeight;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{1, 25};
    c->framerate = AVRational{25, 1};
    c->sample_aspect_ratio = AVRational{12, 11}; // 704 x 576 at 4:3
    c->gop_size = 0;                             // intra only
    c->max_b_frames = 0;
    c->profile = FF_PROFILE_MPEG2_MAIN;
    c->level = 8; // main level: what every SD receiver decodes
    c->color_range = AVCOL_RANGE_MPEG;
    c->colorspace = AVCOL_SPC_BT470BG;
    c->color_primaries = AVCOL_PRI_BT470BG;
    c->color_trc = AVCOL_TRC_GAMMA28;
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = FF_QP2LAMBDA * quant;
    c->qmin = kFinestQuant;
    c->qmax = kCoarsestQuant;
    // Ten-bit DC keeps the wide gradients of wallpapers free of steps; main
    // profile allows up to ten.
    c->intra_dc_precision = 2;
    c->trellis = 1;
    c->thread_count = 1;
    av_opt_set_int(c->priv_data, "intra_vlc", 1, 0);
    av_opt_set_int(c->priv_data, "non_linear_quant", 0, 0);
    if (avcodec_open2(c.get(), codec, nullptr) < 0)
        return {};

    Frame frame(av_frame_clone(&source));
    if (!frame)
        return {};
    frame->quality = c->global_quality;
    QByteArray out;
    Packet packet(av_packet_alloc());
    if (!packet)
        return {};
    for (const AVFrame *send : {static_cast<const AVFrame *>(frame.get()), static_cast<const AVFrame *>(nullptr)}) {
        if (avcodec_send_frame(c.get(), send) < 0)
            return {};
        for (;;) {
            const int got = avcodec_receive_packet(c.get(), packet.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                break;
            if (got < 0)
                return {};
            out.append(reinterpret_cast<const char *>(packet->data), packet->size);
            av_packet_unref(packet.get());
        }
    }
    // The receiver's decoder shows the still once the sequence has ended.
    if (!out.isEmpty() && !out.endsWith(QByteArrayView(kSequenceEnd, sizeof kSequenceEnd)))
        out.append(kSequenceEnd, sizeof kSequenceEnd);
    return out;
}

QImage imageOf(const AVFrame &frame)
{
    QImage image(frame.width, frame.height, QImage::Format_RGB888);
    if (image.isNull())
        return {};
    Scaler scaler(sws_getContext(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), frame.width,
                                 frame.height, AV_PIX_FMT_RGB24,
                                 SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr));
    if (!scaler)
        return {};
    uint8_t *dst[] = {image.bits()};
    const int dstStride[] = {static_cast<int>(image.bytesPerLine())};
    sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, dst, dstStride);
    return image;
}

// Takes the decoder's frames; the first one without errors is the picture.
bool receiveFrames(AVCodecContext &c, AVFrame &frame, QImage &picture)
{
    for (;;) {
        const int got = avcodec_receive_frame(&c, &frame);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return true;
        if (got < 0)
            return false;
        const bool clean = frame.decode_error_flags == 0 && !(frame.flags & AV_FRAME_FLAG_CORRUPT);
        if (clean && picture.isNull())
            picture = imageOf(frame);
        av_frame_unref(&frame);
        if (!clean)
            return false;
    }
}

} // namespace

QByteArray encode(const QImage &picture, int quant)
{
    if (picture.size() != QSize(kWidth, kHeight) || quant < kFinestQuant || quant > kCoarsestQuant)
        return {};
    quietLibraries();
    const Frame frame = yuvFrameOf(picture);
    return frame ? encodeFrame(*frame, quant) : QByteArray();
}

QByteArray encodeToFit(const QImage &picture, qint64 maxBytes, int *quantUsed, const std::function<void(int)> &progress)
{
    if (picture.size() != QSize(kWidth, kHeight))
        return {};
    quietLibraries();
    const Frame frame = yuvFrameOf(picture);
    if (!frame)
        return {};
    // Most pictures fit at the finest quantiser, so that is tried first.
    // Otherwise the size falls as the quantiser grows, and halving the rest
    // of the range finds the finest that fits in five more attempts instead
    // of up to thirty.
    QByteArray best = encodeFrame(*frame, kFinestQuant);
    int bestQuant = kFinestQuant;
    if (best.size() > maxBytes)
        best.clear();
    int fine = kFinestQuant + 1;
    int coarse = best.isEmpty() ? kCoarsestQuant : kFinestQuant;
    int attempts = 1;
    while (fine <= coarse) {
        const int quant = (fine + coarse) / 2;
        const QByteArray still = encodeFrame(*frame, quant);
        if (still.isEmpty())
            return {};
        if (still.size() <= maxBytes) {
            best = still;
            bestQuant = quant;
            coarse = quant - 1;
        } else {
            fine = quant + 1;
        }
        if (progress)
            progress(std::min(95, ++attempts * 20));
    }
    if (quantUsed)
        *quantUsed = best.isEmpty() ? 0 : bestQuant;
    if (progress)
        progress(100);
    return best;
}

QImage decode(QByteArrayView stream)
{
    quietLibraries();
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
    if (!codec || stream.isEmpty())
        return {};
    Parser parser(av_parser_init(codec->id));
    CodecContext c(avcodec_alloc_context3(codec));
    Packet packet(av_packet_alloc());
    Frame frame(av_frame_alloc());
    if (!parser || !c || !packet || !frame)
        return {};
    // A damaged still must not show as a half-grey picture: any error
    // fails the decode rather than being concealed. The stricter bitstream
    // check is left off: it takes the sequence end code after the last
    // slice for slice garbage and refuses every well-formed still.
    c->err_recognition = AV_EF_EXPLODE;
    c->thread_count = 1;
    if (avcodec_open2(c.get(), codec, nullptr) < 0)
        return {};

    // The parser reads a little past the end it is given.
    QByteArray padded(stream.size() + AV_INPUT_BUFFER_PADDING_SIZE, '\0');
    std::copy(stream.begin(), stream.end(), padded.begin());
    const auto *data = reinterpret_cast<const uint8_t *>(padded.constData());
    qsizetype left = stream.size();
    QImage picture;
    bool flushing = false;
    while (!flushing) {
        flushing = left == 0; // an empty call flushes the parser
        const int used = av_parser_parse2(parser.get(), c.get(), &packet->data, &packet->size, data,
                                          static_cast<int>(std::min<qsizetype>(left, INT_MAX)), AV_NOPTS_VALUE,
                                          AV_NOPTS_VALUE, 0);
        if (used < 0)
            return {};
        data += used;
        left -= used;
        if (packet->size > 0) {
            if (avcodec_send_packet(c.get(), packet.get()) < 0)
                return {};
            if (!receiveFrames(*c, *frame, picture))
                return {};
        }
    }
    if (avcodec_send_packet(c.get(), nullptr) < 0 || !receiveFrames(*c, *frame, picture))
        return {};
    return picture;
}

} // namespace mpegstill

bool IsPictureFileName(const QString &path)
{
    return PictureFormats().contains(QFileInfo(path).suffix().toLower());
}

namespace {

quint32 littleEndian32(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// Qt's readers show what they got of a cut-off BMP or JPEG, the rest grey,
// without an error. Such a file is refused here: its missing part would be
// sent to the receiver. A BMP's pixel rows must all be there, a JPEG must
// reach its end marker.
bool looksComplete(const QByteArray &file)
{
    if (file.startsWith("BM") && file.size() >= 54) {
        const quint32 pixels = littleEndian32(file, 10);
        const qint64 width = qint32(littleEndian32(file, 18));
        const qint64 height = std::abs(qint64(qint32(littleEndian32(file, 22))));
        const int bitsPerPixel = qFromLittleEndian<quint16>(file.constData() + 28);
        const quint32 compression = littleEndian32(file, 30);
        const quint32 imageSize = littleEndian32(file, 34);
        const bool packed = compression == 1 || compression == 2; // run-length coded
        const qint64 rows = packed ? imageSize : ((width * bitsPerPixel + 31) / 32) * 4 * height;
        return file.size() >= qint64(pixels) + rows;
    }
    if (file.startsWith("\xFF\xD8"))
        return file.right(1024).contains("\xFF\xD9");
    return true;
}

} // namespace

SourcePicture LoadSourcePicture(const QString &path)
{
    SourcePicture out;
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        out.errorNumber = 53;
        out.errorText = u"File not found"_s;
        if (QFileInfo(path).isFile())
            out.errorText += u" ("_s + file.errorString() + u')';
        return out;
    }
    // Far more than a picture for the screen takes, even uncompressed.
    constexpr qint64 kLargestPicture = 64 * 1024 * 1024;
    if (file.size() > kLargestPicture) {
        out.errorNumber = 481;
        out.errorText = u"Invalid picture: the file is larger than 64 MB"_s;
        return out;
    }
    const QByteArray bytes = file.readAll();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The content decides the format, so a JPEG saved as ".bmp" still loads.
    QImageReader reader(&buffer);
    if (reader.format().isEmpty()) {
        out.status = SourcePicture::Status::Unsupported;
        out.errorText = bytes.isEmpty() ? u"the file is empty"_s : u"no picture format known here"_s;
        return out;
    }
    const bool complete = looksComplete(bytes);
    QImage image = complete ? reader.read() : QImage();
    if (image.isNull()) {
        out.errorNumber = 481;
        const QString format = QString::fromLatin1(reader.format()).toUpper();
        out.errorText = !complete ? u"Invalid picture: the "_s + format + u" file is cut off before its picture ends"_s
            : reader.errorString().isEmpty() ? u"Invalid picture"_s
                                             : u"Invalid picture: "_s + format + u", "_s + reader.errorString();
        return out;
    }
    out.status = image.size() == QSize(mpegstill::kWidth, mpegstill::kHeight) ? SourcePicture::Status::Ok
                                                                              : SourcePicture::Status::WrongSize;
    out.image = std::move(image);
    return out;
}

namespace {

// base + ".bin" beside the source, as the document commands expect. A file
// of that name that is already there may be the user's own, and the caller
// deletes what it gets back, so then a name of our own is taken instead.
// A source on a read-only medium gets its still in the temporary folder.
QString writeBeside(const QString &source, const QByteArray &still)
{
    const QFileInfo info(source);
    const QString base = info.completeBaseName();
    const QString wanted = info.absoluteDir().filePath(base + u".bin"_s);
    QFile plain(wanted);
    if (plain.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (plain.write(still) == still.size() && plain.flush())
            return wanted;
        plain.remove();
        return {};
    }
    for (const QString &folder : {info.absolutePath(), QDir::tempPath()}) {
        QTemporaryFile unique(QDir(folder).filePath(base + u".XXXXXX.bin"_s));
        unique.setAutoRemove(false);
        if (!unique.open())
            continue;
        if (unique.write(still) == still.size() && unique.flush())
            return unique.fileName();
        unique.remove();
    }
    return {};
}

} // namespace

QString TransformPicture(const QString &source, qint64 maxBytes, const std::function<void(int)> &progress,
                         const PictureFit *fit)
{
    if (source.isEmpty())
        return {};
    SourcePicture picture = LoadSourcePicture(source);
    if (picture.status == SourcePicture::Status::WrongSize && fit) {
        picture.image = FitPicture(picture.image, *fit);
        picture.status = SourcePicture::Status::Ok;
    }
    if (picture.status != SourcePicture::Status::Ok)
        return {};
    const QByteArray still = mpegstill::encodeToFit(picture.image, maxBytes, nullptr, progress);
    if (still.isEmpty())
        return {};
    return writeBeside(source, still);
}
