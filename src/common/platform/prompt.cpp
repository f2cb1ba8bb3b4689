// SPDX-License-Identifier: GPL-3.0-or-later
#include "prompt.h"

namespace prompt {

// An explicitly set default answer wins; otherwise each button set yields its first button, so
// RetryCancel gives Retry and YesNoCancel gives Yes.
Answer defaultAnswerOf(const Message &message)
{
    if (message.defaultAnswer)
        return *message.defaultAnswer;
    switch (message.buttons) {
    case Buttons::Ok:
    case Buttons::OkCancel:
        return Answer::Ok;
    case Buttons::YesNo:
    case Buttons::YesNoCancel:
        return Answer::Yes;
    case Buttons::RetryCancel:
        return Answer::Retry;
    case Buttons::RecoverDiscardLater:
        // Nobody there to choose: keep what there is for a later look.
        return Answer::Later;
    }
    // Reached only for a Buttons value outside the enumeration, since every enumerator returns
    // above.
    return Answer::Ok;
}

} // namespace prompt

// Each one-button shorthand passes no default answer and drops the result, as Ok is the only
// button.
void Prompt::error(const QString &text, const QString &title)
{
    ask({text, title, prompt::Icon::Critical, prompt::Buttons::Ok, {}});
}

void Prompt::warning(const QString &text, const QString &title)
{
    ask({text, title, prompt::Icon::Warning, prompt::Buttons::Ok, {}});
}

void Prompt::information(const QString &text, const QString &title)
{
    ask({text, title, prompt::Icon::Information, prompt::Buttons::Ok, {}});
}

void Prompt::plain(const QString &text, const QString &title)
{
    ask({text, title, prompt::Icon::None, prompt::Buttons::Ok, {}});
}

bool Prompt::confirm(const QString &text, const QString &title)
{
    // Any answer but Yes yields false, whether No or whatever else the implementation returns.
    return ask({text, title, prompt::Icon::Question, prompt::Buttons::YesNo, {}}) == prompt::Answer::Yes;
}
