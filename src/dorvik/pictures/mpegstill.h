// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

#include <functional>

// The receiver shows its logos and the wallpaper from MPEG-2 stills: a video
// elementary stream of one intra picture (sequence header, GOP, picture,
// sequence end code), 704 x 576, 4:2:0, 25 Hz, 4:3. These make such stills
// from pictures and pictures from such stills, with FFmpeg's libraries; no
// outside program is run.
namespace mpegstill {

inline constexpr int kWidth = 704;
inline constexpr int kHeight = 576;
// The quantiser scale: the finest and the coarsest MPEG-2 allows.
inline constexpr int kFinestQuant = 1;
inline constexpr int kCoarsestQuant = 31;

// picture (kWidth x kHeight) as a still, quantised with quant. Empty when
// the picture has another size or the encoder fails.
QByteArray encode(const QImage &picture, int quant);

// The finest still of picture that takes at most maxBytes; quantUsed gets
// its quantiser. Empty when not even the coarsest fits. progress, when set,
// hears a percentage after each attempt.
QByteArray encodeToFit(const QImage &picture, qint64 maxBytes, int *quantUsed = nullptr,
                       const std::function<void(int)> &progress = {});

// The first picture of an MPEG-2 video stream, any size. A null image when
// the stream holds no picture that decodes without errors.
QImage decode(QByteArrayView stream);

} // namespace mpegstill

enum class PictureFit;

// Whether path names a picture by its extension: one of the formats Qt's
// image readers take, in any letter case.
bool IsPictureFileName(const QString &path);

// A source picture as the picture views and the conversion load it. The
// content decides the format, whatever the name says.
struct SourcePicture {
    // Unsupported: no reader here knows the content; Unreadable: a reader
    // knows it but the picture is damaged, cut off or missing.
    enum class Status { Ok, Unsupported, Unreadable, WrongSize };
    Status status = Status::Unreadable;
    QImage image;
    // Why it could not be read, with the number the messages show.
    int errorNumber = 0;
    QString errorText;
};
SourcePicture LoadSourcePicture(const QString &path);

// The still made from source, at most maxBytes long, written as the
// source's folder + base name + ".bin" (a name of its own when that file
// exists already, in the temporary folder when the source's folder is
// read-only). A source of another size than 704 x 576 is made that size as
// fit says, and refused without one. The caller deletes that file once it
// has used it. "" when source is empty, cannot be read, has the wrong size,
// does not fit or cannot be written.
QString TransformPicture(const QString &source, qint64 maxBytes, const std::function<void(int)> &progress = {},
                         const PictureFit *fit = nullptr);
