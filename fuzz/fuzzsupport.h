// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/prompt.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// What every fuzz target shares: a Qt application object, a prompt that
// answers every message with its default button, and a scratch folder for
// the parsers that read and write files rather than bytes.
namespace fuzz {

Prompt &silentPrompt();
// A path in the scratch folder of this run.
QString scratchPath(const char *name);
// Writes the input to a scratch file and gives its path.
QString writeInput(const std::uint8_t *data, std::size_t size, const char *name = "input.ssu");
QByteArray bytesOf(const std::uint8_t *data, std::size_t size);

// Answers every message with its default button and counts them.
class CountingPrompt final : public Prompt {
public:
    prompt::Answer ask(const prompt::Message &message) override
    {
        ++messages;
        return prompt::defaultAnswerOf(message);
    }
    int messages = 0;
};

// A broken promise of the code under test: says which and stops the run, so
// that the fuzzer keeps the input.
[[noreturn]] void fail(const char *what);

} // namespace fuzz

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);
