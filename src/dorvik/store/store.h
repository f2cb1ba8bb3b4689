// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

class Prompt;

// An SQL failure as the user sees it: "Error " + number + ": " + description.
struct SqlError {
    QString number;
    QString description;
    QString text() const { return QStringLiteral("Error ") + number + QStringLiteral(": ") + description; }
};
// No value means the statement ran. A status is never dropped unread: a
// failure the caller does not look at is lost data the user never hears of.
class [[nodiscard]] SqlStatus : public std::optional<SqlError> {
public:
    using std::optional<SqlError>::optional;
    SqlStatus(const std::optional<SqlError> &status)
        : std::optional<SqlError>(status)
    {
    }
};

// Progress texts of long loads and saves, for the main window's first status
// panel; "" clears it.
using StatusCallback = std::function<void(const QString &)>;

// The working store: the channel database being edited, in an SQLite file of
// its own, behind one named connection. Call from the thread that made it.
class Store final {
public:
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    // Opens (creating when missing) the SQLite file at path. Nothing when it
    // cannot be opened; error then says why.
    static std::unique_ptr<Store> open(const QString &path, SqlError *error = nullptr);

    const QString &path() const { return m_path; }
    QSqlDatabase database() const;

    // Runs one statement; values are bound to its '?' placeholders in order.
    SqlStatus exec(const QString &sql, const QVariantList &values = {});
    // The first column of the first row, or nothing (no row, or an error).
    [[nodiscard]] std::optional<QVariant> scalar(const QString &sql, const QVariantList &values = {}, SqlError *error = nullptr);

    // All statements between begin and commit land together or not at all.
    // Transactions nest: an inner one that is not committed makes the
    // outermost one roll back.
    class Transaction {
    public:
        explicit Transaction(Store &store);
        ~Transaction(); // rolls back unless committed
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;
        [[nodiscard]] bool commit();

    private:
        Store &m_store;
        bool m_open = true;
    };

    static SqlError errorOf(const class QSqlError &error);

private:
    Store(QString connection, QString path);
    bool endTransaction();

    QString m_connection;
    QString m_path;
    int m_transactionDepth = 0;
    bool m_rollbackOnly = false;
};

// Builds a new store at path: a leftover file is deleted first (never
// reused), then every table is created. Each failing step shows "Error " +
// number + ":" + line break + description titled "Open Database" and the next
// step runs. Nothing when no store could be made at path (a leftover that
// cannot be deleted is reported too).
std::unique_ptr<Store> CreateStore(Prompt &prompt, const QString &path);

// Closes store and deletes its file; nothing without one.
void DropStore(std::unique_ptr<Store> &store);
