// SPDX-License-Identifier: GPL-3.0-or-later
#include "store.h"

#include "recovery.h"
#include "schema.h"
#include "sqlitestatement.h"

#include "platform/prompt.h"

#include <QFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each Store gets its own QSqlDatabase connection name; the counter is atomic, so stores made at
// once on different threads still get different names, the first being "dorvik-store-1".
QString newConnectionName()
{
    static std::atomic<int> counter{0};
    return u"dorvik-store-"_s + QString::number(++counter);
}

// Binds values in order to the statement's '?' placeholders; when prepare fails nothing runs and
// query.lastError() holds the reason for the caller to read.
bool bindAndExec(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    if (!query.prepare(sql))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec();
}

} // namespace

Store::Store(QString connection, QString path)
    : m_connection(std::move(connection))
    , m_path(std::move(path))
{
}

// The inner block ends the QSqlDatabase copy before removeDatabase, since Qt warns when a
// connection is removed while a copy of it is still alive.
Store::~Store()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

std::unique_ptr<Store> Store::open(const QString &path, SqlError *error)
{
    const QString connection = newConnectionName();
    // The Store exists before its connection is added, so returning nullptr on failure destroys it
    // and its destructor removes the connection name again.
    std::unique_ptr<Store> store(new Store(connection, path));
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
    db.setDatabaseName(path);
    if (!db.open()) {
        if (error)
            *error = errorOf(db.lastError());
        return nullptr;
    }
    // The store is what a later start recovers unsaved edits from: the
    // write-ahead log keeps every committed transaction whole whatever ends
    // the program, and FULL syncs the log at each commit, so that a power
    // cut costs at most the edit being made.
    QSqlQuery pragma(db);
    pragma.exec(u"PRAGMA journal_mode=WAL"_s);
    pragma.exec(u"PRAGMA synchronous=FULL"_s);
    return store;
}

QSqlDatabase Store::database() const
{
    return QSqlDatabase::database(m_connection, false);
}

sqlite3 *SqliteHandleOf(Store &store)
{
    // Qt's SQLite driver hands out its connection as a QVariant holding a sqlite3 pointer; the
    // type name check turns any other driver's handle into nullptr.
    const QVariant handle = store.database().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

SqlError Store::errorOf(const QSqlError &error)
{
    // SQLite's own result code when the driver gave one, otherwise Qt's error type as a number: a
    // statement error without a native code reads "2". The description likewise prefers the
    // database's text over Qt's.
    const QString number = error.nativeErrorCode().isEmpty() ? QString::number(int(error.type()))
                                                             : error.nativeErrorCode();
    const QString description = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return {number, description};
}

SqlStatus Store::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(database());
    if (!bindAndExec(query, sql, values))
        return errorOf(query.lastError());
    return std::nullopt;
}

std::optional<QVariant> Store::scalar(const QString &sql, const QVariantList &values, SqlError *error)
{
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!bindAndExec(query, sql, values)) {
        if (error)
            *error = errorOf(query.lastError());
        return std::nullopt;
    }
    // No row also gives nothing, but error is then left as it was, so a caller tells the two apart
    // only by what it put in error beforehand.
    if (!query.next())
        return std::nullopt;
    return query.value(0);
}

Store::Transaction::Transaction(Store &store)
    : m_store(store)
{
    // Only the outermost transaction begins one in SQLite; when that begin fails, the whole nest
    // is set to roll back at its end.
    if (m_store.m_transactionDepth++ == 0)
        m_store.m_rollbackOnly = !m_store.database().transaction();
}

Store::Transaction::~Transaction()
{
    if (!m_open)
        return;
    m_open = false;
    // An uncommitted transaction at any depth dooms the outermost one: dropping an unfinished
    // inner leaves depth 1 with rollbackOnly set, so the outer commit then rolls back and returns
    // false.
    m_store.m_rollbackOnly = true;
    if (--m_store.m_transactionDepth == 0)
        m_store.endTransaction();
}

bool Store::Transaction::commit()
{
    if (!m_open)
        return false;
    m_open = false;
    if (--m_store.m_transactionDepth > 0)
        return true; // the outermost transaction decides
    return m_store.endTransaction();
}

bool Store::endTransaction()
{
    QSqlDatabase db = database();
    // A failed commit is rolled back as well, and the flag is cleared so the next outermost
    // transaction starts clean.
    const bool committed = !m_rollbackOnly && db.commit();
    if (!committed)
        db.rollback();
    m_rollbackOnly = false;
    return committed;
}

std::unique_ptr<Store> CreateStore(Prompt &prompt, const QString &path)
{
    const auto show = [&prompt](const SqlError &e) {
        prompt.warning(u"Error "_s + e.number + u":\n"_s + e.description, u"Open Database"_s);
    };
    // A write-ahead log left beside the file would be replayed into the
    // new store: it goes with the file.
    for (const QString &companion : {u"-wal"_s, u"-shm"_s, u"-journal"_s})
        QFile::remove(path + companion);
    if (QFile::exists(path)) {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(path);
        if (QFile::exists(path)) {
            // Without this the program would end at start-up with no word.
            show({u"75"_s, u"The old working store "_s + path + u" can not be replaced."_s});
            return nullptr;
        }
    }
    SqlError error;
    std::unique_ptr<Store> store = Store::open(path, &error);
    if (!store) {
        show(error);
        return nullptr;
    }
    // A failing CREATE is shown and the remaining statements still run, so the store returned may
    // lack some tables.
    for (const QString &statement : schema::createStatements())
        if (const SqlStatus failed = store->exec(statement))
            show(*failed);
    if (const SqlStatus failed = recovery::prepare(*store))
        show(*failed);
    return store;
}

void DropStore(std::unique_ptr<Store> &store)
{
    if (!store)
        return;
    // The path is taken before reset, because reset destroys the Store and closes its connection,
    // which must happen before its files are deleted.
    const QString path = store->path();
    store.reset();
    recovery::removeStoreFiles(path);
}
