// SPDX-License-Identifier: GPL-3.0-or-later
#include "picturefitdialog.h"

#include "fittedpicture.h"
#include "pictures/mpegstill.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

// The original picture is kept so that every change of option fits it afresh, rather than fitting
// the previous result.
PictureFitDialog::PictureFitDialog(const QImage &picture, const QString &fileName, QWidget *parent)
    : QDialog(parent)
    , m_picture(picture)
    , m_scale(new QRadioButton(this))
    , m_crop(new QRadioButton(this))
    , m_preview(new FittedPicture(this))
{
    setObjectName(u"frmPictureFit"_s);
    setWindowTitle(u"Picture Size"_s);
    const QString needed = PictureSizeText(QSize(mpegstill::kWidth, mpegstill::kHeight));
    // With an 800 x 600 file this reads "... is 800*600; the receiver's screen takes 704*576 ...".
    auto *text = new QLabel(u"The picture "_s + fileName + u" is "_s + PictureSizeText(picture.size())
                                + u"; the receiver's screen takes "_s + needed + u". Take it made "_s + needed
                                + u" as shown below?"_s,
                            this);
    text->setObjectName(u"lblFitText"_s);
    text->setWordWrap(true);
    m_scale->setObjectName(u"optScale"_s);
    m_scale->setText(u"&Scale to "_s + needed + u" (all of the picture, its shape changed)"_s);
    m_crop->setObjectName(u"optCrop"_s);
    m_crop->setText(u"&Crop to "_s + needed + u" (its shape kept, the edges cut off)"_s);
    m_preview->setObjectName(u"picFitPreview"_s);
    m_preview->setFrameShape(QFrame::StyledPanel);
    // Half size leaves room on a small screen; the picture is shown whole.
    m_preview->setMinimumSize(mpegstill::kWidth / 2, mpegstill::kHeight / 2);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(u"cmdOK"_s);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(u"cmdCancel"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(m_scale);
    layout->addWidget(m_crop);
    // Stretch factor 1 gives any extra dialog height to the preview.
    layout->addWidget(m_preview, 1);
    layout->addWidget(buttons);
    // toggled fires for the button turning off as well as the one turning on. Acting only on "on"
    // refits once per change.
    for (QRadioButton *option : {m_scale, m_crop})
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                updatePreview();
        });
    // setFit also calls updatePreview itself, so a preview exists even when checking the option
    // raises no toggled signal.
    setFit(SuggestedFit(picture.size()));
}

PictureFit PictureFitDialog::fit() const
{
    // Anything but Crop checked reads as Scale, including neither option being checked.
    return m_crop->isChecked() ? PictureFit::Crop : PictureFit::Scale;
}

void PictureFitDialog::setFit(PictureFit fit)
{
    (fit == PictureFit::Crop ? m_crop : m_scale)->setChecked(true);
    updatePreview();
}

void PictureFitDialog::updatePreview()
{
    m_result = FitPicture(m_picture, fit());
    m_preview->setPixmap(QPixmap::fromImage(m_result));
}

PictureFitChooser PictureFitAsker(QWidget *parent)
{
    // Each call builds a modal dialog over parent and destroys it on return. The message shows
    // only the file name, and Cancel gives no value.
    return [parent](const QImage &picture, const QString &path) -> std::optional<PictureFit> {
        PictureFitDialog dialog(picture, QFileInfo(path).fileName(), parent);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.fit();
    };
}
