// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmnew.h"
#include "shell/newfile.h"

#include "state/stbinfo.h"
#include "platform/prompt.h"
#include "ssu/ssuheader.h"
#include "widgets/named.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Makes a named radio button with its caption.
QRadioButton *option(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = named<QRadioButton>(name, parent);
    button->setText(text);
    return button;
}

// A header text the user has typed stays; only empty boxes take the
// receiver's.
void fillIfEmpty(QLineEdit *box, const QString &receiverText)
{
    if (box->text().isEmpty())
        box->setText(receiverText);
}

} // namespace

// A three-page wizard: file kind, header texts, then banks. Next moves through the pages and
// finishes on the last one, and Previous walks back. The chosen kind fixes which bank boxes may be
// edited.
frmNew::frmNew(Prompt &prompt, const STBInfo &receiver, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_prompt(prompt)
    , m_receiver(receiver)
    , m_pages(named<QStackedWidget>(u"stkPages"_s, this))
    , m_typePage(named<QGroupBox>(u"frmFileType"_s, m_pages))
    , m_optDatabase(option(u"optDatabase"_s, u"DVB-S Database"_s, m_typePage))
    , m_optDefDatabase(option(u"optDefDatabase"_s, u"DVB-S Default Database"_s, m_typePage))
    , m_optLogo(option(u"optLogo"_s, u"STB Logo"_s, m_typePage))
    , m_logoType(named<QGroupBox>(u"frmLogoType"_s, m_typePage))
    , m_optPowerOn(option(u"optPowerOn"_s, u"Power On"_s, m_logoType))
    , m_optTV(option(u"optTV"_s, u"TV"_s, m_logoType))
    , m_optRadio(option(u"optRadio"_s, u"Radio"_s, m_logoType))
    , m_optWallpaper(option(u"optWallpaper"_s, u"STB Wallpaper"_s, m_typePage))
    , m_header(wizardpages::makeHeaderPage(m_pages))
    , m_banks(wizardpages::makeBankPage(m_pages, u"Banks Number:"_s))
    , m_buttons(wizardpages::makeButtons(this))
{
    setWindowTitle(u"Create Wizard"_s);
    setModal(true);

    // Left to themselves, radio buttons count every button nested anywhere
    // in their frame as one group, so choosing a logo type would clear the
    // kind. Explicit groups keep the two choices apart.
    auto *kinds = new QButtonGroup(this);
    for (QRadioButton *kind : {m_optDatabase, m_optDefDatabase, m_optLogo, m_optWallpaper})
        kinds->addButton(kind);
    auto *logoKinds = new QButtonGroup(this);
    for (QRadioButton *kind : {m_optPowerOn, m_optTV, m_optRadio})
        logoKinds->addButton(kind);

    m_typePage->setTitle(u"Select File Type"_s);
    m_logoType->setTitle(u"Logo Type"_s);
    auto *logoTypes = new QHBoxLayout(m_logoType);
    for (QRadioButton *kind : {m_optPowerOn, m_optTV, m_optRadio})
        logoTypes->addWidget(kind);
    logoTypes->addStretch(1);

    auto *types = new QVBoxLayout(m_typePage);
    types->addWidget(m_optDatabase);
    types->addWidget(m_optDefDatabase);
    types->addWidget(m_optLogo);
    // Under "STB Logo", indented as its sub-choice.
    auto *logoRow = new QHBoxLayout;
    // The indent is the radio indicator's width plus its label spacing, so the logo-type box lines
    // up with the "STB Logo" text.
    logoRow->addSpacing(style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth)
                        + style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing));
    logoRow->addWidget(m_logoType);
    types->addLayout(logoRow);
    types->addWidget(m_optWallpaper);
    types->addStretch(1);

    m_pages->addWidget(m_typePage);
    m_pages->addWidget(m_header.frame);
    m_pages->addWidget(m_banks.frame);

    auto *outer = new QVBoxLayout(this);
    outer->addWidget(m_pages);
    outer->addLayout(m_buttons.row);
    // The dialog keeps the size its layout asks for.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    // The logo-type box is usable only while "STB Logo" is chosen.
    connect(m_optLogo, &QRadioButton::toggled, m_logoType, &QWidget::setEnabled);
    connect(m_buttons.cancel, &QPushButton::clicked, this, &frmNew::reject);
    connect(m_buttons.previous, &QPushButton::clicked, this, &frmNew::previous);
    connect(m_buttons.next, &QPushButton::clicked, this, &frmNew::next);

    m_optDatabase->setChecked(true);
    m_optPowerOn->setChecked(true);
    // Checking Database does not toggle the logo option, so the logo box is turned off here by
    // hand.
    m_logoType->setEnabled(false);
    m_banks.bankNumber->setText(u"0"_s);
    m_banks.backup->setChecked(false);
    showPage(m_typePage, false);
    m_buttons.previous->setEnabled(false);
}

// Escape and the close button also end here, since QDialog calls reject for them. A cancelled
// wizard leaves an empty NewFileInfo.
void frmNew::reject()
{
    m_NewFileInfo = NewFileInfo{};
    m_bCancel = true;
    QDialog::reject();
}

void frmNew::showEvent(QShowEvent *event)
{
    // Centring runs after the base class has shown the dialog, once its fixed size is known.
    QDialog::showEvent(event);
    wizardpages::centreOnScreen(this);
}

void frmNew::showPage(QWidget *page, bool last)
{
    m_pages->setCurrentWidget(page);
    // The last page's Next button reads Finish.
    m_buttons.next->setText(last ? wizardpages::kFinishCaption : wizardpages::kNextCaption);
}

void frmNew::next()
{
    // Previous is enabled on every Next, including a refused one.
    m_buttons.previous->setEnabled(true);
    QWidget *shown = m_pages->currentWidget();
    if (shown == m_typePage)
        showHeaderPage();
    else if (shown == m_header.frame)
        showBankPage();
    else
        finish();
}

void frmNew::previous()
{
    if (m_pages->currentWidget() == m_banks.frame) {
        showPage(m_header.frame, false);
    } else if (m_pages->currentWidget() == m_header.frame) {
        showPage(m_typePage, false);
        // Back on the first page, there is nothing left to go back to.
        m_buttons.previous->setEnabled(false);
    }
}

void frmNew::showHeaderPage()
{
    showPage(m_header.frame, false);
    const STBInfo &receiver = m_receiver;
    // Coming from the kind page, only empty header boxes take the receiver's texts.
    fillIfEmpty(m_header.vendorName, receiver.vendorName);
    fillIfEmpty(m_header.chipType, receiver.chipName);
    fillIfEmpty(m_header.productModel, receiver.productModel);
    fillIfEmpty(m_header.version, receiver.softwareVersion);
    // The kind is read here, as the kind page is left, and the bank values are reset for it.
    m_fileType = chosenFileType();
    setUpForKind();
}

void frmNew::showBankPage()
{
    // A refused header keeps the page, warns, and puts focus in the box at fault.
    if (const auto refusal = wizard::checkNewHeader(m_header.texts())) {
        m_prompt.warning(refusal->message);
        wizardpages::focusBox(m_header.box(refusal->box));
        return;
    }
    showPage(m_banks.frame, true);
}

void frmNew::finish()
{
    // The banks are checked against the chosen kind before anything is returned.
    if (const auto refusal = wizard::checkNewBanks(m_fileType, m_banks.texts())) {
        m_prompt.warning(refusal->message);
        wizardpages::focusBox(m_banks.box(refusal->box));
        return;
    }
    NewFileInfo info;
    info.fileType = m_fileType;
    info.vendorName = m_header.vendorName->text();
    info.chipName = m_header.chipType->text();
    info.productModel = m_header.productModel->text();
    info.softwareVersion = m_header.version->text();
    info.startBank = wizardpages::numberOf(m_banks.startBank);
    info.bankOffset = wizardpages::numberOf(m_banks.bankOffset);
    info.systemType = m_header.sysType->currentIndex();
    info.dbVersion = wizardpages::numberOf(m_banks.dbVersion);
    info.bankCount = wizardpages::numberOf(m_banks.bankNumber);
    // The backup check box becomes 1 when checked and 0 otherwise.
    info.backupFlag = m_banks.backup->isChecked() ? 1 : 0;
    m_NewFileInfo = info;
    m_bCancel = false;
    accept();
}

// The four kinds come first. A logo's type is read only when none of them is checked: TV and Radio
// are checked in turn, and Power On is the fallback.
int frmNew::chosenFileType() const
{
    if (m_optDatabase->isChecked())
        return ssu::Database;
    if (m_optDefDatabase->isChecked())
        return ssu::DefaultDatabase;
    if (m_optWallpaper->isChecked())
        return ssu::Wallpaper;
    if (m_optTV->isChecked())
        return ssu::TvLogo;
    if (m_optRadio->isChecked())
        return ssu::RadioLogo;
    return ssu::PowerOnLogo;
}

// Every box's value and whether it may be edited are set for each kind, so
// that going back and choosing another kind leaves nothing of the first
// behind. The texts of the header page are the user's and are kept.
void frmNew::setUpForKind()
{
    const bool database = m_fileType == ssu::Database;
    const bool wallpaper = m_fileType == ssu::Wallpaper;
    // Only the logos and the wallpaper count as pictures, so only they let the system type be
    // chosen.
    const bool picture = !database && m_fileType != ssu::DefaultDatabase;
    const newfile::Offer offer = newfile::OfferFor(m_fileType, m_receiver);

    m_header.sysType->setCurrentIndex(offer.systemType);
    m_header.sysType->setEnabled(picture);
    m_banks.startBank->setText(offer.banks.startBank);
    m_banks.bankOffset->setText(offer.banks.bankOffset);
    // The bank offset can be edited for every kind but Database and Wallpaper. The database
    // version and backup can be edited only for Database, and the bank count for all but
    // Wallpaper.
    m_banks.bankOffset->setEnabled(!database && !wallpaper);
    m_banks.dbVersion->setText(offer.banks.dbVersion);
    m_banks.dbVersion->setEnabled(database);
    m_banks.bankNumber->setText(offer.banks.bankNumber);
    m_banks.bankNumber->setEnabled(!wallpaper);
    m_banks.backup->setChecked(offer.backup);
    m_banks.backup->setEnabled(database);
}
