// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmreceive.h"

#include "link/receivetypes.h"
#include "platform/prompt.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

// Copies the bank count out of the layout, so the bank check on OK uses the count as it was when
// the dialog was made; m_filetype starts at the default type and changes only through optionChosen
// or the final pass in cmdOK_Click.
frmReceive::frmReceive(Prompt &prompt, const STBInfo &layout, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , m_filetype(receivetypes::kDefaultFileType)
    , m_prompt(prompt)
    , m_totalBanks(layout.totalFlashBanks)
    , m_txtBankNum(new QLineEdit(this))
{
    setObjectName(u"frmReceive"_s);
    setWindowTitle(u"Select Receive Type"_s);
    setModal(true);

    auto *frame = new QGroupBox(this);
    auto *grid = new QGridLayout(frame);
    auto *group = new QButtonGroup(this);
    // Half the options rounded up, so the buttons fill column 0 top to bottom and then column 1.
    // With 5 options, rows is 3: indexes 0–2 go to column 0 and indexes 3–4 to rows 0–1 of column
    // 1.
    const int rows = (static_cast<int>(receivetypes::kOptions.size()) + 1) / 2;
    int index = 0;
    for (const receivetypes::Option &option : receivetypes::kOptions) {
        auto *button = new QRadioButton(QString::fromUtf16(option.caption), frame);
        button->setObjectName(QString::fromUtf16(option.control));
        // Options the receiver's layout cannot serve stay visible but cannot be chosen.
        button->setEnabled(receivetypes::isOffered(option.fileType, layout));
        // The group makes the radio buttons exclusive, each keyed by its file type.
        group->addButton(button, option.fileType);
        const int fileType = option.fileType;
        connect(button, &QRadioButton::clicked, this, [this, fileType] { optionChosen(fileType); });
        grid->addWidget(button, index % rows, index / rows);
        m_options.append(button);
        if (fileType == receivetypes::kSpecifiedBank)
            m_optSpec = button;
        ++index;
    }
    // The first option is only shown as checked; front() needs kOptions to be non-empty.
    m_options.front()->setChecked(true);
    // Tabbing onto "Specified Flash Bank" chooses it, as a click does.
    m_optSpec->installEventFilter(this);

    auto *bankRow = new QHBoxLayout;
    bankRow->addWidget(new QLabel(u"Bank No."_s, frame));
    m_txtBankNum->setObjectName(u"txtBankNum"_s);
    // Stays disabled until "Specified Flash Bank" is chosen; optionChosen turns it on and off.
    m_txtBankNum->setEnabled(false);
    bankRow->addWidget(m_txtBankNum);
    // Goes in the row below the last option row, under the second column.
    grid->addLayout(bankRow, rows, 1);

    auto *ok = new QPushButton(u"OK"_s, this);
    ok->setObjectName(u"cmdOK"_s);
    ok->setDefault(true);
    auto *cancel = new QPushButton(u"Cancel"_s, this);
    cancel->setObjectName(u"txtCancel"_s);
    connect(ok, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    // Reject leaves m_Cancel at true, which is how the caller tells Cancel from OK.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layoutBox = new QVBoxLayout(this);
    layoutBox->addWidget(frame);
    layoutBox->addLayout(buttons);
    layoutBox->setSizeConstraint(QLayout::SetFixedSize);
}

bool frmReceive::eventFilter(QObject *watched, QEvent *event)
{
    // Focus on a disabled button does nothing, so tabbing cannot pick an option the layout does
    // not offer.
    if (watched == m_optSpec && event->type() == QEvent::FocusIn && m_optSpec->isEnabled()) {
        m_optSpec->setChecked(true);
        optionChosen(receivetypes::kSpecifiedBank);
    }
    // The event is never consumed, so the button still takes focus normally.
    return QDialog::eventFilter(watched, event);
}

void frmReceive::optionChosen(int fileType)
{
    m_filetype = fileType;
    m_txtBankNum->setEnabled(fileType == receivetypes::kSpecifiedBank);
}

void frmReceive::cmdOK_Click()
{
    // Only the specified-bank choice needs a number. A bad entry shows the checker's message and
    // puts focus back in the box, and the dialog stays open with m_BankNum unchanged.
    if (m_filetype == receivetypes::kSpecifiedBank) {
        const receivetypes::BankCheck check = receivetypes::checkBankNumber(m_txtBankNum->text(), m_totalBanks);
        if (!check.bank) {
            m_prompt.information(check.message);
            m_txtBankNum->setFocus();
            return;
        }
        m_BankNum = *check.bank;
    }
    // Whatever the clicks said, the option shown as chosen is what is asked for.
    for (const QRadioButton *button : std::as_const(m_options))
        if (button->isChecked())
            for (const receivetypes::Option &option : receivetypes::kOptions)
                if (button->objectName() == QString::fromUtf16(option.control))
                    m_filetype = option.fileType;
    // Cleared only on a successful OK, after the bank number has passed its check.
    m_Cancel = false;
    accept();
}
