// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

// Pictures of any format Qt reads, and of any size, made into the one the
// receiver shows (704 x 576).

// The formats Qt's image readers take here, in lower case and sorted
// ("bmp", "jpeg", "jpg", "png", ...).
QStringList PictureFormats();
// The same in capitals and joined, for messages: "BMP, GIF, JPEG, JPG, PNG".
QString PictureFormatList();
// A file dialog filter that offers every picture Qt reads first, then the
// BMP and JPEG filters of old; with "All files" last when anyFile.
QString PictureFilter(bool anyFile);

// How a picture of another size becomes 704 x 576.
enum class PictureFit {
    Scale, // stretched or squeezed to the size, all of it kept
    Crop,  // scaled as little as covers the size, in its own shape, and the middle kept
};

// picture made 704 x 576 the way fit says.
QImage FitPicture(const QImage &picture, PictureFit fit);

// The way that suits a picture of this size best: a picture a little larger
// than the screen (720 x 576, the full PAL line) loses its edges, one of
// nearly the screen's shape is scaled, any other keeps its shape and is cut.
PictureFit SuggestedFit(QSize size);

// "720*576", as the size messages write sizes.
QString PictureSizeText(QSize size);
