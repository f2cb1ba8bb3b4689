// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmimportservicelist.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

// The checkbox starts off, so DVB-S2 services are left out unless the user ticks it. A service
// counts as being on DVB-S2 when its key equals the key of a DVB-S2 transponder.
frmImportServiceList::frmImportServiceList(const lamedb::File &list, QWidget *parent)
    : QDialog(parent)
    , m_dvbS2(new QCheckBox(u"&Include DVB-S2 transponders (kept as DVB-S; the receiver cannot tune them)"_s, this))
{
    setObjectName(u"frmImportServiceList"_s);
    setWindowTitle(u"Import Service List"_s);
    m_dvbS2->setObjectName(u"chkDvbS2"_s);
    m_dvbS2->setChecked(false);

    // Collecting the keys in a set makes each service check a single lookup. Repeated keys are
    // stored once, so %4 counts distinct keys.
    QSet<quint64> dvbS2;
    for (const lamedb::Transponder &t : list.transponders)
        if (t.dvbS2)
            dvbS2.insert(t.key);
    int onDvbS2 = 0;
    for (const lamedb::Service &s : list.services)
        onDvbS2 += dvbS2.contains(s.key) ? 1 : 0;
    // The five arg calls fill %1 to %5 in order: version, transponders, services, DVB-S2 keys, and
    // services on them.
    auto *text = new QLabel(u"The service list (version %1) holds %2 satellite transponder(s) and %3 service(s).\n"
                            u"%4 of the transponders, with %5 service(s), are DVB-S2: the receiver tunes DVB-S "
                            u"only, so they are left out unless you include them."_s
                                .arg(list.version)
                                .arg(list.transponders.size())
                                .arg(list.services.size())
                                .arg(dvbS2.size())
                                .arg(onDvbS2),
                            this);
    text->setObjectName(u"lblSummary"_s);
    text->setWordWrap(true);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(u"&Import"_s);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(u"cmdOk"_s);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(u"cmdCancel"_s);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(m_dvbS2);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Sets the width and takes the height from the layout's size hint.
    resize(520, sizeHint().height());
}

bool frmImportServiceList::includeDvbS2() const
{
    return m_dvbS2->isChecked();
}

// Stops at the first DVB-S2 transponder found. A list with no transponders gives false, so the
// dialog is not needed for it.
bool frmImportServiceList::needed(const lamedb::File &list)
{
    for (const lamedb::Transponder &t : list.transponders)
        if (t.dvbS2)
            return true;
    return false;
}
