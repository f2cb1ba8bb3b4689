// SPDX-License-Identifier: GPL-3.0-or-later
#include "checkdata.h"

#include "store/sqlitestatement.h"

#include <QSqlError>
#include <QSqlQuery>

#include <climits>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace dbcheck {

namespace {

// One row of a query, read through SQLite's own handle when the store has
// one (a QVariant per value would be most of the check's time), else
// through Qt SQL.
class Row {
public:
    // forEachRow passes the callback one Row object for all rows. Its values are those of the
    // current row and change as the query steps on.
    virtual ~Row() = default;
    virtual qint64 integer(int column) const = 0;
    virtual QString text(int column) const = 0;
    virtual QByteArray bytes(int column) const = 0;
    // number clamps instead of wrapping: 3000000000 gives INT_MAX, not a negative value.
    int number(int column) const
    {
        const qint64 v = integer(column);
        return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
    }
};

class SqliteRow final : public Row {
public:
    explicit SqliteRow(sqlite3_stmt *statement) : m_statement(statement) {}
    // SQLite reads a NULL column as integer 0.
    qint64 integer(int column) const override { return sqlite3_column_int64(m_statement, column); }
    QString text(int column) const override
    {
        // NULL becomes a null QString rather than reading a NULL text pointer.
        if (sqlite3_column_type(m_statement, column) == SQLITE_NULL)
            return {};
        // The text is fetched before its length, as SQLite wants. bytes16 counts bytes of native
        // UTF-16, so dividing by sizeof(QChar) gives the number of characters.
        const auto *chars = static_cast<const QChar *>(sqlite3_column_text16(m_statement, column));
        return QString(chars, sqlite3_column_bytes16(m_statement, column) / qsizetype(sizeof(QChar)));
    }
    QByteArray bytes(int column) const override
    {
        // The blob is fetched before its length, as with the text. A NULL or zero-length blob
        // gives a null pointer and so an empty array.
        const auto *data = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
        return data ? QByteArray(data, sqlite3_column_bytes(m_statement, column)) : QByteArray();
    }

private:
    // The statement is not owned; it is valid only while the SqliteStatement in forEachRow exists.
    sqlite3_stmt *m_statement;
};

class QtRow final : public Row {
public:
    explicit QtRow(const QSqlQuery &query) : m_query(query) {}
    // Each value goes through a QVariant; a NULL converts to 0, an empty string or an empty array.
    qint64 integer(int column) const override { return m_query.value(column).toLongLong(); }
    QString text(int column) const override { return m_query.value(column).toString(); }
    QByteArray bytes(int column) const override { return m_query.value(column).toByteArray(); }

private:
    // The row keeps a reference to the query, so it must not outlive it; forEachRow keeps both on
    // its stack.
    const QSqlQuery &m_query;
};

// The raw SQLite handle is used when the store has one, otherwise Qt SQL. take runs once per row
// in the query's order. error must be non-null and is written only on failure.
bool forEachRow(Store &store, const QString &sql, const std::function<void(const Row &)> &take, SqlError *error)
{
    if (sqlite3 *db = SqliteHandleOf(store)) {
        SqliteStatement statement(db, sql);
        if (!statement.ready()) {
            *error = statement.failure();
            return false;
        }
        const SqliteRow row(statement.handle());
        int step = SQLITE_ROW;
        // The loop ends on the first result that is not a row. Anything but SQLITE_DONE, such as a
        // busy or corrupt database midway, is a failure; its code becomes the error's number and
        // SQLite's message its text. Rows already passed to take stay taken.
        while ((step = sqlite3_step(statement.handle())) == SQLITE_ROW)
            take(row);
        if (step != SQLITE_DONE) {
            const auto *message = static_cast<const QChar *>(sqlite3_errmsg16(db));
            *error = {QString::number(step), message ? QString(message) : QString()};
            return false;
        }
        return true;
    }
    QSqlQuery query(store.database());
    // A forward-only query lets Qt skip caching the rows it has already passed.
    query.setForwardOnly(true);
    if (!query.exec(sql)) {
        *error = Store::errorOf(query.lastError());
        return false;
    }
    const QtRow row(query);
    while (query.next())
        take(row);
    return true;
}

} // namespace

std::optional<Database> ReadDatabase(Store &store, SqlError *error)
{
    // A null error pointer is replaced by a local, so forEachRow can always write its error.
    SqlError ignored;
    SqlError &failure = error ? *error : ignored;
    Database db;
    // The tables are read in the order shown, and the && stops at the first failure, leaving its
    // error in failure. A partly filled db is then dropped in favour of nullopt.
    const bool read =
        forEachRow(store,
                   u"SELECT rowid, SatNo, Longitude, SatName, SatNameBytes, LNBPower, LNBType, LNB, LNB_Hi, DiSEqC, "
                   u"MotorPosition, ToneBurst FROM SatNetwork ORDER BY SatNo, rowid"_s,
                   [&db](const Row &r) {
                       // The braces fill SatelliteRow's members in order, so the SELECT's column
                       // order must match them: rowid, SatNo, Longitude, name, its bytes, then the
                       // LNB and positioner fields.
                       db.satellites.push_back({r.integer(0), r.number(1), r.number(2), r.text(3), r.bytes(4),
                                                r.number(5), r.number(6), r.number(7), r.number(8), r.number(9),
                                                r.number(10), r.number(11)});
                   },
                   &failure)
        && forEachRow(store,
                      u"SELECT rowid, Longitude, TransportNo, Frequency, SymbolRate, Polarization FROM SatTransponder "
                      u"ORDER BY Longitude, TransportNo, rowid"_s,
                      [&db](const Row &r) {
                          db.transponders.push_back(
                              {r.integer(0), r.number(1), r.number(2), r.number(3), r.number(4), r.number(5)});
                      },
                      &failure)
        && forEachRow(store,
                      u"SELECT rowid, Longitude, TransportNo, ServiceType, ChannelNo, ServiceName, ServiceNameBytes, "
                      u"ServiceID, pmtPID, pcrPID, vidPID, audPID, ttxPID FROM SatService "
                      u"ORDER BY ServiceType, ChannelNo, rowid"_s,
                      [&db](const Row &r) {
                          // Columns 0 to 7 fill the leading members. The five pids, listed PMT,
                          // PCR, video, audio, teletext in the header, come from columns 8 to 12
                          // in that order.
                          ServiceRow s{r.integer(0), r.number(1), r.number(2), r.number(3), r.number(4),
                                       r.text(5),    r.bytes(6),  r.number(7), {}};
                          for (int i = 0; i < 5; ++i)
                              s.pids[i] = r.number(8 + i);
                          db.services.push_back(std::move(s));
                      },
                      &failure)
        && forEachRow(store,
                      u"SELECT rowid, ListNo, ServiceType, ChannelNo FROM FavoriteListMember "
                      u"ORDER BY ListNo, ServiceType, ChannelNo, rowid"_s,
                      [&db](const Row &r) {
                          db.favorites.push_back({r.integer(0), r.number(1), r.number(2), r.number(3)});
                      },
                      &failure)
        && forEachRow(store, u"SELECT ListNo, ListName FROM FavoriteList"_s,
                      [&db](const Row &r) { db.listNames.insert(r.number(0), r.text(1)); }, &failure);
    if (!read)
        return std::nullopt;
    return db;
}

} // namespace dbcheck
