// SPDX-License-Identifier: GPL-3.0-or-later
#include "dump.h"

#include "document/databasedocument.h"
#include "platform/prompt.h"
#include "store/sqlitestatement.h"
#include "store/store.h"

#include <QLocale>

#include <QTemporaryDir>

#include <algorithm>
#include <charconv>
#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace dump {

namespace {

const std::pair<const char16_t *, const char16_t *> kTables[] = {
    {u"SatNetwork", u"SatNo, rowid"},
    {u"SatTransponder", u"Longitude, TransportNo, rowid"},
    {u"SatService", u"ServiceType, ChannelNo, rowid"},
    {u"FavoriteListMember", u"ListNo, ServiceType, ChannelNo, rowid"},
};

// The bytes a name was loaded with are kept for saving it unchanged; the
// dump shows the name itself.
bool hiddenColumn(const QString &name)
{
    return name == u"SatNameBytes"_s || name == u"ServiceNameBytes"_s;
}

} // namespace

namespace {

bool needsEscape(QChar c)
{
    return c == u'\\' || c.category() == QChar::Other_Control;
}

} // namespace

QString escaped(const QString &value)
{
    // Most values are numbers and plain names: given back as they are.
    if (std::none_of(value.cbegin(), value.cend(), needsEscape))
        return value;
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'\\':
            out += u"\\\\"_s;
            break;
        case u'\t':
            out += u"\\t"_s;
            break;
        case u'\n':
            out += u"\\n"_s;
            break;
        case u'\r':
            out += u"\\r"_s;
            break;
        case 0x1B:
            out += u"\\e"_s;
            break;
        default:
            if (c.category() == QChar::Other_Control)
                out += u"\\x"_s + QString::number(c.unicode(), 16).rightJustified(2, u'0');
            else
                out += c;
        }
    }
    return out;
}

QString csvField(const QString &value)
{
    const bool plain = !value.contains(u',') && !value.contains(u'"') && !value.contains(u'\n')
        && !value.contains(u'\r');
    if (plain)
        return value;
    return u'"' + QString(value).replace(u"\""_s, u"\"\""_s) + u'"';
}

namespace {

// A cell as Qt SQL's SQLite driver would give it as text: numbers in
// decimal, NULL as "", a blob as UTF-8.
QString cellText(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QString::number(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return QString::number(sqlite3_column_double(statement, column), 'g', QLocale::FloatingPointShortest);
    case SQLITE_BLOB:
        return QString::fromUtf8(static_cast<const char *>(sqlite3_column_blob(statement, column)),
                                 sqlite3_column_bytes(statement, column));
    default:
        return QString(static_cast<const QChar *>(sqlite3_column_text16(statement, column)),
                       sqlite3_column_bytes16(statement, column) / qsizetype(sizeof(QChar)));
    }
}

// Text that needs no escaping or quoting, judged on its UTF-8 bytes: no
// control character (C0, DEL, or C1, which UTF-8 starts with 0xC2), no
// backslash; for CSV none of the characters that make a field quoted.
bool plainBytes(QByteArrayView text, bool csv)
{
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (csv ? (b == ',' || b == '"' || b == '\r' || b == '\n')
                : (b < 0x20 || b == 0x7F || b == '\\' || b == 0xC2))
            return false;
    }
    return true;
}

// Appends the cell as the dump shows it. Numbers and plain names, nearly
// all of a database, are written straight from SQLite's own values; the
// rest goes through the text forms above. Building lines of QStrings and a
// number per QString::number was most of a dump's time.
void appendCell(QByteArray &line, sqlite3_stmt *statement, int column, bool csv)
{
    const int type = sqlite3_column_type(statement, column);
    if (type == SQLITE_NULL)
        return;
    if (type == SQLITE_INTEGER) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, sqlite3_column_int64(statement, column)).ptr;
        line.append(digits, end - digits);
        return;
    }
    if (type == SQLITE_TEXT) {
        const QByteArrayView text(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                                  sqlite3_column_bytes(statement, column));
        if (plainBytes(text, csv)) {
            line.append(text);
            return;
        }
    }
    const QString value = cellText(statement, column);
    line += (csv ? csvField(value) : escaped(value)).toUtf8();
}

void tableRows(sqlite3 *db, const QString &name, const QString &order, bool csv,
               const std::function<void(const QByteArray &)> &sink)
{
    SqliteStatement query(db, u"SELECT * FROM "_s + name + u" ORDER BY "_s + order);
    if (!query.ready())
        return;
    sqlite3_stmt *statement = query.handle();
    QList<int> shown;
    QStringList names;
    for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        const QString column = QString(static_cast<const QChar *>(sqlite3_column_name16(statement, c)));
        if (!hiddenColumn(column)) {
            shown << c;
            names << column;
        }
    }
    if (csv)
        sink((u"table,"_s + names.join(u',')).toUtf8());
    // What goes before each value: the separator, and in the plain form the
    // column's name.
    QByteArrayList before;
    for (const QString &column : std::as_const(names))
        before << (csv ? ","_ba : '\t' + column.toUtf8() + '=');
    const QByteArray table = name.toUtf8();
    QByteArray line;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        line.truncate(0); // keeps its room for the next row
        line += table;
        for (qsizetype i = 0; i < shown.size(); ++i) {
            line += before[i];
            appendCell(line, statement, shown[i], csv);
        }
        sink(line);
    }
    sqlite3_reset(statement);
}

void forEachRow(Store &store, bool csv, const std::function<void(const QByteArray &)> &sink)
{
    sqlite3 *db = SqliteHandleOf(store);
    for (const auto &[table, order] : kTables)
        tableRows(db, QString::fromUtf16(table), QString::fromUtf16(order), csv, sink);
}

// The database file opened into a store of its own; nothing when it cannot
// be opened (the messages have been shown).
std::unique_ptr<Store> opened(Prompt &prompt, const QString &path, const QTemporaryDir &work, bool *whole)
{
    // The store lives in memory: nothing of it needs to reach a disk.
    std::unique_ptr<Store> store = CreateStore(prompt, u":memory:"_s);
    if (!store)
        return nullptr;
    const std::optional<document::DatabaseFile> db = document::OpenFile(prompt, path, *store, work.path());
    if (!db)
        return nullptr;
    if (whole)
        *whole = db->whole;
    return store;
}

} // namespace

QStringList storeRows(Store &store, bool csv)
{
    QStringList lines;
    forEachRow(store, csv, [&lines](const QByteArray &line) { lines << QString::fromUtf8(line); });
    return lines;
}

std::optional<QStringList> databaseFile(Prompt &prompt, const QString &path, bool csv, bool *whole)
{
    QTemporaryDir work;
    const std::unique_ptr<Store> store = opened(prompt, path, work, whole);
    if (!store)
        return std::nullopt;
    return storeRows(*store, csv);
}

bool printDatabaseFile(Prompt &prompt, const QString &path, bool csv, bool *whole,
                       const std::function<void(const QByteArray &)> &line)
{
    QTemporaryDir work;
    const std::unique_ptr<Store> store = opened(prompt, path, work, whole);
    if (!store)
        return false;
    forEachRow(*store, csv, line);
    return true;
}

} // namespace dump
