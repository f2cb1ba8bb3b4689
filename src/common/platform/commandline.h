// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The command-line forms of both programs read their arguments with
// QCommandLineParser; this says wrong usage in the programs' own words
// ("unknown option -x", "--port needs a value", "--port given twice").
namespace commandline {

struct Option {
    QStringList names; // as typed, the first one the key: {"-o", "--output"}
    bool takesValue = false;
};

struct Parsed {
    QStringList operands;
    QMap<QString, QString> values; // by the option's first name
    QStringList flags;             // the first names of the flags given

    bool has(const QString &name) const { return flags.contains(name) || values.contains(name); }
    std::optional<QString> value(const QString &name) const
    {
        const auto at = values.find(name);
        return at == values.end() ? std::nullopt : std::optional<QString>(*at);
    }
};

// arguments without the program's name. Nothing when the usage is wrong,
// and why then says what is wrong.
std::optional<Parsed> parse(const QStringList &arguments, const QList<Option> &options, QString *why);

} // namespace commandline
