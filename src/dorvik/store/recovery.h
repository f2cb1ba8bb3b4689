// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What a store keeps beside the data so that the documents open in a
// program that ended without closing (a crash, a kill, a power cut) can be
// taken up again by the next one: for each document, the file it belongs to
// and how that file was when it was opened or last saved, and whether it has
// unsaved changes. The database's own changes and its undo history are the
// store's data; the pictures chosen for a wallpaper or logo are copied into
// the store's work folder.
namespace recovery {

// The format of the stores this program makes (SQLite's user_version).
// A store of another format is not taken up.
constexpr int kStoreFormat = 1;

enum class Document { Database = 0, Wallpaper = 1, Logo = 2 };

// A file as it was at one moment; size -1 when it could not be read.
struct FileMark {
    qint64 size = -1;
    qint64 modified = 0; // ms since the epoch, UTC
    quint32 crc = 0;     // CRC-32 of the whole file
    QByteArray header;   // its first 64 bytes
    bool operator==(const FileMark &) const = default;
};
FileMark markOf(const QString &path);

struct Note {
    Document document = Document::Database;
    QString path;      // the document's file
    int fileType = 0;  // its SSU file type
    int banks = 0;     // bank counts a save reuses
    int backupBanks = 0;
    FileMark mark;     // the file when opened or last saved
    bool modified = false;
    QDateTime edited;  // the last change, UTC
    // A wallpaper's or logo's chosen pictures (a logo: power-on, TV,
    // radio), as copies in the work folder; "" for none.
    QStringList pictures;
    bool operator==(const Note &) const = default;
};

// Makes the note table and marks the store with this program's format.
SqlStatus prepare(Store &store);
// Writes the note of its document, replacing the one before.
SqlStatus write(Store &store, const Note &note);
SqlStatus remove(Store &store, Document document);
// Every note the store holds; nothing (and error set) when it cannot be read.
std::optional<QList<Note>> read(Store &store, SqlError *error = nullptr);

// A store left behind, as the next start finds it.
struct Leftover {
    enum class State {
        Nothing,      // nothing unsaved: the store can be made anew
        Unsaved,      // unsaved changes to offer
        Damaged,      // not a readable store
        OtherVersion, // made by another version of the program
        FileGone,     // the file its unsaved document belongs to is gone
    };
    State state = State::Nothing;
    QList<Note> unsaved; // the documents with unsaved changes
    QDateTime edited;    // the latest change among them
    QString why;         // for Damaged: what SQLite said
};
// Looks at the store file at path (closed again before this returns).
Leftover inspect(const QString &storePath);

// The store's file with its journal companions, and its work folder, renamed
// to "NAME.reason-yyyyMMdd-hhmmss" beside them. The new name of the store;
// "" (and why set) when it could not be renamed.
QString setAside(const QString &storePath, const QString &workFolder, const QString &reason, QString *why);

// Deletes the store's file with its journal companions.
bool removeStoreFiles(const QString &storePath);

} // namespace recovery
