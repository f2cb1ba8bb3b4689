// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmstbinfos.h"

#include "banklayout.h"
#include "state/stbinfo.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Indexed by systemType; Form_Refresh range-checks the index against 0..2 before using it.
const char16_t *const kSystemNames[] = {u"DVB-S", u"DVB-T", u"DVB-C"};

} // namespace

// Builds every label empty, then fills them at once with Form_Refresh from the link it holds by
// reference.
frmSTBInfoS::frmSTBInfoS(const LinkState &link, QWidget *parent)
    : QWidget(parent)
    , m_link(link)
    , m_txtConfigFile(new QLabel(this))
    , m_picBankLayout(new BankLayoutStrip(this))
{
    setObjectName(u"frmSTBInfoS"_s);
    setWindowTitle(u"STB Information"_s);

    auto *main = new QGroupBox(u"STB Main Information"_s, this);
    auto *form = new QFormLayout(main);
    // The order must match the values list in Form_Refresh, which fills m_values by index. Row 0,
    // System Type, starts blank and gets its name from kSystemNames later.
    const QStringList captions = {u"System Type:"_s,      u"Vender Name:"_s,          u"Main Chip Name:"_s,
                                  u"Product Model:"_s,    u"Software Version:"_s,     u"Total Banks in Flash:"_s,
                                  u"NIM Type:"_s,         u"SDRAM Size:"_s,           u"E2PROM Size:"_s};
    for (const QString &caption : captions) {
        auto *value = new QLabel(main);
        // Reached with Tab too, so a screen reader reads each value with
        // its caption.
        value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        form->addRow(caption, value);
        m_values.append(value);
    }

    auto *file = new QGroupBox(this);
    auto *fileLayout = new QFormLayout(file);
    m_txtConfigFile->setObjectName(u"txtConfigFile"_s);
    fileLayout->addRow(u"Current Flash Layout Configuration File:"_s, m_txtConfigFile);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(main);
    layout->addWidget(file);
    auto *banks = new QGroupBox(u"STB Flash Bank Layout"_s, this);
    auto *banksLayout = new QVBoxLayout(banks);
    // Moves the strip from the form itself into the bank group box so it sits above the legend.
    m_picBankLayout->setParent(banks);
    banksLayout->addWidget(m_picBankLayout);
    banksLayout->addWidget(makeLegend(banks));
    banksLayout->addStretch();
    // Stretch 1 gives this group any extra height, so the two groups above stay compact.
    layout->addWidget(banks, 1);
    Form_Refresh();
}

QWidget *frmSTBInfoS::makeLegend(QWidget *parent)
{
    auto *legend = new QWidget(parent);
    legend->setObjectName(u"legend"_s);
    auto *grid = new QGridLayout(legend);
    QFont font = legend->font();
    font.setPointSizeF(9.75);
    font.setBold(true);
    const QList<banklayout::Bar> &entries = banklayout::legend();
    // A grid four entries wide: entry k goes to row k / 4, column k % 4. With 6 entries, row 0
    // holds four and row 1 holds two.
    for (int k = 0; k < entries.size(); ++k) {
        auto *square = new QLabel(legend);
        square->setFixedSize(14, 14);
        // Without auto-fill the label does not paint the palette's Window colour, and the square
        // would stay blank.
        square->setAutoFillBackground(true);
        QPalette palette = square->palette();
        palette.setColor(QPalette::Window, entries[k].color);
        square->setPalette(palette);
        square->setFrameShape(QFrame::Box);
        auto *label = new QLabel(entries[k].name, legend);
        label->setFont(font);
        auto *cell = new QHBoxLayout;
        cell->addWidget(square);
        cell->addWidget(label);
        cell->addStretch();
        grid->addLayout(cell, k / 4, k % 4);
    }
    return legend;
}

void frmSTBInfoS::Form_Refresh()
{
    const STBInfo &i = m_link.stbInfo;
    // Hidden first, so a refresh that returns early never leaves an old layout showing.
    m_picBankLayout->hide();
    // Zero sizes and counts become empty text instead of "0"; the first entry, System Type, is
    // filled below only when there is a link or a config file.
    const QStringList values = {QString(),
                                i.vendorName,
                                i.chipName,
                                i.productModel,
                                i.softwareVersion,
                                i.totalFlashBanks != 0 ? QString::number(i.totalFlashBanks) : QString(),
                                i.nimType,
                                i.sdramSize != 0 ? QString::number(i.sdramSize) + u" Mbits"_s : QString(),
                                i.e2promSize != 0 ? QString::number(qint64(i.e2promSize) * 128) + u" Bytes"_s
                                                  : QString()};
    for (int k = 0; k < m_values.size(); ++k)
        m_values[k]->setText(values[k]);
    m_txtConfigFile->setText(m_link.strConfigFile);

    // With no link and no config file, only the plain fields and the empty file name are shown.
    if (!m_link.bLinked && m_link.strConfigFile.isEmpty())
        return;
    if (i.systemType >= 0 && i.systemType < 3)
        m_values[0]->setText(QString::fromUtf16(kSystemNames[i.systemType]));
    // The bank strip needs a live link and a non-zero bank count. With a config file but no link,
    // the system type is still shown.
    if (i.totalFlashBanks == 0 || !m_link.bLinked)
        return;
    m_picBankLayout->setLayout(i);
    m_picBankLayout->show();
}
