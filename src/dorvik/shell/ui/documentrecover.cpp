// SPDX-License-Identifier: GPL-3.0-or-later
#include "documentcommands.h"

#include <algorithm>

#include "editor/ui/frmdatabase.h"
#include "frmmdimain.h"
#include "link/linksession.h"
#include "pictures/ui/frmlogo.h"
#include "pictures/ui/frmwpaper.h"
#include "platform/prompt.h"
#include "ssu/ssuheader.h"
#include "state/documentstate.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Title of every message the recovery shows, whichever document it concerns.
const QString kRecoverTitle = u"Recover unsaved changes"_s;

} // namespace

// Recovers each note, then sets the modified flags, refreshes the commands and warns of files
// changed on disk, in that order; a note whose recovery returns false gets no flag and no warning.
void DocumentCommands::Recover(const QList<recovery::Note> &notes)
{
    // The database last: its tab is the one that shows.
    QList<recovery::Note> ordered = notes;
    // True only when b is the database and a is not, so database notes move to the end and the
    // rest keep their order: Database, Logo, Wallpaper becomes Logo, Wallpaper, Database.
    std::stable_sort(ordered.begin(), ordered.end(), [](const recovery::Note &a, const recovery::Note &b) {
        return a.document == recovery::Document::Database ? false : b.document == recovery::Document::Database;
    });
    QStringList changed;
    QList<recovery::Document> modified;
    for (const recovery::Note &note : std::as_const(ordered)) {
        // A mark other than the noted one means the file no longer holds what the note was taken
        // from.
        const bool fileChanged = recovery::markOf(note.path) != note.mark;
        const bool recovered = note.document == recovery::Document::Database ? recoverDatabase(note, fileChanged)
                                                                            : recoverPictures(note);
        if (!recovered)
            continue;
        modified << note.document;
        // A path noted twice is warned about once.
        if (fileChanged && !changed.contains(note.path))
            changed << note.path;
    }
    // Marked modified once every view is up: bringing one up while another
    // has unsaved changes would ask to save those.
    for (const recovery::Document document : std::as_const(modified))
        (document == recovery::Document::Database    ? m_doc.bDBModified
         : document == recovery::Document::Wallpaper ? m_doc.bWPModified
                                                     : m_doc.bLGModified) = true;
    // After the flags, so the enabling sees the recovered documents as modified.
    m_main.updateCommands();
    for (const QString &file : std::as_const(changed))
        m_prompt.warning(file + u" has changed on disk since it was opened. The window shows the recovered changes; "
                                u"saving them replaces what the file holds now."_s,
                         kRecoverTitle);
}

// False without a store, and then nothing is touched; otherwise the note's file and banks become
// the active database and the stored undo history is taken up.
bool DocumentCommands::recoverDatabase(const recovery::Note &note, bool fileChanged)
{
    if (!m_main.store())
        return false;
    // Any file type but the default database is taken as a plain database.
    const int type = note.fileType == ssu::DefaultDatabase ? ssu::DefaultDatabase : ssu::Database;
    if (type == ssu::DefaultDatabase) {
        // A default database keeps only a bank count; a plain one also its backup banks.
        m_doc.docs.m_SaveDfDBBankNum = note.banks;
    } else {
        m_doc.docs.m_SaveDBBankNum = note.banks;
        m_doc.docs.m_SaveDBBackupNum = note.backupBanks;
    }
    m_doc.docs.m_DBActiveType = m_doc.docs.m_ActiveType = m_doc.CurFileType = type;
    m_doc.docs.m_strDBActiveFile = note.path;
    m_main.keepRecoveryNote(note);
    m_main.databaseView()->setAddEnabled(true);
    m_main.DB_Initialize(false);
    m_main.HandleDB();
    m_main.setWindowTitle(m_main.linkSession().caption() + u" - ["_s + note.path + u"]"_s);
    m_main.databaseView()->selectPage(0);
    m_main.databaseView()->RefreshNetworkData();
    m_main.resumeUndoHistory(fileChanged);
    m_main.setStatusText(note.path + u" Recovered"_s);
    return true;
}

bool DocumentCommands::recoverPictures(const recovery::Note &note)
{
    const bool logo = note.document == recovery::Document::Logo;
    // The file as it is, its preview and all, then the chosen pictures
    // over it.
    if (logo)
        openLogo(note.path, note.fileType);
    else
        openWallpaper(note.path);
    // Another active file means the open failed and has already said why, so no message is added.
    if ((logo ? m_doc.docs.m_strLGActiveFile : m_doc.docs.m_strWPActiveFile) != note.path)
        return false; // the open said why
    QStringList lost;
    bool any = false;
    // The index is the logo's picture slot, so skipped empty entries leave later pictures in their
    // own slots; the wallpaper takes the picture alone.
    for (qsizetype i = 0; i < note.pictures.size(); ++i) {
        const QString &picture = note.pictures[i];
        if (picture.isEmpty())
            continue;
        const bool taken = logo ? m_main.logoView()->setChosenPicture(int(i), picture)
                                : m_main.wallpaperView()->setChosenPicture(picture);
        if (taken)
            any = true;
        else
            lost << picture;
    }
    if (!lost.isEmpty())
        m_prompt.warning(u"The picture chosen for "_s + note.path + u" cannot be read any more: "_s +
                             lost.join(u", "_s),
                         kRecoverTitle);
    // Pictures "" and "a.bmp" with a.bmp unreadable give the warning, then false, so the open file
    // is not marked modified.
    if (!any)
        return false;
    m_main.keepRecoveryNote(note);
    m_main.setStatusText(note.path + u" Recovered"_s);
    return true;
}
