// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "check/databasecheck.h"
#include "databasedocument.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class Prompt;
struct STBInfo;

namespace document {

// A database file opened into a scratch store of its own and checked, for
// the command line and for a look before sending. The store lives as long
// as this does.
struct CheckedFile {
    DatabaseFile file;
    dbcheck::Context context;
    dbcheck::Report report;
    std::shared_ptr<void> work; // the scratch folder, removed after the store
    std::unique_ptr<Store> store;
};

// The check's context for a file as it was opened, and the receiver the
// database is meant for (none when not known).
dbcheck::Context ContextOf(const DatabaseFile &file, const STBInfo *receiver);

// Nothing when the file cannot be opened as a database or default database
// (the messages have been shown).
std::optional<CheckedFile> CheckFile(Prompt &prompt, const QString &path, const STBInfo *receiver);

// The errors that should stop a database file from going to the receiver,
// one line each; a file that cannot be read is one of them.
QStringList ErrorsBeforeSending(Prompt &prompt, const QString &path, const STBInfo &receiver);

} // namespace document
