// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/prompt.h"

class DocumentCommands;
class frmMDIMain;

// A way for the test suite to drive the real program's window from outside:
// with DORVIK_TEST_DRIVER set, Dorvik reads commands from its standard input,
// one a line, carries each out through the window as the user's clicks would,
// and prints "done COMMAND" once it is through (and "message: TEXT" for every
// message box, which it answers itself). Nothing of this runs unless the
// variable is set; the program's users never meet it. See
// docs/reliability.md for the commands.
namespace testdriver {

bool wanted();

// The message boxes of a driven program: printed, answered with their
// default button; the recovery question with DORVIK_TEST_RECOVER
// (Recover, Discard or Later; Later when unset).
class DriverPrompt final : public Prompt {
public:
    prompt::Answer ask(const prompt::Message &message) override;
};

// Starts reading commands once the event loop runs.
void attach(frmMDIMain &window, DocumentCommands &documents);

} // namespace testdriver
