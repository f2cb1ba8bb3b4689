// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli.h"

#include "commands.h"
#include "converter.h"
#include "heldprompt.h"
#include "platform/commandline.h"
#include "platform/prompt.h"

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace sulmet {

namespace {

// These are the process exit statuses that the usage text's last line promises.
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// Prints the reason, then the whole usage text, to standard error, and returns the wrong-usage
// status so callers can return it directly.
int usageError(const QString &why)
{
    std::fprintf(stderr, "sulmet: %s\n%s", qPrintable(why), qPrintable(usageText()));
    return kUsage;
}

} // namespace

QString usageText()
{
    return u"Usage: sulmet                                    open the converter window\n"
           u"       sulmet --to-super FILE                    convert to Super SSU 2.0 (FILE_su.ssu)\n"
           u"       sulmet --to-ssu10 [--no-default-header] FILE\n"
           u"                                                 convert to SSU1.0 (FILE_crd.ssu)\n"
           u"       sulmet --help                             show this text\n"
           u"       sulmet --version                          show the version\n"
           u"\n"
           u"FILE is an SSU file (.ssu: an SSU, Super SSU 2.0 or SSU1.0 file) or a plain\n"
           u"binary image (.bin); the extension is written in lower case. The new file\n"
           u"is written beside FILE and replaces one of the same name. An SSU1.0 file\n"
           u"gets the default header texts unless --no-default-header keeps those of the\n"
           u"source (a .bin always gets the default texts).\n"
           u"Exit status: 0 converted, 1 refused or failed, 2 wrong usage.\n"_s;
}

int runCommandLine(const QStringList &arguments, Prompt &prompt)
{
    QString why;
    // Each option is listed with its aliases, only --help has "-h", and the remaining words land
    // in operands; a command line that cannot be parsed gives no value and fills why.
    const std::optional<commandline::Parsed> parsed = commandline::parse(arguments,
                                                                         {
                                                                             {{u"--help"_s, u"-h"_s}},
                                                                             {{u"--version"_s}},
                                                                             {{u"--to-super"_s}},
                                                                             {{u"--to-ssu10"_s}},
                                                                             {{u"--no-default-header"_s}},
                                                                         },
                                                                         &why);
    // Help is checked before the parse result is judged, but only when the line parsed. It then
    // wins over every other option, so "sulmet --help --to-super" prints help to standard output
    // and exits 0.
    if (parsed && parsed->has(u"--help"_s)) {
        std::fputs(qPrintable(usageText()), stdout);
        return kDone;
    }
    if (!parsed)
        return usageError(why);
    // Version comes before all checks of the conversion options, so it also wins over a wrong
    // combination of them.
    if (parsed->has(u"--version"_s)) {
        std::fputs(qPrintable(u"sulmet "_s + QStringLiteral(DORVIK_VERSION) + u'\n'), stdout);
        return kDone;
    }
    // Both directions at once is refused here; after this, direction stays empty only when neither
    // option was given.
    if (parsed->has(u"--to-super"_s) && parsed->has(u"--to-ssu10"_s))
        return usageError(u"choose one of --to-super and --to-ssu10"_s);
    std::optional<Direction> direction;
    if (parsed->has(u"--to-super"_s) || parsed->has(u"--to-ssu10"_s))
        direction = parsed->has(u"--to-super"_s) ? Direction::ToSuper : Direction::ToSsu10;
    const bool defaultHeader = !parsed->has(u"--no-default-header"_s);
    // The order of these checks decides the message: "sulmet a b" reports too many FILEs, "sulmet
    // x.ssu" asks for a direction, and "sulmet --to-super" reports the missing FILE.
    if (parsed->operands.size() > 1)
        return usageError(u"one FILE at a time"_s);
    const QString file = parsed->operands.value(0);
    if (!direction)
        return usageError(u"say --to-super or --to-ssu10"_s);
    if (file.isEmpty())
        return usageError(u"no FILE given"_s);
    // --no-default-header only affects SSU1.0 output, so with --to-super it is refused rather than
    // silently ignored.
    if (!defaultHeader && *direction == Direction::ToSuper)
        return usageError(u"--no-default-header goes with --to-ssu10"_s);

    const SourceChoice source = SourceChoice::fromPath(file);
    // The conversion's messages are held until its outcome is known: on failure they are passed on
    // as refusals, otherwise as they came.
    HeldPrompt held;
    const Outcome outcome = convert(held, source, *direction, defaultHeader);
    if (outcome == Outcome::Failed)
        held.passOnAsRefusals(prompt);
    else
        held.passOn(prompt);
    switch (outcome) {
    case Outcome::Converted:
        return kDone;
    case Outcome::Failed:
        return kFailed;
    case Outcome::NotApplicable:
        break;
    }
    // Only NotApplicable gets here. The path is known to be non-empty, so the extension is not
    // exactly "ssu" or "bin"; the comparison is case-sensitive, so "X.SSU" also ends here.
    return usageError(u"FILE must end in .ssu or .bin: "_s + file);
}

} // namespace sulmet
