// SPDX-License-Identifier: GPL-3.0-or-later
#include "dump.h"

#include "interchange/databasesnapshot.h"

#include "container/qmrdb.h"
#include "container/ssufilecheck.h"
#include "state/documentstate.h"
#include "platform/prompt.h"
#include "ssu/ssuheader.h"
#include "store/recordsfile.h"
#include "store/store.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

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

QString escaped(const QString &value)
{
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

QStringList storeRows(Store &store, bool csv)
{
    QStringList lines;
    for (const auto &[table, order] : kTables) {
        const QString name = QString::fromUtf16(table);
        QSqlQuery query(store.database());
        query.setForwardOnly(true);
        if (!query.exec(u"SELECT * FROM "_s + name + u" ORDER BY "_s + QString::fromUtf16(order)))
            continue;
        const QSqlRecord columns = query.record();
        QList<int> shown;
        for (int c = 0; c < columns.count(); ++c)
            if (!hiddenColumn(columns.fieldName(c)))
                shown << c;
        if (csv) {
            QStringList header{u"table"_s};
            for (int c : std::as_const(shown))
                header << columns.fieldName(c);
            lines << header.join(u',');
        }
        while (query.next()) {
            QStringList fields{name};
            for (int c : std::as_const(shown)) {
                const QString value = query.isNull(c) ? QString() : query.value(c).toString();
                fields << (csv ? csvField(value) : columns.fieldName(c) + u'=' + escaped(value));
            }
            lines << fields.join(csv ? u',' : u'\t');
        }
    }
    return lines;
}

std::optional<LoadedDatabase> extractRecords(Prompt &prompt, const QString &path, const QString &workFolder,
                                             QString *recordsPath)
{
    if (!CheckSSUFile(prompt, path))
        return std::nullopt;
    LoadedDatabase db;
    if (!ssu::ReadSSUHeader(path, db.header))
        return std::nullopt;
    db.type = ssu::fileType(db.header);
    if (db.type != ssu::Database && db.type != ssu::DefaultDatabase) {
        prompt.warning(u"The file type is not supported by this tool!"_s);
        return std::nullopt;
    }
    if (ssu::dbSystemType(db.header) != 0) {
        prompt.warning(u"The file is a database file! But it is not a DVB-S database file!"_s);
        return std::nullopt;
    }
    const QString records = QDir(workFolder).filePath(u"db.bin"_s);
    const bool parsed = db.type == ssu::Database ? QMRParseDbFile(prompt, path, records)
                                                 : QMRParseDefDbFile(prompt, path, records);
    if (!parsed)
        return std::nullopt;
    if (db.type == ssu::Database) {
        db.banks = QMRGetDbDataBankNum();
        db.backupBanks = QMRGetDbBackupBankNum();
    } else {
        db.banks = BankCountOfFile(path);
    }
    if (recordsPath)
        *recordsPath = records;
    return db;
}

std::optional<interchange::DatabaseSnapshot> readSnapshot(Prompt &prompt, const QString &path,
                                                          const QString &workFolder)
{
    QString records;
    if (!extractRecords(prompt, path, workFolder, &records))
        return std::nullopt;
    QFile file(records);
    if (!file.open(QIODevice::ReadOnly)) {
        prompt.warning(u"Open file "_s + records + u" failed! ("_s + file.errorString() + u")"_s);
        return std::nullopt;
    }
    bool whole = true;
    interchange::DatabaseSnapshot db = interchange::SnapshotFromRecords(file.readAll(), &whole);
    if (!whole)
        prompt.warning(path + u": the records end before the last one the file announces; what was read is used."_s);
    return db;
}

std::optional<LoadedDatabase> loadDatabase(Prompt &prompt, const QString &path, Store &store,
                                           const QString &workFolder)
{
    QString records;
    std::optional<LoadedDatabase> db = extractRecords(prompt, path, workFolder, &records);
    if (!db)
        return std::nullopt;
    RecordsLoadOutcome outcome;
    if (LoadRecordsFile(prompt, records, store, {}, &outcome).isEmpty())
        return std::nullopt;
    db->whole = outcome.whole;
    return db;
}

bool saveDatabase(Prompt &prompt, const LoadedDatabase &db, Store &store, const QString &path,
                  const QString &workFolder)
{
    const QString records = QDir(workFolder).filePath(u"save.bin"_s);
    if (!SaveRecordsFile(prompt, records, store))
        return false;
    const QString backup = path + u".bak"_s;
    QFile::remove(backup);
    QFile::copy(path, backup);
    return db.type == ssu::Database ? QMRWriteToDbFile(prompt, db.header, records, path, db.banks, db.backupBanks)
                                    : QMRWriteToDefDbFile(prompt, db.header, records, path, db.banks);
}

std::optional<QStringList> databaseFile(Prompt &prompt, const QString &path, bool csv, bool *whole)
{
    QTemporaryDir work;
    std::unique_ptr<Store> store = CreateStore(prompt, work.filePath(u"dump.db"_s));
    if (!store)
        return std::nullopt;
    const std::optional<LoadedDatabase> db = loadDatabase(prompt, path, *store, work.path());
    if (!db)
        return std::nullopt;
    if (whole)
        *whole = db->whole;
    return storeRows(*store, csv);
}

} // namespace dump
