// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

// A page button that carries its name as its object name.
inline QPushButton *namedButton(const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption);
    b->setObjectName(name);
    return b;
}

// The Ok / Cancel row at the foot of a dialog, to the right: Ok ("cmdOk") is
// the default button and runs ok, Cancel ("cmdCancel") rejects the dialog.
// More buttons (Apply) may be added to the row after them.
template <typename Dialog>
QHBoxLayout *okCancelRow(Dialog *dialog, void (Dialog::*ok)())
{
    auto *cmdOk = namedButton(QStringLiteral("cmdOk"), QStringLiteral("&Ok"));
    auto *cmdCancel = namedButton(QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"));
    cmdOk->setDefault(true);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(cmdOk);
    row->addWidget(cmdCancel);
    QObject::connect(cmdOk, &QPushButton::clicked, dialog, ok);
    QObject::connect(cmdCancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}
