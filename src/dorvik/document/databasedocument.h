// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ssu/ssuheader.h"
#include "store/store.h"

#include <QString>

#include <optional>

class Prompt;
namespace interchange {
struct DatabaseSnapshot;
}

// The database document: a database or default database file opened into
// the working store and saved back, the same steps for the window and the
// command line. Each step's own messages (the whole-file check, the format
// library, the records loader and writer) are shown through the prompt; what
// the caller says about a failed step is its own (the window and the command
// line word it differently), so failures come back as values.
namespace document {

// A database file as it was opened: what a save needs to write it back in
// the same shape.
struct DatabaseFile {
    ssu::Header header{};
    int type = 0; // ssu::Database or ssu::DefaultDatabase
    int banks = 0; // data banks (a default database: the file's bank count)
    int backupBanks = 0;
    // The data banks were damaged and the records came from the backup
    // copy: the file on disk needs a save to be whole again.
    bool fromBackup = false;
    // Every record the file announced was loaded.
    bool whole = true;
};

// The step an open or a save stopped at.
enum class Failure {
    None,
    Refused, // the file failed a check before parsing (its message was shown)
    Parse, // the format library could not take the records out
    NoRecords, // the parse left no records file
    Load, // the records could not be loaded into the store
    Header, // the file to save over has no readable header
    Records, // the store could not be written as a records file
    Backup, // the backup copy of the old file could not be made (said here)
    Write, // the format library could not write the file
};

// The checks every kind of file passes before it is opened: the whole-file
// check and its header. Nothing when the file is refused (the check's
// message has been shown).
std::optional<ssu::Header> CheckedHeader(Prompt &prompt, const QString &path);

// A database or default database of another system than DVB-S is refused
// with its message; true when header is refused.
bool RefusedSystem(Prompt &prompt, const ssu::Header &header);

struct Opened {
    DatabaseFile file;
    Failure failure = Failure::None;
};

// Parses the database file path (header already read and checked) into the
// records file records and loads them into store, which the caller has
// emptied. A database's records file is deleted after the load; a default
// database's stays. status gets the loader's progress texts.
Opened Open(Prompt &prompt, const QString &path, const ssu::Header &header, const QString &records, Store &store,
            const StatusCallback &status = {});

// The whole open of the command line: the checks, the kind ("The file type
// is not supported by this tool!" for any other), the system type, the parse
// into workFolder's records file and the load into store. Nothing when the
// file could not be opened (the messages have been shown).
std::optional<DatabaseFile> OpenFile(Prompt &prompt, const QString &path, Store &store, const QString &workFolder);

// The database in the file as opening it would show it, read straight from
// its records without a store (fast enough to compare two of the largest
// databases); nothing when the file cannot be used (the messages have been
// shown). A file whose records end early is read as far as it goes, with a
// warning.
std::optional<interchange::DatabaseSnapshot> Snapshot(Prompt &prompt, const QString &path, const QString &workFolder);

// Keeps what is at file as file + ".bak", replacing an older backup. A
// backup that cannot be made is said (the save then stops, leaving the file
// as it was); a file that is not there needs none.
[[nodiscard]] bool KeepBackupCopy(Prompt &prompt, const QString &file);

// Save: the store as the records file records, a backup of the file when
// keepBackup, then the banks of path written anew with its own header and
// the bank counts of as. The write goes through a temporary file renamed
// into place, so a failure leaves the old file as it was.
[[nodiscard]] Failure Save(Prompt &prompt, const DatabaseFile &as, Store &store, const QString &path,
                           const QString &records, bool keepBackup, const StatusCallback &status = {});

// Save As: the store as the records file records, then a new file at path
// with the header, kind and bank counts of as.
[[nodiscard]] Failure SaveAs(Prompt &prompt, const DatabaseFile &as, Store &store, const QString &path,
                             const QString &records, const StatusCallback &status = {});

// New: an empty database file of the kind, header and bank counts of as.
[[nodiscard]] bool Create(Prompt &prompt, const DatabaseFile &as, const QString &path);

} // namespace document
