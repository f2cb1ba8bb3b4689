// SPDX-License-Identifier: GPL-3.0-or-later
#include "databasedocument.h"

#include "container/qmrdb.h"
#include "container/ssufilecheck.h"
#include "interchange/databasesnapshot.h"
#include "platform/prompt.h"
#include "state/documentstate.h"
#include "store/recordsfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace document {

namespace {

bool isDatabase(int type)
{
    return type == ssu::Database || type == ssu::DefaultDatabase;
}

// Check, header, kind and system type: the command line's steps before the
// parse. Nothing when refused (the messages have been shown).
std::optional<ssu::Header> databaseHeader(Prompt &prompt, const QString &path)
{
    const std::optional<ssu::Header> header = CheckedHeader(prompt, path);
    if (!header)
        return std::nullopt;
    // CheckSSUFile accepts every known type, so logos, wallpapers and other kinds are turned away
    // here, with the same message CheckSSUFile gives for a first byte of 0xFF.
    if (!isDatabase(ssu::fileType(*header))) {
        prompt.warning(u"The file type is not supported by this tool!"_s);
        return std::nullopt;
    }
    if (RefusedSystem(prompt, *header))
        return std::nullopt;
    return header;
}

// The format library's parse of a database file into records, with the
// bank counts a save reuses.
Failure parse(Prompt &prompt, const QString &path, const QString &records, DatabaseFile &file)
{
    // Only a database reports its data and backup bank counts through DbBanks; a default database
    // is then counted by the size of the whole file.
    if (file.type == ssu::Database) {
        DbBanks banks;
        if (!QMRParseDbFile(prompt, path, records, &banks))
            return Failure::Parse;
        file.banks = banks.dataBanks;
        file.backupBanks = banks.backupBanks;
        file.fromBackup = banks.fromBackup;
        // A parse that succeeds but leaves no records file counts as its own failure, so the
        // loader is never started on a missing file.
        if (!QFile::exists(records))
            return Failure::NoRecords;
    } else {
        if (!QMRParseDefDbFile(prompt, path, records))
            return Failure::Parse;
        file.banks = BankCountOfFile(path);
    }
    return Failure::None;
}

bool write(Prompt &prompt, const DatabaseFile &as, const ssu::Header &header, const QString &records,
           const QString &path)
{
    // The bank counts come from as, so a save keeps the shape the file had when it was opened.
    return as.type == ssu::Database ? QMRWriteToDbFile(prompt, header, records, path, as.banks, as.backupBanks)
                                    : QMRWriteToDefDbFile(prompt, header, records, path, as.banks);
}

} // namespace

std::optional<ssu::Header> CheckedHeader(Prompt &prompt, const QString &path)
{
    // The header is read a second time after the scan, because the scan's copy is not passed on.
    if (!CheckSSUFile(prompt, path))
        return std::nullopt;
    ssu::Header header;
    if (!ssu::ReadSSUHeader(path, header))
        return std::nullopt;
    return header;
}

bool RefusedSystem(Prompt &prompt, const ssu::Header &header)
{
    // Only databases carry a system type worth checking; any other kind is never refused here. A
    // system type of 0 is the only one accepted.
    if (!isDatabase(ssu::fileType(header)) || ssu::dbSystemType(header) == 0)
        return false;
    prompt.warning(u"The file is a database file! But it is not a DVB-S database file!"_s);
    return true;
}

Opened Open(Prompt &prompt, const QString &path, const ssu::Header &header, const QString &records, Store &store,
            const StatusCallback &status)
{
    Opened opened;
    opened.file.header = header;
    opened.file.type = ssu::fileType(header);
    // Every failure is returned inside Opened together with what was filled in so far, for the
    // caller to word.
    opened.failure = parse(prompt, path, records, opened.file);
    if (opened.failure != Failure::None)
        return opened;
    RecordsLoadOutcome outcome;
    // An empty result from the loader means failure; outcome.whole then tells whether every
    // announced record was read.
    if (LoadRecordsFile(prompt, records, store, status, &outcome).isEmpty()) {
        opened.failure = Failure::Load;
        return opened;
    }
    opened.file.whole = outcome.whole;
    // A database's records are in the store now; a default database's
    // records file stays, as it always has.
    if (opened.file.type == ssu::Database)
        QFile::remove(records);
    return opened;
}

std::optional<DatabaseFile> OpenFile(Prompt &prompt, const QString &path, Store &store, const QString &workFolder)
{
    const std::optional<ssu::Header> header = databaseHeader(prompt, path);
    if (!header)
        return std::nullopt;
    // The records go to db.bin in the work folder, and a failed step's details are dropped here,
    // so the caller gets only nothing.
    const Opened opened = Open(prompt, path, *header, QDir(workFolder).filePath(u"db.bin"_s), store);
    if (opened.failure != Failure::None)
        return std::nullopt;
    return opened.file;
}

std::optional<interchange::DatabaseSnapshot> Snapshot(Prompt &prompt, const QString &path, const QString &workFolder)
{
    const std::optional<ssu::Header> header = databaseHeader(prompt, path);
    if (!header)
        return std::nullopt;
    const QString records = QDir(workFolder).filePath(u"db.bin"_s);
    DatabaseFile file;
    file.type = ssu::fileType(*header);
    // Parses the same way Open does but loads nothing into a store, so db.bin is left in the work
    // folder.
    if (parse(prompt, path, records, file) != Failure::None)
        return std::nullopt;
    QFile in(records);
    if (!in.open(QIODevice::ReadOnly)) {
        prompt.warning(u"Open file "_s + records + u" failed! ("_s + in.errorString() + u")"_s);
        return std::nullopt;
    }
    bool whole = true;
    interchange::DatabaseSnapshot db = interchange::SnapshotFromRecords(in.readAll(), &whole);
    // Records that end early are still used, after a warning naming the file.
    if (!whole)
        prompt.warning(path + u": the records end before the last one the file announces; what was read is used."_s);
    return db;
}

bool KeepBackupCopy(Prompt &prompt, const QString &file)
{
    // A path that is missing or is a directory needs no backup and does not stop the save.
    if (!QFileInfo(file).isFile())
        return true;
    const QString backup = file + u".bak"_s;
    // The older backup is removed first so that the copy can be made.
    QFile::remove(backup);
    QFile from(file);
    if (from.copy(backup))
        return true;
    prompt.warning(u"The backup copy "_s + backup + u" can not be made ("_s + from.errorString()
                       + u"), so "_s + file + u" was not saved over."_s,
                   u"Save Database to File"_s);
    return false;
}

Failure Save(Prompt &prompt, const DatabaseFile &as, Store &store, const QString &path, const QString &records,
             bool keepBackup, const StatusCallback &status)
{
    // The existing file's own header is written back, so a file at path without a readable header
    // stops the save before anything is written.
    ssu::Header header;
    if (!ssu::ReadSSUHeader(path, header))
        return Failure::Header;
    // The records are written before the backup is made, so a store that cannot be written leaves
    // both the file and its old backup alone.
    if (!SaveRecordsFile(prompt, records, store, status))
        return Failure::Records;
    if (keepBackup && !KeepBackupCopy(prompt, path))
        return Failure::Backup;
    return write(prompt, as, header, records, path) ? Failure::None : Failure::Write;
}

Failure SaveAs(Prompt &prompt, const DatabaseFile &as, Store &store, const QString &path, const QString &records,
               const StatusCallback &status)
{
    if (!SaveRecordsFile(prompt, records, store, status))
        return Failure::Records;
    // The write makes the whole file from the header and the records, so no
    // empty file is created first: the target is replaced only once the new
    // file is complete.
    return write(prompt, as, as.header, records, path) ? Failure::None : Failure::Write;
}

// The kind in as picks the routine, and only a database gets separate data and backup bank counts.
bool Create(Prompt &prompt, const DatabaseFile &as, const QString &path)
{
    return as.type == ssu::Database ? QMRCreateDbFile(prompt, as.header, path, as.banks, as.backupBanks)
                                    : QMRCreateDefDbFile(prompt, as.header, path, as.banks);
}

} // namespace document
