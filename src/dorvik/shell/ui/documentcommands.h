// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ssu/ssuheader.h"

#include "store/recovery.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

struct DocumentState;
namespace document {
struct DatabaseFile;
}
class Prompt;
class frmMDIMain;
struct NewFileInfo;

// The File commands on documents: Open, New, Save and Save As, for the
// wallpaper, the logos, the database and the default database. They read and
// set the document state, drive the views of the main window and hand the
// bytes to the format library.
class DocumentCommands final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DocumentCommands)

public:
    DocumentCommands(frmMDIMain &main, Prompt &prompt);

    void Open();
    // Opens path as Open does after its file dialog.
    void OpenFile(const QString &path);
    void New();
    // Creates file as New does after its wizard and file dialog, from what
    // the wizard took.
    void CreateNewFile(const QString &file, const NewFileInfo &info);
    void Save();
    void SaveAs();
    // Opens the documents a store taken over at start-up has unsaved
    // changes of, as they were, marked modified; warns about each file that
    // changed on disk since it was opened.
    void Recover(const QList<recovery::Note> &notes);
    bool Save_Wallpaper();
    bool Save_Logo();
    bool Save_Database();

    // The picture support plugs in here: the preview of extracted picture
    // data (kind 4 to 7), and the picture data file made from a chosen
    // picture ("" when it cannot be made).
    std::function<bool(const QString &data, int kind)> showPicturePreview;
    std::function<QString(const QString &picture)> transformPicture;

    // The Save functions.
    bool UpdateWallpaperFile(const QString &picture, const QString &file);
    bool UpdateLogoFile(const QString &picture, const QString &file, int banks);
    bool UpdateDatabaseFile(const QString &records, const QString &file, int banks, int backupBanks);
    bool UpdateDefDatabaseFile(const QString &records, const QString &file, int banks);

private:
    void openWallpaper(const QString &file);
    void openLogo(const QString &file, int kind);
    void openDatabase(const QString &file, const ssu::Header &header);
    bool recoverDatabase(const recovery::Note &note, bool fileChanged);
    bool recoverPictures(const recovery::Note &note);
    bool saveDatabaseAs(const QString &file, const ssu::Header &header, int kind, int banks, int backupBanks);
    bool savePictureAs(const QString &file, const ssu::Header &header, int kind, int banks);
    bool keepBackupOf(const QString &file);
    bool updateDatabase(const QString &records, const QString &file, const document::DatabaseFile &as,
                        const QString &recordsFailure, const QString &writeFailure);
    // The Save steps every kind shares: the file's own header, the data to
    // put in, a backup of the old file, the write; each failure has its text.
    using WriteStep = std::function<bool(const ssu::Header &, const QString &data)>;
    bool updateFile(const QString &file, const std::function<QString()> &makeData, const QString &dataFailure,
                    const WriteStep &write, const QString &writeFailure);
    QString pictureData(const QString &picture) const;
    QString recordsFile() const;
    void saved(const QString &file);

    frmMDIMain &m_main;
    // The main window's document state.
    DocumentState &m_doc;
    Prompt &m_prompt;
    // Files a backup was already kept of in this run: only the first save over
    // an opened file keeps one.
    QStringList m_backedUp;
};
