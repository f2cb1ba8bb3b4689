/*
 * Builds the receiver information page and fills it from the global receiver information and
 * layout file path. The constructor makes nine selectable value labels under fixed captions, one
 * label for the layout file, and an empty stretching group for the bank layout, then calls
 * Form_Refresh once. Form_Refresh reads the globals on each call, so it has to be called again
 * whenever they change.
 */
#include "frmstbinfos.h"

#include "link/stbinfo.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

const char16_t *const kSystemNames[] = {u"DVB-S", u"DVB-T", u"DVB-C"};

} // namespace

frmSTBInfoS::frmSTBInfoS(QWidget *parent)
    : QWidget(parent)
    , m_txtConfigFile(new QLabel(this))
{
    setObjectName(u"frmSTBInfoS"_s);
    setWindowTitle(u"STB Information"_s);

    auto *main = new QGroupBox(u"STB Main Information"_s, this);
    auto *form = new QFormLayout(main);
    // The captions pair with the values list in Form_Refresh by position, so a row added here must
    // be added at the same place there.
    const QStringList captions = {u"System Type:"_s,      u"Vender Name:"_s,          u"Main Chip Name:"_s,
                                  u"Product Model:"_s,    u"Software Version:"_s,     u"Total Banks in Flash:"_s,
                                  u"NIM Type:"_s,         u"SDRAM Size:"_s,           u"E2PROM Size:"_s};
    for (const QString &caption : captions) {
        auto *value = new QLabel(main);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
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
    layout->addWidget(new QGroupBox(u"STB Flash Bank Layout"_s, this), 1);
    Form_Refresh();
}

void frmSTBInfoS::Form_Refresh()
{
    const STBInfo &i = g_STBInfo;
    // An empty vendor name counts as no receiver. The system, bank count and sizes are then left
    // blank instead of showing zeros.
    const bool known = !i.vendorName.isEmpty();
    // Types 0 to 2 get their name; any other value is shown as its number, e.g. 5 shows "5".
    const QString system = i.systemType >= 0 && i.systemType < 3 ? QString::fromUtf16(kSystemNames[i.systemType])
                                                                  : QString::number(i.systemType);
    const QStringList values = {known ? system : QString(),
                                i.vendorName,
                                i.chipName,
                                i.productModel,
                                i.softwareVersion,
                                known ? QString::number(i.totalFlashBanks) : QString(),
                                i.nimType,
                                known ? QString::number(i.sdramSize) + u" Mbit"_s : QString(),
                                known ? QString::number(i.e2promSize * 128) + u" Bytes"_s : QString()};
    for (int k = 0; k < m_values.size(); ++k)
        m_values[k]->setText(values[k]);
    m_txtConfigFile->setText(g_strConfigFile);
}
