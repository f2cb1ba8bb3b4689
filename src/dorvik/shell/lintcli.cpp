// SPDX-License-Identifier: GPL-3.0-or-later
#include "lintcli.h"

#include "check/checkfixes.h"
#include "check/databasecheck.h"
#include "cli.h"
#include "document/checkfile.h"
#include "flashlayout/flashconfig.h"
#include "platform/commandline.h"
#include "platform/prompt.h"
#include "state/stbinfo.h"

#include <QDir>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace dorvikcli {

namespace {

// Runs the lint command. runLint parses the arguments and passes one database path to lint. lint
// loads the flash layout if one is given, checks the file, applies the safe fixes and saves when
// asked, then prints the report as text or CSV. The exit code is 0 when the final report is clean,
// and 1 for problems or any failure, since kProblems and kFailed share that value. Wrong usage
// comes from usageError.
constexpr int kClean = 0;
constexpr int kProblems = 1;
constexpr int kFailed = 1;

void printLine(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

// A field is quoted only when it holds a comma, a quote, CR or LF, and inner quotes are doubled:
// a"b,c becomes "a""b,c".
QString csvField(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    return u'"' + QString(text).replace(u"\""_s, u"\"\""_s) + u'"';
}

// Empty when there is no fix. Fixes not marked safe are labelled as asking first.
QString fixColumn(const dbcheck::Problem &p)
{
    if (p.fix == dbcheck::Fix::None)
        return {};
    return p.safe ? p.fixText() : p.fixText() + u" (asks first)"_s;
}

void printReport(const QString &file, const dbcheck::Report &report, bool csv)
{
    // CSV mode always prints the header row, even for a clean report. Severity and kind go out
    // unquoted because they do not pass through csvField.
    if (csv) {
        printLine(u"severity,kind,where,problem,fix"_s);
        for (const dbcheck::Problem &p : report.problems)
            printLine(QStringList{dbcheck::severityName(p.severity), dbcheck::kindName(p.kind),
                                  csvField(p.where.text()), csvField(p.message), csvField(fixColumn(p))}
                          .join(u','));
    } else if (report.clean()) {
        printLine(file + u": no problems found"_s);
    } else {
        for (const dbcheck::Problem &p : report.problems) {
            QString line = dbcheck::severityName(p.severity) + u": "_s + p.where.text() + u": "_s + p.message;
            if (p.fix != dbcheck::Fix::None)
                line += u" [fix: "_s + fixColumn(p) + u']';
            printLine(line);
        }
    }
    // Standard output is flushed before the count line goes to standard error, so on a shared
    // terminal the counts come after the report.
    std::fflush(stdout);
    if (!report.clean())
        std::fprintf(stderr, "%s: %d error(s), %d warning(s)\n", qPrintable(file), report.errors(), report.warnings());
}

// Applies the safe fixes and saves the file when they changed anything.
// False when the fixes or the save failed (said through the prompt).
bool fixAndSave(Prompt &prompt, document::CheckedFile &checked, const QString &path)
{
    if (!checked.file.whole) {
        // A save writes what the store holds: the records the file lost
        // would be gone for good.
        prompt.warning(u"The file was not read whole: --fix would save only the part that was read, so nothing "
                       u"is written."_s);
        return false;
    }
    // Any status means the fixes failed. Its text is shown and nothing is saved.
    const dbcheck::FixOutcome outcome = dbcheck::FixAllSafe(*checked.store, checked.context);
    if (outcome.status) {
        prompt.warning(outcome.status->text());
        return false;
    }
    for (const QString &change : outcome.changes)
        printLine(u"fixed: "_s + change);
    // No fix changed anything, so this counts as success without writing the file.
    if (outcome.changes.isEmpty())
        return true;
    // The records file for the save goes into the folder of the store's working file.
    const QString records = QDir(QFileInfo(checked.store->path()).absolutePath()).filePath(u"save.bin"_s);
    if (document::Save(prompt, checked.file, *checked.store, path, records, true) != document::Failure::None) {
        prompt.warning(u"Write to database failed!"_s);
        return false;
    }
    printLine(path + u" saved."_s);
    return true;
}

int lint(Prompt &prompt, const QString &path, bool fix, bool csv, const std::optional<QString> &layoutFile)
{
    std::optional<STBInfo> layout;
    if (layoutFile) {
        layout = STBInfo{};
        // A layout that fails to load ends the command before the database is read.
        if (!LoadFlashConfig(prompt, *layoutFile, *layout))
            return kFailed;
    }
    // The layout pointer is null when --layout was not given.
    std::optional<document::CheckedFile> checked = document::CheckFile(prompt, path, layout ? &*layout : nullptr);
    if (!checked)
        return kFailed;
    if (fix) {
        if (!fixAndSave(prompt, *checked, path))
            return kFailed;
        // The check runs again after fixing, so the printed report and the exit code describe the
        // file as it was saved.
        checked->report = dbcheck::Check(*checked->store, checked->context);
    }
    std::fflush(stdout);
    printReport(path, checked->report, csv);
    return checked->report.clean() ? kClean : kProblems;
}

} // namespace

QString lintUsage()
{
    return u"       dorvik lint DB.ssu [--fix] [--csv] [--layout LAYOUT.ini]\n"
           u"                               check a database or default database for what will\n"
           u"                               break the receiver (errors) or looks like a mistake\n"
           u"                               (warnings), against the receiver's flash layout when\n"
           u"                               given; --fix applies the safe fixes and saves the file\n"
           u"                               (keeping a .bak); exit 0 clean, 1 problems found or\n"
           u"                               the file unreadable, 2 wrong usage\n"_s;
}

std::optional<int> runLint(const QStringList &arguments, Prompt &prompt)
{
    if (arguments.value(0) != u"lint"_s)
        return std::nullopt;
    QString why;
    const std::optional<commandline::Parsed> given = commandline::parse(
        arguments.mid(1),
        {{{u"--help"_s, u"-h"_s}}, {{u"--fix"_s}}, {{u"--csv"_s}}, {{u"--layout"_s}, true}}, &why);
    if (given && given->has(u"--help"_s)) {
        std::fputs(qPrintable(usageText()), stdout);
        return kClean;
    }
    if (!given)
        return usageError(why);
    // Exactly one operand is accepted. Zero or several are a usage error.
    if (given->operands.size() != 1)
        return usageError(u"lint takes one DB.ssu"_s);
    return lint(prompt, given->operands.first(), given->has(u"--fix"_s), given->has(u"--csv"_s),
                given->value(u"--layout"_s));
}

} // namespace dorvikcli
