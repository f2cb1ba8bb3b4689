// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "virtualreceiver.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>

#include <variant>

namespace stbsim {

// The command-line options that make the program's receiver misbehave, one
// for each knob a user may want when trying the tool against it.
class KnobOptions final {
public:
    explicit KnobOptions(QCommandLineParser &parser);

    // Sets the knobs from the parsed options; the complaint about a bad
    // value, or "" when all are good.
    QString apply(const QCommandLineParser &parser, VirtualReceiver::Knobs &knobs) const;

private:
    using Knobs = VirtualReceiver::Knobs;
    using Target = std::variant<bool Knobs::*, int Knobs::*, double Knobs::*, quint32 Knobs::*, QByteArray Knobs::*>;
    struct Entry {
        QCommandLineOption option;
        Target target;
    };
    void add(QCommandLineParser &parser, const QString &name, const QString &help, Target target);

    QList<Entry> m_entries;
};

} // namespace stbsim
