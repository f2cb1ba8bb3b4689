// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/prompt.h"

#include <QList>

namespace sulmet {

// Keeps a conversion's messages until it is known how the conversion ended,
// answering each question with its box's default button as the command
// line does. A refused conversion's messages all say why it was refused, an
// information box among them ("The SSU file is just a Super file!"), so the
// command line passes them on as warnings, which go to standard error.
class HeldPrompt final : public Prompt {
public:
    prompt::Answer ask(const prompt::Message &message) override
    {
        m_held.append(message);
        return prompt::defaultAnswerOf(message);
    }

    // Passes every message on as it was shown.
    void passOn(Prompt &to) const
    {
        for (const prompt::Message &message : m_held)
            to.ask(message);
    }

    // Passes every message on as a warning.
    void passOnAsRefusals(Prompt &to) const
    {
        for (const prompt::Message &message : m_held)
            to.warning(message.text, message.title);
    }

private:
    QList<prompt::Message> m_held;
};

} // namespace sulmet
