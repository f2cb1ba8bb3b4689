// SPDX-License-Identifier: GPL-3.0-or-later
#include "picturepreview.h"

#include "container/datablock.h"
#include "container/qmrdb.h"
#include "frmlogo.h"
#include "picturehost.h"
#include "frmwpaper.h"
#include "pictures/mpegstill.h"
#include "platform/filechooser.h"
#include "platform/prompt.h"
#include "state/documentstate.h"
#include "ssu/ssuheader.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

std::optional<ChosenPicture> ChoosePicture(FileChooser &chooser, Prompt &prompt, const QString &filter,
                                           const QString &folder, const PictureFitChooser &askFit)
{
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Open;
    request.title = u"Open"_s;
    request.filter = filter;
    request.folder = folder;
    // An empty path means the dialog was cancelled, which gives no value and no warning.
    const QString path = chooser.choose(request);
    if (path.isEmpty())
        return std::nullopt;
    return LoadChosenPicture(prompt, path, askFit);
}

std::optional<ChosenPicture> LoadChosenPicture(Prompt &prompt, const QString &path, const PictureFitChooser &askFit)
{
    // Every picture Qt reads can be made a still at Save; what cannot is
    // refused now rather than after the user's work.
    SourcePicture picture = LoadSourcePicture(path);
    // Only Ok, or a fit the user accepts, gives a value. Each other status shows its own warning
    // and falls through to return nothing.
    switch (picture.status) {
    case SourcePicture::Status::Ok:
        return ChosenPicture{path, std::move(picture.image), std::nullopt};
    case SourcePicture::Status::Unsupported:
        prompt.warning(u"The format can not be supported!"_s + u"\n"_s + QFileInfo(path).fileName() + u": "_s
                       + picture.errorText + u". Pictures in these formats are taken: "_s + PictureFormatList()
                       + u'.');
        break;
    case SourcePicture::Status::WrongSize:
        // With an empty askFit, a picture of the wrong size is refused with a warning instead of
        // being fitted.
        if (askFit) {
            const std::optional<PictureFit> fit = askFit(picture.image, path);
            if (!fit)
                return std::nullopt;
            // The fit is returned with the fitted image so the views can repeat it when the
            // picture is converted at Save.
            return ChosenPicture{path, FitPicture(picture.image, *fit), fit};
        }
        prompt.warning(u"The width*height of picture is not 704*576! Can not open the picture!"_s + u"\n"_s
                       + u"The picture is "_s + PictureSizeText(picture.image.size()) + u'.');
        break;
    case SourcePicture::Status::Unreadable:
        prompt.warning(u"An error has been generated! Error number:"_s + QString::number(picture.errorNumber)
                       + u" Description: "_s + picture.errorText);
        break;
    }
    return std::nullopt;
}

QString PictureDataFor(Prompt &prompt, const QString &picture, int banks)
{
    // The load only checks the picture, warning when it is refused. Its image is dropped and
    // TransformPicture reads the file again, within the budget for banks.
    if (!LoadChosenPicture(prompt, picture))
        return {};
    return TransformPicture(picture, PictureBudget(banks));
}

bool ShowPicturePreview(const QString &data, QLabel &box, Prompt &prompt, QProgressBar *progress)
{
    // The bar is hidden once progress reaches 100 and reshown for anything below.
    const auto step = [progress](int percent) {
        if (progress) {
            progress->setValue(percent);
            progress->setVisible(percent < 100);
        }
    };
    step(0);
    QFile file(data);
    QImage picture;
    // A file larger than kMaxDataLength is not read at all, and neither is one that will not open.
    // picture then stays null and the warning below is shown.
    if (file.size() <= datablock::kMaxDataLength && file.open(QIODevice::ReadOnly)) {
        const QByteArray still = file.readAll();
        step(30);
        picture = mpegstill::decode(still);
    }
    step(100);
    if (picture.isNull()) {
        prompt.warning(u"Can not open rec0.ppm or file not exist!"_s, u"Displaying"_s);
        return false;
    }
    // The box is only touched when a still decoded, so a failed preview leaves what it showed
    // before.
    box.hide();
    box.setPixmap(QPixmap::fromImage(picture));
    box.show();
    return true;
}

qint64 PictureBudget(int banks)
{
    // Each bank holds ssu::kBankSize bytes, less the container's overhead once. Negative counts
    // are treated as 0.
    return std::max(0, banks) * ssu::kBankSize - datablock::kOverhead;
}

namespace {

// The save hook does not say into how many banks the still goes. Save uses
// the opened file's count and Save As the one it has just set; the smaller
// of the two always fits, at worst at a little less quality.
int logoBanks(const Documents &docs)
{
    // Counts of 3 and 2 give 2, 0 and 4 give 4, and two zero counts give 1.
    int banks = 0;
    for (const int count : {docs.m_SaveLogoBankNum, docs.m_BankNum}) {
        if (count > 0)
            banks = banks > 0 ? std::min(banks, count) : count;
    }
    return std::max(1, banks);
}

} // namespace

PictureHooks ConnectPictures(PictureHost &host, Prompt &prompt, FileChooser &chooser)
{
    // Select File works only after this, because both views ignore their buttons until they have
    // the dialogs.
    host.wallpaperView()->setDialogs(prompt, chooser);
    host.logoView()->setDialogs(prompt, chooser);
    PictureHooks hooks;
    // host and prompt are captured by reference, so both must outlive the returned hooks.
    hooks.showPreview = [&host, &prompt](const QString &data, int kind) {
        // Any kind other than ssu::Wallpaper goes to the logo view, which returns false for kinds
        // outside 5 to 7.
        return kind == ssu::Wallpaper ? host.wallpaperView()->showPreview(data, prompt)
                                      : host.logoView()->showPreview(data, kind, prompt);
    };
    // Save and Save As work on the document of the shown tab.
    hooks.transform = [&host](const QString &picture) {
        // The wallpaper's budget uses the fixed kWallpaperBanks. The logo's budget uses the
        // smaller set bank count from logoBanks.
        return host.wallpaperShown()
            ? host.wallpaperView()->transformPicture(picture, PictureBudget(kWallpaperBanks))
            : host.logoView()->transformPicture(picture, PictureBudget(logoBanks(host.documentState().docs)));
    };
    return hooks;
}
