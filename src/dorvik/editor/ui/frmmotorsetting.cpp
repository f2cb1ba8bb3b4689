// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmmotorsetting.h"

#include "widgets/waitcursor.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace network;

namespace {

// Every button is built through this helper with auto-default off, so Enter triggers only the
// button explicitly set as default.
QPushButton *button(const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

} // namespace

// The listed satellites come from the store, minus those at the longitudes in except. List row i
// shows m_entries[i], one to one.
frmMotorSelect::frmMotorSelect(Store &store, const QList<int> &except, QWidget *parent)
    : QDialog(parent)
    , m_entries(SelectableSatellites(store, except))
    , m_cmbSatellite(new QListWidget)
{
    setObjectName(u"frmMotorSelect"_s);
    setWindowTitle(u"Select Satellite..."_s);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_cmbSatellite->setObjectName(u"cmbSatellite"_s);
    for (const MotorEntry &entry : m_entries)
        m_cmbSatellite->addItem(entry.text);
    // The first row is preselected, so OK without a click chooses it.
    if (!m_entries.isEmpty())
        m_cmbSatellite->setCurrentRow(0);
    auto *ok = button(u"cmdOk"_s, u"&Ok"_s);
    ok->setDefault(true);
    auto *cancel = button(u"cmdCancel"_s, u"&Cancel"_s);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double click accepts with the clicked row already current.
    connect(m_cmbSatellite, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(u"Please select one satellite..."_s));
    layout->addWidget(m_cmbSatellite, 1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

MotorEntry frmMotorSelect::chosen() const
{
    const int row = m_cmbSatellite->currentRow();
    // An empty MotorEntry comes back on cancel, with no current row, or for a row outside
    // m_entries.
    if (result() != QDialog::Accepted || row < 0 || row >= m_entries.size())
        return {};
    return m_entries[row];
}

MotorEntry frmMotorSelect::SelectSatellite(Store &store, const QList<int> &except, QWidget *parent)
{
    // exec blocks until the dialog closes. The choice is read before the dialog on the stack is
    // destroyed.
    frmMotorSelect dialog(store, except, parent);
    dialog.exec();
    return dialog.chosen();
}

// By default the chooser opens frmMotorSelect over this dialog; setChooser can replace it. m_sets
// is indexed set - 1 for every set.
frmMotorSetting::frmMotorSetting(Store &store, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_chooser([this](const QList<int> &except) { return frmMotorSelect::SelectSatellite(m_store, except, this); })
    , m_sets(MotorSets(store))
    , m_cmdApply(button(u"cmdApply"_s, u"&Apply"_s))
{
    setObjectName(u"frmMotorSetting"_s);
    setWindowTitle(u"Motor Setting..."_s);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto *frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(frame);
    // One grid row per set. The grid row and the object-name suffix are both set - 1, so set 1
    // gets "txtSatellite0", "cmdAdd0" and "cmdRemove0".
    for (int set = 1; set <= kMotorSets; ++set) {
        const int row = set - 1;
        const int column = 0;
        auto *text = new QLineEdit(m_sets[set - 1].text);
        text->setObjectName(u"txtSatellite"_s + QString::number(set - 1));
        // The text is read-only; it changes only through Add, Remove or Clear.
        text->setReadOnly(true);
        text->setMinimumWidth(160);
        m_txtSatellite.append(text);
        auto *add = button(u"cmdAdd"_s + QString::number(set - 1), u"&Add"_s);
        auto *remove = button(u"cmdRemove"_s + QString::number(set - 1), u"&Remove"_s);
        // set is captured by value, so each button acts on its own set.
        connect(add, &QPushButton::clicked, this, [this, set] { addSet(set); });
        connect(remove, &QPushButton::clicked, this, [this, set] { removeSet(set); });
        // The label is zero-padded to two digits: set 3 reads "SET 03".
        grid->addWidget(new QLabel(u"SET "_s + QString::number(set).rightJustified(2, u'0')), row, column);
        grid->addWidget(text, row, column + 1);
        grid->addWidget(add, row, column + 2);
        grid->addWidget(remove, row, column + 3);
    }
    // Why the list ends at set 7 when the receiver knows 32.
    auto *why = new QLabel(u"A database file keeps a satellite's motor set in 3 bits, so only the sets 1 to "_s
                           + QString::number(kMotorSets)
                           + u" can be saved with the satellites. Sets 8 to 32 can not be stored in the file."_s);
    why->setObjectName(u"lblSetLimit"_s);
    why->setWordWrap(true);
    auto *clear = button(u"cmdClear"_s, u"Clea&r"_s);
    auto *ok = button(u"cmdOk"_s, u"&Ok"_s);
    ok->setDefault(true);
    auto *cancel = button(u"cmdCancel"_s, u"&Cancel"_s);
    // Apply starts disabled; setSatellite enables it on the first change.
    m_cmdApply->setEnabled(false);
    connect(clear, &QPushButton::clicked, this, &frmMotorSetting::clearSets);
    connect(m_cmdApply, &QPushButton::clicked, this, &frmMotorSetting::apply);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, [this] {
        // OK writes only when there is a change. A failed write keeps the dialog open.
        if (!m_cmdApply->isEnabled() || apply())
            accept();
    });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(clear);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(m_cmdApply);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addWidget(why);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString frmMotorSetting::setText(int set) const
{
    // A set outside 1 to kMotorSets gives an empty string.
    return set >= 1 && set <= kMotorSets ? m_sets[set - 1].text : QString();
}

void frmMotorSetting::setSatellite(int set, const MotorEntry &entry)
{
    // This does no range check; addSet and removeSet check the set before calling it.
    m_sets[set - 1] = entry;
    m_txtSatellite[set - 1]->setText(entry.text);
    m_cmdApply->setEnabled(true);
}

void frmMotorSetting::addSet(int set)
{
    // Out-of-range sets and a missing chooser are ignored.
    if (set < 1 || set > kMotorSets || !m_chooser)
        return;
    // The set's own satellite is among those left out: another one replaces it.
    const MotorEntry entry = m_chooser(TakenLongitudes(m_sets));
    // An empty text means cancel or nothing chosen, and the set keeps its satellite.
    if (!entry.text.isEmpty())
        setSatellite(set, entry);
}

void frmMotorSetting::removeSet(int set)
{
    // An already empty set is left alone, so removing it does not enable Apply.
    if (set >= 1 && set <= kMotorSets && !m_sets[set - 1].text.isEmpty())
        setSatellite(set, {});
}

void frmMotorSetting::clearSets()
{
    // Every filled set is emptied through removeSet. Apply is therefore enabled only if at least
    // one set held a satellite.
    WaitCursor wait;
    for (int set = 1; set <= kMotorSets; ++set)
        removeSet(set);
}

bool frmMotorSetting::apply()
{
    // The dialog has no messages of its own: a failed write leaves the
    // store as it was and the dialog open.
    return !ApplyMotorSets(m_store, m_sets);
}
