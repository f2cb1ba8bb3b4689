// SPDX-License-Identifier: GPL-3.0-or-later
#include "channelcsvimport.h"

#include "editor/channeledits.h"
#include "interchange/csvreader.h"
#include "interchange/databasesnapshot.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace interchange {

namespace {

// The flags as the CSV names them, in the order of their store columns.
const QStringList &flagNames()
{
    // Index i of each name is bit i of Channel::flags and also indexes flagColumns(). The two
    // lists must keep the same length and order, because takeValues finds a bit by its position
    // here and write uses that same index into flagColumns().
    static const QStringList names{u"Lock"_s, u"Scramble"_s, u"Skip"_s, u"AC3"_s, u"HDTV"_s};
    return names;
}
const QStringList &flagColumns()
{
    static const QStringList columns{u"ParentLock"_s, u"Scramble"_s, u"Skip"_s, u"AC3Flag"_s, u"HDTV"_s};
    return columns;
}

// One service as load read it, then the values its matching row asks for. write compares each
// wanted value with the loaded one and only touches what differs.
struct Channel {
    int type = 0;
    int number = 0;
    QString name;
    QList<int> pids; // service id's PMT, PCR, video, audio, teletext
    int flags = 0;     // bit i: flagNames()[i]
    int favorites = 0; // bit n-1: list n
    // What its row asks for.
    int row = 0; // 0 while no row named it
    // The wanted fields mean something only once row is set. write skips every channel whose row
    // is 0, and renumbering reads wantedNumber only when row is set.
    int wantedNumber = 0;
    QString wantedName;
    int wantedFlags = 0;
    int wantedFavorites = 0;
};

// Key of byIdentity, e.g. type 0, longitude 192, transponder "11494/1", service id 132 gives
// "0|192|11494/1|132". load and RowReader::read must build it from equal parts or no row will ever
// match.
QString identity(int type, int longitude, const QString &transponder, qint64 serviceId)
{
    return u"%1|%2|%3|%4"_s.arg(type).arg(longitude).arg(transponder).arg(serviceId);
}
// Frequency and polarization when a frequency is known, else "TP" plus the transport number:
// ("11494", 1, "3") gives "11494/1", ("", 0, "3") gives "TP3". In load the frequency is empty when
// the LEFT JOIN found no transponder.
QString transponderOf(const QString &frequency, int polarization, const QString &transportNo)
{
    return frequency.isEmpty() ? u"TP"_s + transportNo : frequency + u'/' + QString::number(polarization);
}

// The columns of the file by their header; -1 for those it lacks.
struct Columns {
    int type = -1, number = -1, name = -1, position = -1, transportNo = -1, frequency = -1, polarization = -1,
        serviceId = -1, pmt = -1, pcr = -1, video = -1, audio = -1, teletext = -1, flags = -1, favorites = -1;
};

// Header cells are trimmed and compared case-insensitively, and the first matching cell wins. The
// eight columns in needed are required; the PID, Flags and Favorite Groups columns may be absent.
// On failure *missing holds the first absent name in needed's order.
std::optional<Columns> columnsOf(const QStringList &header, QString *missing)
{
    const auto at = [&](const QString &name) {
        for (int i = 0; i < header.size(); ++i)
            if (header[i].trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    Columns c;
    c.type = at(u"Type"_s);
    c.number = at(u"Channel No."_s);
    c.name = at(u"Service Name"_s);
    c.position = at(u"Position"_s);
    c.transportNo = at(u"TP No."_s);
    c.frequency = at(u"Frequency (MHz)"_s);
    c.polarization = at(u"Polarization"_s);
    c.serviceId = at(u"Service ID"_s);
    c.pmt = at(u"PMT PID"_s);
    c.pcr = at(u"PCR PID"_s);
    c.video = at(u"Video PID"_s);
    c.audio = at(u"Audio PID"_s);
    c.teletext = at(u"Teletext PID"_s);
    c.flags = at(u"Flags"_s);
    c.favorites = at(u"Favorite Groups"_s);
    const QList<QPair<int, QString>> needed{{c.type, u"Type"_s},
                                            {c.number, u"Channel No."_s},
                                            {c.name, u"Service Name"_s},
                                            {c.position, u"Position"_s},
                                            {c.transportNo, u"TP No."_s},
                                            {c.frequency, u"Frequency (MHz)"_s},
                                            {c.polarization, u"Polarization"_s},
                                            {c.serviceId, u"Service ID"_s}};
    for (const auto &[index, name] : needed)
        if (index < 0) {
            *missing = name;
            return std::nullopt;
        }
    return c;
}

// Only one to nine ASCII digits, so toInt cannot overflow an int. Signs, decimals and inner spaces
// are rejected, while callers trim the cell first.
bool isNumber(const QString &text)
{
    static const QRegularExpression digits(u"^[0-9]{1,9}$"_s);
    return digits.match(text).hasMatch();
}

// The store's channels and favourite lists, read once before any row. RowReader marks the channels
// that rows claim, and write reads the result.
struct Loaded {
    QList<Channel> channels;
    // A key can map to several indexes when the database holds one service more than once. find
    // picks among them.
    QMultiHash<QString, qsizetype> byIdentity; // in channel order
    // Highest channel number per service type. It is the upper bound takeValues accepts for a
    // row's number.
    int count[2] = {0, 0};
    QStringList listNames; // of lists 1..8
    int namedLists = 0;    // bit n-1: list n has a name
};

// Reads the list names, then every TV and radio service in channel order. If either query fails,
// *error gets its text and nothing is returned.
std::optional<Loaded> load(Store &store, SqlError *error)
{
    Loaded loaded;
    QSqlQuery query(store.database());
    query.setForwardOnly(true);
    const auto failed = [&] {
        *error = SqlError{u"0"_s, query.lastError().text()};
        return std::nullopt;
    };
    if (!query.exec(u"SELECT ListNo, ListName FROM FavoriteList ORDER BY ListNo"_s))
        return failed();
    // Starts with kFavoriteLists empty names so every index up to kFavoriteLists-1 is valid even
    // for lists the table lacks. ListNo values outside 1..kFavoriteLists are ignored.
    loaded.listNames = QStringList(kFavoriteLists);
    while (query.next())
        if (const int list = query.value(0).toInt(); list >= 1 && list <= kFavoriteLists) {
            loaded.listNames[list - 1] = query.value(1).toString();
            // A name made only of spaces counts as unnamed. Such a list cannot be written into a
            // cell, so takeValues keeps the channel's membership in it.
            if (!loaded.listNames[list - 1].trimmed().isEmpty())
                loaded.namedLists |= 1 << (list - 1);
        }
    // group_concat of ListNo gives e.g. "1,3" for lists 1 and 3, parsed from column 18. Only
    // SystemType 0 members count. The LEFT JOIN keeps services without a transponder row, with a
    // null frequency.
    if (!query.exec(u"SELECT s.ServiceType, s.ChannelNo, s.ServiceName, s.Longitude, s.TransportNo, t.Frequency, "
                    u"t.Polarization, s.ServiceID, s.pmtPID, s.pcrPID, s.vidPID, s.audPID, s.ttxPID, "
                    u"s.ParentLock, s.Scramble, s.Skip, s.AC3Flag, s.HDTV, "
                    u"(SELECT group_concat(m.ListNo) FROM FavoriteListMember m WHERE m.ServiceType=s.ServiceType "
                    u"  AND m.ChannelNo=s.ChannelNo AND m.SystemType=0) "
                    u"FROM SatService s LEFT JOIN SatTransponder t ON t.Longitude=s.Longitude "
                    u"AND t.TransportNo=s.TransportNo WHERE s.ServiceType IN (0,1) ORDER BY s.ServiceType, s.ChannelNo"_s))
        return failed();
    while (query.next()) {
        Channel c;
        c.type = query.value(0).toInt();
        c.number = query.value(1).toInt();
        c.name = query.value(2).toString();
        // PIDs come from query columns 8..12 in Channel::pids order. Flags come from columns
        // 13..17 in flagColumns() order, and a flag is set only when the value is exactly 1.
        for (int i = 0; i < 5; ++i)
            c.pids << query.value(8 + i).toInt();
        for (int i = 0; i < 5; ++i)
            if (query.value(13 + i).toInt() == 1)
                c.flags |= 1 << i;
        for (const QString &list : query.value(18).toString().split(u',', Qt::SkipEmptyParts))
            if (const int n = list.toInt(); n >= 1 && n <= kFavoriteLists)
                c.favorites |= 1 << (n - 1);
        // Polarization 1 stays 1 and anything else becomes 0, matching read, which maps H to 1 and
        // V to 0.
        const QString transponder = transponderOf(query.isNull(5) ? QString() : query.value(5).toString(),
                                                  query.value(6).toInt() == 1 ? 1 : 0, query.value(4).toString());
        loaded.count[c.type] = std::max(loaded.count[c.type], c.number);
        // The index is taken before append, so it equals the channel's position in channels.
        loaded.byIdentity.insert(identity(c.type, query.value(3).toInt(), transponder, query.value(7).toLongLong()),
                                 loaded.channels.size());
        loaded.channels.append(c);
    }
    return loaded;
}

// Reads one row into the channel it names; false with why when the file
// must be refused, true with *index -1 when it names none.
class RowReader {
public:
    // Keeps references to loaded and columns, so both must outlive the reader. m_fields and m_row
    // are replaced by each call to read.
    RowReader(Loaded &loaded, const Columns &columns)
        : m_loaded(loaded)
        , m_c(columns)
    {
    }

    bool read(const csv::Record &record, qsizetype *index, QString *why);

private:
    // Empty both for an absent column and for a short row, since value() returns an empty string
    // past the end.
    QString field(int column) const { return column < 0 ? QString() : m_fields.value(column).trimmed(); }
    qsizetype find(int type, const QString &key, QString *why);
    bool takeValues(Channel &c, QString *why);

    Loaded &m_loaded;
    const Columns &m_c;
    QStringList m_fields;
    int m_row = 0;
};

// Among unclaimed candidates, takes the one scoring highest: 4 if the number matches, 2 if the
// untrimmed name matches, 1 if every present PID cell matches. Only a strictly higher score
// replaces the current pick, so ties go to the earliest in channel order. Example: two copies
// whose PIDs both agree, where the row's number equals the second's number. The first scores 1 and
// the second scores 5, so the second is taken.
qsizetype RowReader::find(int type, const QString &key, QString *why)
{
    const QList<qsizetype> candidates = m_loaded.byIdentity.values(key);
    // values() gives the latest insert first: back into channel order.
    qsizetype best = -1;
    int bestScore = -1;
    int namedBy = 0;
    for (auto it = candidates.crbegin(); it != candidates.crend(); ++it) {
        const Channel &c = m_loaded.channels[*it];
        // A channel claimed by an earlier row is skipped. namedBy keeps that row for the message
        // in case nothing else is left.
        if (c.row) {
            namedBy = c.row;
            continue;
        }
        // Where the database holds the service twice, the one the row's
        // other cells agree with.
        int score = (field(m_c.number) == QString::number(c.number)) * 4 + (m_fields.value(m_c.name) == c.name) * 2;
        const int pidColumns[] = {m_c.pmt, m_c.pcr, m_c.video, m_c.audio, m_c.teletext};
        bool pidsAgree = true;
        for (int i = 0; i < 5; ++i)
            pidsAgree = pidsAgree && (pidColumns[i] < 0 || field(pidColumns[i]) == QString::number(c.pids[i]));
        score += pidsAgree;
        if (score > bestScore) {
            best = *it;
            bestScore = score;
        }
    }
    // With no candidates at all, why stays empty and the row is merely unmatched. When every
    // candidate was already claimed, why is set and the caller refuses the file.
    if (best < 0 && namedBy)
        *why = u"Row %1 names the same %2 channel as row %3."_s.arg(m_row).arg(type ? u"radio"_s : u"TV"_s).arg(namedBy);
    return best;
}

// Checks the row's cells and fills c's wanted fields, stopping at the first bad cell with why set.
// A refusal ends the import before write, so partly filled wanted fields are never used.
bool RowReader::takeValues(Channel &c, QString *why)
{
    const QString number = field(m_c.number);
    const int highest = m_loaded.count[c.type];
    if (!isNumber(number)) {
        *why = u"Row %1: \"%2\" is not a channel number."_s.arg(QString::number(m_row), number);
        return false;
    }
    // The range is 1 to the highest number of that type in the store. Since c itself is of that
    // type, the range is never empty.
    if (number.toInt() < 1 || number.toInt() > highest) {
        *why = u"Row %1: the channel number \"%2\" is out of range; the %3 channels run from 1 to %4."_s.arg(
            QString::number(m_row), number, c.type ? u"radio"_s : u"TV"_s, QString::number(highest));
        return false;
    }
    c.wantedNumber = number.toInt();
    // The name as the cell holds it: spaces can be part of it.
    c.wantedName = m_fields.value(m_c.name);
    // An unchanged name passes without the text check; only edited names must satisfy AcceptsText.
    if (c.wantedName != c.name && !channel::AcceptsText(channel::ServiceName, c.wantedName)) {
        *why = u"Row %1: the name \"%2\" is longer than %3 characters or holds a quote."_s.arg(
            QString::number(m_row), c.wantedName, QString::number(channel::kNameLength));
        return false;
    }
    // Without a Flags column the flags stay. With one, the cell is the whole set, so an empty cell
    // clears every flag. Names split on whitespace, commas or semicolons and match
    // case-insensitively, e.g. "Lock, hdtv" gives bits 0 and 4, which is 17.
    c.wantedFlags = c.flags;
    if (m_c.flags >= 0) {
        c.wantedFlags = 0;
        static const QRegularExpression between(u"[\\s,;]+"_s);
        for (const QString &flag : field(m_c.flags).split(between, Qt::SkipEmptyParts)) {
            const auto same = std::find_if(flagNames().cbegin(), flagNames().cend(), [&](const QString &name) {
                return name.compare(flag, Qt::CaseInsensitive) == 0;
            });
            if (same == flagNames().cend()) {
                *why = u"Row %1: \"%2\" is no flag; the flags are Lock, Scramble, Skip, AC3 and HDTV."_s.arg(
                    QString::number(m_row), flag);
                return false;
            }
            c.wantedFlags |= 1 << (same - flagNames().cbegin());
        }
    }
    c.wantedFavorites = c.favorites;
    if (m_c.favorites >= 0) {
        // A list without a name cannot appear in the cell: its entries stay.
        c.wantedFavorites = c.favorites & ~m_loaded.namedLists;
        static const QRegularExpression between(u"[;,]"_s);
        // Splitting only on ; and , lets list names hold spaces. Empty pieces between separators
        // are skipped.
        for (QString list : field(m_c.favorites).split(between, Qt::SkipEmptyParts)) {
            list = list.trimmed();
            if (list.isEmpty())
                continue;
            // Lists can share a name: the one the channel is in already
            // stays, else the first of them.
            int chosen = -1;
            // An exact match on the trimmed name comes first, preferring a list the channel is
            // already in. Only when no exact match exists does the loop below take the first
            // case-insensitive match.
            for (int n = 0; n < kFavoriteLists; ++n)
                if (m_loaded.listNames[n].trimmed() == list) {
                    if (c.favorites & (1 << n)) {
                        chosen = n;
                        break;
                    }
                    if (chosen < 0)
                        chosen = n;
                }
            for (int n = 0; n < kFavoriteLists && chosen < 0; ++n)
                if (m_loaded.listNames[n].trimmed().compare(list, Qt::CaseInsensitive) == 0)
                    chosen = n;
            if (chosen < 0) {
                *why = u"Row %1: there is no favourite list named \"%2\"."_s.arg(QString::number(m_row), list);
                return false;
            }
            // A list named twice in one cell sets the same bit twice, which changes nothing.
            c.wantedFavorites |= 1 << chosen;
        }
    }
    return true;
}

// A row whose key cells cannot be parsed is reported as unmatched, not refused. That covers an
// unknown type or position, a non-numeric service id, a non-numeric frequency or TP No., or a
// frequency with a polarization other than H or V.
bool RowReader::read(const csv::Record &record, qsizetype *index, QString *why)
{
    m_fields = record.fields;
    m_row = record.row;
    *index = -1;
    const QString type = field(m_c.type);
    const int serviceType = type.compare(u"TV"_s, Qt::CaseInsensitive) == 0      ? 0
                            : type.compare(u"Radio"_s, Qt::CaseInsensitive) == 0 ? 1
                                                                                 : -1;
    const int longitude = positionFromName(field(m_c.position));
    const QString frequency = field(m_c.frequency);
    const QString polarization = field(m_c.polarization);
    const int pol = polarization.startsWith(u'H', Qt::CaseInsensitive)   ? 1
                    : polarization.startsWith(u'V', Qt::CaseInsensitive) ? 0
                                                                         : -1;
    const QString serviceId = field(m_c.serviceId);
    const bool readable = serviceType >= 0 && longitude >= 0 && isNumber(serviceId)
        && (frequency.isEmpty() ? isNumber(field(m_c.transportNo)) : isNumber(frequency) && pol >= 0);
    if (!readable)
        return true;
    // Going through toInt drops leading zeros, so a TP No. cell of "03" builds the same "TP3" key
    // as the store's 3.
    const QString transponder = transponderOf(frequency.isEmpty() ? QString() : QString::number(frequency.toInt()),
                                              pol, QString::number(field(m_c.transportNo).toInt()));
    const qsizetype found = find(serviceType, identity(serviceType, longitude, transponder, serviceId.toLongLong()), why);
    // With why empty this returns true and index -1, an unmatched row. With why set it returns
    // false, a refusal.
    if (found < 0)
        return why->isEmpty();
    Channel &c = m_loaded.channels[found];
    if (!takeValues(c, why))
        return false;
    // The channel is claimed only after every cell was accepted, so find skips it for later rows.
    c.row = m_row;
    *index = found;
    return true;
}

// One line for the unmatched list. Cells are trimmed except the name, and "TP" plus the number is
// shown when the frequency cell is empty.
QString describe(const csv::Record &record, const Columns &c)
{
    const auto at = [&](int column) { return record.fields.value(column).trimmed(); };
    return u"Row %1: %2 %3 \"%4\" (%5 %6 %7, service id %8)"_s.arg(
        QString::number(record.row), at(c.type), at(c.number), record.fields.value(c.name), at(c.position),
             at(c.frequency).isEmpty() ? u"TP"_s + at(c.transportNo) : at(c.frequency), at(c.polarization),
             at(c.serviceId));
}

// Writes what the rows ask for; numbers last, as the other changes name
// the channels by their old numbers.
SqlStatus write(Store &store, Loaded &loaded, CsvImportReport &report)
{
    // Every statement runs in one transaction. After the first failure run issues nothing more,
    // and commit is reached only when all statements succeeded.
    Store::Transaction transaction(store);
    SqlStatus failed;
    const auto run = [&](const QString &sql, const QVariantList &values) {
        if (!failed)
            failed = store.exec(sql, values);
    };
    // This first pass addresses channels by c.number, their old numbers, which is why renumbering
    // comes after it.
    for (const Channel &c : loaded.channels) {
        if (!c.row)
            continue;
        if (c.wantedName != c.name) {
            run(u"UPDATE SatService SET ServiceName=? WHERE ServiceType=? AND ChannelNo=?"_s,
                {c.wantedName, c.type, c.number});
            ++report.renamed;
        }
        if (c.wantedFlags != c.flags) {
            // XOR finds the differing bits, giving one UPDATE per changed flag. flagsChanged
            // counts channels, not flags.
            for (int i = 0; i < flagNames().size(); ++i)
                if ((c.wantedFlags ^ c.flags) & (1 << i))
                    run(u"UPDATE SatService SET "_s + flagColumns()[i] + u"=? WHERE ServiceType=? AND ChannelNo=?"_s,
                        {(c.wantedFlags >> i) & 1, c.type, c.number});
            ++report.flagsChanged;
        }
        if (c.wantedFavorites != c.favorites) {
            // Per list, a membership that the row dropped is deleted and one it added is inserted;
            // unchanged bits issue nothing.
            for (int n = 0; n < kFavoriteLists; ++n) {
                const int bit = 1 << n;
                if ((c.favorites & bit) && !(c.wantedFavorites & bit))
                    run(u"DELETE FROM FavoriteListMember WHERE ListNo=? AND SystemType=0 AND ServiceType=? "
                        u"AND ChannelNo=?"_s,
                        {n + 1, c.type, c.number});
                else if (!(c.favorites & bit) && (c.wantedFavorites & bit))
                    run(u"INSERT INTO FavoriteListMember (ListNo, SystemType, ServiceType, ChannelNo) VALUES (?,0,?,?)"_s,
                        {n + 1, c.type, c.number});
            }
            ++report.favoritesChanged;
        }
    }

    // Per type, every channel is sorted by its wanted number: the row's number, or its old one if
    // no row named it. Ties put a moved channel first, then the lower old number, and positions
    // 1..n become the new numbers. Example with channels 1..40 where a row moves 40 to 3: both 3
    // and 40 want 3, and 40 moved, so the order is 1, 2, 40, 3, ..., 39. Channel 40 becomes 3, old
    // 3 becomes 4, and so on up to old 39 becoming 40.
    for (int type = 0; type < 2; ++type) {
        QList<const Channel *> order;
        for (const Channel &c : loaded.channels)
            if (c.type == type)
                order.append(&c);
        const auto wanted = [](const Channel *c) { return c->row ? c->wantedNumber : c->number; };
        std::stable_sort(order.begin(), order.end(), [&](const Channel *a, const Channel *b) {
            if (wanted(a) != wanted(b))
                return wanted(a) < wanted(b);
            const bool aMoved = a->row && a->wantedNumber != a->number;
            const bool bMoved = b->row && b->wantedNumber != b->number;
            if (aMoved != bMoved)
                return aMoved;
            return a->number < b->number;
        });
        QVariantList olds, news;
        for (qsizetype n = 0; n < order.size(); ++n)
            if (order[n]->number != n + 1) {
                olds << order[n]->number;
                news << int(n + 1);
                // Only channels a row named add to renumbered; channels that merely shifted do
                // not.
                report.renumbered += order[n]->row != 0;
            }
        if (olds.isEmpty())
            continue;
        // All old-to-new pairs go into a temporary table, so each table is renumbered by one
        // UPDATE. One UPDATE per channel would give a new number while the old holder of that
        // number has not yet moved.
        run(u"CREATE TEMP TABLE IF NOT EXISTS tmpRenumber (OldNo INTEGER PRIMARY KEY, NewNo INTEGER)"_s, {});
        run(u"DELETE FROM tmpRenumber"_s, {});
        for (qsizetype i = 0; i < olds.size(); ++i)
            run(u"INSERT INTO tmpRenumber VALUES (?,?)"_s, {olds[i], news[i]});
        // FavoriteListMember follows SatService, so memberships stay with their channel under its
        // new number.
        for (const QString &table : {u"SatService"_s, u"FavoriteListMember"_s})
            run(u"UPDATE "_s + table + u" SET ChannelNo=(SELECT NewNo FROM tmpRenumber WHERE OldNo="_s + table
                    + u".ChannelNo) WHERE ServiceType=? AND ChannelNo IN (SELECT OldNo FROM tmpRenumber)"_s,
                {type});
        run(u"DROP TABLE tmpRenumber"_s, {});
    }
    if (failed)
        return failed;
    // Every statement succeeded but the commit did not, which is reported as an error of its own.
    if (!transaction.commit())
        return SqlError{u"0"_s, u"The changes could not be committed."_s};
    return std::nullopt;
}

} // namespace

// Degrees take one to three digits, with an optional single decimal after . or , and optional
// spaces or a degree sign before E or W. "19.2E" gives 192. "30.0W" gives 300 tenths, so
// 3600-300=3300, and "0.0W" gives 0 through % 3600. West beyond 180.0 and east of 360.0 or more
// give -1.
int positionFromName(const QString &text)
{
    static const QRegularExpression pattern(u"^([0-9]{1,3})(?:[.,]([0-9]))?\\s*°?\\s*([EW])$"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return -1;
    const int tenths = m.captured(1).toInt() * 10 + m.captured(2).toInt();
    if (m.captured(3).compare(u"W"_s, Qt::CaseInsensitive) == 0)
        return tenths > 1800 ? -1 : (3600 - tenths) % 3600;
    return tenths >= 3600 ? -1 : tenths;
}

// A refusal or failure replaces all counts. Otherwise the notes come first, then the counts line,
// then at most listed unmatched rows and a count of the rest.
QString CsvImportReport::summary(int listed) const
{
    if (!refused.isEmpty())
        return refused + u"\nNothing was changed."_s;
    if (failed)
        return u"The channel list was not changed: "_s + failed->text();
    QStringList lines = notes;
    lines << u"%1 of %2 row(s) matched a channel: %3 renumbered, %4 renamed, %5 with other flags, "
             u"%6 with other favourite lists."_s.arg(matched)
                 .arg(rows)
                 .arg(renumbered)
                 .arg(renamed)
                 .arg(flagsChanged)
                 .arg(favoritesChanged);
    if (!unmatched.isEmpty()) {
        lines << u"%1 row(s) match no channel and were left alone:"_s.arg(unmatched.size());
        lines << unmatched.mid(0, listed);
        if (unmatched.size() > listed)
            lines << u"... and %1 more."_s.arg(unmatched.size() - listed);
    }
    return lines.join(u'\n');
}

// The steps are: decode, split with the guessed separator, read the header from the first record,
// load the store, read every further row, then write. A refusal returns before load or write, so
// nothing is written.
CsvImportReport ImportChannelCsv(Store &store, const QByteArray &bytes)
{
    CsvImportReport report;
    bool legacy = false;
    const QString text = csv::decode(bytes, &legacy);
    if (legacy)
        report.notes << u"The file is not UTF-8; it was read as Windows-1252."_s;
    const std::optional<QList<csv::Record>> records = csv::read(text, csv::guessSeparator(text), &report.refused);
    if (!records)
        return report;
    QString missing;
    // When the file holds no records, missing stays empty and the message says the file holds no
    // channel list.
    const std::optional<Columns> columns = records->isEmpty() ? std::nullopt : columnsOf(records->first().fields, &missing);
    if (!columns) {
        report.refused = missing.isEmpty() ? u"The file holds no channel list."_s
                                           : u"Row %1: the column \"%2\" is missing; the file needs the header row "
                                             u"that Export Channel List writes."_s.arg(records->first().row)
                                                 .arg(missing);
        return report;
    }
    SqlError error;
    std::optional<Loaded> loaded = load(store, &error);
    if (!loaded) {
        report.failed = error;
        return report;
    }
    RowReader reader(*loaded, *columns);
    // Starting at 1 skips the header record. rows is counted before the read, so it includes a
    // refused row.
    for (qsizetype r = 1; r < records->size(); ++r) {
        const csv::Record &record = records->at(r);
        ++report.rows;
        qsizetype index = -1;
        if (!reader.read(record, &index, &report.refused))
            return report;
        if (index < 0)
            report.unmatched << describe(record, *columns);
        else
            ++report.matched;
    }
    report.failed = write(store, *loaded, report);
    if (report.failed) {
        const SqlStatus failed = report.failed;
        // The report is cleared apart from the failure, so the counts cannot claim changes that
        // were not committed.
        report = {};
        report.failed = failed;
    }
    return report;
}

} // namespace interchange
