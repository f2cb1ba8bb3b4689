// SPDX-License-Identifier: GPL-3.0-or-later
// New and Save As: the commands that make a file from a wizard's answers.
#include "documentcommands.h"

#include "state/documentstate.h"
#include "frmmdimain.h"
#include "link/linksession.h"
#include "frmnew.h"
#include "frmsaveas.h"
#include "shell/newfile.h"
#include "shell/wizardrules.h"

#include "container/ui/frmssuinfo.h"
#include "container/qmrdb.h"
#include "document/databasedocument.h"
#include "container/ssuinfo.h"
#include "container/ssufilecheck.h"
#include "editor/ui/frmdatabase.h"
#include "pictures/ui/frmlogo.h"
#include "pictures/ui/frmwpaper.h"
#include "platform/prompt.h"
#include "ssu/ssuheader.h"
#include "store/maintenance.h"
#include "store/recordsfile.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

// ---------------------------------------------------------------- New

void DocumentCommands::New()
{
    // Cancelling the save-changes question or the wizard leaves the current document as it was.
    if (!m_main.ConfirmSaveChanges())
        return;
    NewFileInfo info;
    {
        // The wizard is destroyed at the block's end; only its answers, copied out, are kept.
        frmNew wizard(m_prompt, m_main.linkSession().info(), &m_main);
        wizard.exec();
        if (wizard.m_bCancel)
            return;
        info = wizard.newFileInfo();
    }
    // The path is asked for only after the wizard; an empty path ends New with nothing created.
    const QString file = m_main.ShowFileDialog(u"NEW"_s, QString(), u"SSU"_s);
    if (!file.isEmpty())
        CreateNewFile(file, info);
}

void DocumentCommands::CreateNewFile(const QString &file, const NewFileInfo &info)
{
    // A refused or failed MakeRoomFor ends creation; BuildHeader failing likewise returns with no
    // message here.
    if (!newfile::MakeRoomFor(m_prompt, file, u"New File"_s))
        return;
    const int kind = info.fileType;
    ssu::Header header;
    if (!newfile::BuildHeader(info, header))
        return;

    // For each kind the view is switched first, and the document state is set only after the file
    // is created. An unlisted kind returns before the title or status changes.
    switch (kind) {
    case ssu::Wallpaper:
        m_main.HandleWallpaper();
        if (!QMRCreateWallpaperFile(m_prompt, header, file))
            return;
        m_doc.CurFileType = m_doc.docs.m_ActiveType = ssu::Wallpaper;
        m_doc.docs.m_strWPActiveFile = file;
        m_main.PrepareWallpaperDoc();
        break;
    case ssu::PowerOnLogo:
    case ssu::TvLogo:
    case ssu::RadioLogo:
        m_main.HandleLogo();
        if (!QMRCreateLogoFile(m_prompt, header, file, info.bankCount))
            return;
        // The wizard's bank count becomes the count later saves write back.
        m_doc.docs.m_SaveLogoBankNum = info.bankCount;
        m_doc.docs.m_strLGActiveFile = file;
        m_doc.docs.m_ActiveType = m_doc.CurFileType = m_doc.docs.m_LGActiveType = kind;
        m_main.PrepareLogoDoc(kind);
        break;
    case ssu::DefaultDatabase:
    case ssu::Database: {
        // Rows the store kept would mix into the new database: said, not lost.
        if (kind == ssu::Database && m_main.store())
            if (SqlStatus failed = DeleteAll(*m_main.store()))
                m_prompt.warning(failed->text(), u"WARNING!!"_s);
        m_main.HandleDB();
        const bool created = document::Create(m_prompt, {header, kind, info.bankCount, info.backupFlag}, file);
        if (!created)
            return;
        if (kind == ssu::Database) {
            m_doc.docs.m_SaveDBBankNum = info.bankCount;
            m_doc.docs.m_SaveDBBackupNum = info.backupFlag;
        } else {
            m_doc.docs.m_SaveDfDBBankNum = info.bankCount;
        }
        m_doc.docs.m_strDBActiveFile = file;
        m_doc.docs.m_ActiveType = m_doc.CurFileType = m_doc.docs.m_DBActiveType = kind;
        // A new database starts unsaved, with undo history started by false, as for a backup read
        // in openDatabase.
        m_doc.bDBModified = true;
        m_main.PrepareDatabaseDoc();
        m_main.startUndoHistory(false);
        break;
    }
    default:
        return;
    }
    m_main.updateCommands();
    m_main.setWindowTitle(m_main.linkSession().caption() + u" - ["_s + file + u"]"_s);
    m_main.setStatusText(file + u" Created"_s);
}

// ---------------------------------------------------------------- Save As

namespace {

// What Save As will write: header, kind and bank counts, all zero until filled.
struct SaveAsPlan {
    ssu::Header header{};
    int kind = 0;
    int banks = 0;
    int backupBanks = 0;
};

// Relies on the logo kinds running from PowerOnLogo to RadioLogo in value order. Anything else
// that is not wallpaper gets the database title.
QString saveAsTitle(int kind)
{
    if (kind == ssu::Wallpaper)
        return u"Save as Wallpaper File"_s;
    if (kind >= ssu::PowerOnLogo && kind <= ssu::RadioLogo)
        return u"Save as Logo File"_s;
    return u"Save as Database File"_s;
}

} // namespace

void DocumentCommands::SaveAs()
{
    const int tab = m_main.shownTab();
    int kind = 0;
    QString activeFile;
    switch (tab) {
    case frmMDIMain::WallpaperTab:
        kind = ssu::Wallpaper;
        activeFile = m_doc.docs.m_strWPActiveFile;
        break;
    case frmMDIMain::LogoTab:
        kind = m_doc.docs.m_LGActiveType;
        activeFile = m_doc.docs.m_strLGActiveFile;
        break;
    case frmMDIMain::DatabaseTab:
        kind = m_doc.docs.m_ActiveType;
        activeFile = m_doc.docs.m_strDBActiveFile;
        break;
    default:
        return;
    }
    const bool database = tab == frmMDIMain::DatabaseTab;
    // Yes runs the wizard and builds a new header. Any other answer keeps the open file's header
    // and bank counts.
    const prompt::Answer modify = m_prompt.ask({u"Do you want to modify the SSU header of the new SaveAs file?"_s,
                                                QString(), prompt::Icon::Question, prompt::Buttons::YesNo, {}});
    SaveAsPlan plan;
    plan.kind = kind;
    if (modify == prompt::Answer::Yes) {
        if (database && kind != ssu::Database && kind != ssu::DefaultDatabase) {
            m_prompt.warning(u"Fatal Error: Filetype Error!"_s, u"SaveAs Error"_s);
            return;
        }
        frmSaveAs wizard(m_prompt, m_main.linkSession().info(), &m_main);
        // A false setUpFor ends Save As with no message here.
        if (!wizard.setUpFor(kind))
            return;
        // When the open file's header reads, its fields are offered as the wizard's starting
        // values; otherwise the wizard starts without them.
        if (ssu::Header current{}; ssu::ReadSSUHeader(activeFile, current)) {
            const SsuHeaderInfo shown = SsuHeaderInfo::fromHeader(current);
            wizard.offerFileHeader(shown.vendorName, shown.chipName, shown.productModel, shown.softwareVersion);
        }
        wizard.exec();
        if (wizard.m_Cancel)
            return;
        ssu::PendingHeader p;
        p.vendorName = wizard.m_vender;
        p.chipName = wizard.m_chip;
        p.productModel = wizard.m_productmodel;
        p.softwareVersion = wizard.m_version;
        p.fileType = wizard.m_filetype;
        p.startBank = wizard.m_startbank;
        p.dbSystemType = wizard.m_dbtype;
        p.dbVersion = database ? wizard.m_dbversion : 0;
        plan.kind = wizard.m_filetype;
        // Wallpaper always gets 1 bank; only a database save keeps the wizard's backup count and
        // database version.
        plan.banks = kind == ssu::Wallpaper ? 1 : wizard.m_BankNum;
        plan.backupBanks = database ? wizard.m_DBBackup : 0;
        // The document takes the new kind (a database may become a default
        // database and back) only once the new file is written.
        if (!ssu::BuildSSUHeader(p, plan.header))
            return;
    } else {
        // Without changes the header is read back from the open file, so that file must still
        // exist.
        if (!ssu::ReadSSUHeader(activeFile, plan.header)) {
            m_prompt.warning(u"Open file "_s + activeFile + u" failed!"_s, u"SaveAsFileError"_s);
            return;
        }
        // Example: a default database uses m_SaveDfDBBankNum with 0 backup banks, and a logo uses
        // m_SaveLogoBankNum.
        plan.banks = kind == ssu::Database          ? m_doc.docs.m_SaveDBBankNum
            : kind == ssu::DefaultDatabase          ? m_doc.docs.m_SaveDfDBBankNum
            : kind == ssu::Wallpaper                ? kWallpaperBanks
                                                    : m_doc.docs.m_SaveLogoBankNum;
        plan.backupBanks = kind == ssu::Database ? m_doc.docs.m_SaveDBBackupNum : 0;
    }
    const QString file = m_main.ShowFileDialog(u"SAVEAS"_s, QString(), u"SSU"_s);
    // The overwrite title follows plan.kind, so a database switched to default still reads "Save
    // as Database File".
    if (file.isEmpty() || !newfile::MakeRoomFor(m_prompt, file, saveAsTitle(plan.kind)))
        return;
    // Whatever step fails, the open document keeps its path, kind, bank
    // counts and modified flag: each is changed only after the write.
    const bool done = database ? saveDatabaseAs(file, plan.header, plan.kind, plan.banks, plan.backupBanks)
                               : savePictureAs(file, plan.header, plan.kind, plan.banks);
    if (done) {
        // The bank fields are set only after a successful write.
        m_doc.docs.m_BankNum = plan.banks;
        m_doc.docs.m_backupnum = plan.backupBanks;
        m_main.setStatusText(file + u" Saved"_s);
    }
}

bool DocumentCommands::saveDatabaseAs(const QString &file, const ssu::Header &header, int kind, int banks,
                                      int backupBanks)
{
    m_main.DisplayProcessingMsg(true);
    const auto status = [this](const QString &text) { m_main.setStatusText(text); };
    const document::DatabaseFile as{header, kind, banks, backupBanks};
    // A missing store counts as a Records failure.
    const document::Failure failure = m_main.store()
        ? document::SaveAs(m_prompt, as, *m_main.store(), file, recordsFile(), status)
        : document::Failure::Records;
    // A Records failure shows only the temp-file warning. Any other failure shows the transform
    // warning, preceded by "Write to database failed!" for a non-default database.
    if (failure == document::Failure::Records) {
        m_main.DisplayProcessingMsg(false);
        m_prompt.warning(u"Save database data to temp file failed!"_s, u"SaveAs Error"_s);
        return false;
    }
    const bool made = failure == document::Failure::None;
    if (!made && kind == ssu::Database)
        m_prompt.warning(u"Write to database failed!"_s);
    m_main.DisplayProcessingMsg(false);
    if (!made) {
        m_prompt.warning(kind == ssu::Database ? u"Transform temp file to DB bank file failed!"_s
                                               : u"Transform temp file to bank file failed!"_s,
                         u"SaveAs Error"_s);
        return false;
    }
    // The new kind and bank counts replace the document's only now, after the write.
    m_doc.CurFileType = m_doc.docs.m_ActiveType = m_doc.docs.m_DBActiveType = kind;
    if (kind == ssu::Database) {
        m_doc.docs.m_SaveDBBankNum = banks;
        m_doc.docs.m_SaveDBBackupNum = backupBanks;
    } else {
        m_doc.docs.m_SaveDfDBBankNum = banks;
    }
    m_doc.docs.m_strDBActiveFile = file;
    m_backedUp.append(file); // a file made here has nothing older to keep
    m_doc.bDBModified = false;
    m_main.startUndoHistory(true);
    saved(file);
    m_main.setWindowTitle(m_main.linkSession().caption() + u" - ["_s + file + u"]"_s);
    return true;
}

bool DocumentCommands::savePictureAs(const QString &file, const ssu::Header &header, int kind, int banks)
{
    const bool wallpaper = kind == ssu::Wallpaper;
    const frmLogo *logo = m_main.logoView();
    // The picture is taken from the view field matching the kind. name is used only in logo
    // messages; any other logo kind reads as "Radio".
    const QString picture = wallpaper                ? m_main.wallpaperView()->strSrcName
        : kind == ssu::PowerOnLogo                   ? logo->m_strNamePO
        : kind == ssu::TvLogo                        ? logo->m_strNameTV
                                                     : logo->m_strNameRD;
    const QString name = kind == ssu::PowerOnLogo ? u"poweron"_s : kind == ssu::TvLogo ? u"TV"_s : u"Radio"_s;
    const auto fatal = [this](const QString &text) {
        m_prompt.warning(text, u"SaveAs Error"_s);
        return false;
    };
    // A wallpaper must be the active document with a path; a logo needs only a path.
    if (wallpaper && (m_doc.docs.m_ActiveType != ssu::Wallpaper || m_doc.docs.m_strWPActiveFile.isEmpty()))
        return fatal(u"Fatal Error!ActiveType or WPActiveFile error!"_s);
    if (!wallpaper && m_doc.docs.m_strLGActiveFile.isEmpty())
        return fatal(kind == ssu::TvLogo ? u"Fatal Error!LGActiveFile error!"_s : u"Fatal Error! LGActiveFile error!"_s);

    m_main.DisplayProcessingMsg(true);
    // A picture chosen in the view is transformed afresh, and no transform means no data. Without
    // a picture, the data extracted to the work folder by the last open is reused.
    const bool fromPicture = !picture.isEmpty();
    const QString workData = m_main.folders().WorkFolder() + (wallpaper ? u"Wallpaper.bin"_s : u"Logo.bin"_s);
    const QString data = fromPicture && transformPicture ? transformPicture(picture)
        : fromPicture                                     ? QString()
                                                          : workData;
    // Empty or missing data fails with one warning before anything is written.
    if (data.isEmpty() || !QFile::exists(data)) {
        m_main.DisplayProcessingMsg(false);
        m_prompt.warning(wallpaper ? u"Save As wallpaper failed!!"_s : u"Save As "_s + name + u" logo failed!!"_s);
        return false;
    }
    const bool made = wallpaper ? QMRWriteToWallpaperFile(m_prompt, header, data, file)
                                : QMRWriteToLogoFile(m_prompt, header, data, file, banks);
    // Only transformed data is deleted, whatever the write's result; the work-folder file stays
    // for later saves.
    if (fromPicture)
        QFile::remove(data); // made from the picture for this save only
    m_main.DisplayProcessingMsg(false);
    if (!made) {
        m_prompt.warning(wallpaper ? u"SaveAs Wallpaper Failed!!"_s : u"Save as "_s + name + u" logo failed!"_s);
        return false;
    }
    // m_ActiveType is not changed here; only the path, the logo bank count and the modified flag
    // follow the new file.
    if (wallpaper) {
        m_doc.docs.m_strWPActiveFile = file;
        m_doc.bWPModified = false;
    } else {
        m_doc.docs.m_strLGActiveFile = file;
        m_doc.docs.m_SaveLogoBankNum = banks;
        m_doc.bLGModified = false;
    }
    m_backedUp.append(file);
    saved(file);
    m_main.setWindowTitle(m_main.linkSession().caption() + u" - ["_s + file + u"]"_s);
    return true;
}
