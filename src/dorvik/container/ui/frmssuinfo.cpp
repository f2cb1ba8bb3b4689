// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmssuinfo.h"

#include "container/ssuinfo.h"
#include "widgets/named.h"
#include "widgets/readonlycombo.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

QLineEdit *readOnlyBox(const QString &name, QWidget *parent)
{
    auto *box = named<QLineEdit>(name, parent);
    box->setReadOnly(true);
    return box;
}

// Index of the stretch after the buttons in the button row.
constexpr int kTrailingStretch = 3;

} // namespace

frmSSUInfo::frmSSUInfo(Prompt &prompt, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_prompt(prompt)
    , m_frame(named<QGroupBox>(u"fraHeader"_s, this))
    , m_fields(new QFormLayout(m_frame))
    , m_vendorName(readOnlyBox(u"txtVenderName"_s, m_frame))
    , m_chip(readOnlyBox(u"txtChip"_s, m_frame))
    , m_productModel(readOnlyBox(u"txtProductModel"_s, m_frame))
    , m_version(readOnlyBox(u"txtVersion"_s, m_frame))
    , m_fileType(named<QComboBox>(u"cmbFileType"_s, m_frame))
    , m_startBank(readOnlyBox(u"txtStartBank"_s, m_frame))
    , m_offset(readOnlyBox(u"txtOffset"_s, m_frame))
    , m_dbVersion(readOnlyBox(u"txtDBVersion"_s, m_frame))
    , m_buttons(new QHBoxLayout)
    , m_ok(named<QPushButton>(u"cmdOK"_s, this))
    , m_cancel(named<QPushButton>(u"cmdCancel"_s, this))
{
    setWindowTitle(u"File Header Info"_s);

    // The type is shown by name but is not for changing here. Like the
    // read-only boxes it stays in the normal colours, to be read.
    m_fileType->addItems(ssu::fileTypeNames());
    makeReadOnly(m_fileType);

    // Wide enough for a full 16-character field in any font.
    const int fieldWidth = QFontMetrics(font()).horizontalAdvance(u'W') * 16;
    const auto addRow = [this, fieldWidth](const QString &labelName, const QString &text, QWidget *field) {
        auto *label = named<QLabel>(labelName, m_frame);
        label->setText(text);
        label->setBuddy(field);
        field->setMinimumWidth(fieldWidth);
        m_fields->addRow(label, field);
    };
    addRow(u"lblVenderName"_s, u"Vender Name:"_s, m_vendorName);
    addRow(u"lblChip"_s, u"Chip Name:"_s, m_chip);
    addRow(u"lblProductModel"_s, u"Product Model:"_s, m_productModel);
    addRow(u"lblVersion"_s, u"Software Version:"_s, m_version);
    addRow(u"lblFileType"_s, u"File Type:"_s, m_fileType);
    addRow(u"lblStartBank"_s, u"Start Bank:"_s, m_startBank);
    addRow(u"lblOffset"_s, u"File Data Offset:"_s, m_offset);
    addRow(u"lblDBVersion"_s, u"DB Version:"_s, m_dbVersion);
    m_fields->setRowVisible(m_dbVersion, false);

    m_ok->setText(u"OK"_s);
    m_ok->setDefault(true);
    m_cancel->setText(u"Cancel"_s);
    m_buttons->addStretch(1);
    m_buttons->addWidget(m_ok);
    m_buttons->addWidget(m_cancel);
    m_buttons->addStretch(0);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *outer = new QVBoxLayout(this);
    outer->addWidget(m_frame);
    outer->addLayout(m_buttons);
    // Fixed at whatever the visible rows need: the window gets shorter
    // without the DB version row.
    outer->setSizeConstraint(QLayout::SetFixedSize);
}

bool frmSSUInfo::load()
{
    arrangeButtons();

    const std::optional<SsuHeaderInfo> info = readSsuHeaderInfo(m_prompt, m_filename);
    if (!info)
        return false;

    m_vendorName->setText(info->vendorName);
    m_chip->setText(info->chipName);
    m_productModel->setText(info->productModel);
    m_version->setText(info->softwareVersion);
    // A code without a name leaves the list without a selection.
    m_fileType->setCurrentIndex(info->fileType < m_fileType->count() ? info->fileType : -1);
    m_startBank->setText(info->startBankText());
    m_offset->setText(info->fileDataOffsetText());
    m_dbVersion->setText(info->hasDbVersion() ? info->dbVersionText() : QString());
    m_fields->setRowVisible(m_dbVersion, info->hasDbVersion());
    return true;
}

void frmSSUInfo::arrangeButtons()
{
    // With Cancel gone a stretch on each side puts OK in the middle.
    m_cancel->setVisible(!bInfoOnly);
    m_buttons->setStretch(kTrailingStretch, bInfoOnly ? 1 : 0);
}
