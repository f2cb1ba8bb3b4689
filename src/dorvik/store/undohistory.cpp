// SPDX-License-Identifier: GPL-3.0-or-later
#include "undohistory.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Clean-up whose failure costs only room in the work tables (or leaves a
// note trigger that the next start drops): told to the program's log.
void cleanUp(Store &store, const QString &sql, const QVariantList &values = {})
{
    // The failure is only logged, never returned, so the caller's own result is not changed by it.
    if (SqlStatus failed = store.exec(sql, values))
        qWarning().noquote() << "Undo history:" << failed->text();
}

QString quoted(QString name)
{
    // Doubles any embedded double quote and wraps the name: 22KTone becomes "22KTone", a"b becomes
    // "a""b".
    return u'"' + name.replace(u'"', u"\"\""_s) + u'"';
}

// The log lives in the store file itself, beside the data, so that the way
// back survives the program: a store taken over after a crash resumes it.
QString logTable(const QString &table)
{
    return u"main.undo_"_s + table;
}

const QString kStateTable = u"main.undo_state"_s;

// Steps are split by ';', a step's ranges (one per table, in tables() order) by ',', each written
// first:last; steps {1..3, 1..0} then {4..4, 1..2} read "1:3,1:0;4:4,1:2". No steps give "".
QString stepText(const QList<QList<std::pair<qint64, qint64>>> &steps)
{
    QStringList out;
    for (const auto &step : steps) {
        QStringList ranges;
        for (const auto &[first, last] : step)
            ranges << QString::number(first) + u':' + QString::number(last);
        out << ranges.join(u',');
    }
    return out.join(u';');
}

// Reads stepText's form back; "" is no steps, while a step whose range count differs from tables,
// a range without exactly one ':' or a non-number gives nothing, which resume reports as damage.
std::optional<QList<QList<std::pair<qint64, qint64>>>> stepsOf(const QString &text, qsizetype tables)
{
    QList<QList<std::pair<qint64, qint64>>> steps;
    if (text.isEmpty())
        return steps;
    for (const QString &stepPart : text.split(u';')) {
        const QStringList ranges = stepPart.split(u',');
        if (ranges.size() != tables)
            return std::nullopt;
        QList<std::pair<qint64, qint64>> step;
        for (const QString &range : ranges) {
            const QStringList ends = range.split(u':');
            bool firstOk = false;
            bool lastOk = false;
            if (ends.size() != 2)
                return std::nullopt;
            step.append({ends[0].toLongLong(&firstOk), ends[1].toLongLong(&lastOk)});
            if (!firstOk || !lastOk)
                return std::nullopt;
        }
        steps.append(step);
    }
    return steps;
}

// Puts prefix before each column: "a", "b" with "old." give "old.a, old.b".
QString prefixed(const QStringList &columns, const QString &prefix)
{
    QStringList out;
    out.reserve(columns.size());
    for (const QString &column : columns)
        out.append(prefix + column);
    return out.join(u", "_s);
}

} // namespace

UndoHistory::UndoHistory(Store &store)
    : m_store(store)
{
}

UndoHistory::~UndoHistory()
{
    // stop drops the triggers and log tables unless forgetWithoutDropping detached them, so a
    // history left to be resumed outlives this object.
    stop();
}

const QStringList &UndoHistory::tables()
{
    // Position i in this list is table i of every step, of m_columns and of m_marks, so the order
    // must stay fixed for a stored history to read back.
    static const QStringList names{u"SatNetwork"_s, u"SatTransponder"_s, u"SatService"_s, u"FavoriteList"_s,
                                   u"FavoriteListMember"_s};
    return names;
}

SqlStatus UndoHistory::start(bool matchesFile)
{
    // Clearing m_detached first makes stop drop any log and triggers already in the store before
    // the new ones are made.
    m_detached = false;
    stop();
    m_columns.clear();
    QStringList statements;
    for (const QString &table : tables()) {
        QStringList columns;
        QSqlQuery info(m_store.database());
        if (!info.exec(u"PRAGMA main.table_info("_s + quoted(table) + u')'))
            return Store::errorOf(info.lastError());
        while (info.next())
            columns.append(quoted(info.value(1).toString()));
        m_columns.append(columns);

        // The log columns take no type, so each value keeps the kind it
        // was stored as.
        const QString log = logTable(table);
        // A trigger names the table it writes without its schema.
        const QString written = u"undo_"_s + table;
        const QString trigger = u"main.undo_"_s + table;
        const QString target = table; // a trigger of the main schema names its table plainly
        const QString all = columns.join(u", "_s);
        // AUTOINCREMENT keeps SQLite from reusing a seq even after forget deletes rows, so seq
        // only grows.
        statements << u"CREATE TABLE "_s + log + u" (seq INTEGER PRIMARY KEY AUTOINCREMENT, rid INTEGER, existed INTEGER, "_s +
                          all + u')'
                   << u"CREATE TRIGGER "_s + trigger + u"_insert AFTER INSERT ON "_s + target + u" BEGIN INSERT INTO "_s +
                          written + u" (rid, existed) VALUES (new.rowid, 0); END"_s;
        // An insert logs only the new rowid with existed 0; an update or delete logs, before it
        // happens, the rowid with existed 1 and every old value, so each log row says how the row
        // was before that change.
        for (const auto &[name, event] : {std::pair{u"_update"_s, u"UPDATE"_s}, std::pair{u"_delete"_s, u"DELETE"_s}})
            statements << u"CREATE TRIGGER "_s + trigger + name + u" BEFORE "_s + event + u" ON "_s + target +
                              u" BEGIN INSERT INTO "_s + written + u" (rid, existed, "_s + all +
                              u") VALUES (old.rowid, 1, "_s + prefixed(columns, u"old."_s) + u"); END"_s;
    }
    // One state row holds the steps as stepText text, the marks and the two flags; saveState
    // rewrites it in place.
    statements << u"CREATE TABLE "_s + kStateTable +
                      u" (UndoSteps TEXT, RedoSteps TEXT, Marks TEXT, StartMatchesFile INTEGER, DroppedOldest INTEGER)"_s
               << u"INSERT INTO "_s + kStateTable + u" VALUES ('', '', '', 0, 0)"_s;
    {
        // Tables, triggers and first state go in one transaction, so a failure leaves no half-made
        // history: stop clears the members and the uncommitted work rolls back.
        Store::Transaction transaction(m_store);
        for (const QString &sql : statements)
            if (SqlStatus failed = m_store.exec(sql)) {
                stop();
                return failed;
            }
        m_running = true;
        m_startMatchesFile = matchesFile;
        m_droppedOldest = false;
        // stop cleared m_marks and the log tables are new, so every table's mark starts at 0.
        m_marks = lastLogged();
        if (SqlStatus failed = saveState(m_undo, m_redo)) {
            stop();
            return failed;
        }
        if (!transaction.commit()) {
            stop();
            return SqlError{u"0"_s, u"The undo history could not be written to the store."_s};
        }
    }
    return {};
}

// Takes up a history the store already holds: each table must have three undo_ triggers and the
// state row must read back whole, with exactly one step of marks.
SqlStatus UndoHistory::resume()
{
    m_detached = false;
    m_undo.clear();
    m_redo.clear();
    m_marks.clear();
    m_running = false;
    m_columns.clear();
    for (const QString &table : tables()) {
        QStringList columns;
        QSqlQuery info(m_store.database());
        if (!info.exec(u"PRAGMA main.table_info("_s + quoted(table) + u')'))
            return Store::errorOf(info.lastError());
        while (info.next())
            columns.append(quoted(info.value(1).toString()));
        m_columns.append(columns);
        const std::optional<QVariant> triggers = m_store.scalar(
            u"SELECT COUNT(*) FROM main.sqlite_master WHERE type = 'trigger' AND tbl_name = ? AND name LIKE 'undo_%'"_s,
            {table});
        if (!triggers || triggers->toInt() != 3)
            return SqlError{u"0"_s, u"The store holds no undo history."_s};
    }
    QSqlQuery state(m_store.database());
    if (!state.exec(u"SELECT UndoSteps, RedoSteps, Marks, StartMatchesFile, DroppedOldest FROM "_s + kStateTable))
        return Store::errorOf(state.lastError());
    if (!state.next())
        return SqlError{u"0"_s, u"The store holds no undo history."_s};
    const qsizetype count = tables().size();
    const auto undo = stepsOf(state.value(0).toString(), count);
    const auto redo = stepsOf(state.value(1).toString(), count);
    const auto marks = stepsOf(state.value(2).toString(), count);
    if (!undo || !redo || !marks || marks->size() != 1)
        return SqlError{u"0"_s, u"The undo history in the store is damaged."_s};
    const auto toSteps = [](const QList<QList<std::pair<qint64, qint64>>> &from) {
        QList<Step> steps;
        for (const auto &ranges : from) {
            Step step;
            for (const auto &[first, last] : ranges)
                step.append(Range{first, last});
            steps.append(step);
        }
        return steps;
    };
    m_undo = toSteps(*undo);
    m_redo = toSteps(*redo);
    // Marks are stored as one step whose ranges are 0:mark; only each range's end is kept.
    for (const auto &[unused, last] : marks->first())
        m_marks.append(last);
    m_startMatchesFile = state.value(3).toBool();
    m_droppedOldest = state.value(4).toBool();
    m_running = true;
    // Edits made after the last step was closed (the program ended before
    // it could close it) become a step of their own.
    checkpoint();
    return {};
}

void UndoHistory::setStartMatchesFile(bool matchesFile)
{
    m_startMatchesFile = matchesFile;
    if (m_running)
        if (SqlStatus failed = saveState(m_undo, m_redo))
            qWarning().noquote() << "Undo history:" << failed->text();
}

// Takes the lists as arguments so replay can write, inside its transaction, the lists it is about
// to adopt before the members change.
SqlStatus UndoHistory::saveState(const QList<Step> &undo, const QList<Step> &redo)
{
    const auto toPairs = [](const QList<Step> &steps) {
        QList<QList<std::pair<qint64, qint64>>> out;
        for (const Step &step : steps) {
            QList<std::pair<qint64, qint64>> ranges;
            for (const Range &range : step)
                ranges.append({range.first, range.last});
            out.append(ranges);
        }
        return out;
    };
    QList<std::pair<qint64, qint64>> marks;
    for (const qint64 mark : std::as_const(m_marks))
        marks.append({0, mark});
    return m_store.exec(u"UPDATE "_s + kStateTable +
                            u" SET UndoSteps = ?, RedoSteps = ?, Marks = ?, StartMatchesFile = ?, DroppedOldest = ?"_s,
                        {stepText(toPairs(undo)), stepText(toPairs(redo)), stepText({marks}),
                         int(m_startMatchesFile), int(m_droppedOldest)});
}

// Clears the history in memory but leaves triggers, log and state in the store, and marks it
// detached so stop and the destructor leave them there too.
void UndoHistory::forgetWithoutDropping()
{
    m_undo.clear();
    m_redo.clear();
    m_marks.clear();
    m_running = false;
    m_detached = true;
}

void UndoHistory::stop()
{
    m_undo.clear();
    m_redo.clear();
    m_marks.clear();
    m_running = false;
    if (m_detached)
        return;
    for (const QString &table : tables()) {
        for (const QString &name : {u"_insert"_s, u"_update"_s, u"_delete"_s})
            cleanUp(m_store, u"DROP TRIGGER IF EXISTS main.undo_"_s + table + name);
        cleanUp(m_store, u"DROP TABLE IF EXISTS "_s + logTable(table));
    }
    cleanUp(m_store, u"DROP TABLE IF EXISTS "_s + kStateTable);
}

QList<qint64> UndoHistory::lastLogged() const
{
    QList<qint64> last;
    for (qsizetype i = 0; i < tables().size(); ++i) {
        // An empty or unreadable log counts as 0 here, and qMax then keeps the mark already held.
        const std::optional<QVariant> value =
            m_store.scalar(u"SELECT COALESCE(MAX(seq), 0) FROM "_s + logTable(tables()[i]));
        // New log rows always number above every row there ever was, so a
        // mark never moves back.
        last.append(qMax(value ? value->toLongLong() : 0, m_marks.value(i)));
    }
    return last;
}

UndoHistory::Step UndoHistory::stepSince(const QList<qint64> &marks) const
{
    const QList<qint64> last = lastLogged();
    Step step;
    // Each range runs from just after the table's mark to its last log row: mark 10 and last 14
    // give 11..14; with nothing logged, 11..10, which no seq lies between.
    for (qsizetype i = 0; i < last.size(); ++i)
        step.append(Range{marks.value(i) + 1, last[i]});
    return step;
}

// Closes every log row since the marks into one undo step and tells whether there was any; false
// when not running or nothing was logged.
bool UndoHistory::checkpoint()
{
    if (!m_running)
        return false;
    const Step step = stepSince(m_marks);
    if (std::all_of(step.begin(), step.end(), [](const Range &range) { return range.empty(); }))
        return false;
    Store::Transaction transaction(m_store);
    m_marks = lastLogged();
    // A new edit ends the way forward: every redo step's log rows are deleted and the redo list
    // emptied.
    for (const Step &dropped : std::as_const(m_redo))
        forget(dropped);
    m_redo.clear();
    m_undo.append(step);
    // Steps beyond the limit are forgotten oldest first, and m_droppedOldest stays set, so
    // matchesFile stays false until start runs again.
    while (m_undo.size() > m_limit) {
        forget(m_undo.takeFirst());
        m_droppedOldest = true;
    }
    if (SqlStatus failed = saveState(m_undo, m_redo))
        qWarning().noquote() << "Undo history:" << failed->text();
    if (!transaction.commit())
        qWarning().noquote() << "Undo history: the step could not be written to the store.";
    return true;
}

// The restore statements fire the log triggers, so every row they delete, change or put back is
// logged as an edit; replay takes those rows as the opposite step. Over 5..9, rid 7 updated at seq
// 5 and deleted at 8 comes back with its seq 5 values; rid 12 inserted at 6 is deleted.
SqlStatus UndoHistory::restore(const Step &step)
{
    for (qsizetype i = 0; i < step.size(); ++i) {
        const Range range = step[i];
        if (range.empty())
            continue;
        const QString &table = tables()[i];
        const QString log = logTable(table);
        const QStringList &columns = m_columns[i];
        const QString all = columns.join(u", "_s);
        // A row's first log entry in the step is how it was before the
        // step: absent (it was new) or the values it had.
        QStringList statements{
            u"CREATE TABLE temp.undo_before AS SELECT rid, existed, "_s + all + u" FROM "_s + log +
                u" WHERE seq IN (SELECT MIN(seq) FROM "_s + log + u" WHERE seq BETWEEN ? AND ? GROUP BY rid)"_s,
            // New rows go,
            u"DELETE FROM main."_s + table + u" WHERE rowid IN (SELECT rid FROM temp.undo_before WHERE existed = 0)"_s,
            // changed rows take their old values,
            u"UPDATE main."_s + table + u" SET ("_s + all + u") = ("_s + prefixed(columns, u"b."_s) +
                u") FROM temp.undo_before AS b WHERE b.existed = 1 AND main."_s + table + u".rowid = b.rid"_s,
            // and removed rows come back under their rowid.
            u"INSERT INTO main."_s + table + u" (rowid, "_s + all + u") SELECT rid, "_s + all +
                u" FROM temp.undo_before AS b WHERE existed = 1 AND NOT EXISTS (SELECT 1 FROM main."_s + table +
                u" WHERE rowid = b.rid)"_s,
            u"DROP TABLE temp.undo_before"_s,
        };
        // Only the first statement takes the range; on failure the temporary table is dropped so
        // the next restore can create it again.
        for (qsizetype k = 0; k < statements.size(); ++k)
            if (SqlStatus failed = m_store.exec(statements[k], k == 0 ? QVariantList{range.first, range.last}
                                                                       : QVariantList{})) {
                cleanUp(m_store, u"DROP TABLE IF EXISTS temp.undo_before"_s);
                return failed;
            }
    }
    return {};
}

// Deletes the step's log rows; a failure is only logged, leaving rows that no step refers to.
void UndoHistory::forget(const Step &step)
{
    for (qsizetype i = 0; i < step.size(); ++i)
        if (!step[i].empty())
            cleanUp(m_store, u"DELETE FROM "_s + logTable(tables()[i]) + u" WHERE seq BETWEEN ? AND ?"_s,
                    {step[i].first, step[i].last});
}

SqlStatus UndoHistory::replay(QList<Step> &from, QList<Step> &to)
{
    if (!m_running || from.isEmpty())
        return {};
    const Step step = from.last();
    // The work runs on copies and the members change only after the commit, so a failure leaves
    // the lists as they were; the marks are put back by hand.
    QList<Step> newFrom = from;
    QList<Step> newTo = to;
    const QList<qint64> oldMarks = m_marks;
    {
        // The change, the log and the history's own record of its steps
        // land together, so a store left by a program that died here holds
        // either the step undone or not.
        Store::Transaction transaction(m_store);
        // Returning here drops the transaction uncommitted, so a partial restore rolls back.
        if (SqlStatus failed = restore(step))
            return failed;
        forget(step);
        newFrom.removeLast();
        // What the restore overwrote was noted as it went: that is the way
        // back.
        newTo.append(stepSince(m_marks));
        m_marks = lastLogged();
        // saveState takes undo then redo, so the direction decides which list goes where.
        const bool undoing = &from == &m_undo;
        SqlStatus failed = saveState(undoing ? newFrom : newTo, undoing ? newTo : newFrom);
        if (failed || !transaction.commit()) {
            m_marks = oldMarks;
            return failed ? failed : SqlStatus(SqlError{u"0"_s, u"The change could not be written to the store."_s});
        }
    }
    from = newFrom;
    to = newTo;
    return {};
}

SqlStatus UndoHistory::undo()
{
    // Edits not yet closed into a step become one first, so undo takes those back before older
    // steps.
    checkpoint();
    return replay(m_undo, m_redo);
}

SqlStatus UndoHistory::redo()
{
    // If there were unclosed edits, checkpoint empties the redo list, and redo then has nothing to
    // do.
    checkpoint();
    return replay(m_redo, m_undo);
}

bool UndoHistory::matchesFile() const
{
    // True only when the start matched the file, there is no step to undo and none was ever
    // dropped.
    return m_startMatchesFile && m_undo.isEmpty() && !m_droppedOldest;
}

void UndoHistory::setLimit(int steps)
{
    // At least one step: 0 or a negative limit becomes 1. The trimmed lists reach the state table
    // only at the next saveState.
    m_limit = qMax(1, steps);
    while (m_undo.size() > m_limit) {
        forget(m_undo.takeFirst());
        m_droppedOldest = true;
    }
}
