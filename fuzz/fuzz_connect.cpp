// SPDX-License-Identifier: GPL-3.0-or-later
// The connect engine, then the disconnect after a link is made: the input is
// what the receiver sends (see scriptedline.h, which says what the flags
// byte's bits do; bit 0 is not used here).
//
// Whatever the receiver says, the engines end on their own time-outs, close
// the port, link only with receiver information taken in whole, keep the
// layout file inside the Config folder, and tell the user of every failure
// that was not the user's own Cancel.
#include "fuzzsupport.h"
#include "scriptedline.h"

#include "link/connect.h"
#include "link/serialsettings.h"
#include "platform/prompt.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace {

using fuzz::CountingPrompt;
using fuzz::fail;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString appFolder = QFileInfo(fuzz::scratchPath("app")).absoluteFilePath() + u'/';
    QDir(appFolder).removeRecursively();
    QDir().mkpath(appFolder + u"Config"_s);
    LinkState link;

    const fuzz::LinkScript script = fuzz::LinkScript::parse(data, size);
    fuzz::FuzzClock clock;
    std::atomic_bool cancel{false};
    fuzz::ScriptedLine line(clock, script, cancel);
    CountingPrompt prompt;
    const LinkHooks hooks(cancel);

    const ConnectResult result = ConnectSTB(link, appFolder + u"Config/"_s, line, clock, prompt, hooks);
    if (std::getenv("DORVIK_FUZZ_VERBOSE"))
        std::fprintf(stderr, "connect %d, %d messages, %d pieces used\n", int(result), prompt.messages,
                     line.released());
    if (line.isOpen())
        fail("connect leaves the port open");
    if (link.bLinked != (result == ConnectResult::Connected))
        fail("linked without connecting, or connected without a link");
    if (result != ConnectResult::Connected && result != ConnectResult::Cancelled && prompt.messages == 0)
        fail("a failed connect without a message");
    if (result != ConnectResult::Connected)
        return 0;
    if (!link.strConfigFile.isEmpty()
        && QFileInfo(link.strConfigFile).absolutePath() + u'/' != appFolder + u"Config/"_s)
        fail("the layout file is written outside the Config folder");

    const int before = prompt.messages;
    const DisconnectResult end = DisconnectSTB(link, line, clock, prompt, hooks);
    if (line.isOpen())
        fail("disconnect leaves the port open");
    if (end == DisconnectResult::PortFailed || link.bLinked)
        fail("still linked after the disconnect");
    if ((end == DisconnectResult::NoResponse) != (prompt.messages > before))
        fail("the disconnect's message does not match its result");
    return 0;
}
