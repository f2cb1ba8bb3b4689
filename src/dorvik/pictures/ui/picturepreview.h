// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "picturefitdialog.h"

#include <QImage>
#include <QString>

#include <optional>

class FileChooser;
class PictureHost;
class Prompt;
class QLabel;
class QProgressBar;
struct PictureHooks;

// "Select File" of the picture views: asks for a picture and loads it. Empty
// when the user cancelled, or when the picture cannot be taken (the message
// has then been shown). A picture of another size than 704 x 576 is offered
// to askFit, and taken made to size as it answers; without askFit it is
// refused with the size message.
struct ChosenPicture {
    QString path;
    QImage image; // 704 x 576, fitted when fit is set
    std::optional<PictureFit> fit;
};
std::optional<ChosenPicture> ChoosePicture(FileChooser &chooser, Prompt &prompt, const QString &filter,
                                           const QString &folder, const PictureFitChooser &askFit = {});

// The picture at path, checked as "Select File" checks it.
std::optional<ChosenPicture> LoadChosenPicture(Prompt &prompt, const QString &path,
                                               const PictureFitChooser &askFit = {});

// The still of the picture at path for a file of banks flash banks, written
// to a data file whose path is returned (the caller removes it); "" when the
// picture is refused (after the message) or does not fit.
QString PictureDataFor(Prompt &prompt, const QString &picture, int banks);

// Shows the still in the file data in box, with progress on progress when
// given. False, after the "Displaying" warning, when it does not decode.
bool ShowPicturePreview(const QString &data, QLabel &box, Prompt &prompt, QProgressBar *progress = nullptr);

// The bytes a still may take in a file of banks flash banks: the banks less
// the verified block around the data.
qint64 PictureBudget(int banks);

// Plugs the picture support into the host's views (their file dialogs and
// messages) and gives the document commands' picture steps: the preview
// after Open and the conversion at Save.
PictureHooks ConnectPictures(PictureHost &host, Prompt &prompt, FileChooser &chooser);
