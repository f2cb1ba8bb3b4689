// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

using namespace Qt::Literals::StringLiterals;

namespace commandline {

namespace {

// Strips at most two leading dashes, since QCommandLineParser takes names without them: "--port"
// gives "port", "-o" gives "o", "---x" gives "-x".
QString bare(const QString &typed)
{
    qsizetype dashes = 0;
    while (dashes < typed.size() && dashes < 2 && typed.at(dashes) == u'-')
        ++dashes;
    return typed.mid(dashes);
}

// Puts the dashes back for messages: one-letter names get one dash, longer ones two, so an unknown
// "x" is reported as "-x".
QString typed(const QString &name)
{
    return (name.size() == 1 ? u"-"_s : u"--"_s) + name;
}

} // namespace

std::optional<Parsed> parse(const QStringList &arguments, const QList<Option> &options, QString *why)
{
    const auto fail = [why](const QString &reason) -> std::optional<Parsed> {
        if (why)
            *why = reason;
        return std::nullopt;
    };

    QCommandLineParser parser;
    // "-port" is read as the long option "port", not as -p -o -r -t, and options after an operand
    // are still options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    for (const Option &option : options) {
        QStringList names;
        for (const QString &name : option.names)
            names << bare(name);
        parser.addOption(option.takesValue ? QCommandLineOption(names, QString(), u"value"_s)
                                           : QCommandLineOption(names));
    }

    // A value option as the last word has no value; the parser only says so
    // in its own words.
    for (qsizetype k = 0; k < arguments.size() && arguments.at(k) != u"--"_s; ++k) {
        for (const Option &option : options) {
            // Names are compared as typed, so with {"-o"} taking a value, the arguments {"file",
            // "-o"} fail with "-o needs a value".
            if (option.takesValue && option.names.contains(arguments.at(k)) && k + 1 == arguments.size())
                return fail(arguments.at(k) + u" needs a value"_s);
        }
    }

    // The parser drops the first word as the program's name, so a placeholder stands there.
    if (!parser.parse(QStringList{u"program"_s} + arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        return fail(unknown.isEmpty() ? parser.errorText() : u"unknown option "_s + typed(unknown.first()));
    }

    Parsed parsed;
    parsed.operands = parser.positionalArguments();
    for (const Option &option : options) {
        // isSet answers for every alias, so looking up by the first name finds an option given
        // under any of its names.
        const QString key = bare(option.names.first());
        if (!parser.isSet(key))
            continue;
        if (!option.takesValue) {
            parsed.flags << option.names.first();
            continue;
        }
        const QStringList values = parser.values(key);
        if (values.size() > 1)
            return fail(option.names.first() + u" given twice"_s);
        // "--port=" parses with an empty value, which is refused like a missing one.
        if (values.first().isEmpty())
            return fail(option.names.first() + u" needs a value"_s);
        parsed.values.insert(option.names.first(), values.first());
    }
    return parsed;
}

} // namespace commandline
