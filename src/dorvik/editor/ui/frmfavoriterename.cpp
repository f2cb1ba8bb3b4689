// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmfavoriterename.h"

#include "editor/channelmanagerdata.h"
#include "platform/prompt.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace channelmanager;

// References to the store and the prompt are kept, so both must outlive the dialog. The child
// widgets get their parent when the layouts below are installed.
frmFavoriteRename::frmFavoriteRename(Store &store, Prompt &prompt, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_prompt(prompt)
    , m_cmbFavorite(new QComboBox)
    , m_txtNewName(new QLineEdit)
    , m_cmdApply(new QPushButton(u"&Apply"_s))
{
    setObjectName(u"frmFavoriteRename"_s);
    setWindowTitle(u"Rename..."_s);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_cmbFavorite->setObjectName(u"cmbFavorite"_s);
    m_txtNewName->setObjectName(u"txtNewName"_s);
    m_txtNewName->setMaxLength(kNameLength);
    // Wide enough for the longest name the box takes.
    m_txtNewName->setMinimumWidth(m_txtNewName->fontMetrics().horizontalAdvance(QString(kNameLength + 2, u'W')));
    m_cmdApply->setObjectName(u"cmdApply"_s);
    auto *cmdOk = new QPushButton(u"&Ok"_s);
    auto *cmdCancel = new QPushButton(u"&Cancel"_s);
    cmdOk->setObjectName(u"cmdOk"_s);
    cmdCancel->setObjectName(u"cmdCancel"_s);
    // Enter presses OK. Cancel and Apply are not auto-default, so having the focus on one of them
    // does not take Enter away from OK.
    cmdOk->setDefault(true);
    cmdCancel->setAutoDefault(false);
    m_cmdApply->setAutoDefault(false);

    auto *frame = new QGroupBox(u"Select one favorite to rename"_s);
    auto *form = new QFormLayout(frame);
    form->addRow(u"Old name:"_s, m_cmbFavorite);
    form->addRow(u"New name:"_s, m_txtNewName);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(m_cmdApply);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Any change to the name enables Apply. OK then stores the name before it closes.
    connect(m_txtNewName, &QLineEdit::textChanged, this, [this] { m_cmdApply->setEnabled(true); });
    connect(m_cmdApply, &QPushButton::clicked, this, [this] { apply(); });
    connect(cmdOk, &QPushButton::clicked, this, &frmFavoriteRename::ok);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The combo is filled during construction, so setFavoriteNo only works once the object exists.
    fillFavorites();
}

void frmFavoriteRename::fillFavorites()
{
    m_cmbFavorite->clear();
    // Each entry keeps its group's listNo as item data. apply() reads the list number from there,
    // not from the entry's position.
    for (const Group &group : FavoriteGroups(m_store))
        m_cmbFavorite->addItem(group.text, group.listNo);
}

void frmFavoriteRename::setFavoriteNo(int favoriteNo)
{
    // Entry favoriteNo - 1 is shown; favorite 3, for example, shows entry 2. This is correct only
    // while the entries are listed in order starting at 1.
    m_cmbFavorite->setCurrentIndex(favoriteNo - 1);
}

int frmFavoriteRename::FavoriteNo() const
{
    return m_cmbFavorite->currentIndex() + 1;
}

void frmFavoriteRename::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Apply is disabled on every show, so opening the dialog does not count as an edit. The focus
    // goes to the new-name box.
    m_cmdApply->setEnabled(false);
    m_txtNewName->setFocus();
}

bool frmFavoriteRename::apply()
{
    const QString name = m_txtNewName->text();
    const int index = m_cmbFavorite->currentIndex();
    // A blank name or no entry stores nothing and returns true, so OK still closes the dialog and
    // renamed() stays as it was.
    if (IsBlankName(name) || index < 0)
        return true;
    const int listNo = m_cmbFavorite->itemData(index).toInt();
    if (const SqlStatus failed = RenameFavorite(m_store, listNo, name)) {
        // Closing as if the name had been stored would mislead the user.
        m_prompt.warning(failed->text(), u"Rename..."_s);
        return false;
    }
    m_renamed = true;
    // The entry's text is rebuilt as number, dash and name in its stored form; list 2 renamed
    // "Sports" reads "2-Sports" if stored unchanged.
    m_cmbFavorite->setItemText(index, QString::number(listNo) + u'-' + StoredName(name));
    m_cmbFavorite->setCurrentIndex(index);
    return true;
}

void frmFavoriteRename::ok()
{
    // OK stores only when Apply is enabled. A refused name keeps the dialog open so the user can
    // correct it.
    if (m_cmdApply->isEnabled() && !apply())
        return;
    accept();
}
