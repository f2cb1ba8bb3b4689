#include "cli.h"

#include "commands.h"
#include "converter.h"
#include "heldprompt.h"
#include "platform/prompt.h"

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace sulmet {

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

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
    std::optional<Direction> direction;
    bool defaultHeader = true;
    QString file;
    for (const QString &arg : arguments) {
        if (arg == u"--help"_s || arg == u"-h"_s) {
            std::fputs(qPrintable(usageText()), stdout);
            return kDone;
        }
        if (arg == u"--to-super"_s || arg == u"--to-ssu10"_s) {
            if (direction)
                return usageError(u"choose one of --to-super and --to-ssu10"_s);
            direction = arg == u"--to-super"_s ? Direction::ToSuper : Direction::ToSsu10;
        } else if (arg == u"--no-default-header"_s) {
            defaultHeader = false;
        } else if (arg.startsWith(u'-')) {
            return usageError(u"unknown option "_s + arg);
        } else if (!file.isEmpty()) {
            return usageError(u"one FILE at a time"_s);
        } else {
            file = arg;
        }
    }
    if (!direction)
        return usageError(u"say --to-super or --to-ssu10"_s);
    if (file.isEmpty())
        return usageError(u"no FILE given"_s);
    if (!defaultHeader && *direction == Direction::ToSuper)
        return usageError(u"--no-default-header goes with --to-ssu10"_s);

    const SourceChoice source = SourceChoice::fromPath(file);
    g_bDefaultHeader = defaultHeader;
    HeldPrompt held;
    const Outcome outcome = convert(held, source, *direction);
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
    return usageError(u"FILE must end in .ssu or .bin: "_s + file);
}

} // namespace sulmet
