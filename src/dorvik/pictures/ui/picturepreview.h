// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>

#include <optional>

class FileChooser;
class PictureHost;
class Prompt;
class QLabel;
class QProgressBar;
struct PictureHooks;

// The file dialog filters of "Select File".
inline constexpr char16_t kPictureFilter[] = u"Bitmap files(*.bmp)|*.bmp|Jpeg files(*.jpg)|*.jpg";
inline constexpr char16_t kPictureOrAnyFilter[] =
    u"Bitmap files(*.bmp)|*.bmp|Jpeg files(*.jpg)|*.jpg|All files(*.*)|*.*";

// "Select File" of the picture views: asks for a picture and loads it. Empty
// when the user cancelled, or when the picture is no 704 x 576 BMP or JPEG
// (the message has then been shown).
struct ChosenPicture {
    QString path;
    QImage image;
};
std::optional<ChosenPicture> ChoosePicture(FileChooser &chooser, Prompt &prompt, const QString &filter,
                                           const QString &folder);

// The picture at path, checked as "Select File" checks it: empty after the
// message when it is no 704 x 576 BMP or JPEG.
std::optional<ChosenPicture> LoadChosenPicture(Prompt &prompt, const QString &path);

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
