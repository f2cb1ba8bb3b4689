// SPDX-License-Identifier: GPL-3.0-or-later
#include "backupcli.h"

#include "cli.h"
#include "clilink.h"
#include "link/backup.h"
#include "link/linetrace.h"
#include "link/restore.h"
#include "link/serialsettings.h"
#include "platform/apppaths.h"
#include "platform/commandline.h"
#include "platform/consoleprompt.h"
#include "platform/prompt.h"
#include "state/documentstate.h"

#include <QDir>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace dorvikcli {

namespace {

// Exit codes of these two commands: 0 when the command ran to its end, 1 for any refusal or
// failure; usage mistakes return usageError's code, and a signal returns kInterruptedExit from
// runSafeFlash.
constexpr int kDone = 0;
constexpr int kFailed = 1;

// Only a true outcome gives 0; every other result of backup or restore is reported as 1.
int exitCode(bool done)
{
    return done ? kDone : kFailed;
}

// The index counts from zero and is shown from one: index 0 of count 5 with kind "app1" gives
// "[1/5] app1".
QString partLabel(int index, int count, const QString &kind)
{
    return u"[%1/%2] %3"_s.arg(index + 1).arg(count).arg(kind);
}

// Each part backup::run starts is named on the link's progress line; only Result::Done gives exit
// 0, and every other result gives 1.
int backupOn(OnLink &on, const QString &dir, bool resume)
{
    backup::Events events;
    events.partStarted = [&on](int index, int count, const backupset::Part &part) {
        on.part(partLabel(index, count, part.kind));
    };
    return exitCode(backup::run(on.link, on.receiver, dir, resume, events) == backup::Result::Done);
}

// Restore reports two steps per part, the write and the read-back check: "[2/3] database" and then
// "[2/3] database verified".
int restoreOn(OnLink &on, const restore::Plan &plan, const restore::Options &options)
{
    restore::Events events;
    events.partStarted = [&on](int index, int count, const backupset::File &file) {
        on.part(partLabel(index, count, file.part.kind));
    };
    events.verifyStarted = [&on](int index, int count, const backupset::File &file) {
        on.part(partLabel(index, count, file.part.kind) + u" verified"_s);
    };
    return exitCode(restore::run(on.link, on.receiver, plan, options, events) == restore::Result::Done);
}

// --only takes the kinds that follow it, up to the next option, and also
// kinds joined by commas; what is left goes to the usual parser.
QStringList takeOnly(QStringList &arguments, bool *given)
{
    QStringList kinds;
    QStringList rest;
    // collecting stays on after --only until an argument that starts with '-': "--only app1,app2
    // database --verify" gives the kinds app1, app2 and database and leaves "--verify". A plain
    // word after the kinds is taken as a kind too, so the restore DIR has to come before --only.
    // Empty items such as those in "a,,b" are dropped.
    bool collecting = false;
    for (const QString &argument : std::as_const(arguments)) {
        if (argument == u"--only"_s) {
            collecting = true;
            *given = true;
            continue;
        }
        if (collecting && !argument.startsWith(u'-')) {
            kinds += argument.split(u',', Qt::SkipEmptyParts);
            continue;
        }
        collecting = false;
        rest.append(argument);
    }
    // The caller's list is replaced by the rest, so commandline::parse never sees --only or its
    // kinds.
    arguments = rest;
    return kinds;
}

// A --settings value comes first, else the one in the settings file; either has to parse as serial
// settings, or nullopt makes the caller report a usage error.
std::optional<QString> commSettings(const commandline::Parsed &given)
{
    std::optional<QString> settings = given.value(u"--settings"_s);
    if (!settings) {
        CommSettings saved;
        ReadCommSettings(AppPaths::forExecutable().settingsFile(), saved);
        settings = saved.strCommSettings;
    }
    if (!SerialSettings::parse(*settings))
        return std::nullopt;
    return settings;
}

// arguments is taken by value because takeOnly removes --only and its kinds from it before
// parsing.
int runCommand(const QString &command, QStringList arguments)
{
    bool onlyGiven = false;
    const QStringList only = takeOnly(arguments, &onlyGiven);
    QString why;
    // Entries marked true take a value; -o and --output name the same option, so value(u"-o")
    // finds either spelling.
    const std::optional<commandline::Parsed> given = commandline::parse(arguments,
                                                                        {
                                                                            {{u"--help"_s, u"-h"_s}},
                                                                            {{u"--port"_s}, true},
                                                                            {{u"--settings"_s}, true},
                                                                            {{u"-o"_s, u"--output"_s}, true},
                                                                            {{u"--resume"_s}},
                                                                            {{u"--verify"_s}},
                                                                            {{u"--force"_s}},
                                                                            {{u"--trace"_s}, true},
                                                                        },
                                                                        &why);
    // --help wins over every other check once the arguments parse, and exits 0 without touching a
    // port.
    if (given && given->has(u"--help"_s)) {
        std::fputs(qPrintable(usageText()), stdout);
        return kDone;
    }
    if (!given)
        return usageError(why);
    // Both commands need --port, so it is checked before anything command-specific.
    const std::optional<QString> port = given->value(u"--port"_s);
    if (!port)
        return usageError(command + u" needs --port DEV"_s);
    const std::optional<QString> settings = commSettings(*given);
    if (!settings)
        return usageError(u"bad --settings, e.g. 115200,n,8,1"_s);
    // Every message goes to standard error, with the progress; the exit
    // code says how it ended.
    ConsolePrompt messages(stderr, stderr);
    QString traceWhy;
    // The trace scope lives until runCommand returns and so covers the whole link session below;
    // when it cannot be set up, no connection is tried.
    const linetrace::Scope trace(given->value(u"--trace"_s).value_or(QString()), &traceWhy);
    if (!trace.ok()) {
        messages.warning(u"The line trace cannot be written: "_s + traceWhy);
        return kFailed;
    }

    if (command == u"backup"_s) {
        const std::optional<QString> dir = given->value(u"-o"_s);
        // Backup needs a non-empty -o and refuses operands, so a stray DIR is not silently
        // ignored.
        if (!dir || dir->isEmpty() || !given->operands.isEmpty())
            return usageError(u"backup needs -o DIR and nothing more"_s);
        // The restore-only options are refused here instead of being ignored.
        if (onlyGiven || given->has(u"--verify"_s) || given->has(u"--force"_s))
            return usageError(u"--only, --verify and --force go with restore"_s);
        // A relative DIR is resolved against the current directory once, before the link starts.
        const QString folder = QDir(*dir).absolutePath();
        const bool resume = given->has(u"--resume"_s);
        // Backup passes no pre-link check (nullptr), unlike restore.
        return withLink(messages, u"backup"_s, *port, *settings, folder, nullptr,
                        [&folder, resume](OnLink &on) { return backupOn(on, folder, resume); });
    }
    // Every command other than backup reaches this point, and runSafeFlash only passes backup and
    // restore, so the rest is restore.
    if (given->operands.size() != 1)
        return usageError(u"restore takes one DIR"_s);
    if (given->has(u"-o"_s) || given->has(u"--resume"_s))
        return usageError(u"-o and --resume go with backup"_s);
    // "--only" followed straight by another option, or by nothing, sets onlyGiven but gives no
    // kinds.
    if (onlyGiven && only.isEmpty())
        return usageError(u"--only needs one KIND or more"_s);
    const QString folder = QDir(given->operands.first()).absolutePath();
    // The options are, in order: read-back check, the kinds to write (none means the usual set),
    // and whether a backup of another receiver may be written.
    const restore::Options options{given->has(u"--verify"_s), only, given->has(u"--force"_s)};
    std::optional<restore::Plan> plan;
    // plan is filled only by this check; the run lambda below dereferences it, so it relies on
    // withLink calling run only after check returned true.
    const auto check = [&](Prompt &prompt) {
        plan = restore::prepare(prompt, folder, options);
        return plan.has_value();
    };
    return withLink(messages, u"restore"_s, *port, *settings, folder, check,
                    [&plan, &options](OnLink &on) { return restoreOn(on, *plan, options); });
}

} // namespace

// These lines are spliced into usageText between the link commands and the log command.
QString safeFlashUsage()
{
    return u"       dorvik backup --port DEV -o DIR [--resume] [--settings ...] [--trace FILE]\n"
           u"                               read every part of the receiver's flash into SSU\n"
           u"                               files in DIR with a manifest.json; --resume reads\n"
           u"                               only the parts an interrupted backup lacks\n"
           u"       dorvik restore DIR --port DEV [--verify] [--only KIND...] [--force] [--trace FILE]\n"
           u"                               check the backup in DIR and write it into the\n"
           u"                               receiver (all but the loader, or the KINDs named);\n"
           u"                               --force writes a backup of another receiver\n"_s;
}

// For any other first word the result is nullopt, so run goes on to its own parser.
std::optional<int> runSafeFlash(const QStringList &arguments, Prompt &)
{
    const QString command = arguments.value(0);
    if (command != u"backup"_s && command != u"restore"_s)
        return std::nullopt;
    // The watch spans the whole command; a signal that came meanwhile replaces the command's code
    // with kInterruptedExit and a "Cancelled" line.
    const InterruptWatch watch;
    const int code = runCommand(command, arguments.mid(1));
    if (!interrupted())
        return code;
    std::fputs("Cancelled\n", stderr);
    std::fflush(stderr);
    return kInterruptedExit;
}

} // namespace dorvikcli
