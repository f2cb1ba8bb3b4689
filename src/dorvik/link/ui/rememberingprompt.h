// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/prompt.h"

#include <QString>

// Passes every message on and keeps the text of the last one shown, for the
// service record.
class RememberingPrompt final : public Prompt {
public:
    explicit RememberingPrompt(Prompt &inner) : m_inner(inner) {}
    prompt::Answer ask(const prompt::Message &message) override
    {
        last = message.text;
        return m_inner.ask(message);
    }
    QString last;

private:
    Prompt &m_inner;
};
