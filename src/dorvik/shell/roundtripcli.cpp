// SPDX-License-Identifier: GPL-3.0-or-later
#include "roundtripcli.h"

#include "cli.h"
#include "document/databasedocument.h"
#include "interchange/databasediff.h"
#include "interchange/databasemerge.h"
#include "interchange/enigma2export.h"
#include "platform/apppaths.h"
#include "platform/commandline.h"
#include "platform/prompt.h"
#include "store/favoritelists.h"
#include "store/store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace dorvikcli {

namespace {

// kFailed serves export and merge. kDiffer is diff's answer for two databases that are not equal,
// and it shares the value 1.
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kDiffer = 1;
// diff has 1 for "they differ", so a file it cannot read is trouble of
// its own, as diff(1) has it.
constexpr int kTrouble = 2;

// Opens path into a fresh store file, name.db, inside work, with the folder name as its scratch
// space. Returns nullptr when the store cannot be created or the file cannot be opened. The caller
// must keep work alive for as long as it uses the store.
std::unique_ptr<Store> loaded(Prompt &prompt, const QString &path, const QTemporaryDir &work, const QString &name)
{
    std::unique_ptr<Store> store = CreateStore(prompt, work.filePath(name + u".db"_s));
    if (!store)
        return nullptr;
    QDir().mkpath(work.filePath(name));
    if (!document::OpenFile(prompt, path, *store, work.filePath(name)))
        return nullptr;
    return store;
}

// Loads the database and fills the favourite lists with the names from the settings file beside
// the executable. It then builds the export from a snapshot of the store and writes all files
// together, printing the export's summary only on success.
int exportEnigma2(Prompt &prompt, const QString &database, const QString &folder)
{
    // store is declared after work, so it is destroyed before the temporary directory and its
    // contents are removed.
    QTemporaryDir work;
    std::unique_ptr<Store> store = loaded(prompt, database, work, u"export"_s);
    if (!store)
        return kFailed;
    // The favourite lists are named as the window names them.
    if (!FillFavoriteLists(prompt, *store, ReadFavoriteNames(AppPaths::forExecutable().settingsFile())))
        return kFailed;
    const interchange::Enigma2Export result = interchange::BuildEnigma2Export(interchange::ReadSnapshot(*store));
    QString error;
    if (!interchange::WriteFilesTogether(folder, result.files, &error)) {
        prompt.warning(error);
        return kFailed;
    }
    std::printf("%s\n", qPrintable(result.summary()));
    return kDone;
}

// Each file is read into its own scratch folder so the two snapshots share no working files. A is
// compared against B in that order, so the listing reads as changes from A to B.
int diff(Prompt &prompt, const QString &first, const QString &second, bool csv)
{
    QTemporaryDir work;
    QDir().mkpath(work.filePath(u"first"_s));
    QDir().mkpath(work.filePath(u"second"_s));
    const auto a = document::Snapshot(prompt, first, work.filePath(u"first"_s));
    if (!a)
        return kTrouble;
    const auto b = document::Snapshot(prompt, second, work.filePath(u"second"_s));
    if (!b)
        return kTrouble;
    const interchange::DatabaseDiff result = interchange::CompareDatabases(*a, *b);
    // The lines are joined with newlines, and a final newline is added only when there is text, so
    // an empty diff prints nothing at all.
    const QByteArray text = interchange::DiffLines(result, csv).join(u'\n').toUtf8();
    if (!text.isEmpty()) {
        std::fputs(text.constData(), stdout);
        std::fputc('\n', stdout);
    }
    std::fflush(stdout);
    // Exit 0 when the databases are equal and 1 when they differ; read failures already returned
    // 2.
    return result.equal() ? kDone : kDiffer;
}

// Takes from other into base what the flags choose and writes the result to
// output; base itself is left as it is unless output names it.
int merge(Prompt &prompt, const QString &base, const QString &other, const QString &output,
          const interchange::MergeChoice &flags, bool add, bool update, bool remove)
{
    // Base is opened into a store that the merge edits, while other is only read as a snapshot.
    QTemporaryDir work;
    std::unique_ptr<Store> store = CreateStore(prompt, work.filePath(u"base.db"_s));
    if (!store)
        return kTrouble;
    QDir().mkpath(work.filePath(u"base"_s));
    // The result keeps base's header and bank counts.
    const std::optional<document::DatabaseFile> file = document::OpenFile(prompt, base, *store, work.filePath(u"base"_s));
    if (!file)
        return kTrouble;
    QDir().mkpath(work.filePath(u"other"_s));
    const auto theirs = document::Snapshot(prompt, other, work.filePath(u"other"_s));
    if (!theirs)
        return kTrouble;
    // The snapshot of base is taken before merging, so the diff rows and Merge both describe the
    // same starting state.
    const interchange::DatabaseSnapshot ours = interchange::ReadSnapshot(*store);
    const interchange::DatabaseDiff diff = interchange::CompareDatabases(ours, *theirs);
    // flags carries afterPrevious; the chosen row indices are appended to this copy.
    interchange::MergeChoice choice = flags;
    // Picks diff rows by their kind of change. For example, with only --update a Changed or
    // Renamed row is taken, and Added and Removed rows are left out. Merge receives the row's
    // index into diff.rows.
    for (qsizetype i = 0; i < diff.rows.size(); ++i) {
        const interchange::DiffRow &row = diff.rows[i];
        const bool wanted = (add && row.change == interchange::DiffRow::Added)
            || (remove && row.change == interchange::DiffRow::Removed)
            || (update && (row.change == interchange::DiffRow::Changed || row.change == interchange::DiffRow::Renamed));
        if (wanted)
            choice.rows.append(int(i));
    }
    interchange::MergeOutcome outcome;
    // Merge applies the chosen rows within the limits for base's bank counts. A set SqlStatus is
    // an error, and the message says that nothing was merged.
    if (const SqlStatus failed = interchange::Merge(*store, ours, *theirs, diff, choice,
                                                    interchange::LimitsForBanks(file->banks), &outcome)) {
        prompt.warning(failed->text() + u"\nNothing was merged."_s);
        return kFailed;
    }
    // A refusal text in the outcome also fails the command, before anything is saved.
    if (!outcome.refused.isEmpty()) {
        prompt.warning(outcome.refused);
        return kFailed;
    }
    // Output is written only after a clean merge, using merged.bin in the scratch folder along the
    // way. The summary is printed only once the save has succeeded.
    if (document::SaveAs(prompt, *file, *store, output, work.filePath(u"merged.bin"_s)) != document::Failure::None)
        return kFailed;
    std::printf("%s\n", qPrintable(outcome.summary().join(u'\n')));
    return kDone;
}

} // namespace

// Help lines for the three round-trip commands.
QString roundTripUsage()
{
    return u"       dorvik export-enigma2 DB.ssu -o DIR\n"
           u"                               write the database for Linux receivers: lamedb and\n"
           u"                               lamedb5, bouquets.tv/.radio with a bouquet per\n"
           u"                               favourite list, and satellites.xml, into DIR\n"
           u"       dorvik diff A.ssu B.ssu [--csv]\n"
           u"                               list the satellites, transponders and channels added,\n"
           u"                               removed, moved, renamed or changed from A to B, and\n"
           u"                               once per stretch those only renumbered; exit 0 when\n"
           u"                               equal, 1 when they differ, 2 on wrong usage or a file\n"
           u"                               that cannot be read\n"
           u"       dorvik merge BASE.ssu OTHER.ssu [--add] [--update] [--remove]\n"
           u"                    [--after-previous] -o OUT.ssu\n"
           u"                               take from OTHER what BASE lacks (--add), their\n"
           u"                               changed names and fields (--update), and drop what\n"
           u"                               OTHER no longer has (--remove); write the result to\n"
           u"                               OUT with BASE's header and banks. Added channels go\n"
           u"                               to the end of their list, or with --after-previous\n"
           u"                               after the channel they follow in OTHER\n"_s;
}

// Returns nothing for any other first word so the caller can try other commands, and an exit code
// otherwise. Options are parsed after the command word, and each command refuses the options that
// belong to the others.
std::optional<int> runRoundTrip(const QStringList &arguments, Prompt &prompt)
{
    const QString command = arguments.value(0);
    if (command != u"export-enigma2"_s && command != u"diff"_s && command != u"merge"_s)
        return std::nullopt;
    QString why;
    const std::optional<commandline::Parsed> given = commandline::parse(
        arguments.mid(1),
        {{{u"--help"_s, u"-h"_s}},
         {{u"-o"_s, u"--output"_s}, true},
         {{u"--csv"_s}},
         {{u"--add"_s}},
         {{u"--update"_s}},
         {{u"--remove"_s}},
         {{u"--after-previous"_s}}},
        &why);
    // --help wins once parsing has succeeded, ahead of every operand check.
    if (given && given->has(u"--help"_s)) {
        std::fputs(qPrintable(usageText()), stdout);
        return kDone;
    }
    if (!given)
        return usageError(why);
    const QStringList operands = given->operands;
    // These flags belong to merge alone; any of them with another command is a usage error.
    const bool mergeFlags = given->has(u"--add"_s) || given->has(u"--update"_s) || given->has(u"--remove"_s)
        || given->has(u"--after-previous"_s);
    if (command == u"merge"_s) {
        const std::optional<QString> output = given->value(u"-o"_s);
        // -o must be given with a non-empty value, so an empty -o value is refused like a missing
        // one.
        if (operands.size() != 2 || !output || output->isEmpty())
            return usageError(u"merge needs BASE.ssu, OTHER.ssu and -o OUT.ssu"_s);
        if (given->has(u"--csv"_s))
            return usageError(u"--csv goes with diff"_s);
        // --after-previous alone is not enough, because it only orders the additions.
        if (!given->has(u"--add"_s) && !given->has(u"--update"_s) && !given->has(u"--remove"_s))
            return usageError(u"merge needs at least one of --add, --update and --remove"_s);
        interchange::MergeChoice flags;
        flags.afterPrevious = given->has(u"--after-previous"_s);
        return merge(prompt, operands[0], operands[1], *output, flags, given->has(u"--add"_s),
                     given->has(u"--update"_s), given->has(u"--remove"_s));
    }
    if (mergeFlags)
        return usageError(u"--add, --update, --remove and --after-previous go with merge"_s);
    if (command == u"export-enigma2"_s) {
        const std::optional<QString> output = given->value(u"-o"_s);
        if (operands.size() != 1 || !output || output->isEmpty())
            return usageError(u"export-enigma2 needs DB.ssu and -o DIR"_s);
        if (given->has(u"--csv"_s))
            return usageError(u"--csv goes with diff"_s);
        return exportEnigma2(prompt, operands.first(), *output);
    }
    // Whatever reaches this point is the diff command.
    if (operands.size() != 2)
        return usageError(u"diff needs two database files"_s);
    if (given->has(u"-o"_s))
        return usageError(u"-o goes with export-enigma2"_s);
    return diff(prompt, operands[0], operands[1], given->has(u"--csv"_s));
}

} // namespace dorvikcli
