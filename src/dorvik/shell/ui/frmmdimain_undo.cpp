// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmmdimain.h"

#include "state/documentstate.h"
#include "editor/ui/frmdatabase.h"
#include "platform/prompt.h"
#include "store/undohistory.h"
#include "widgets/waitcursor.h"

#include <QAction>

using namespace Qt::Literals::StringLiterals;

// Creates the history on first use, and again whenever the store has been replaced. Without a
// store it returns null.
UndoHistory *frmMDIMain::undoHistory()
{
    if (!m_oStore)
        return nullptr;
    if (!m_history || &m_history->store() != m_oStore.get())
        m_history = std::make_unique<UndoHistory>(*m_oStore);
    return m_history.get();
}

void frmMDIMain::dropStore()
{
    // The history goes first because it holds a reference to the store that DropStore gives up.
    m_history.reset();
    DropStore(m_oStore);
}

void frmMDIMain::startUndoHistory(bool matchesFile)
{
    // Opened, made or saved: the file is what it is now.
    m_remark[int(recovery::Document::Database)] = true;
    // If the history cannot start, editing goes on without undo, after a warning.
    if (UndoHistory *history = undoHistory())
        if (SqlStatus failed = history->start(matchesFile))
            // Editing goes on; only the way back is missing.
            m_prompt.warning(u"Undo is not available for this database.\n"_s + failed->text(), u"WARNING!!"_s);
    updateCommands();
}

void frmMDIMain::resumeUndoHistory(bool fileChanged)
{
    if (UndoHistory *history = undoHistory()) {
        // When resuming fails, a fresh history is started that does not match the file.
        if (SqlStatus failed = history->resume()) {
            // The edits are there; the way back to the file is not.
            if (SqlStatus notStarted = history->start(false))
                m_prompt.warning(u"Undo is not available for this database.\n"_s + notStarted->text(), u"WARNING!!"_s);
        } else if (fileChanged) {
            history->setStartMatchesFile(false);
        }
    }
    updateCommands();
}

void frmMDIMain::stopUndoHistory()
{
    if (UndoHistory *history = undoHistory())
        history->stop();
    updateCommands();
}

void frmMDIMain::undoEdit()
{
    replayEdit(true);
}

void frmMDIMain::redoEdit()
{
    replayEdit(false);
}

// Does nothing while an operation runs or while no history is running. Afterwards, the modified
// mark is whether the store still matches the file, and the view reloads in place.
void frmMDIMain::replayEdit(bool back)
{
    UndoHistory *history = undoHistory();
    if (!m_doc.bIdle || !history || !history->running())
        return;
    SqlStatus failed;
    {
        const WaitCursor wait;
        failed = back ? history->undo() : history->redo();
    }
    if (failed)
        m_prompt.warning(failed->text(), back ? u"Undo"_s : u"Redo"_s);
    m_doc.bDBModified = !history->matchesFile();
    m_edited[int(recovery::Document::Database)] = true;
    m_database->reloadKeepingPlace();
    updateCommands();
}

// Unlike undoHistory, never creates a history. A history left from a replaced store counts as
// none.
bool frmMDIMain::canUndo(bool back) const
{
    const UndoHistory *history = m_history && m_oStore && &m_history->store() == m_oStore.get() ? m_history.get()
                                                                                               : nullptr;
    return history && (back ? history->canUndo() : history->canRedo());
}
