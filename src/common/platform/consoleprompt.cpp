// SPDX-License-Identifier: GPL-3.0-or-later
#include "consoleprompt.h"

ConsolePrompt::ConsolePrompt(std::FILE *out, std::FILE *err)
    : m_out(out)
    , m_err(err)
{
}

prompt::Answer ConsolePrompt::ask(const prompt::Message &message)
{
    // Critical and Warning messages go to the error stream; the flush keeps lines from both
    // streams in the order they were asked.
    const bool isError = message.icon == prompt::Icon::Critical || message.icon == prompt::Icon::Warning;
    std::FILE *stream = isError ? m_err : m_out;
    std::fputs(message.text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
    return prompt::defaultAnswerOf(message);
}
