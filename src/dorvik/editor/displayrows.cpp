// SPDX-License-Identifier: GPL-3.0-or-later
#include "displayrows.h"

#include <QLocale>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

QString selectAll(const QString &table, const QString &orderBy)
{
    return u"SELECT rowid AS DisplayRow, * FROM "_s + table + orderBy;
}

// The connection's own SQLite handle; none when the store runs on another
// driver.
sqlite3 *handleOf(Store &store)
{
    const QVariant handle = store.database().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// The cells as the grid shows them: the text Qt SQL's SQLite driver would
// give (numbers in decimal, NULL as ""), read without a QVariant per cell,
// which is most of the time a list of ten thousands of services takes. Most
// columns repeat from row to row (a satellite's longitude and transponder,
// the Y/N flags, the audio mode): a cell equal to the one above it shares
// that one's text instead of allocating its own.
class CellReader {
public:
    explicit CellReader(int columns)
        : m_above(std::size_t(columns))
    {
    }

    QString text(sqlite3_stmt *statement, int column)
    {
        Above &above = m_above[std::size_t(column)];
        const int type = sqlite3_column_type(statement, column);
        switch (type) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER: {
            const qint64 value = sqlite3_column_int64(statement, column);
            if (above.type != type || above.integer != value)
                above = {type, value, QString::number(value)};
            return above.text;
        }
        case SQLITE_FLOAT:
            return QString::number(sqlite3_column_double(statement, column), 'g', QLocale::FloatingPointShortest);
        default: {
            const auto *text = static_cast<const QChar *>(sqlite3_column_text16(statement, column));
            const QStringView cell(text, sqlite3_column_bytes16(statement, column) / qsizetype(sizeof(QChar)));
            if (above.type != type || above.text != cell)
                above = {type, 0, cell.toString()};
            return above.text;
        }
        }
    }

private:
    struct Above {
        int type = SQLITE_NULL;
        qint64 integer = 0;
        QString text;
    };
    std::vector<Above> m_above;
};

std::optional<DisplayRows> readThroughSqlite(sqlite3 *db, const QString &sql)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK)
        return std::nullopt;
    const auto finish = qScopeGuard([statement] { sqlite3_finalize(statement); });
    DisplayRows result;
    const int fields = sqlite3_column_count(statement);
    for (int i = 1; i < fields; ++i)
        result.fields.append(QString::fromUtf8(sqlite3_column_name(statement, i)));
    CellReader cells(fields);
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        result.rowids.append(sqlite3_column_int64(statement, 0));
        QStringList row;
        row.reserve(fields - 1);
        for (int i = 1; i < fields; ++i)
            row.append(cells.text(statement, i));
        result.rows.append(std::move(row));
    }
    if (step != SQLITE_DONE)
        return std::nullopt;
    return result;
}

std::optional<DisplayRows> readThroughQt(Store &store, const QString &sql)
{
    QSqlQuery query(store.database());
    // Read once from start to end: no cache of rows already read.
    query.setForwardOnly(true);
    if (!query.exec(sql))
        return std::nullopt;
    DisplayRows result;
    const QSqlRecord record = query.record();
    const int fields = record.count();
    for (int i = 1; i < fields; ++i)
        result.fields.append(record.fieldName(i));
    while (query.next()) {
        result.rowids.append(query.value(0).toLongLong());
        QStringList row;
        row.reserve(fields - 1);
        for (int i = 1; i < fields; ++i)
            row.append(query.value(i).toString());
        result.rows.append(std::move(row));
    }
    return result;
}

} // namespace

std::optional<DisplayRows> ReadDisplayRows(Store &store, const QString &table, const QString &orderBy)
{
    if (sqlite3 *db = handleOf(store))
        return readThroughSqlite(db, selectAll(table, orderBy));
    return readThroughQt(store, selectAll(table, orderBy));
}

SqlStatus WriteDisplayCell(Store &store, const QString &table, const QString &field, qint64 rowid,
                           const QString &text)
{
    return store.exec(u"UPDATE "_s + table + u" SET \""_s + field + u"\"=? WHERE rowid=?"_s, {text, rowid});
}
