// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmmdimain.h"

#include "pictures/ui/frmlogo.h"
#include "pictures/ui/frmwpaper.h"
#include "ssu/ssuheader.h"

#include <QDebug>
#include <QDir>
#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace {

// File name of a picture copy in the work folder: %1 is the document's index and %2 the picture's
// place.
const QString kPictureCopy = u"recover-%1-%2.png"_s;

} // namespace

// Builds the recovery note of one document from the current document state: its path, type, banks
// and modified mark. The mark, pictures and edit time are left for noteRecovery to fill.
recovery::Note frmMDIMain::currentNote(recovery::Document document) const
{
    recovery::Note note;
    note.document = document;
    const Documents &docs = m_doc.docs;
    switch (document) {
    case recovery::Document::Database:
        note.path = docs.m_strDBActiveFile;
        note.fileType = docs.m_DBActiveType;
        // A default database is noted with its own bank count and no backup banks.
        note.banks = docs.m_DBActiveType == ssu::DefaultDatabase ? docs.m_SaveDfDBBankNum : docs.m_SaveDBBankNum;
        note.backupBanks = docs.m_DBActiveType == ssu::DefaultDatabase ? 0 : docs.m_SaveDBBackupNum;
        note.modified = m_doc.bDBModified;
        break;
    case recovery::Document::Wallpaper:
        note.path = docs.m_strWPActiveFile;
        note.fileType = ssu::Wallpaper;
        note.modified = m_doc.bWPModified;
        break;
    case recovery::Document::Logo:
        note.path = docs.m_strLGActiveFile;
        note.fileType = docs.m_LGActiveType;
        note.banks = docs.m_SaveLogoBankNum;
        note.modified = m_doc.bLGModified;
        break;
    }
    return note;
}

// The chosen pictures of a wallpaper or logo, copied into the work folder
// as they will be saved (made 704 x 576), so that the copies outlive the
// program and the pictures the user picked may go.
QStringList frmMDIMain::pictureCopies(recovery::Document document, const std::optional<recovery::Note> &before)
{
    const int index = int(document);
    QStringList chosen;
    if (document == recovery::Document::Wallpaper)
        chosen << m_wallpaper->strSrcName;
    else if (document == recovery::Document::Logo)
        chosen << m_logo->m_strNamePO << m_logo->m_strNameTV << m_logo->m_strNameRD;
    // With no work folder, the chosen paths themselves are returned and nothing is copied.
    if (m_folders.WorkFolder().isEmpty())
        return chosen;
    // For the same file, the earlier note's copies are the start, resized to the number of chosen
    // pictures.
    QStringList copies = before ? before->pictures : QStringList();
    copies.resize(chosen.size());
    m_copiedFrom[index].resize(chosen.size());
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        if (chosen[i].isEmpty()) {
            copies[i].clear();
            continue;
        }
        if (chosen[i] == copies[i] || chosen[i] == m_copiedFrom[index][i])
            continue; // a recovered copy, or copied already
        const QImage image =
            document == recovery::Document::Wallpaper ? m_wallpaper->chosenImage() : m_logo->chosenImage(int(i));
        const QString copy = QDir(m_folders.WorkFolder()).filePath(kPictureCopy.arg(index).arg(i));
        QFile::remove(copy);
        // A picture that cannot be copied is noted by its original path, with a warning.
        if (image.isNull() || !image.save(copy, "PNG")) {
            qWarning().noquote() << "Recovery: the chosen picture" << chosen[i] << "could not be copied to" << copy;
            copies[i] = chosen[i];
        } else {
            copies[i] = copy;
        }
        // The source is remembered so that later calls do not copy it again while it stays chosen.
        m_copiedFrom[index][i] = chosen[i];
    }
    return copies;
}

// For each document, compares a fresh note with the one last written, and writes it to the store
// only when it differs. A document with no file has its note removed. Nothing is noted without a
// store.
void frmMDIMain::noteRecovery()
{
    if (!m_oStore)
        return;
    for (const recovery::Document document :
         {recovery::Document::Database, recovery::Document::Wallpaper, recovery::Document::Logo}) {
        const int index = int(document);
        std::optional<recovery::Note> &before = m_noted[index];
        recovery::Note note = currentNote(document);
        if (note.path.isEmpty()) {
            if (before)
                if (SqlStatus failed = recovery::remove(*m_oStore, document))
                    qWarning().noquote() << "Recovery:" << failed->text();
            before.reset();
            m_edited[index] = false;
            continue;
        }
        const bool sameFile = before && before->path == note.path;
        // The file's mark is recomputed for a new path, or after noteFileWritten asked for it.
        // Otherwise the earlier mark is kept.
        note.mark = sameFile && !m_remark[index] ? before->mark : recovery::markOf(note.path);
        if (document != recovery::Document::Database)
            note.pictures = pictureCopies(document, sameFile ? before : std::nullopt);
        // The edit time becomes now only after an edit since the last note. Otherwise the same
        // file keeps its time, and a new file has none.
        note.edited = m_edited[index] ? QDateTime::currentDateTime() : sameFile ? before->edited : QDateTime();
        m_remark[index] = false;
        m_edited[index] = false;
        if (before && *before == note)
            continue;
        // A failed write leaves the earlier note in place, so the next call tries again.
        if (SqlStatus failed = recovery::write(*m_oStore, note)) {
            qWarning().noquote() << "Recovery:" << failed->text();
            continue;
        }
        before = note;
    }
}

// Every document whose path is the written file gets its mark recomputed by the noteRecovery that
// follows.
void frmMDIMain::noteFileWritten(const QString &file)
{
    for (const recovery::Document document :
         {recovery::Document::Database, recovery::Document::Wallpaper, recovery::Document::Logo})
        if (currentNote(document).path == file)
            m_remark[int(document)] = true;
    noteRecovery();
}

// Takes a note read back from the store as already written, and its pictures as already copied.
// The next noteRecovery then neither rewrites the note nor copies the pictures again.
void frmMDIMain::keepRecoveryNote(const recovery::Note &note)
{
    m_noted[int(note.document)] = note;
    m_copiedFrom[int(note.document)] = note.pictures;
}
