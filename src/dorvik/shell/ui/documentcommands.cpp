// SPDX-License-Identifier: GPL-3.0-or-later
#include "documentcommands.h"

#include "state/documentstate.h"
#include "frmmdimain.h"
#include "link/linksession.h"
#include "frmnew.h"
#include "frmsaveas.h"
#include "shell/wizardrules.h"

#include "container/ui/frmssuinfo.h"
#include "container/qmrdb.h"
#include "document/databasedocument.h"
#include "container/ssufilecheck.h"
#include "editor/ui/frmdatabase.h"
#include "pictures/ui/frmlogo.h"
#include "pictures/ui/frmwpaper.h"
#include "platform/prompt.h"
#include "ssu/ssuheader.h"
#include "store/maintenance.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

// Caption shared by the open failure warnings in openWallpaper, openLogo and openDatabase.
const QString kOpenError = u"Open File Error"_s;

// Label used in the logo parse-failure message: PowerOnLogo and TvLogo get their own names, and
// any other kind reads as "Radio Logo".
QString logoName(int kind)
{
    return kind == ssu::PowerOnLogo ? u"Power On Logo"_s : kind == ssu::TvLogo ? u"TV Logo"_s : u"Radio Logo"_s;
}

} // namespace

// Parented to the main window, so it lives as long as the window does. It connects the menu
// actions and installs its Save and open callbacks on the window.
DocumentCommands::DocumentCommands(frmMDIMain &main, Prompt &prompt)
    : QObject(&main)
    , m_main(main)
    , m_doc(main.documentState())
    , m_prompt(prompt)
{
    // A null action, meaning the window has no such menu item, is skipped, so that command just
    // stays unconnected.
    const auto on = [this](QAction *action, auto slot) {
        if (action)
            connect(action, &QAction::triggered, this, slot);
    };
    // Each command's toolbar button and menu item are one action.
    on(m_main.menuItem(u"mnuFile_Open"_s), &DocumentCommands::Open);
    on(m_main.menuItem(u"mnuFile_New"_s), &DocumentCommands::New);
    on(m_main.menuItem(u"mnuFile_SaveAs"_s), &DocumentCommands::SaveAs);
    // Save, recent-file open and the three per-kind saves reach the window as callbacks, not
    // actions. A recent file, like Open, first asks to save pending changes; declining leaves the
    // current document alone.
    m_main.fileSave = [this] { Save(); };
    m_main.openRecentFile = [this](const QString &file) {
        if (m_main.ConfirmSaveChanges())
            OpenFile(file);
    };
    m_main.Save_Wallpaper = [this] { return Save_Wallpaper(); };
    m_main.Save_Logo = [this] { return Save_Logo(); };
    m_main.Save_Database = [this] { return Save_Database(); };
}

// Work-folder file through which database records pass on Save and Save As; Save_Database and
// saveDatabaseAs both use it.
QString DocumentCommands::recordsFile() const
{
    return m_main.folders().WorkFolder() + u"Database.bin"_s;
}

// ---------------------------------------------------------------- Open

void DocumentCommands::Open()
{
    // Cancelling the save-changes question ends Open before any dialog. An empty path from the
    // file dialog means the user cancelled.
    if (!m_main.ConfirmSaveChanges())
        return;
    const QString file = m_main.ShowFileDialog(u"OPEN"_s, QString(), u"SSU"_s);
    if (!file.isEmpty())
        OpenFile(file);
}

void DocumentCommands::OpenFile(const QString &file)
{
    // CheckedHeader is given the prompt; an empty result ends the open here with no further
    // message.
    const std::optional<ssu::Header> checked = document::CheckedHeader(m_prompt, file);
    if (!checked)
        return;
    {
        // The info dialog lives only in this block, so it is gone before any view is switched. It
        // is shown only if load succeeds, and a load failure does not stop the open.
        frmSSUInfo info(m_prompt, &m_main);
        info.m_filename = file;
        info.bInfoOnly = true;
        if (info.load())
            info.exec();
    }
    const ssu::Header header = *checked;
    const int type = ssu::fileType(header);
    // Checked after the info dialog, so a refused file's header has already been shown. A true
    // result ends the open.
    if (document::RefusedSystem(m_prompt, header))
        return;
    // Any supported kind is recorded as opened before its open step runs, so a file whose parse
    // then fails is still recorded. Unsupported types are not recorded.
    switch (type) {
    case ssu::Wallpaper:
    case ssu::PowerOnLogo:
    case ssu::TvLogo:
    case ssu::RadioLogo:
    case ssu::DefaultDatabase:
    case ssu::Database:
        m_main.noteOpenedFile(file);
        break;
    default:
        break;
    }
    switch (type) {
    case ssu::Wallpaper:
        openWallpaper(file);
        break;
    case ssu::PowerOnLogo:
    case ssu::TvLogo:
    case ssu::RadioLogo:
        openLogo(file, type);
        break;
    case ssu::DefaultDatabase:
    case ssu::Database:
        openDatabase(file, header);
        break;
    default:
        m_prompt.warning(u"The file type is not supported by this tool!"_s);
    }
}

void DocumentCommands::openWallpaper(const QString &file)
{
    // The view and document are switched to wallpaper before parsing. QMRParseWallpaperFile writes
    // the extracted data to Wallpaper.bin in the work folder, which the preview and a later Save
    // As without a new picture read.
    frmWPaper *view = m_main.wallpaperView();
    m_main.PrepareWallpaperDoc();
    m_main.HandleWallpaper();
    m_main.DisplayProcessingMsg(true);
    const QString data = m_main.folders().WorkFolder() + u"Wallpaper.bin"_s;
    // fail hides the processing message, disables selection and clears the active path. An empty
    // message suppresses the warning, for a preview that returned false.
    const auto fail = [&](const QString &message) {
        m_main.DisplayProcessingMsg(false);
        view->setSelectEnabled(false);
        m_doc.docs.m_strWPActiveFile.clear();
        if (!message.isEmpty())
            m_prompt.warning(message, kOpenError);
    };
    if (!QMRParseWallpaperFile(m_prompt, file, data))
        return fail(u"Parsing Wallpaper file failed!!"_s);
    // A parse that reports success but leaves no data file is still a failure.
    if (!QFile::exists(data))
        return fail(u"Transform Wallpaper file failed!!"_s);
    m_main.setStatusText(u"Parsing "_s + file);
    // The path and types are set before the preview runs; a failed preview clears only the path,
    // through fail.
    m_doc.docs.m_strWPActiveFile = file;
    m_doc.docs.m_ActiveType = m_doc.CurFileType = ssu::Wallpaper;
    // The preview is optional: with no preview plugged in, the open completes without one.
    if (showPicturePreview && !showPicturePreview(data, ssu::Wallpaper))
        return fail(QString());
    m_main.DisplayProcessingMsg(false);
    m_main.setWindowTitle(m_main.linkSession().caption() + u" - ["_s + file + u"]"_s);
    m_main.setStatusText(file + u" Opened"_s);
}

void DocumentCommands::openLogo(const QString &file, int kind)
{
    m_main.PrepareLogoDoc(kind);
    m_main.HandleLogo();
    m_main.DisplayProcessingMsg(true);
    const QString data = m_main.folders().WorkFolder() + u"Logo.bin"_s;
    const auto fail = [&](const QString &message) {
        m_main.DisplayProcessingMsg(false);
        if (!message.isEmpty())
            m_prompt.warning(message, kOpenError);
        m_main.logoView()->clearDocument();
        m_doc.docs.m_strLGActiveFile.clear();
    };
    if (!QMRParseLogoFile(m_prompt, kind, file, data))
        return fail(u"Parsing "_s + logoName(kind) + u" file failed!!"_s);
    // The file's bank count is kept so Save_Logo writes the same number of banks back.
    m_doc.docs.m_SaveLogoBankNum = BankCountOfFile(file);
    m_doc.docs.m_strLGActiveFile = file;
    m_doc.docs.m_LGActiveType = m_doc.docs.m_ActiveType = m_doc.CurFileType = kind;
    // For a TV logo the processing message is hidden before the preview; for the other kinds it
    // stays up through the preview and is hidden after.
    if (kind == ssu::TvLogo)
        m_main.DisplayProcessingMsg(false);
    if (showPicturePreview && !showPicturePreview(data, kind))
        return fail(QString());
    m_main.DisplayProcessingMsg(false);
    m_main.setWindowTitle(m_main.linkSession().caption() + u" - ["_s + file + u"]"_s);
    m_main.setStatusText(file + u" Opened"_s);
}

void DocumentCommands::openDatabase(const QString &file, const ssu::Header &header)
{
    const int type = ssu::fileType(header);
    const bool isDefault = type == ssu::DefaultDatabase;
    // Opened records go to db.bin, while saves use recordsFile (Database.bin).
    const QString records = m_main.folders().WorkFolder() + u"db.bin"_s;
    m_main.PrepareDatabaseDoc();
    m_main.DisplayProcessingMsg(true);
    // fail drops the half-prepared database document through AbandonDatabaseDoc before warning, so
    // no partly opened database stays active.
    const auto fail = [&](const QString &message) {
        m_main.DisplayProcessingMsg(false);
        m_main.AbandonDatabaseDoc();
        m_prompt.warning(message, kOpenError);
    };
    // Message endings tell the failures apart. A missing store, or any failure other than Parse
    // and NoRecords, ends in one "!". Parse and NoRecords end in "!!"; e.g. a default database
    // with no records shows "Parsing Default Database file failed!!".
    if (!m_main.store())
        return fail(isDefault ? u"Parsing Default Database file failed!"_s : u"Parsing Database file failed!"_s);
    const auto status = [this](const QString &text) { m_main.setStatusText(text); };
    const document::Opened opened = document::Open(m_prompt, file, header, records, *m_main.store(), status);
    switch (opened.failure) {
    case document::Failure::None:
        break;
    case document::Failure::Parse:
    case document::Failure::NoRecords:
        return fail(isDefault ? u"Parsing Default Database file failed!!"_s : u"Parsing Database file failed!!"_s);
    default:
        return fail(isDefault ? u"Parsing Default Database file failed!"_s : u"Parsing Database file failed!"_s);
    }
    // Bank counts are kept per kind for the next save; a default database has no backup count.
    if (isDefault) {
        m_doc.docs.m_SaveDfDBBankNum = opened.file.banks;
    } else {
        m_doc.docs.m_SaveDBBankNum = opened.file.banks;
        m_doc.docs.m_SaveDBBackupNum = opened.file.backupBanks;
    }
    // Read from the backup copy: the file's data banks are damaged, and the
    // user is told to save. The document is unsaved from the start, so
    // that Save is there to do it.
    const bool fromBackup = opened.file.fromBackup;

    // Tables are initialised before the view switches. The active path is set before the view goes
    // to page 0 and refreshes its network data.
    m_main.DB_Initialize(false);
    m_main.DisplayProcessingMsg(false);
    m_doc.docs.m_DBActiveType = m_doc.docs.m_ActiveType = m_doc.CurFileType = type;
    m_main.HandleDB();
    m_doc.docs.m_strDBActiveFile = file;
    m_main.setWindowTitle(m_main.linkSession().caption() + u" - ["_s + file + u"]"_s);
    m_main.databaseView()->selectPage(0);
    m_main.databaseView()->RefreshNetworkData();
    // A clean read starts history with true, as after a save. A backup read passes false, as a new
    // file does, and SetModified then marks it unsaved.
    m_main.startUndoHistory(!fromBackup);
    if (fromBackup)
        m_main.SetModified(type);
    m_main.setStatusText(file + u" Opened"_s);
}

// ---------------------------------------------------------------- Save

bool DocumentCommands::keepBackupOf(const QString &file)
{
    // The first save over a file in a run keeps what was there as
    // "name.ssu.bak", replacing an older backup.
    if (m_backedUp.contains(file) || !QFileInfo(file).isFile())
        return true;
    // A failed copy stops the save before the old file is touched. The file is recorded only after
    // a copy succeeds, so the next save tries again. A path that is not a regular file needs no
    // copy.
    if (!document::KeepBackupCopy(m_prompt, file))
        return false;
    m_backedUp.append(file);
    return true;
}

bool DocumentCommands::updateFile(const QString &file, const std::function<QString()> &makeData,
                                  const QString &dataFailure, const WriteStep &write, const QString &writeFailure)
{
    // The header comes from the file being replaced, so that file must exist and read as SSU. The
    // data is made before the backup, so a data failure leaves no backup; the backup comes before
    // the write.
    ssu::Header header;
    if (!ssu::ReadSSUHeader(file, header)) {
        m_prompt.warning(u"Get SSU Header Failed!"_s);
        return false;
    }
    const QString data = makeData();
    if (data.isEmpty()) {
        m_prompt.warning(dataFailure);
        return false;
    }
    if (!keepBackupOf(file))
        return false;
    if (!write(header, data)) {
        m_prompt.warning(writeFailure);
        return false;
    }
    return true;
}

QString DocumentCommands::pictureData(const QString &picture) const
{
    // Without a plugged-in transform this gives "", which updateFile reports as its data failure.
    return transformPicture ? transformPicture(picture) : QString();
}

bool DocumentCommands::UpdateWallpaperFile(const QString &picture, const QString &file)
{
    // data is captured so the temporary picture file can be deleted after updateFile, whatever the
    // result. If the header read fails, makeData never runs and data stays empty.
    QString data;
    const bool ok = updateFile(
        file, [&] { return data = pictureData(picture); }, u"Transform Wallpaper Failed!"_s,
        [&](const ssu::Header &header, const QString &d) { return QMRWriteToWallpaperFile(m_prompt, header, d, file); },
        u"Write to wallpaper failed!"_s);
    if (!data.isEmpty())
        QFile::remove(data); // made from the picture for this save only
    // The flag is cleared only on success: true && !false stays true after a failure.
    m_doc.bWPModified = m_doc.bWPModified && !ok;
    return ok;
}

bool DocumentCommands::UpdateLogoFile(const QString &picture, const QString &file, int banks)
{
    QString data;
    const bool ok = updateFile(
        file, [&] { return data = pictureData(picture); }, u"Transform Logo Failed!"_s,
        [&](const ssu::Header &header, const QString &d) {
            return QMRWriteToLogoFile(m_prompt, header, d, file, banks);
        },
        u"Write to logo failed!"_s);
    if (!data.isEmpty())
        QFile::remove(data);
    m_doc.bLGModified = m_doc.bLGModified && !ok;
    return ok;
}

bool DocumentCommands::UpdateDatabaseFile(const QString &records, const QString &file, int banks, int backupBanks)
{
    // The header is left empty here; only the kind and bank counts are set. A default database
    // always has 0 backup banks.
    return updateDatabase(records, file, {{}, ssu::Database, banks, backupBanks}, u"Save Database To File Failed!"_s,
                          u"Write to database failed!"_s);
}

bool DocumentCommands::UpdateDefDatabaseFile(const QString &records, const QString &file, int banks)
{
    return updateDatabase(records, file, {{}, ssu::DefaultDatabase, banks, 0},
                          u"Save Default Database To File Failed!"_s, u"Write to default database failed!"_s);
}

bool DocumentCommands::updateDatabase(const QString &records, const QString &file, const document::DatabaseFile &as,
                                      const QString &recordsFailure, const QString &writeFailure)
{
    if (!m_main.store()) {
        m_prompt.warning(recordsFailure);
        return false;
    }
    const auto status = [this](const QString &text) { m_main.setStatusText(text); };
    // The first save over a file in a run keeps what was there.
    const bool keepBackup = !m_backedUp.contains(file);
    // keepBackup is false once the file is listed, so only the first save in a run asks Save to
    // keep the old file.
    const document::Failure failure
        = document::Save(m_prompt, as, *m_main.store(), file, records, keepBackup, status);
    // A Write failure still records the file, so a retry does not replace the kept copy. Header
    // and Records failures leave it unrecorded, so the next save tries again.
    if (keepBackup && (failure == document::Failure::None || failure == document::Failure::Write))
        m_backedUp.append(file);
    switch (failure) {
    case document::Failure::None:
        break;
    case document::Failure::Header:
        m_prompt.warning(u"Get SSU Header Failed!"_s);
        return false;
    case document::Failure::Records:
        m_prompt.warning(recordsFailure);
        return false;
    case document::Failure::Write:
        m_prompt.warning(writeFailure);
        return false;
    // Any other failure returns false with no message of its own; Save_Database still warns.
    default:
        return false;
    }
    m_doc.bDBModified = false;
    return true;
}

// Steps after every successful save: the written file is recorded, command states refresh and the
// status says "Saved".
void DocumentCommands::saved(const QString &file)
{
    m_main.noteFileWritten(file);
    m_main.updateCommands();
    m_main.setStatusText(file + u" Saved"_s);
}

bool DocumentCommands::Save_Wallpaper()
{
    // Refused unless the active document is a wallpaper with a path.
    if (m_doc.docs.m_ActiveType != ssu::Wallpaper || m_doc.docs.m_strWPActiveFile.isEmpty()) {
        m_prompt.warning(u"Active Type Error!!"_s);
        return false;
    }
    m_main.DisplayProcessingMsg(true);
    // UpdateWallpaperFile warns on its own failures, so a failed save shows that warning and then
    // "Save Wallpaper Failed!!".
    const bool ok = UpdateWallpaperFile(m_main.wallpaperView()->strSrcName, m_doc.docs.m_strWPActiveFile);
    m_main.DisplayProcessingMsg(false);
    if (!ok) {
        m_prompt.warning(u"Save Wallpaper Failed!!"_s);
        return false;
    }
    m_doc.bWPModified = false;
    saved(m_doc.docs.m_strWPActiveFile);
    return true;
}

bool DocumentCommands::Save_Logo()
{
    m_main.DisplayProcessingMsg(true);
    const frmLogo *view = m_main.logoView();
    bool ok = false;
    // The picture comes from the view field matching the active logo kind. Any other kind leaves
    // ok false and only the general failure warning appears.
    switch (m_doc.docs.m_LGActiveType) {
    case ssu::PowerOnLogo:
        ok = UpdateLogoFile(view->m_strNamePO, m_doc.docs.m_strLGActiveFile, m_doc.docs.m_SaveLogoBankNum);
        break;
    case ssu::TvLogo:
        ok = UpdateLogoFile(view->m_strNameTV, m_doc.docs.m_strLGActiveFile, m_doc.docs.m_SaveLogoBankNum);
        break;
    case ssu::RadioLogo:
        ok = UpdateLogoFile(view->m_strNameRD, m_doc.docs.m_strLGActiveFile, m_doc.docs.m_SaveLogoBankNum);
        break;
    default:
        break;
    }
    m_main.DisplayProcessingMsg(false);
    if (!ok) {
        m_prompt.warning(u"Save Logo Failed!!"_s);
        return false;
    }
    m_doc.bLGModified = false;
    saved(m_doc.docs.m_strLGActiveFile);
    return true;
}

bool DocumentCommands::Save_Database()
{
    m_main.DisplayProcessingMsg(true);
    bool ok = false;
    // Neither database kind leaves ok false, which gives "Save Database Failed!".
    if (m_doc.docs.m_DBActiveType == ssu::Database)
        ok = UpdateDatabaseFile(recordsFile(), m_doc.docs.m_strDBActiveFile, m_doc.docs.m_SaveDBBankNum,
                                m_doc.docs.m_SaveDBBackupNum);
    else if (m_doc.docs.m_DBActiveType == ssu::DefaultDatabase)
        ok = UpdateDefDatabaseFile(recordsFile(), m_doc.docs.m_strDBActiveFile, m_doc.docs.m_SaveDfDBBankNum);
    m_main.DisplayProcessingMsg(false);
    if (!ok) {
        m_prompt.warning(u"Save Database Failed!"_s);
        return false;
    }
    m_doc.bDBModified = false;
    // A save restarts undo history as clean, as a clean open does.
    m_main.startUndoHistory(true);
    saved(m_doc.docs.m_strDBActiveFile);
    return true;
}

void DocumentCommands::Save()
{
    // Dispatch follows the shown tab, not the active type; other tabs do nothing. Results are
    // dropped because each save has already warned.
    switch (m_main.shownTab()) {
    case frmMDIMain::WallpaperTab:
        Save_Wallpaper();
        break;
    case frmMDIMain::LogoTab:
        Save_Logo();
        break;
    case frmMDIMain::DatabaseTab:
        Save_Database();
        break;
    default:
        break;
    }
}
