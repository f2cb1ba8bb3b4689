// SPDX-License-Identifier: GPL-3.0-or-later
#include "picturefit.h"

#include "mpegstill.h"

#include <QImageReader>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

const QSize kScreen(mpegstill::kWidth, mpegstill::kHeight);

} // namespace

// Qt may report the same format in different letter cases, such as "JPG" and "jpg". Lowercasing
// and then removing duplicates leaves one entry for each. Sorting keeps the list in a stable
// order.
QStringList PictureFormats()
{
    QStringList formats;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        formats.append(QString::fromLatin1(format).toLower());
    formats.removeDuplicates();
    formats.sort();
    return formats;
}

QString PictureFormatList()
{
    return PictureFormats().join(u", "_s).toUpper();
}

QString PictureFilter(bool anyFile)
{
    QStringList patterns;
    for (const QString &format : PictureFormats())
        patterns.append(u"*."_s + format);
    const QString all = patterns.join(u';');
    // The filter is a series of pairs separated by '|'. For the formats bmp and jpg, it reads
    // "Picture files(*.bmp;*.jpg)|*.bmp;*.jpg|Bitmap files(*.bmp)|*.bmp|…".
    QString filter = u"Picture files("_s + all + u")|"_s + all + u"|Bitmap files(*.bmp)|*.bmp|Jpeg files(*.jpg)|*.jpg"_s;
    if (anyFile)
        filter += u"|All files(*.*)|*.*"_s;
    return filter;
}

QImage FitPicture(const QImage &picture, PictureFit fit)
{
    if (picture.isNull())
        return {};
    // Scale stretches to 704 x 576 and ignores the picture's proportions.
    if (fit == PictureFit::Scale)
        return picture.scaled(kScreen, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Any other fit crops. The picture is scaled so that it covers both dimensions and then cut
    // from the centre. For example, 1408 x 800 becomes about 1014 x 576, and the cut starts at x =
    // (1014 − 704) / 2 = 155.
    const QImage covering = picture.size() == kScreen
        ? picture
        : picture.scaled(kScreen, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QPoint corner((covering.width() - kScreen.width()) / 2, (covering.height() - kScreen.height()) / 2);
    return covering.copy(QRect(corner, kScreen));
}

PictureFit SuggestedFit(QSize size)
{
    // A size with no area falls back to Scale.
    if (size.width() <= 0 || size.height() <= 0)
        return PictureFit::Scale;
    // Up to a tenth more each way: edges that a television hides anyway.
    const bool slightlyLarger = size.width() >= kScreen.width() && size.height() >= kScreen.height()
                                && size.width() * 10 <= kScreen.width() * 11
                                && size.height() * 10 <= kScreen.height() * 11;
    // For example, 760 x 620 crops: 7600 ≤ 7744 and 6200 ≤ 6336.
    if (slightlyLarger)
        return PictureFit::Crop;
    const double shape = double(size.width()) / size.height();
    const double screen = double(kScreen.width()) / kScreen.height();
    // A shape within 3% of 704 / 576 (about 1.222) is stretched. 640 x 480 gives 1.333 / 1.222 ≈
    // 1.09, so it is cropped.
    return std::abs(shape / screen - 1.0) <= 0.03 ? PictureFit::Scale : PictureFit::Crop;
}

QString PictureSizeText(QSize size)
{
    return u"%1*%2"_s.arg(size.width()).arg(size.height());
}
