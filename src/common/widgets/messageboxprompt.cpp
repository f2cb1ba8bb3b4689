// SPDX-License-Identifier: GPL-3.0-or-later
#include "messageboxprompt.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace {

QMessageBox::Icon toIcon(prompt::Icon icon)
{
    // None, and any value outside the enumeration, give NoIcon.
    switch (icon) {
    case prompt::Icon::Information:
        return QMessageBox::Information;
    case prompt::Icon::Warning:
        return QMessageBox::Warning;
    case prompt::Icon::Critical:
        return QMessageBox::Critical;
    case prompt::Icon::Question:
        return QMessageBox::Question;
    case prompt::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons toButtons(prompt::Buttons buttons)
{
    switch (buttons) {
    case prompt::Buttons::Ok:
        return QMessageBox::Ok;
    case prompt::Buttons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case prompt::Buttons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case prompt::Buttons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case prompt::Buttons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    case prompt::Buttons::RecoverDiscardLater:
        // Recover, Discard and Later: Yes, Discard and Ignore renamed.
        return QMessageBox::Yes | QMessageBox::Discard | QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}

// Recover maps to Yes, the button that is renamed Recover, and Later maps to Ignore, so the
// implied default of a RecoverDiscardLater box lands on the Later button.
QMessageBox::StandardButton toButton(prompt::Answer answer)
{
    switch (answer) {
    case prompt::Answer::Ok:
        return QMessageBox::Ok;
    case prompt::Answer::Cancel:
        return QMessageBox::Cancel;
    case prompt::Answer::Yes:
        return QMessageBox::Yes;
    case prompt::Answer::No:
        return QMessageBox::No;
    case prompt::Answer::Retry:
        return QMessageBox::Retry;
    case prompt::Answer::Recover:
        return QMessageBox::Yes;
    case prompt::Answer::Discard:
        return QMessageBox::Discard;
    case prompt::Answer::Later:
        return QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}

// button is the standard button value that QMessageBox::exec returns.
prompt::Answer fromButton(int button, const prompt::Message &message)
{
    // Yes gives Recover and Discard gives Discard; Ignore, which Escape also presses here, and
    // anything else give Later.
    if (message.buttons == prompt::Buttons::RecoverDiscardLater)
        return button == QMessageBox::Yes       ? prompt::Answer::Recover
            : button == QMessageBox::Discard    ? prompt::Answer::Discard
                                                : prompt::Answer::Later;
    // The other box kinds map the pressed standard button back one to one.
    switch (button) {
    case QMessageBox::Ok:
        return prompt::Answer::Ok;
    case QMessageBox::Cancel:
        return prompt::Answer::Cancel;
    case QMessageBox::Yes:
        return prompt::Answer::Yes;
    case QMessageBox::No:
        return prompt::Answer::No;
    case QMessageBox::Retry:
        return prompt::Answer::Retry;
    default:
        // Closed with Escape or the title bar: the box's cancel answer.
        return message.buttons == prompt::Buttons::YesNo ? prompt::Answer::No
            : message.buttons == prompt::Buttons::Ok     ? prompt::Answer::Ok
                                                         : prompt::Answer::Cancel;
    }
}

} // namespace

// untitledCaption is kept as given and used for every untitled message.
MessageBoxPrompt::MessageBoxPrompt(const QString &untitledCaption, QWidget *parent)
    : m_untitledCaption(untitledCaption)
    , m_parent(parent)
{
}

prompt::Answer MessageBoxPrompt::ask(const prompt::Message &message)
{
    // A message with an empty title gets the caption instead.
    const QString title = message.title.isEmpty() ? m_untitledCaption : message.title;
    QMessageBox box(toIcon(message.icon), title, message.text, toButtons(message.buttons), m_parent);
    // Without an explicit default, YesNo gets Yes and RecoverDiscardLater gets Ignore, shown as
    // Later.
    box.setDefaultButton(toButton(prompt::defaultAnswerOf(message)));
    // Renaming has to follow construction, because button() finds only the buttons the box already
    // holds.
    if (message.buttons == prompt::Buttons::RecoverDiscardLater) {
        box.button(QMessageBox::Yes)->setText(QStringLiteral("Recover"));
        box.button(QMessageBox::Discard)->setText(QStringLiteral("Discard"));
        box.button(QMessageBox::Ignore)->setText(QStringLiteral("Later"));
        // Escape then presses Later, which fromButton turns into Answer::Later.
        box.setEscapeButton(QMessageBox::Ignore);
    }
    // exec blocks until the modal box closes and returns the pressed standard button.
    return fromButton(box.exec(), message);
}
