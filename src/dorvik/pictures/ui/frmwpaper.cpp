// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmwpaper.h"

#include "fittedpicture.h"
#include "picturepreview.h"
#include "pictures/mpegstill.h"
#include "pictures/picturefit.h"
#include "ssu/ssuheader.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

// Three FittedPictures share one grid cell: m_lblPic is a captioned placeholder, m_imgPic the
// chosen picture and m_picPreview a decoded still. The methods keep only one of them visible.
frmWPaper::frmWPaper(QWidget *parent)
    : QWidget(parent)
    , m_txtPic(new QLineEdit(this))
    , m_cmdOpen(new QPushButton(u"Select File"_s, this))
    , m_imgPic(new FittedPicture(this))
    , m_picPreview(new FittedPicture(this))
    , m_lblPic(new FittedPicture(this))
    , m_progress(new QProgressBar(this))
{
    setObjectName(u"frmWPaper"_s);
    setWindowTitle(u"Wallpaper Edit"_s);
    m_txtPic->setObjectName(u"txtPic"_s);
    m_txtPic->setReadOnly(true);
    m_cmdOpen->setObjectName(u"cmdOpen"_s);
    // Stays disabled until prepareDocument enables it for an open wallpaper document.
    m_cmdOpen->setEnabled(false);
    m_imgPic->setObjectName(u"imgPic"_s);
    m_picPreview->setObjectName(u"picPreview"_s);
    m_lblPic->setObjectName(u"lblPic"_s);
    // With no pixmap, FittedPicture falls back to QLabel painting, so this caption shows centred
    // inside the frame.
    m_lblPic->setAlignment(Qt::AlignCenter);
    m_progress->setObjectName(u"ProgressBar"_s);
    m_progress->setRange(0, 100);
    m_progress->hide();
    for (QLabel *picture : {m_imgPic, m_picPreview})
        picture->hide();
    m_lblPic->setText(u"Picture Preview"_s);
    m_lblPic->setFrameShape(QFrame::StyledPanel);

    auto *layout = new QGridLayout(this);
    auto *caption = new QLabel(u"Select a 704*576 picture:"_s, this);
    caption->setBuddy(m_txtPic);
    layout->addWidget(caption, 0, 0);
    layout->addWidget(m_txtPic, 0, 1);
    layout->addWidget(m_cmdOpen, 0, 2);
    layout->addWidget(m_lblPic, 1, 0, 1, 3, Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(m_imgPic, 1, 0, 1, 3, Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(m_picPreview, 1, 0, 1, 3, Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(m_progress, 2, 0, 1, 3);
    layout->setRowStretch(3, 1);
    layout->setColumnStretch(3, 1);
    connect(m_cmdOpen, &QPushButton::clicked, this, &frmWPaper::selectFile);
    // The default asks with a dialog over this view. setFitChooser can replace it afterwards.
    m_askFit = PictureFitAsker(this);
}

bool frmWPaper::hasChosenPicture() const
{
    // Reads the path field, which selectFile and setChosenPicture fill and emptyPictures clears.
    return !m_txtPic->text().isEmpty();
}

bool frmWPaper::previewVisible() const
{
    return !m_picPreview->isHidden();
}

void frmWPaper::setSelectEnabled(bool enabled)
{
    m_cmdOpen->setEnabled(enabled);
}

void frmWPaper::setDialogs(Prompt &prompt, FileChooser &chooser)
{
    m_prompt = &prompt;
    m_chooser = &chooser;
}

void frmWPaper::selectFile()
{
    if (!m_prompt || !m_chooser)
        return;
    // The dialog opens in the folder of the previous choice, if any.
    const QString folder = strSrcName.isEmpty() ? QString() : QFileInfo(strSrcName).absolutePath();
    // PictureFilter(false) leaves "All files" out of the dialog.
    const auto chosen = ChoosePicture(*m_chooser, *m_prompt, PictureFilter(false), folder, m_askFit);
    if (!chosen)
        return;
    // m_fit is empty for a picture already 704 x 576, so transformPicture passes no fit for it.
    m_fit = chosen->fit;
    m_picPreview->hide();
    m_lblPic->hide();
    m_imgPic->setPixmap(QPixmap::fromImage(chosen->image));
    m_imgPic->show();
    m_txtPic->setText(chosen->path);
    strSrcName = chosen->path;
    Q_EMIT modified(ssu::Wallpaper);
}

QImage frmWPaper::chosenImage() const
{
    // Comes from the shown pixmap, not the file, and is null when no picture is chosen, even while
    // a preview is shown.
    return strSrcName.isEmpty() ? QImage() : m_imgPic->pixmap().toImage();
}

bool frmWPaper::setChosenPicture(const QString &path)
{
    const QImage image(path);
    if (image.isNull())
        return false;
    // Unlike selectFile, this keeps no fit and emits no modified signal.
    m_fit.reset();
    m_picPreview->hide();
    m_lblPic->hide();
    m_imgPic->setPixmap(QPixmap::fromImage(image));
    m_imgPic->show();
    m_txtPic->setText(path);
    strSrcName = path;
    return true;
}

bool frmWPaper::showPreview(const QString &stillFile, Prompt &prompt)
{
    if (!ShowPicturePreview(stillFile, *m_picPreview, prompt, m_progress))
        return false;
    // The chosen picture and the placeholder are hidden only when the still decodes. On failure
    // the view is left as it was.
    m_imgPic->hide();
    m_lblPic->hide();
    return true;
}

QString frmWPaper::transformPicture(const QString &picture, qint64 maxBytes)
{
    m_progress->setValue(0);
    m_progress->show();
    // The fit from the dialog is reused only for the same file that was chosen. Any other path
    // converts with no fit given.
    const PictureFit *how = picture == strSrcName && m_fit ? &*m_fit : nullptr;
    const QString still = TransformPicture(
        picture, maxBytes, [this](int percent) { m_progress->setValue(percent); }, how);
    m_progress->hide();
    return still;
}

void frmWPaper::emptyPictures()
{
    m_txtPic->clear();
    strSrcName.clear();
    m_fit.reset();
    m_imgPic->clear();
    m_picPreview->clear();
    m_imgPic->hide();
    m_picPreview->hide();
    // The placeholder caption returns whenever both pictures are emptied.
    m_lblPic->show();
}

void frmWPaper::clearDocument()
{
    emptyPictures();
    // clearDocument and prepareDocument differ only in whether Select File is left usable.
    m_cmdOpen->setEnabled(false);
}

void frmWPaper::prepareDocument()
{
    emptyPictures();
    m_cmdOpen->setEnabled(true);
}
