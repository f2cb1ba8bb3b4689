// SPDX-License-Identifier: GPL-3.0-or-later
#include "dump.h"

#include "document/databasedocument.h"
#include "platform/prompt.h"
#include "store/sqlitestatement.h"
#include "store/store.h"

#include <QLocale>

#include <QTemporaryDir>

#include <algorithm>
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
// decimal, NULL as "", a blob as UTF-8. Read straight from SQLite, since a
// QVariant per cell was a good part of a dump's time.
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

void tableRows(sqlite3 *db, const QString &name, const QString &order, bool csv, QStringList &lines)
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
        lines << u"table,"_s + names.join(u',');
    const QChar separator = csv ? u',' : u'\t';
    while (sqlite3_step(statement) == SQLITE_ROW) {
        QString line = name;
        line.reserve(256);
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const QString value = cellText(statement, shown[i]);
            line += separator;
            if (csv) {
                line += csvField(value);
            } else {
                line += names[i];
                line += u'=';
                line += escaped(value);
            }
        }
        lines << line;
    }
    sqlite3_reset(statement);
}

} // namespace

QStringList storeRows(Store &store, bool csv)
{
    QStringList lines;
    sqlite3 *db = SqliteHandleOf(store);
    for (const auto &[table, order] : kTables)
        tableRows(db, QString::fromUtf16(table), QString::fromUtf16(order), csv, lines);
    return lines;
}

std::optional<QStringList> databaseFile(Prompt &prompt, const QString &path, bool csv, bool *whole)
{
    QTemporaryDir work;
    std::unique_ptr<Store> store = CreateStore(prompt, work.filePath(u"dump.db"_s));
    if (!store)
        return std::nullopt;
    const std::optional<document::DatabaseFile> db = document::OpenFile(prompt, path, *store, work.path());
    if (!db)
        return std::nullopt;
    if (whole)
        *whole = db->whole;
    return storeRows(*store, csv);
}

} // namespace dump
