// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmchannelmoveto.h"

#include "platform/prompt.h"

#include "namedbutton.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

frmChannelMoveTo::frmChannelMoveTo(Prompt &prompt, QWidget *parent)
    : QDialog(parent)
    , m_prompt(prompt)
    , m_lblCurrent(new QLabel)
    , m_txtMoveTo(new QLineEdit)
{
    setObjectName(u"frmChannelMoveTo"_s);
    setWindowTitle(u"Move To..."_s);
    m_lblCurrent->setObjectName(u"lblCurrentChannel"_s);
    m_txtMoveTo->setObjectName(u"txtMoveTo"_s);
    // Four characters allow numbers up to 9999.
    m_txtMoveTo->setMaxLength(4);
    m_txtMoveTo->installEventFilter(this);
    auto *form = new QFormLayout;
    form->addRow(u"Current Channel:"_s, m_lblCurrent);
    form->addRow(u"Move To:"_s, m_txtMoveTo);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(okCancelRow(this, &frmChannelMoveTo::ok));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(m_txtMoveTo, &QLineEdit::textEdited, this, &frmChannelMoveTo::edited);
    // The dialog is not shown yet. The box gets the focus once the window becomes active.
    m_txtMoveTo->setFocus();
}

void frmChannelMoveTo::setChannelNo(int number)
{
    m_lblCurrent->setText(QString::number(number));
}

void frmChannelMoveTo::setCurrentText(const QString &text)
{
    m_lblCurrent->setText(text);
}

int frmChannelMoveTo::ChannelNo() const
{
    // QString::toInt gives 0 for an empty box.
    return m_txtMoveTo->text().toInt();
}

bool frmChannelMoveTo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_txtMoveTo && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, m_txtMoveTo, &QLineEdit::selectAll);
    return QDialog::eventFilter(watched, event);
}

void frmChannelMoveTo::edited()
{
    // Blanks go as they are typed; a character that is not a digit is
    // taken back.
    const QString text = m_txtMoveTo->text().remove(u' ');
    bool digits = true;
    for (QChar c : text)
        digits = digits && c >= u'0' && c <= u'9';
    if (digits) {
        if (text != m_txtMoveTo->text())
            m_txtMoveTo->setText(text);
        // This is the last accepted text, which a take-back restores.
        m_last = text;
        return;
    }
    const int cursor = m_txtMoveTo->cursorPosition();
    m_txtMoveTo->setText(m_last);
    // The caret steps back one place, to where the refused character was typed.
    m_txtMoveTo->setCursorPosition(qMax(0, cursor - 1));
}

void frmChannelMoveTo::ok()
{
    const int number = ChannelNo();
    // Both bounds are inclusive. For example, with a minimum of 1 and a maximum of 200, the value
    // 250 brings the warning "1 to 200". If neither bound was set, both stay 0 and only 0 passes.
    if (m_txtMoveTo->text().isEmpty() || number < m_min || number > m_max) {
        m_prompt.warning(u"The channel only can move to "_s + QString::number(m_min) + u" to "_s
                             + QString::number(m_max) + u"."_s,
                         u"Warning!!"_s);
        m_txtMoveTo->setFocus();
        return;
    }
    // Only this path sets m_confirmed. A reject leaves Cancel() true.
    m_confirmed = true;
    accept();
}
