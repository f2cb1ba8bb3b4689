// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store.h"

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

#include <optional>

// The store connection's own SQLite handle, for the paths that move tens of
// thousands of values (loading a database, the grids, the dump), where a
// QVariant per value is most of the time; none when the store runs on
// another driver. Valid while the store is open; call from its thread.
sqlite3 *SqliteHandleOf(Store &store);

// One statement prepared on the store's own SQLite handle, for the paths
// that move tens of thousands of values. Values bind as Qt SQL's SQLite
// driver binds them (a null text or byte array as NULL, text as UTF-16,
// bytes as a blob), so what lands in the store is the same either way.
// Failures read as Qt SQL words them: "Error " + SQLite's result code + ": "
// + SQLite's message.
class SqliteStatement final {
public:
    SqliteStatement(sqlite3 *db, const QString &sql)
        : m_db(db)
    {
        if (!db) {
            m_failure = {QStringLiteral("0"), QStringLiteral("The store has no SQLite connection")};
            return;
        }
        const int rc = sqlite3_prepare16_v2(db, sql.utf16(), int(sql.size() * sizeof(QChar)), &m_statement, nullptr);
        if (rc != SQLITE_OK)
            fail(rc);
    }
    ~SqliteStatement() { sqlite3_finalize(m_statement); }
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    bool ready() const { return m_statement != nullptr; }
    sqlite3_stmt *handle() const { return m_statement; }

    // Parameters count from 1, as in SQLite.
    void bind(int i, int value) { sqlite3_bind_int(m_statement, i, value); }
    void bind(int i, const QString &text)
    {
        if (text.isNull())
            sqlite3_bind_null(m_statement, i);
        else
            sqlite3_bind_text16(m_statement, i, text.utf16(), int(text.size() * sizeof(QChar)), SQLITE_STATIC);
    }
    void bind(int i, const QByteArray &bytes)
    {
        if (bytes.isNull())
            sqlite3_bind_null(m_statement, i);
        else
            sqlite3_bind_blob(m_statement, i, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
    }

    // Runs a statement that gives no rows, with the values bound since the
    // last run (they must live until here). False when it failed.
    bool run()
    {
        if (!m_statement)
            return false;
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
            sqlite3_reset(m_statement);
            return true;
        }
        fail(sqlite3_reset(m_statement));
        return false;
    }
    // Runs a query and tells whether it gave a row; nothing when it failed.
    std::optional<bool> hasRow()
    {
        if (!m_statement)
            return std::nullopt;
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
            sqlite3_reset(m_statement);
            return rc == SQLITE_ROW;
        }
        fail(sqlite3_reset(m_statement));
        return std::nullopt;
    }

    // What the last failure was.
    const SqlError &failure() const { return m_failure; }

private:
    void fail(int rc)
    {
        const auto *message = m_db ? static_cast<const QChar *>(sqlite3_errmsg16(m_db)) : nullptr;
        m_failure = {QString::number(rc), message ? QString(message) : QString()};
    }

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    SqlError m_failure;
};
