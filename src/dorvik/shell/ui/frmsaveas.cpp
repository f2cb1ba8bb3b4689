// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmsaveas.h"

#include "state/stbinfo.h"
#include "platform/prompt.h"
#include "ssu/ssuheader.h"
#include "widgets/named.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

// Only a title and a close button are asked for in the window hints. The pages start on the header
// page with Previous disabled; next() and previous() move between pages.
frmSaveAs::frmSaveAs(Prompt &prompt, const STBInfo &receiver, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_prompt(prompt)
    , m_receiver(receiver)
    , m_pages(named<QStackedWidget>(u"stkPages"_s, this))
    , m_header(wizardpages::makeHeaderPage(m_pages))
    , m_databasePage(named<QGroupBox>(u"frmDatabase"_s, m_pages))
    , m_optSaveDb(named<QRadioButton>(u"optSaveDb"_s, m_databasePage))
    , m_optSaveDefDb(named<QRadioButton>(u"optSaveDefDb"_s, m_databasePage))
    , m_banks(wizardpages::makeBankPage(m_pages, u"Bank Number:"_s))
    , m_buttons(wizardpages::makeButtons(this))
{
    setWindowTitle(u"Save As Wizard"_s);
    setModal(true);

    m_databasePage->setTitle(u"Select Database File Type"_s);
    m_optSaveDb->setText(u"Save as Database"_s);
    m_optSaveDefDb->setText(u"Save as Default Database"_s);
    auto *kinds = new QVBoxLayout(m_databasePage);
    kinds->addWidget(m_optSaveDb);
    kinds->addWidget(m_optSaveDefDb);
    kinds->addStretch(1);

    // The stack's order does not decide the way through the pages: next() and previous() compare
    // the current widget with each page, so a new page needs both taught about it.
    m_pages->addWidget(m_header.frame);
    m_pages->addWidget(m_databasePage);
    m_pages->addWidget(m_banks.frame);

    auto *outer = new QVBoxLayout(this);
    outer->addWidget(m_pages);
    outer->addLayout(m_buttons.row);
    // The dialog takes its layout's size and cannot be resized by the user; it is sized to fit its
    // largest page.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_buttons.cancel, &QPushButton::clicked, this, &frmSaveAs::reject);
    connect(m_buttons.previous, &QPushButton::clicked, this, &frmSaveAs::previous);
    connect(m_buttons.next, &QPushButton::clicked, this, &frmSaveAs::next);
    // Lets eventFilter check Bank Offset each time focus leaves it.
    m_banks.bankOffset->installEventFilter(this);

    m_optSaveDb->setChecked(true);
    // Only a database has a version of its own; choosing "Save as Database"
    // enables the box.
    m_banks.dbVersion->setEnabled(false);
    showPage(m_header.frame, false);
    m_buttons.previous->setEnabled(false);
}

// The switch weeds out unknown types before any box is touched, so a false return leaves the pages
// as they were. Only the three logo kinds take an offset from the receiver.
bool frmSaveAs::setUpFor(int fileType)
{
    const STBInfo &receiver = m_receiver;
    qint64 logoOffset = 0;
    switch (fileType) {
    case ssu::Wallpaper:
    case ssu::DefaultDatabase:
    case ssu::Database:
        break;
    case ssu::PowerOnLogo:
        logoOffset = receiver.powerOnLogoOffset;
        break;
    case ssu::TvLogo:
        logoOffset = receiver.tvLogoOffset;
        break;
    case ssu::RadioLogo:
        logoOffset = receiver.radioLogoOffset;
        break;
    default:
        return false;
    }
    m_filetype = fileType;

    m_header.vendorName->setText(receiver.vendorName);
    m_header.chipType->setText(receiver.chipName);
    m_header.productModel->setText(receiver.productModel);
    m_header.version->setText(receiver.softwareVersion);
    // Index 0 is the first System Type entry, DVB-S by the meaning given for m_dbtype.
    m_header.sysType->setCurrentIndex(0);

    // Wallpaper: bank count fixed at 1 and both it and the backup box disabled; leaveHeaderPage
    // later disables the offset too.
    if (fileType == ssu::Wallpaper) {
        // The library writes a wallpaper into its own banks; the count is
        // not the user's to choose.
        wizardpages::showNumber(m_banks.startBank, receiver.wallpaperStart);
        wizardpages::showNumber(m_banks.bankOffset, 0);
        wizardpages::showNumber(m_banks.dbVersion, 0);
        wizardpages::showNumber(m_banks.bankNumber, 1);
        m_banks.bankNumber->setEnabled(false);
        m_banks.backup->setEnabled(false);
    } else if (isDatabaseKind()) {
        // The database page fills the rest once the user has chosen between
        // database and default database.
        const bool database = fileType == ssu::Database;
        wizardpages::showNumber(m_banks.startBank, database ? receiver.dbStart : receiver.shareStart);
        wizardpages::showNumber(m_banks.bankOffset, database ? 0 : receiver.defaultDbOffset);
        wizardpages::showNumber(m_banks.dbVersion, receiver.dbVersion);
        // A database file keeps System Type at the prefilled entry. Bank count and backup are left
        // to leaveDatabasePage.
        m_header.sysType->setEnabled(false);
    } else {
        // Logos go in the shared area, each at its own offset within it.
        wizardpages::showNumber(m_banks.startBank, receiver.shareStart);
        wizardpages::showNumber(m_banks.bankOffset, logoOffset);
        wizardpages::showNumber(m_banks.dbVersion, 0);
        wizardpages::showNumber(m_banks.bankNumber, receiver.shareBanks);
        m_banks.backup->setEnabled(false);
    }
    return true;
}

void frmSaveAs::offerFileHeader(const QString &vendor, const QString &chip, const QString &model,
                                const QString &version)
{
    // Any one non-empty box stops the whole offer, so texts from the receiver and from the file
    // are never mixed; the four are replaced together only when all four are empty.
    for (const QLineEdit *box : {m_header.vendorName, m_header.chipType, m_header.productModel, m_header.version})
        if (!box->text().isEmpty())
            return;
    m_header.vendorName->setText(vendor);
    m_header.chipType->setText(chip);
    m_header.productModel->setText(model);
    m_header.version->setText(version);
}

void frmSaveAs::reject()
{
    // Set before the base reject, so Escape and closing the window, which both end up here, also
    // mark the wizard as cancelled; finish() clears it just before accept().
    m_Cancel = true;
    QDialog::reject();
}

void frmSaveAs::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred after the base show, once the window's size is settled.
    wizardpages::centreOnScreen(this);
}

// Leaving Bank Offset with a long text is refused on the spot. Switching to
// another window is not leaving it, and neither is cancelling the wizard.
bool frmSaveAs::eventFilter(QObject *watched, QEvent *event)
{
    // Focus leaving while the dialog is not shown, for example after it has closed, is not
    // checked.
    if (watched == m_banks.bankOffset && event->type() == QEvent::FocusOut && isVisible()) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Losing focus because another window became active or a popup opened (such as a combo box
        // list) does not count as leaving the box.
        const bool leftWindow = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
        // During the focus-out, focusWidget() is the widget taking focus, so pressing Cancel with
        // a long offset does not raise the message.
        if (!leftWindow && QApplication::focusWidget() != m_buttons.cancel
            && m_banks.bankOffset->text().size() > wizard::kMostBankOffsetChars) {
            m_prompt.plain(u"Offset value is too big!"_s);
            // The event is not consumed, so focus first leaves and is then pulled back here; the
            // user stays in the box until the text is short enough.
            m_banks.bankOffset->setFocus(Qt::OtherFocusReason);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmSaveAs::showPage(QWidget *page, bool last)
{
    m_pages->setCurrentWidget(page);
    // The last page shows the Finish caption on the same button; next() tells Next from Finish by
    // the page shown, not by the caption.
    m_buttons.next->setText(last ? wizardpages::kFinishCaption : wizardpages::kNextCaption);
}

bool frmSaveAs::isDatabaseKind() const
{
    return m_filetype == ssu::Database || m_filetype == ssu::DefaultDatabase;
}

void frmSaveAs::next()
{
    // Any page other than the header and database pages is taken to be the bank page, whose Next
    // is Finish.
    QWidget *shown = m_pages->currentWidget();
    if (shown == m_header.frame)
        leaveHeaderPage();
    else if (shown == m_databasePage)
        leaveDatabasePage();
    else
        finish();
}

void frmSaveAs::previous()
{
    const bool fromBanks = m_pages->currentWidget() == m_banks.frame;
    // From the bank page a database kind goes back to the database page and Previous stays
    // enabled; every other case returns to the header page, which has nothing before it.
    if (fromBanks && isDatabaseKind()) {
        showPage(m_databasePage, false);
        return;
    }
    showPage(m_header.frame, false);
    m_buttons.previous->setEnabled(false);
}

void frmSaveAs::leaveHeaderPage()
{
    // A refusal names the message and the box at fault; the page stays and focus goes to that box.
    if (const auto refusal = wizard::checkSaveAsHeader(m_header.texts())) {
        m_prompt.warning(refusal->message);
        wizardpages::focusBox(m_header.box(refusal->box));
        return;
    }
    if (isDatabaseKind()) {
        (m_filetype == ssu::Database ? m_optSaveDb : m_optSaveDefDb)->setChecked(true);
        showPage(m_databasePage, false);
    } else {
        showPage(m_banks.frame, true);
        // A wallpaper's offset is fixed at 0; the other kinds keep the box as it was.
        if (m_filetype == ssu::Wallpaper)
            m_banks.bankOffset->setEnabled(false);
    }
    m_buttons.previous->setEnabled(true);
}

// The choice made here decides every box of the Information page, so they are
// filled afresh each time the user passes this page.
void frmSaveAs::leaveDatabasePage()
{
    const STBInfo &receiver = m_receiver;
    const bool database = m_optSaveDb->isChecked();
    // For example with Default Database chosen: start bank shareStart, offset defaultDbOffset
    // (editable), version 0 (disabled), bank count shareBanks, backup cleared and disabled.
    wizardpages::showNumber(m_banks.startBank, database ? receiver.dbStart : receiver.shareStart);
    wizardpages::showNumber(m_banks.bankOffset, database ? 0 : receiver.defaultDbOffset);
    m_banks.bankOffset->setEnabled(!database);
    wizardpages::showNumber(m_banks.dbVersion, database ? receiver.dbVersion : 0);
    m_banks.dbVersion->setEnabled(database);
    wizardpages::showNumber(m_banks.bankNumber, database ? receiver.dbBanks : receiver.shareBanks);
    m_banks.bankNumber->setEnabled(true);
    // Backup is ticked only for a database, and only when the receiver's backupFlag is exactly 1.
    m_banks.backup->setChecked(database && receiver.backupFlag == 1);
    m_banks.backup->setEnabled(database);
    // m_filetype stays a database kind either way, so previous() still returns to this page.
    m_filetype = database ? ssu::Database : ssu::DefaultDatabase;
    showPage(m_banks.frame, true);
}

void frmSaveAs::finish()
{
    // The bank rules depend on the kind, so m_filetype, as possibly changed by leaveDatabasePage,
    // goes with the texts.
    if (const auto refusal = wizard::checkSaveAsBanks(m_filetype, m_banks.texts())) {
        m_prompt.warning(refusal->message);
        wizardpages::focusBox(m_banks.box(refusal->box));
        return;
    }
    m_vender = m_header.vendorName->text();
    m_chip = m_header.chipType->text();
    m_productmodel = m_header.productModel->text();
    m_version = m_header.version->text();
    // The results are read only once every check has passed; on a refusal the members keep their
    // earlier values.
    m_startbank = wizardpages::numberOf(m_banks.startBank);
    m_Offset = wizardpages::numberOf(m_banks.bankOffset);
    m_BankNum = wizardpages::numberOf(m_banks.bankNumber);
    m_dbversion = wizardpages::numberOf(m_banks.dbVersion);
    // The backup box is stored as 1 or 0, the form the header member expects.
    m_DBBackup = m_banks.backup->isChecked() ? 1 : 0;
    m_dbtype = m_header.sysType->currentIndex();
    // Cleared before accept() so a caller testing m_Cancel after exec() sees a finished wizard.
    m_Cancel = false;
    accept();
}
