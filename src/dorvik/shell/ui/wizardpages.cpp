// SPDX-License-Identifier: GPL-3.0-or-later
#include "wizardpages.h"

#include "widgets/named.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace wizardpages {

namespace {

// Keeps a number box at the last text that fitted it: a keystroke or paste
// that makes the text unfit is undone at once, so 256 cannot be typed into a
// box that holds at most 255. An empty box is allowed, or the user could not
// clear a box to type a new value; the page's checks refuse it on leaving.
class TypingLimit final : public QObject {
public:
    TypingLimit(QLineEdit *box, qint64 most)
        : QObject(box)
        , m_box(box)
        , m_most(most)
        , m_good(box->text())
    {
        // textEdited comes before textChanged and only for the user's own
        // changes, so whatever reaches textChanged with the box still
        // holding it stands: the wizard's own values, which are not limited,
        // and the user's texts that fitted.
        connect(box, &QLineEdit::textEdited, this, &TypingLimit::edited);
        connect(box, &QLineEdit::textChanged, this, &TypingLimit::changed);
    }

private:
    void edited(const QString &text)
    {
        if (wizard::typingFits(text, m_most))
            return;
        // Put the cursor back where it was before the edit, as if the
        // characters just typed had never come.
        const qsizetype added = text.size() - m_good.size();
        const qsizetype cursor = std::clamp<qsizetype>(m_box->cursorPosition() - added, 0, m_good.size());
        m_box->setText(m_good);
        m_box->setCursorPosition(int(cursor));
    }

    void changed(const QString &text)
    {
        // A text the box no longer holds is the unfit one just undone.
        if (text == m_box->text())
            m_good = text;
    }

    QLineEdit *m_box;
    qint64 m_most;
    QString m_good;
};

QFormLayout *formOf(QGroupBox *frame)
{
    auto *form = new QFormLayout(frame);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return form;
}

void addRow(QFormLayout *form, const QString &labelName, const QString &text, QWidget *field)
{
    auto *label = named<QLabel>(labelName, field->parentWidget());
    label->setText(text);
    label->setBuddy(field);
    // One label column for both pages, so the boxes do not shift sideways
    // from page to page.
    const QStringList captions = {u"Software Version:"_s, u"Bank Offset(bytes):"_s, u"Database Version:"_s};
    int width = 0;
    for (const QString &caption : captions)
        width = std::max(width, label->fontMetrics().horizontalAdvance(caption));
    label->setMinimumWidth(width);
    form->addRow(label, field);
}

} // namespace

wizard::HeaderTexts HeaderPage::texts() const
{
    return {vendorName->text(), chipType->text(), productModel->text(), version->text()};
}

QLineEdit *HeaderPage::box(wizard::Box which) const
{
    switch (which) {
    case wizard::Box::VendorName:
        return vendorName;
    case wizard::Box::ChipName:
        return chipType;
    case wizard::Box::ProductModel:
        return productModel;
    case wizard::Box::SoftwareVersion:
        return version;
    default:
        return nullptr;
    }
}

HeaderPage makeHeaderPage(QWidget *parent)
{
    HeaderPage page{};
    page.frame = named<QGroupBox>(u"frmInfo"_s, parent);
    page.frame->setTitle(u"Header Infomation"_s);
    page.sysType = named<QComboBox>(u"cmbSysType"_s, page.frame);
    page.sysType->addItems({u"DVB-S"_s, u"DVB-T"_s, u"DVB-C"_s});
    page.sysType->setCurrentIndex(0);
    page.vendorName = named<QLineEdit>(u"txtVenderName"_s, page.frame);
    page.productModel = named<QLineEdit>(u"txtProductModel"_s, page.frame);
    page.chipType = named<QLineEdit>(u"txtChipType"_s, page.frame);
    page.version = named<QLineEdit>(u"txtVersion"_s, page.frame);

    // Room for the 16 characters a long header text may have. No length
    // limit on the boxes: the page's check says what is too long.
    const QFontMetrics metrics(page.frame->font());
    page.vendorName->setMinimumWidth(metrics.horizontalAdvance(u"M"_s.repeated(16)));

    QFormLayout *form = formOf(page.frame);
    addRow(form, u"lblSysType"_s, u"System Type:"_s, page.sysType);
    addRow(form, u"lblVenderName"_s, u"Vender Name:"_s, page.vendorName);
    addRow(form, u"lblProductModel"_s, u"Product Model:"_s, page.productModel);
    addRow(form, u"lblChipType"_s, u"Chip type:"_s, page.chipType);
    addRow(form, u"lblVersion"_s, u"Software Version:"_s, page.version);
    return page;
}

wizard::BankTexts BankPage::texts() const
{
    return {startBank->text(), bankOffset->text(), dbVersion->text(), bankNumber->text()};
}

QLineEdit *BankPage::box(wizard::Box which) const
{
    switch (which) {
    case wizard::Box::StartBank:
        return startBank;
    case wizard::Box::BankOffset:
        return bankOffset;
    case wizard::Box::DbVersion:
        return dbVersion;
    case wizard::Box::BankNumber:
        return bankNumber;
    default:
        return nullptr;
    }
}

BankPage makeBankPage(QWidget *parent, const QString &bankNumberLabel)
{
    BankPage page{};
    page.frame = named<QGroupBox>(u"frmInfo2"_s, parent);
    page.frame->setTitle(u"Information"_s);
    page.startBank = named<QLineEdit>(u"txtStartBank"_s, page.frame);
    page.bankOffset = named<QLineEdit>(u"txtBankOffset"_s, page.frame);
    page.dbVersion = named<QLineEdit>(u"txtDBVer"_s, page.frame);
    page.bankNumber = named<QLineEdit>(u"txtBankNum"_s, page.frame);
    page.backup = named<QCheckBox>(u"chkBackup"_s, page.frame);
    page.backup->setText(u"Database Has Backup Bank"_s);

    new TypingLimit(page.startBank, wizard::kMostByteValue);
    new TypingLimit(page.bankOffset, wizard::kMostBankOffset);
    new TypingLimit(page.dbVersion, wizard::kMostByteValue);
    new TypingLimit(page.bankNumber, wizard::kMostByteValue);

    QFormLayout *form = formOf(page.frame);
    addRow(form, u"lblStartBank"_s, u"Start Bank:"_s, page.startBank);
    addRow(form, u"lblBankOffset"_s, u"Bank Offset(bytes):"_s, page.bankOffset);
    addRow(form, u"lblDBVer"_s, u"Database Version:"_s, page.dbVersion);
    addRow(form, u"lblBankNum"_s, bankNumberLabel, page.bankNumber);
    form->addRow(page.backup);
    return page;
}

Buttons makeButtons(QWidget *parent)
{
    Buttons buttons{};
    buttons.cancel = named<QPushButton>(u"cmdCancel"_s, parent);
    buttons.cancel->setText(u"Cancel"_s);
    buttons.previous = named<QPushButton>(u"cmdPrevious"_s, parent);
    buttons.previous->setText(u"<<Previous"_s);
    buttons.next = named<QPushButton>(u"cmdOK"_s, parent);
    buttons.next->setDefault(true);

    // One width for the three, the widest caption's.
    int width = 0;
    for (const QString &caption : {u"Cancel"_s, u"<<Previous"_s, kNextCaption, kFinishCaption}) {
        buttons.next->setText(caption);
        width = std::max(width, buttons.next->sizeHint().width());
    }
    buttons.next->setText(kNextCaption);

    buttons.row = new QHBoxLayout;
    buttons.row->addStretch(1);
    for (QPushButton *button : {buttons.cancel, buttons.previous, buttons.next}) {
        button->setMinimumWidth(width);
        buttons.row->addWidget(button);
    }
    return buttons;
}

void showNumber(QLineEdit *box, qint64 value)
{
    box->setText(QString::number(value));
}

qint32 numberOf(const QLineEdit *box)
{
    return wizard::toInt32(wizard::numberIn(box->text()).value_or(0));
}

void focusBox(QLineEdit *box)
{
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
}

void centreOnScreen(QWidget *window)
{
    const QWidget *owner = window->parentWidget();
    const QScreen *where = owner ? owner->screen() : window->screen();
    if (!where)
        return;
    QRect placed = window->frameGeometry();
    placed.moveCenter(where->availableGeometry().center());
    window->move(placed.topLeft());
}

} // namespace wizardpages
