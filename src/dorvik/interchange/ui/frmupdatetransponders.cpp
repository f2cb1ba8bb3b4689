// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmupdatetransponders.h"

#include "editor/channeledits.h"
#include "interchange/lamedbfile.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

using interchange::TransponderChange;

// Polarization 1 shows as H and any other value as V. For example, tuning(11778, 0, 27500) gives
// "11778 MHz V, 27500 kS/s".
QString tuning(int frequency, int polarization, int symbolRate)
{
    return u"%1 MHz %2, %3 kS/s"_s.arg(frequency).arg(polarization == 1 ? u"H"_s : u"V"_s).arg(symbolRate);
}

// Returns five cells in the order of the headers: satellite, change, transponder, database side
// and list side. A Changed row keeps its polarization and shows the new frequency and symbol rate.
// An Added row has no database transponder, so columns 2 and 3 stay empty.
QStringList cells(const TransponderChange &c)
{
    const QString satellite = u"["_s + lamedb::positionName(c.longitude) + u"] "_s
        + channel::NameWithoutPosition(c.longitude, c.satellite);
    const QString ours = tuning(c.frequency, c.polarization, c.symbolRate);
    switch (c.kind) {
    case TransponderChange::Changed:
        return {satellite, u"Change"_s, u"TP%1"_s.arg(c.transportNo), ours,
                tuning(c.newFrequency, c.polarization, c.newSymbolRate)};
    case TransponderChange::Added:
        return {satellite, u"Add"_s, QString(), QString(), ours + (c.dvbS2 ? u" (DVB-S2)"_s : QString())};
    case TransponderChange::Removed:
        return {satellite, u"Remove"_s, u"TP%1"_s.arg(c.transportNo), ours, u"not in the list"_s};
    case TransponderChange::InUse:
        return {satellite, u"Keep"_s, u"TP%1"_s.arg(c.transportNo), ours,
                u"not in the list; %1 channel(s) on it"_s.arg(c.channels)};
    }
    // Only a kind outside the four cases reaches this line; it gets an empty row.
    return {};
}

} // namespace

// Tree row i comes from m_changes[i], and the tree has no sorting, so chosen and setAll can index
// m_changes by row. Applicable changes start checked, so pressing Apply without touching anything
// takes every offered change.
frmUpdateTransponders::frmUpdateTransponders(const interchange::TransponderPlan &plan, QWidget *parent)
    : QDialog(parent)
    , m_changes(plan.changes)
    , m_list(new QTreeWidget(this))
    , m_count(new QLabel(this))
{
    setObjectName(u"frmUpdateTransponders"_s);
    setWindowTitle(u"Update Transponders"_s);
    m_list->setObjectName(u"lstChanges"_s);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setHeaderLabels({u"Satellite"_s, u"Change"_s, u"Transponder"_s, u"In the database"_s, u"In the list"_s});
    const QIcon warning = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    for (const TransponderChange &c : m_changes) {
        auto *item = new QTreeWidgetItem(m_list, cells(c));
        if (c.applicable()) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Checked);
        } else {
            // Removing it would take its channels along: shown, never offered.
            item->setIcon(0, warning);
            // Clearing the flag and never setting a check state leaves this row without a check
            // box.
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
            item->setToolTip(4, u"Channels are on this transponder, so it stays."_s);
        }
    }
    for (int column = 0; column < m_list->columnCount(); ++column)
        m_list->resizeColumnToContents(column);

    auto *all = new QPushButton(u"Select &All"_s, this);
    auto *none = new QPushButton(u"Select &None"_s, this);
    all->setObjectName(u"cmdAll"_s);
    none->setObjectName(u"cmdNone"_s);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(u"&Apply"_s);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(u"cmdOk"_s);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(u"cmdCancel"_s);

    auto *row = new QHBoxLayout;
    row->addWidget(all);
    row->addWidget(none);
    row->addStretch();
    row->addWidget(m_count);
    auto *layout = new QVBoxLayout(this);
    QString intro = u"The satellite list changes %1 satellite(s) of the database as below. The checked changes are "
                    u"made when you press Apply; channels stay on their transponders."_s.arg(plan.satellitesCompared);
    // Each note goes on its own line below the introduction.
    if (!plan.notes.isEmpty())
        intro += u"\n"_s + plan.notes.join(u'\n');
    auto *label = new QLabel(intro, this);
    label->setWordWrap(true);
    layout->addWidget(label);
    layout->addWidget(m_list);
    layout->addLayout(row);
    layout->addWidget(buttons);
    resize(820, 560);

    connect(all, &QPushButton::clicked, this, [this] { setAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { setAll(false); });
    connect(m_list, &QTreeWidget::itemChanged, this, &frmUpdateTransponders::updateCount);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    updateCount();
}

// Checks applicable again, so a change that is not applicable is never returned whatever its row's
// check state.
QList<interchange::TransponderChange> frmUpdateTransponders::chosen() const
{
    QList<TransponderChange> out;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_changes.at(i).applicable() && m_list->topLevelItem(i)->checkState(0) == Qt::Checked)
            out.append(m_changes.at(i));
    return out;
}

// Changes only the applicable rows. Each setCheckState fires itemChanged, which recounts.
void frmUpdateTransponders::setAll(bool checked)
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_changes.at(i).applicable())
            m_list->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

// Only applicable changes count as offered. For example, 5 applicable changes with 2 unchecked
// read "3 of 5 change(s) chosen".
void frmUpdateTransponders::updateCount()
{
    const qsizetype offered = std::count_if(m_changes.cbegin(), m_changes.cend(),
                                            [](const TransponderChange &c) { return c.applicable(); });
    m_count->setText(u"%1 of %2 change(s) chosen"_s.arg(chosen().size()).arg(offered));
}
