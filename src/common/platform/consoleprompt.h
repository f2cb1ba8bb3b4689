// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "prompt.h"

#include <cstdio>

// Prompt of the command-line forms: prints each message on its own line,
// errors and warnings to standard error, and answers every question with the
// box's default button, since nobody is there to press one.
class ConsolePrompt final : public Prompt {
public:
    explicit ConsolePrompt(std::FILE *out = stdout, std::FILE *err = stderr);

    prompt::Answer ask(const prompt::Message &message) override;

private:
    std::FILE *m_out;
    std::FILE *m_err;
};
