// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "picturefitdialog.h"

#include <QImage>
#include <QWidget>

#include <optional>

class FileChooser;
class Prompt;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// "Wallpaper Edit": the wallpaper document's view, where the user chooses
// the picture a save turns into the wallpaper, and where an opened
// wallpaper is previewed.
class frmWPaper final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmWPaper)

public:
    explicit frmWPaper(QWidget *parent = nullptr);

    // Full path of the chosen wallpaper picture.
    QString strSrcName;

    bool hasChosenPicture() const;
    bool previewVisible() const;
    void setSelectEnabled(bool enabled);

    // The file dialog and the messages of "Select File"; until they are set
    // the button does nothing.
    void setDialogs(Prompt &prompt, FileChooser &chooser);
    // How a picture of another size is made 704 x 576 (tests); a dialog
    // with a preview by default.
    void setFitChooser(PictureFitChooser chooser) { m_askFit = std::move(chooser); }
    // "Select File": choose a picture of any format Qt reads; one of another
    // size than 704 x 576 is scaled or cropped.
    void selectFile();
    // Shows the still in the file stillFile in the preview box. False, after a
    // warning through prompt, when it does not decode.
    bool showPreview(const QString &stillFile, Prompt &prompt);
    // The still of picture in at most maxBytes, with the progress shown; the
    // path of its file, "" when it cannot be made.
    QString transformPicture(const QString &picture, qint64 maxBytes);

    // The chosen picture as it will be saved (704 x 576); null when none.
    QImage chosenImage() const;
    // Takes the picture at path (704 x 576) as chosen, as Select File does;
    // false when it cannot be read.
    bool setChosenPicture(const QString &path);

    // A document discarded, or prepared for a new file.
    void clearDocument();
    void prepareDocument();

Q_SIGNALS:
    // A picture was chosen: the wallpaper (file type 4) has changes to save.
    void modified(int fileType);

private:
    void emptyPictures();

    QLineEdit *m_txtPic;
    QPushButton *m_cmdOpen;
    QLabel *m_imgPic;
    QLabel *m_picPreview;
    QLabel *m_lblPic;
    QProgressBar *m_progress;
    Prompt *m_prompt = nullptr;
    FileChooser *m_chooser = nullptr;
    PictureFitChooser m_askFit;
    // How the chosen picture is made 704 x 576, when it is another size.
    std::optional<PictureFit> m_fit;
};
