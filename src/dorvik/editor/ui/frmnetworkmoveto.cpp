// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmnetworkmoveto.h"

#include "namedbutton.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

// The two boxes take their parent when the layout is installed.
frmNetworkMoveTo::frmNetworkMoveTo(QWidget *parent)
    : QDialog(parent)
    , m_txtCurrSatNo(new QLineEdit)
    , m_txtMoveTo(new QLineEdit)
{
    setObjectName(u"frmNetworkMoveTo"_s);
    setWindowTitle(u"Move To..."_s);
    m_txtCurrSatNo->setObjectName(u"txtCurrSatNo"_s);
    m_txtMoveTo->setObjectName(u"txtMoveTo"_s);
    // Each box takes at most three characters.
    m_txtCurrSatNo->setMaxLength(3);
    m_txtMoveTo->setMaxLength(3);
    auto *form = new QFormLayout;
    form->addRow(u"Current Satellite Number :"_s, m_txtCurrSatNo);
    form->addRow(u"Move to :"_s, m_txtMoveTo);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(okCancelRow(this, &frmNetworkMoveTo::ok));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // textEdited fires only on user edits, not on setText, so the setText calls in edited() and
    // MoveTo() do not call edited() again.
    connect(m_txtCurrSatNo, &QLineEdit::textEdited, this, [this] { edited(m_txtCurrSatNo, m_lastCurrSatNo); });
    connect(m_txtMoveTo, &QLineEdit::textEdited, this, [this] { edited(m_txtMoveTo, m_lastMoveTo); });
}

bool frmNetworkMoveTo::isValid(const QString &text) const
{
    // An empty box is allowed so the user can delete the number. ok() then refuses to close until
    // both boxes are filled.
    if (text.isEmpty())
        return true;
    bool ok = false;
    const int number = text.toInt(&ok);
    // Number 0 would leave a gap at the front of the list.
    return ok && number >= 1 && number <= m_maxNo;
}

// Each keystroke is checked in full. Valid trimmed text is kept and remembered; otherwise the last
// valid text comes back with the cursor one step back. With maxNo 12, typing 5 after "1" makes
// "15", which reverts to "1" with the cursor at 1.
void frmNetworkMoveTo::edited(QLineEdit *box, QString &last)
{
    const QString text = box->text().trimmed();
    if (isValid(text)) {
        box->setText(text);
        box->setCursorPosition(static_cast<int>(text.size()));
        last = text;
        return;
    }
    const int cursor = box->cursorPosition();
    box->setText(last);
    box->setCursorPosition(qMax(0, cursor - 1));
}

void frmNetworkMoveTo::ok()
{
    if (m_txtCurrSatNo->text().isEmpty()) {
        m_txtCurrSatNo->setFocus();
        return;
    }
    if (m_txtMoveTo->text().isEmpty()) {
        m_txtMoveTo->setFocus();
        return;
    }
    accept();
}

// m_maxNo is set before exec so the checks use the current list size. The move-to box is cleared
// and focused for each call.
bool frmNetworkMoveTo::MoveTo(int maxNo, int &origNo, int &newNo)
{
    m_maxNo = maxNo;
    m_lastCurrSatNo = QString::number(origNo);
    m_txtCurrSatNo->setText(m_lastCurrSatNo);
    m_txtMoveTo->clear();
    m_lastMoveTo.clear();
    m_txtMoveTo->setFocus();
    // On cancel, origNo and newNo keep the values the caller passed.
    if (exec() != QDialog::Accepted)
        return false;
    // Both boxes hold validated, non-empty numbers here, so the conversion to int succeeds.
    origNo = m_txtCurrSatNo->text().toInt();
    newNo = m_txtMoveTo->text().toInt();
    return true;
}
