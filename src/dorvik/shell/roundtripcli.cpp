// SPDX-License-Identifier: GPL-3.0-or-later
#include "roundtripcli.h"

#include "cli.h"
#include "document/databasedocument.h"
#include "interchange/databasediff.h"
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

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kDiffer = 1;
// diff has 1 for "they differ", so a file it cannot read is trouble of
// its own, as diff(1) has it.
constexpr int kTrouble = 2;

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

int exportEnigma2(Prompt &prompt, const QString &database, const QString &folder)
{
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
    const QByteArray text = interchange::DiffLines(result, csv).join(u'\n').toUtf8();
    if (!text.isEmpty()) {
        std::fputs(text.constData(), stdout);
        std::fputc('\n', stdout);
    }
    std::fflush(stdout);
    return result.equal() ? kDone : kDiffer;
}

} // namespace

QString roundTripUsage()
{
    return u"       dorvik export-enigma2 DB.ssu -o DIR\n"
           u"                               write the database for Linux receivers: lamedb and\n"
           u"                               lamedb5, bouquets.tv/.radio with a bouquet per\n"
           u"                               favourite list, and satellites.xml, into DIR\n"
           u"       dorvik diff A.ssu B.ssu [--csv]\n"
           u"                               list the satellites, transponders and channels added,\n"
           u"                               removed, moved, renamed or changed from A to B; exit 0\n"
           u"                               when equal, 1 when they differ, 2 on wrong usage or a\n"
           u"                               file that cannot be read\n"_s;
}

std::optional<int> runRoundTrip(const QStringList &arguments, Prompt &prompt)
{
    const QString command = arguments.value(0);
    if (command != u"export-enigma2"_s && command != u"diff"_s)
        return std::nullopt;
    QString why;
    const std::optional<commandline::Parsed> given
        = commandline::parse(arguments.mid(1),
                             {{{u"--help"_s, u"-h"_s}}, {{u"-o"_s, u"--output"_s}, true}, {{u"--csv"_s}}}, &why);
    if (given && given->has(u"--help"_s)) {
        std::fputs(qPrintable(usageText()), stdout);
        return kDone;
    }
    if (!given)
        return usageError(why);
    const QStringList operands = given->operands;
    if (command == u"export-enigma2"_s) {
        const std::optional<QString> output = given->value(u"-o"_s);
        if (operands.size() != 1 || !output || output->isEmpty())
            return usageError(u"export-enigma2 needs DB.ssu and -o DIR"_s);
        if (given->has(u"--csv"_s))
            return usageError(u"--csv goes with diff"_s);
        return exportEnigma2(prompt, operands.first(), *output);
    }
    if (operands.size() != 2)
        return usageError(u"diff needs two database files"_s);
    if (given->has(u"-o"_s))
        return usageError(u"-o goes with export-enigma2"_s);
    return diff(prompt, operands[0], operands[1], given->has(u"--csv"_s));
}

} // namespace dorvikcli
