/*
 * Builds the wallpaper view: a read-only path field, a select button that starts disabled, and
 * three 704 x 576 labels that share one grid cell. These are a framed "Picture Preview"
 * placeholder, which shows at first, and the picture and preview labels, which start hidden.
 * emptyPictures returns to the placeholder and clears strSrcName. clearDocument and
 * prepareDocument both call it and differ only in whether the select button ends up disabled or
 * enabled.
 */
#include "frmwpaper.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

frmWPaper::frmWPaper(QWidget *parent)
    : QWidget(parent)
    , m_txtPic(new QLineEdit(this))
    , m_cmdOpen(new QPushButton(u"Select File"_s, this))
    , m_imgPic(new QLabel(this))
    , m_picPreview(new QLabel(this))
    , m_lblPic(new QLabel(u"Picture Preview"_s, this))
{
    setObjectName(u"frmWPaper"_s);
    setWindowTitle(u"Wallpaper Edit"_s);
    m_txtPic->setObjectName(u"txtPic"_s);
    m_txtPic->setReadOnly(true);
    m_cmdOpen->setObjectName(u"cmdOpen"_s);
    m_cmdOpen->setEnabled(false);
    m_imgPic->setObjectName(u"imgPic"_s);
    m_picPreview->setObjectName(u"picPreview"_s);
    m_lblPic->setObjectName(u"lblPic"_s);
    m_lblPic->setAlignment(Qt::AlignCenter);
    // Scaled contents stretch any pixmap to the fixed screen size.
    for (QLabel *picture : {m_imgPic, m_picPreview}) {
        picture->setFixedSize(704, 576);
        picture->setScaledContents(true);
        picture->hide();
    }
    m_lblPic->setFixedSize(704, 576);
    m_lblPic->setFrameShape(QFrame::StyledPanel);

    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(u"Select a 704*576 picture:"_s, this), 0, 0);
    layout->addWidget(m_txtPic, 0, 1);
    layout->addWidget(m_cmdOpen, 0, 2);
    // The placeholder, the picture and the preview all occupy row 1 across three columns.
    // Visibility decides which one the user sees.
    layout->addWidget(m_lblPic, 1, 0, 1, 3, Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(m_imgPic, 1, 0, 1, 3, Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(m_picPreview, 1, 0, 1, 3, Qt::AlignLeft | Qt::AlignTop);
    layout->setRowStretch(2, 1);
    layout->setColumnStretch(3, 1);
}

bool frmWPaper::hasChosenPicture() const
{
    // Only the field's text is checked. strSrcName is not consulted.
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

void frmWPaper::emptyPictures()
{
    m_txtPic->clear();
    strSrcName.clear();
    m_imgPic->clear();
    m_picPreview->clear();
    m_imgPic->hide();
    m_picPreview->hide();
    // Brings the placeholder back once both picture labels are hidden again.
    m_lblPic->show();
}

void frmWPaper::clearDocument()
{
    emptyPictures();
    m_cmdOpen->setEnabled(false);
}

void frmWPaper::prepareDocument()
{
    emptyPictures();
    m_cmdOpen->setEnabled(true);
}
