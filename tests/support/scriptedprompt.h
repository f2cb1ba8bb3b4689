// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/prompt.h"

#include <QList>
#include <QQueue>

// Records every message the code under test shows and answers from a script;
// a message with no scripted answer gets its box's default button.
class ScriptedPrompt final : public Prompt {
public:
    prompt::Answer ask(const prompt::Message &message) override
    {
        m_messages.append(message);
        return m_answers.isEmpty() ? prompt::defaultAnswerOf(message) : m_answers.dequeue();
    }

    void answerNext(prompt::Answer answer) { m_answers.enqueue(answer); }
    const QList<prompt::Message> &messages() const { return m_messages; }
    QStringList texts() const
    {
        QStringList out;
        for (const auto &m : m_messages)
            out << m.text;
        return out;
    }
    void clear() { m_messages.clear(); }

private:
    QList<prompt::Message> m_messages;
    QQueue<prompt::Answer> m_answers;
};
