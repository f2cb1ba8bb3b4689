// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmimportsatellites.h"

#include "editor/channeledits.h"
#include "interchange/lamedbfile.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

// List row i is built from satellites[i], and rows are never added, removed or moved later. chosen
// and updateCount rely on this to index m_satellites by row. Satellites whose longitude is in
// present get a note but can be checked like the rest.
frmImportSatellites::frmImportSatellites(const QList<satellitesxml::Satellite> &satellites, const QSet<int> &present,
                                         QWidget *parent)
    : QDialog(parent)
    , m_satellites(satellites)
    , m_list(new QListWidget(this))
    , m_count(new QLabel(this))
{
    setObjectName(u"frmImportSatellites"_s);
    setWindowTitle(u"Import Satellites"_s);
    m_list->setObjectName(u"lstSatellites"_s);
    for (const satellitesxml::Satellite &s : satellites) {
        // A row reads "[position] name  (N transponders)". The search matches against this whole
        // text.
        QString text = u"["_s + lamedb::positionName(s.longitude) + u"] "_s
            + channel::NameWithoutPosition(s.longitude, s.name) + u"  ("_s
            + QString::number(s.transponders.size()) + u" transponders)"_s;
        if (present.contains(s.longitude))
            text += u"  - in the database, adds missing transponders"_s;
        auto *item = new QListWidgetItem(text, m_list);
        // The check box makes itemChanged fire on every toggle, and itemChanged drives
        // updateCount.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    auto *all = new QPushButton(u"Select &All"_s, this);
    auto *none = new QPushButton(u"Select &None"_s, this);
    all->setObjectName(u"cmdAll"_s);
    none->setObjectName(u"cmdNone"_s);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(u"&Import"_s);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(u"cmdOk"_s);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(u"cmdCancel"_s);

    // Hundreds of satellites: the list shows those matching the search.
    auto *search = new QLineEdit(this);
    search->setObjectName(u"txtSearch"_s);
    search->setPlaceholderText(u"Search"_s);
    search->setToolTip(u"Show only the satellites whose position or name contains this text"_s);
    search->setAccessibleName(u"Search"_s);
    search->setClearButtonEnabled(true);
    auto *searchLabel = new QLabel(u"Searc&h:"_s, this);
    searchLabel->setBuddy(search);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(search, 1);

    auto *row = new QHBoxLayout;
    row->addWidget(all);
    row->addWidget(none);
    row->addStretch();
    row->addWidget(m_count);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(u"Choose the satellites to add with their transponders:"_s, this));
    layout->addLayout(searchRow);
    layout->addWidget(m_list);
    layout->addLayout(row);
    layout->addWidget(buttons);
    resize(560, 520);

    connect(all, &QPushButton::clicked, this, [this] { setAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { setAll(false); });
    connect(m_list, &QListWidget::itemChanged, this, &frmImportSatellites::updateCount);
    connect(search, &QLineEdit::textChanged, this, &frmImportSatellites::search);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Nothing starts checked, so the first count reads "0 satellite(s), 0 transponder(s) chosen".
    updateCount();
}

// Hidden rows count when checked, so narrowing the search does not drop earlier choices.
QList<satellitesxml::Satellite> frmImportSatellites::chosen() const
{
    QList<satellitesxml::Satellite> out;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->checkState() == Qt::Checked)
            out.append(m_satellites.at(i));
    return out;
}

// Each setCheckState fires itemChanged, so updateCount runs once for every row that changes.
void frmImportSatellites::setAll(bool checked)
{
    // With a search on, Select All and Select None act on what it shows.
    for (int i = 0; i < m_list->count(); ++i)
        if (!m_list->item(i)->isHidden())
            m_list->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// Text that is empty or only whitespace shows every row. Matching ignores case and covers the
// whole row text, so searching "in the database" shows only the satellites already present.
void frmImportSatellites::search(const QString &text)
{
    const QString wanted = text.trimmed();
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem *item = m_list->item(i);
        item->setHidden(!wanted.isEmpty() && !item->text().contains(wanted, Qt::CaseInsensitive));
    }
}

// Counts the checked satellites and adds up their transponders, hidden rows included.
void frmImportSatellites::updateCount()
{
    int satellites = 0;
    qsizetype transponders = 0;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->checkState() == Qt::Checked) {
            ++satellites;
            transponders += m_satellites.at(i).transponders.size();
        }
    m_count->setText(u"%1 satellite(s), %2 transponder(s) chosen"_s.arg(satellites).arg(transponders));
}
