// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/connect.h"
#include "link/serialsettings.h"
#include "link/xmodem.h"
#include "scriptedprompt.h"
#include "state/stbinfo.h"
#include "testsupport.h"
#include "virtualline.h"

#include <atomic>

namespace linktest {

// A virtual receiver on virtual time at the end of a line, with what a
// command of ours runs against: the link state a connect fills, a program
// folder for the layout file the connect writes and for the test's files, a
// scripted prompt and the hooks with their cancel flag.
struct VirtualRig {
    explicit VirtualRig(const stbsim::VirtualReceiver::Knobs &knobs = {}, const STBInfo &info = defaultReceiver())
        : receiver(info, knobs)
    {
    }

    bool connect()
    {
        return ConnectSTB(linkState, app.paths().configFolder(), line, clock, prompt, hooks)
            == ConnectResult::Connected;
    }
    QString file(const QString &name) const { return app.folder() + name; }
    void openLine()
    {
        if (!line.isOpen())
            line.open(QStringLiteral("sim"), SerialSettings{});
    }
    XModemTransfer engine()
    {
        return XModemTransfer(line, clock, prompt, cancel, QStringLiteral("sim"), SerialSettings{});
    }

    LinkState linkState;
    TempAppPaths app;
    stbsim::VirtualClock clock;
    stbsim::VirtualReceiver receiver;
    stbsim::VirtualLine line{clock, receiver};
    ScriptedPrompt prompt;
    std::atomic_bool cancel{false};
    LinkHooks hooks{cancel};
};

} // namespace linktest
