// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store.h"

#include <QList>
#include <QString>
#include <QStringList>

// Undo and Redo for the channel database in the store.
//
// While the history runs, triggers note every row of the data tables before
// it changes (its rowid and old values; for a new row only its rowid) in log
// tables of the store file, beside the data; the steps are written there too,
// so that a store left behind by a program that ended without closing can
// take its history up again (resume). checkpoint() closes what was
// noted since the last one into a step. Undo puts every row a step touched
// back as it was before the step, rowids included, and what it overwrites
// becomes the step Redo replays. A step costs what it changed, not the size of
// the database.
class UndoHistory final {
public:
    explicit UndoHistory(Store &store);
    ~UndoHistory();
    UndoHistory(const UndoHistory &) = delete;
    UndoHistory &operator=(const UndoHistory &) = delete;

    Store &store() const { return m_store; }

    // Starts an empty history from the store as it is now. matchesFile says
    // whether that state is what the document's file holds (after an open or
    // a save), so that undoing back to it leaves nothing unsaved.
    SqlStatus start(bool matchesFile = true);
    // Ends the history and forgets it; changes are no longer noted (loads
    // and clears of the whole store).
    void stop();
    bool running() const { return m_running; }
    // Takes up the history a store holds from an earlier run, its steps
    // and what was changed after the last of them; an error when the store
    // holds none (or a damaged one): the history is then not running.
    SqlStatus resume();
    // Whether undoing every step leaves what the document's file holds
    // (false once the file has changed under the store).
    void setStartMatchesFile(bool matchesFile);
    // Lets go of the history and leaves what the store holds of it there
    // (for a look at a store that belongs to no one yet).
    void forgetWithoutDropping();

    // Closes the changes since the last checkpoint into one step; true when
    // there were any. A new step drops what could be redone.
    bool checkpoint();

    bool canUndo() const { return !m_undo.isEmpty(); }
    bool canRedo() const { return !m_redo.isEmpty(); }
    // Nothing happens when there is nothing to undo or redo; a failure
    // leaves the store and the history as they were.
    SqlStatus undo();
    SqlStatus redo();

    // True when the store holds what the document's file holds, as far as
    // the history knows.
    bool matchesFile() const;

    // At most this many steps are kept; the oldest go first.
    void setLimit(int steps);

    // The data tables the history follows.
    static const QStringList &tables();

private:
    // The log rows of one table that belong to one step.
    struct Range {
        qint64 first = 0;
        qint64 last = -1;
        bool empty() const { return last < first; }
    };
    using Step = QList<Range>; // one range per table, in tables() order

    QList<qint64> lastLogged() const;
    // The steps between the marks and the log's end; empty ranges when none.
    Step stepSince(const QList<qint64> &marks) const;
    SqlStatus restore(const Step &step);
    void forget(const Step &step);
    SqlStatus replay(QList<Step> &from, QList<Step> &to);
    SqlStatus saveState(const QList<Step> &undo, const QList<Step> &redo);

    Store &m_store;
    QList<QStringList> m_columns; // per table, quoted
    QList<qint64> m_marks;        // per table: last log row already in a step
    QList<Step> m_undo;
    QList<Step> m_redo;
    int m_limit = 200;
    bool m_running = false;
    bool m_startMatchesFile = true;
    bool m_droppedOldest = false;
    bool m_detached = false;
};
