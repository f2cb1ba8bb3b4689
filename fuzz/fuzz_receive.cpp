// SPDX-License-Identifier: GPL-3.0-or-later
// The 1K-XModem receive engine: the input is what the receiver sends (see
// scriptedline.h). Flags bit 0: the receive request goes first, as the
// program makes it; the other bits as scriptedline.h says (a line that never
// stops, Cancel).
//
// Whatever the receiver says, the engine ends on its own time-outs, closes
// the port, and either has a file whose CRC is right or has told the user.
#include "fuzzsupport.h"
#include "scriptedline.h"

#include "link/requests.h"
#include "link/transfer.h"
#include "link/xmodem.h"
#include "platform/prompt.h"
#include "ssu/ssuheader.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace {

using fuzz::CountingPrompt;
using fuzz::fail;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const fuzz::LinkScript script = fuzz::LinkScript::parse(data, size);
    fuzz::FuzzClock clock;
    std::atomic_bool cancel{false};
    fuzz::ScriptedLine line(clock, script, cancel);
    CountingPrompt prompt;
    const QString path = fuzz::scratchPath("received.ssu");
    QFile::remove(path);

    if (script.flags & 1) {
        line.open(u"fuzz"_s, SerialSettings{});
        const linkrequest::RequestResult request =
            linkrequest::RequestReceive(line, clock, prompt, ssu::Database, 0, path, cancel);
        line.close();
        if (request != linkrequest::RequestResult::Accepted) {
            if (std::getenv("DORVIK_FUZZ_VERBOSE"))
                std::fprintf(stderr, "request %d\n", int(request));
            return 0;
        }
    }

    XModemTransfer engine(line, clock, prompt, cancel, u"fuzz"_s, SerialSettings{});
    engine.ReceiveFile(path);
    if (std::getenv("DORVIK_FUZZ_VERBOSE"))
        std::fprintf(stderr, "outcome %d, %d messages, %d pieces used\n", int(engine.outcome()), prompt.messages,
                     line.released());
    if (line.isOpen())
        fail("the port is left open");
    switch (engine.outcome()) {
    case transfer::Outcome::Received:
        if (prompt.messages != 0)
            fail("a message for a transfer that went well");
        if (!XModem_CheckSSUFile_CRC(path))
            fail("a file with a wrong CRC counts as received");
        break;
    case transfer::Outcome::NotRun:
        fail("no outcome");
    default:
        if (prompt.messages == 0)
            fail("a failed transfer without a message");
        break;
    }
    return 0;
}
