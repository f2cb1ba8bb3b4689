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
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

std::optional<ChosenPicture> ChoosePicture(FileChooser &chooser, Prompt &prompt, const QString &filter,
                                           const QString &folder)
{
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Open;
    request.title = u"Open"_s;
    request.filter = filter;
    request.folder = folder;
    const QString path = chooser.choose(request);
    if (path.isEmpty())
        return std::nullopt;
    return LoadChosenPicture(prompt, path);
}

std::optional<ChosenPicture> LoadChosenPicture(Prompt &prompt, const QString &path)
{
    // Only BMP and JPEG pictures can be turned into a still at Save, so
    // anything else is refused now rather than after the user's work.
    if (!IsPictureFileName(path)) {
        prompt.warning(u"The format can not be supported!"_s);
        return std::nullopt;
    }
    SourcePicture picture = LoadSourcePicture(path);
    switch (picture.status) {
    case SourcePicture::Status::Ok:
        return ChosenPicture{path, std::move(picture.image)};
    case SourcePicture::Status::WrongSize:
        prompt.warning(u"The width*height of picture is not 704*576! Can not open the picture!"_s);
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
    if (!LoadChosenPicture(prompt, picture))
        return {};
    return TransformPicture(picture, PictureBudget(banks));
}

bool ShowPicturePreview(const QString &data, QLabel &box, Prompt &prompt, QProgressBar *progress)
{
    const auto step = [progress](int percent) {
        if (progress) {
            progress->setValue(percent);
            progress->setVisible(percent < 100);
        }
    };
    step(0);
    QFile file(data);
    QImage picture;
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
    box.hide();
    box.setPixmap(QPixmap::fromImage(picture));
    box.show();
    return true;
}

qint64 PictureBudget(int banks)
{
    return std::max(0, banks) * ssu::kBankSize - datablock::kOverhead;
}

namespace {

// The save hook does not say into how many banks the still goes. Save uses
// the opened file's count and Save As the one it has just set; the smaller
// of the two always fits, at worst at a little less quality.
int logoBanks(const Documents &docs)
{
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
    host.wallpaperView()->setDialogs(prompt, chooser);
    host.logoView()->setDialogs(prompt, chooser);
    PictureHooks hooks;
    hooks.showPreview = [&host, &prompt](const QString &data, int kind) {
        return kind == ssu::Wallpaper ? host.wallpaperView()->showPreview(data, prompt)
                                      : host.logoView()->showPreview(data, kind, prompt);
    };
    // Save and Save As work on the document of the shown tab.
    hooks.transform = [&host](const QString &picture) {
        return host.wallpaperShown()
            ? host.wallpaperView()->transformPicture(picture, PictureBudget(kWallpaperBanks))
            : host.logoView()->transformPicture(picture, PictureBudget(logoBanks(host.documentState().docs)));
    };
    return hooks;
}
