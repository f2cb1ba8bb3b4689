// SPDX-License-Identifier: GPL-3.0-or-later
#include "recovery.h"

#include "undohistory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <zlib.h>

using namespace Qt::Literals::StringLiterals;

namespace recovery {

namespace {

// The store file and the SQLite files beside it: write-ahead log, shared-memory index and rollback
// journal; setAside and removeStoreFiles act on each.
const QStringList &companions()
{
    static const QStringList suffixes{QString(), u"-wal"_s, u"-shm"_s, u"-journal"_s};
    return suffixes;
}

// "size modified crc" with single spaces, the form markFrom reads back; the header goes to its own
// column.
QString markText(const FileMark &mark)
{
    return QString::number(mark.size) + u' ' + QString::number(mark.modified) + u' ' + QString::number(mark.crc);
}

// Text not in three parts leaves size, time and CRC at their defaults and keeps only the header.
FileMark markFrom(const QString &text, const QByteArray &header)
{
    FileMark mark;
    const QStringList parts = text.split(u' ');
    if (parts.size() == 3) {
        mark.size = parts[0].toLongLong();
        mark.modified = parts[1].toLongLong();
        mark.crc = parts[2].toUInt();
    }
    mark.header = header;
    return mark;
}

} // namespace

FileMark markOf(const QString &path)
{
    FileMark mark;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return mark;
    // CRC-32 over the whole file in 1 MiB chunks, so a large file is never held in memory at once;
    // the header is the first 64 bytes of the first chunk.
    uLong crc = crc32(0L, Z_NULL, 0);
    qint64 size = 0;
    QByteArray chunk;
    while (!(chunk = file.read(1 << 20)).isEmpty()) {
        if (size == 0)
            mark.header = chunk.left(64);
        crc = crc32(crc, reinterpret_cast<const Bytef *>(chunk.constData()), uInt(chunk.size()));
        size += chunk.size();
    }
    // A read error gives an empty mark, header included, rather than one for part of the file.
    if (file.error() != QFileDevice::NoError)
        return FileMark{};
    mark.size = size;
    mark.crc = quint32(crc);
    // Milliseconds since the epoch, as markText stores it.
    mark.modified = QFileInfo(path).lastModified().toMSecsSinceEpoch();
    return mark;
}

SqlStatus prepare(Store &store)
{
    // The note table is created first; the version set afterwards is what inspect compares with
    // kStoreFormat.
    if (SqlStatus failed = store.exec(
            u"CREATE TABLE IF NOT EXISTS main.recovery_note (Document INTEGER PRIMARY KEY, Path TEXT, "
            u"FileType INTEGER, Banks INTEGER, BackupBanks INTEGER, Mark TEXT, Header BLOB, Modified INTEGER, "
            u"Edited INTEGER, Pictures TEXT)"_s))
        return failed;
    return store.exec(u"PRAGMA main.user_version = "_s + QString::number(kStoreFormat));
}

SqlStatus write(Store &store, const Note &note)
{
    // Document is the primary key, so a new note replaces the one for the same document. An
    // invalid edit time is stored as 0, which read treats as none.
    return store.exec(u"INSERT OR REPLACE INTO main.recovery_note VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                      {int(note.document), note.path, note.fileType, note.banks, note.backupBanks,
                       markText(note.mark), note.mark.header, int(note.modified),
                       note.edited.isValid() ? note.edited.toMSecsSinceEpoch() : 0, note.pictures.join(u'\n')});
}

SqlStatus remove(Store &store, Document document)
{
    return store.exec(u"DELETE FROM main.recovery_note WHERE Document = ?"_s, {int(document)});
}

std::optional<QList<Note>> read(Store &store, SqlError *error)
{
    QSqlQuery query(store.database());
    if (!query.exec(u"SELECT Document, Path, FileType, Banks, BackupBanks, Mark, Header, Modified, Edited, Pictures "
                    u"FROM main.recovery_note ORDER BY Document"_s)) {
        if (error)
            *error = Store::errorOf(query.lastError());
        return std::nullopt;
    }
    QList<Note> notes;
    while (query.next()) {
        Note note;
        const int document = query.value(0).toInt();
        // Rows with a document number outside 0 up to Logo are skipped.
        if (document < 0 || document > int(Document::Logo))
            continue;
        note.document = Document(document);
        note.path = query.value(1).toString();
        note.fileType = query.value(2).toInt();
        note.banks = query.value(3).toInt();
        note.backupBanks = query.value(4).toInt();
        note.mark = markFrom(query.value(5).toString(), query.value(6).toByteArray());
        note.modified = query.value(7).toBool();
        if (const qint64 edited = query.value(8).toLongLong(); edited > 0)
            note.edited = QDateTime::fromMSecsSinceEpoch(edited);
        const QString pictures = query.value(9).toString();
        // An empty column gives an empty list rather than one empty name.
        note.pictures = pictures.isEmpty() ? QStringList() : pictures.split(u'\n');
        // A logo note always has three entries, padded with empty strings or cut.
        if (note.document == Document::Logo)
            note.pictures.resize(3);
        notes.append(note);
    }
    return notes;
}

// Checks in order that the store opens, its quick check says "ok", its format version matches and
// its notes can be read; the first failure decides the state.
Leftover inspect(const QString &storePath)
{
    Leftover leftover;
    const auto damaged = [&leftover](const QString &why) {
        leftover.state = Leftover::State::Damaged;
        leftover.why = why;
        return leftover;
    };
    SqlError error;
    std::unique_ptr<Store> store = Store::open(storePath, &error);
    if (!store)
        return damaged(error.text());
    const std::optional<QVariant> check = store->scalar(u"PRAGMA quick_check"_s, {}, &error);
    if (!check)
        return damaged(error.text());
    if (check->toString() != u"ok"_s)
        return damaged(check->toString());
    const std::optional<QVariant> version = store->scalar(u"PRAGMA main.user_version"_s, {}, &error);
    if (!version)
        return damaged(error.text());
    if (version->toInt() != kStoreFormat) {
        leftover.state = Leftover::State::OtherVersion;
        return leftover;
    }
    const std::optional<QList<Note>> notes = read(*store, &error);
    if (!notes)
        return damaged(error.text());
    // note is a copy, so marking it modified leaves the list that was read unchanged.
    for (Note note : *notes) {
        if (note.path.isEmpty())
            continue;
        if (note.document == Document::Database && !note.modified) {
            // An edit that landed in the store just before the program
            // ended, when the note could not follow it any more, is in the
            // history's log.
            UndoHistory history(*store);
            // A database note counts as modified when the history cannot resume and does not match
            // the file.
            if (!history.resume() && !history.matchesFile())
                note.modified = true;
            // The history belongs to the store, not to this look at it.
            history.forgetWithoutDropping();
        }
        if (!note.modified)
            continue;
        // A missing file ends the inspection with only that note, dropping the ones gathered
        // before.
        if (!QFileInfo(note.path).isFile()) {
            leftover.state = Leftover::State::FileGone;
            leftover.unsaved = {note};
            return leftover;
        }
        leftover.unsaved.append(note);
        // edited ends as the latest edit time among the unsaved notes.
        if (!leftover.edited.isValid() || note.edited > leftover.edited)
            leftover.edited = note.edited;
    }
    if (!leftover.unsaved.isEmpty())
        leftover.state = Leftover::State::Unsaved;
    return leftover;
}

QString setAside(const QString &storePath, const QString &workFolder, const QString &reason, QString *why)
{
    // Example: reason "damaged" on "store.db" gives "store.db.damaged-" followed by the date and
    // time, and each companion file gets the same stamp before its suffix.
    const QString stamp = u"."_s + reason + u'-' + QDateTime::currentDateTime().toString(u"yyyyMMdd-hhmmss"_s);
    const QString target = storePath + stamp;
    for (const QString &suffix : companions()) {
        const QString from = storePath + suffix;
        if (!QFileInfo::exists(from))
            continue;
        QFile file(from);
        // The first rename that fails stops the move and returns an empty path; why receives the
        // reason when given.
        if (!file.rename(target + suffix)) {
            if (why)
                *why = file.errorString();
            return QString();
        }
    }
    QString folder = workFolder;
    // Trailing slashes are removed so the stamp goes onto the folder's own name.
    while (folder.endsWith(u'/'))
        folder.chop(1);
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        QDir().rename(folder, folder + stamp);
    return target;
}

bool removeStoreFiles(const QString &storePath)
{
    bool removed = true;
    for (const QString &suffix : companions())
        if (QFileInfo::exists(storePath + suffix))
            removed = QFile::remove(storePath + suffix) && removed;
    return removed;
}

} // namespace recovery
