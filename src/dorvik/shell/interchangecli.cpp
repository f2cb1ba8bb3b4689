// SPDX-License-Identifier: GPL-3.0-or-later
#include "interchangecli.h"

#include "cli.h"
#include "document/databasedocument.h"
#include "interchange/channelcsv.h"
#include "interchange/channelcsvimport.h"
#include "interchange/importer.h"
#include "interchange/servicelistimport.h"
#include "interchange/transponderupdate.h"
#include "platform/commandline.h"
#include "platform/prompt.h"
#include "platform/wholefile.h"
#include "store/store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace dorvikcli {

namespace {

// Runs the interchange commands of the command line. runInterchange checks the command word,
// parses the options, and checks each command's operands and option mix. It returns an exit code,
// or nullopt when the word is not one of its commands. export-csv only reads the database into a
// temporary store and writes the CSV. The other four read their input first and then go through
// changeDatabase, which opens the database into a store in a temporary directory, runs the change,
// prints its outcome and saves only when something changed. importInto adapts an ImportReport to
// the Outcome that changeDatabase takes.
constexpr int kDone = 0;
constexpr int kFailed = 1;

// "192,130,-300": tenths of a degree, west ones negative or as 3600 less.
std::optional<QList<int>> positionsOf(const QString &text)
{
    QList<int> out;
    for (const QString &item : text.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int value = item.trimmed().toInt(&ok);
        // Any item that is not an integer strictly between -1800 and 3600 rejects the whole text,
        // not just that item.
        if (!ok || value <= -1800 || value >= 3600)
            return std::nullopt;
        // Negative positions fold into 0..3599 by adding 3600, so "192,130,-300" gives 192, 130
        // and 3300.
        out << (value < 0 ? 3600 + value : value);
    }
    // An empty text, or one with only commas (dropped by SkipEmptyParts), gives no positions and
    // is rejected rather than taken as an empty choice.
    if (out.isEmpty())
        return std::nullopt;
    return out;
}

// On a read failure the reader's error text goes to the prompt under the title Error, so callers
// only need to return kFailed on nullopt.
std::optional<QByteArray> readInput(Prompt &prompt, const QString &path)
{
    QString error;
    std::optional<QByteArray> bytes = interchange::ReadListFile(path, &error);
    if (!bytes)
        prompt.warning(error, u"Error"_s);
    return bytes;
}

// What a command did to the store: the lines to print, and whether it
// failed or changed anything.
struct Outcome {
    // Printed in one piece with a newline added, to standard output or to standard error depending
    // on failed.
    QString text;
    bool failed = false;
    // Only a true value leads to a save; a successful command that changed nothing leaves the file
    // unwritten.
    bool changed = false;
};

// Loads the database, runs the change on its store and saves it through the
// safe save when anything changed.
template <typename Change>
int changeDatabase(Prompt &prompt, const QString &database, Change change)
{
    // Holds the working store and the records file for the save. The store is declared after it,
    // so the store is destroyed before the directory is removed.
    QTemporaryDir work;
    std::unique_ptr<Store> store = CreateStore(prompt, work.filePath(u"import.db"_s));
    if (!store)
        return kFailed;
    // The DatabaseFile is kept because Save needs it to write the store back.
    const std::optional<document::DatabaseFile> db = document::OpenFile(prompt, database, *store, work.path());
    if (!db)
        return kFailed;
    const Outcome outcome = change(*store);
    // A refusal is an error: standard error, and nothing on standard output.
    std::fputs(qPrintable(outcome.text + u'\n'), outcome.failed ? stderr : stdout);
    if (outcome.failed)
        return kFailed;
    // Nothing changed, so the exit is 0 and the database file is not written at all.
    if (!outcome.changed)
        return kDone;
    // The records file is made inside the temporary directory, so it goes away with that
    // directory.
    const QString records = QDir(work.path()).filePath(u"save.bin"_s);
    if (document::Save(prompt, *db, *store, database, records, true) != document::Failure::None) {
        prompt.warning(u"Write to database failed!"_s);
        return kFailed;
    }
    std::printf("%s saved.\n", qPrintable(database));
    return kDone;
}

// Loads the database, runs the import on its store and saves it when
// anything was added.
template <typename Import>
int importInto(Prompt &prompt, const QString &database, Import import)
{
    // Maps the report onto an Outcome: summary as text, failed as a bool, and changed() deciding
    // the save.
    return changeDatabase(prompt, database, [&](Store &store) {
        const interchange::ImportReport report = import(store);
        return Outcome{report.summary(), bool(report.failed), report.changed()};
    });
}

// Every change of the plan that can be applied is; the warnings are printed.
Outcome updateTransponders(Store &store, const QList<satellitesxml::Satellite> &list, const QList<int> &positions)
{
    // The plan's notes come first in the printed lines, ahead of the changes and the summary.
    const interchange::TransponderPlan plan = interchange::PlanTransponderUpdate(store, list, positions);
    QStringList lines = plan.notes;
    // When no satellite of the database was compared, the command fails and nothing is applied or
    // saved.
    if (!plan.satellitesCompared) {
        lines << u"No satellite of the database is in the list; nothing to update."_s;
        return {lines.join(u'\n'), true, false};
    }
    QList<interchange::TransponderChange> chosen;
    for (const interchange::TransponderChange &change : plan.changes) {
        // Each planned change is printed. Ones that cannot be applied get a "warning: " prefix and
        // stay out of chosen, so they are reported but never applied.
        lines << (change.applicable() ? QString() : u"warning: "_s) + change.text();
        if (change.applicable())
            chosen << change;
    }
    const interchange::TransponderUpdateReport report = interchange::ApplyTransponderUpdate(store, chosen);
    lines << report.summary();
    // A save happens only when the apply succeeded and the three counts sum above zero. For
    // example, 0 changed, 2 added and 0 removed is saved, while a failed apply is never saved even
    // if it counted changes.
    return {lines.join(u'\n'), !report.ok(), report.ok() && report.changed + report.added + report.removed > 0};
}

} // namespace

QString interchangeUsage()
{
    return u"       dorvik import-satellites DB.ssu satellites.xml [--positions 192,130]\n"
           u"                               add the satellites of a satellites.xml (those at the\n"
           u"                               given positions, tenths of a degree, west negative)\n"
           u"                               with their transponders to a database file\n"
           u"       dorvik import-services DB.ssu lamedb [--include-dvb-s2]\n"
           u"                               add the satellites, transponders and services of an\n"
           u"                               enigma2 service list (lamedb or lamedb5) to a database\n"
           u"                               file, with the bouquets beside it as favourite lists;\n"
           u"                               services already there are updated; DVB-S2 ones, which\n"
           u"                               the receiver cannot tune, only with --include-dvb-s2\n"
           u"       dorvik export-csv DB.ssu -o FILE [--type tv|radio]\n"
           u"                               write the channel list as CSV for spreadsheets\n"
           u"       dorvik import-csv DB.ssu FILE.csv\n"
           u"                               take the numbers, names, flags and favourite lists of\n"
           u"                               a channel list CSV (as export-csv writes it, edited in\n"
           u"                               a spreadsheet) into the channels it names\n"
           u"       dorvik update-transponders DB.ssu satellites.xml [--positions 192,130]\n"
           u"                               bring the transponders of the database's satellites up\n"
           u"                               to a newer satellites.xml: new symbol rates taken, new\n"
           u"                               transponders added, vanished ones without channels\n"
           u"                               removed; prints each change\n"_s;
}

std::optional<int> runInterchange(const QStringList &arguments, Prompt &prompt)
{
    // With no arguments, value(0) is empty and matches no command, so the result is nullopt.
    const QString command = arguments.value(0);
    static const QStringList commands{u"import-satellites"_s, u"import-services"_s, u"export-csv"_s,
                                      u"import-csv"_s, u"update-transponders"_s};
    if (!commands.contains(command))
        return std::nullopt;
    QString why;
    // Entries marked true take a value. The others are flags, tested with has().
    const std::optional<commandline::Parsed> given = commandline::parse(arguments.mid(1),
                                                                         {
                                                                             {{u"--help"_s, u"-h"_s}},
                                                                             {{u"--positions"_s}, true},
                                                                             {{u"-o"_s, u"--output"_s}, true},
                                                                             {{u"--type"_s}, true},
                                                                             {{u"--include-dvb-s2"_s}},
                                                                         },
                                                                         &why);
    // --help wins only when the parse succeeded; it prints the whole usage and exits 0 whatever
    // else was given.
    if (given && given->has(u"--help"_s)) {
        std::fputs(qPrintable(usageText()), stdout);
        return kDone;
    }
    if (!given)
        return usageError(why);
    const QStringList operands = given->operands;
    const std::optional<QString> positions = given->value(u"--positions"_s);
    const std::optional<QString> output = given->value(u"-o"_s);
    const std::optional<QString> type = given->value(u"--type"_s);

    // export-csv is handled first because it takes -o and --type, which the other four reject
    // below.
    if (command == u"export-csv"_s) {
        if (operands.size() != 1 || !output)
            return usageError(u"export-csv needs DB.ssu and -o FILE"_s);
        if (positions)
            return usageError(u"--positions goes with import-satellites and update-transponders"_s);
        std::optional<int> serviceType;
        if (type) {
            if (*type != u"tv"_s && *type != u"radio"_s)
                return usageError(u"--type is tv or radio"_s);
            // tv becomes service type 0 and radio 1; without --type, serviceType stays empty.
            serviceType = *type == u"tv"_s ? 0 : 1;
        }
        QTemporaryDir work;
        std::unique_ptr<Store> store = CreateStore(prompt, work.filePath(u"export.db"_s));
        // The opened file is only tested here, not kept, because export never saves.
        if (!store || !document::OpenFile(prompt, operands.first(), *store, work.path()))
            return kFailed;
        if (!writeWholeFile(*output, interchange::ChannelListCsv(*store, serviceType))) {
            prompt.warning(u"Write to "_s + *output + u" failed!"_s);
            return kFailed;
        }
        return kDone;
    }

    const bool includeDvbS2 = given->has(u"--include-dvb-s2"_s);
    // --include-dvb-s2 is checked before the operand count, so that misuse is reported first.
    if (includeDvbS2 && command != u"import-services"_s)
        return usageError(u"--include-dvb-s2 goes with import-services"_s);
    if (operands.size() != 2)
        return usageError(command + u" needs DB.ssu and the file to import"_s);
    // -o and --type are rejected for the four commands that write into the database.
    if (output || type)
        return usageError(u"-o and --type go with export-csv"_s);
    QString error;

    if (command == u"import-csv"_s) {
        if (positions)
            return usageError(u"--positions goes with import-satellites and update-transponders"_s);
        // The CSV file is read before the database is opened, so an unreadable input fails without
        // touching the database.
        const std::optional<QByteArray> input = readInput(prompt, operands.at(1));
        if (!input)
            return kFailed;
        return changeDatabase(prompt, operands.first(), [&](Store &store) {
            const interchange::CsvImportReport report = interchange::ImportChannelCsv(store, *input);
            return Outcome{report.summary(std::numeric_limits<int>::max()), !report.ok(), report.changed()};
        });
    }

    // These two share the input read and the --positions parsing. The file is read before
    // --positions is checked, so a read error is reported before a bad list.
    if (command == u"import-satellites"_s || command == u"update-transponders"_s) {
        const std::optional<QByteArray> input = readInput(prompt, operands.at(1));
        if (!input)
            return kFailed;
        // Stays empty when --positions is not given.
        QList<int> chosen;
        if (positions) {
            const auto parsed = positionsOf(*positions);
            if (!parsed)
                return usageError(u"bad --positions "_s + *positions + u", e.g. 192,130,-300"_s);
            chosen = *parsed;
        }
        const auto file = satellitesxml::parse(*input, &error);
        if (!file) {
            prompt.warning(error);
            return kFailed;
        }
        if (command == u"update-transponders"_s)
            return changeDatabase(prompt, operands.first(),
                                  [&](Store &store) { return updateTransponders(store, file->satellites, chosen); });
        // An empty choice fails before the database is opened, so nothing is loaded or saved.
        const auto satellites = interchange::ChooseSatellites(file->satellites, chosen);
        if (satellites.isEmpty()) {
            prompt.warning(u"The satellite list has no satellite at the positions given."_s);
            return kFailed;
        }
        return importInto(prompt, operands.first(), [&](Store &store) {
            interchange::ImportReport report = interchange::ImportSatellites(store, satellites);
            // Satellites the parser skipped in the file are added to the import's counts and
            // reasons, so the printed summary covers both.
            report.skipped += file->skipped;
            report.skipReasons += file->reasons;
            return report;
        });
    }

    // The bouquets and the satellites.xml beside the lamedb come along.
    const auto files = interchange::ReadServiceListFiles(operands.at(1), &error);
    if (!files) {
        prompt.warning(error);
        return kFailed;
    }
    // The parsed --include-dvb-s2 flag is the only option passed on.
    interchange::ImportOptions options;
    options.includeDvbS2 = includeDvbS2;
    return importInto(prompt, operands.first(),
                      [&](Store &store) { return interchange::ImportServiceList(store, *files, options); });
}

} // namespace dorvikcli
