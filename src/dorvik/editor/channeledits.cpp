// SPDX-License-Identifier: GPL-3.0-or-later
#include "channeledits.h"

#include "container/qmrdb.h"
#include "store/maintenance.h"
#include "store/valuetables.h"

#include <QRegularExpression>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace channel {

namespace {

using Statements = QList<std::pair<QString, QVariantList>>;

// Runs the statements in order inside one transaction; the first failure returns at once, leaving
// the transaction without its commit.
SqlStatus runAll(Store &store, const Statements &statements)
{
    Store::Transaction transaction(store);
    for (const auto &[sql, values] : statements)
        if (SqlStatus failed = store.exec(sql, values))
            return failed;
    if (!transaction.commit())
        return SqlError{u"0"_s, u"The changes could not be committed."_s};
    return std::nullopt;
}

// True only for a nonempty run of ASCII digits: "", "-1" and " 5" all give false.
bool isDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// The store field each column writes; empty for none.
QString fieldOf(int column)
{
    // Indexed by Column. Position 2 (ChannelNo) is empty, so UpdateCell writes nothing for it, and
    // value() gives an empty string for any index past 19.
    static const QStringList fields{u"Longitude"_s, u"TransportNo"_s, QString(), u"ServiceName"_s,
                                    u"ServiceID"_s, u"pmtPID"_s, u"pcrPID"_s, u"vidPID"_s, u"audPID"_s,
                                    u"ttxPID"_s, u"ParentLock"_s, u"Scramble"_s, u"Skip"_s, u"AC3Flag"_s,
                                    u"MultiAudio"_s, u"HDTV"_s, u"audio_channel"_s, u"audio_mode"_s,
                                    u"AudioVol"_s, u"CASystemID"_s};
    return fields.value(column);
}

bool isFlag(int column)
{
    // Columns 10 to 15, stored as 0/1 and shown as Y/N; audio_channel and audio_mode fall outside
    // the range.
    return column >= ParentLock && column <= HDTV;
}

QString rightAligned(qint64 value)
{
    // Pads on the left with five spaces, then keeps the last five characters: 980 gives "  980"
    // and 11013 stays "11013". A number of more than five digits keeps only its last five.
    return (u"     "_s + QString::number(value)).right(5);
}

// A list of our own channel numbers, written into the statement.
QString numberList(const QList<int> &numbers)
{
    QStringList texts;
    texts.reserve(numbers.size());
    for (int n : numbers)
        texts.append(QString::number(n));
    // Integers only, so the joined text holds digits, minus signs and commas.
    return texts.join(u',');
}

} // namespace

std::optional<DisplayRows> ReadDisplay(Store &store, int serviceType, const QString &orderBy)
{
    return ReadDisplayRows(store, DisplayTable(serviceType), orderBy);
}

SqlStatus WriteDisplay(Store &store, int serviceType, qint64 rowid, const QString &field, const QString &text)
{
    return WriteDisplayCell(store, DisplayTable(serviceType), field, rowid, text);
}

QString DisplayTable(int serviceType)
{
    // Every type other than kRadio, not only kTV, maps to tmpChannel.
    return serviceType == kRadio ? u"tmpChannelRD"_s : u"tmpChannel"_s;
}

SqlStatus RefillDisplay(Store &store, int serviceType, std::optional<int> longitude,
                        std::optional<int> transportNo)
{
    const QString table = DisplayTable(serviceType);
    // Flags become 'Y'/'N' and the audio codes become texts, which are the cell texts
    // PreselectedChoice and ShownChoice read.
    QString sql = u"INSERT INTO "_s + table
        + u" (Longitude,TransportNo,ChannelNo,ServiceName,ServiceID,pmtPID,pcrPID,vidPID,audPID,ttxPID,ParentLock,"
          u"Scramble,Skip,AC3Flag,MultiAudio,HDTV,audio_channel,audio_mode,AudioVol,CASystemID) "
          u"SELECT Longitude,TransportNo,ChannelNo,ServiceName,ServiceID,pmtPID,pcrPID,vidPID,audPID,ttxPID,"
          u"iif(ParentLock=1,'Y','N'),iif(Scramble=1,'Y','N'),iif(Skip=1,'Y','N'),"
          u"iif(AC3Flag=1,'Y','N'),iif(MultiAudio=1,'Y','N'),iif(HDTV=1,'Y','N'),"
          u"iif(audio_channel=0,'Channel_1','Channel_2'),"
          u"iif(audio_mode=0,'Stereo',iif(audio_mode=1,'Stereo',iif(audio_mode=2,'Both left','Both right'))),"
          u"AudioVol,CASystemID FROM SatService WHERE ServiceType=?"_s;
    QVariantList values{serviceType};
    // The two filters are independent here: transportNo applies even without longitude, unlike in
    // Clear.
    if (longitude) {
        sql += u" AND Longitude=?"_s;
        values.append(*longitude);
    }
    if (transportNo) {
        sql += u" AND TransportNo=?"_s;
        values.append(*transportNo);
    }
    sql += u" ORDER BY ChannelNo"_s;
    // The delete and the refill share one transaction, so a failing SELECT returns before the
    // commit.
    return runAll(store, {{u"DELETE FROM "_s + table, {}}, {sql, values}});
}

bool IsDropDownOnly(int column)
{
    return column == Longitude || column == TransportNo || (column >= ParentLock && column <= audio_mode);
}

bool IsTyped(int column)
{
    // ChannelNo (2) is neither typed nor drop-down only.
    return (column >= ServiceName && column <= ttxPID) || column == AudioVol || column == CASystemID;
}

int LimitOf(int column)
{
    switch (column) {
    case ServiceID:
    case CASystemID:
        return 65535;
    case pmtPID:
    case pcrPID:
    case vidPID:
    case audPID:
    case ttxPID:
        return 8191;
    case AudioVol:
        return 255;
    default:
        // ServiceName also gets 0; AcceptsText limits the name by its length instead.
        return 0;
    }
}

bool AcceptsText(int column, const QString &text)
{
    // size() counts UTF-16 units of the QString.
    if (column == ServiceName)
        return !text.contains(u'\'') && !text.contains(u'"') && text.size() <= kNameLength;
    if (!IsTyped(column))
        return false;
    // An emptied cell stands for 0.
    if (text.isEmpty())
        return true;
    // Checking the length first keeps toLongLong within five digits. For pmtPID, "8191" passes,
    // while "8192" and the six characters of "000001" fail.
    return isDigits(text) && text.size() <= 5 && text.toLongLong() <= LimitOf(column);
}

bool CtrlDOpens(int column)
{
    return column == TransportNo || column == ParentLock || column == Scramble;
}

QStringList FixedChoices(int column)
{
    switch (column) {
    case ParentLock:
        return {u"Unlock"_s, u"Lock"_s};
    case Scramble:
        return {u"Nonscramble"_s, u"Scramble"_s};
    case Skip:
    case AC3Flag:
    case MultiAudio:
    case HDTV:
        return {u"No"_s, u"Yes"_s};
    case audio_channel:
        return values::aAudioChannel();
    case audio_mode:
        return values::aAudioMode();
    default:
        return {};
    }
}

QStringList SatelliteChoices(Store &store)
{
    QStringList entries;
    QSqlQuery query(store.database());
    query.setForwardOnly(true);
    // Only satellites with at least one transponder are offered. A failed query yields an empty
    // list.
    if (query.exec(u"SELECT Longitude, SatName FROM SatNetwork WHERE EXISTS (SELECT 1 FROM SatTransponder WHERE "
                   u"SatTransponder.Longitude=SatNetwork.Longitude) ORDER BY Longitude"_s))
        while (query.next())
            entries.append(u"("_s + QString::asprintf("%04d", query.value(0).toInt()) + u") "_s
                           + query.value(1).toString());
    return entries;
}

QStringList TransponderChoices(Store &store, int longitude)
{
    QStringList entries;
    QSqlQuery query(store.database());
    query.setForwardOnly(true);
    query.prepare(u"SELECT TransportNo, Frequency, SymbolRate, Polarization FROM SatTransponder WHERE Longitude=? "
                  u"ORDER BY TransportNo"_s);
    query.addBindValue(longitude);
    if (query.exec())
        while (query.next())
            entries.append(u"TP"_s + query.value(0).toString() + u" ("_s + query.value(1).toString() + u","_s
                           + query.value(2).toString() + u","_s + PolarizationText(query.value(3).toInt())
                           + u")"_s);
    return entries;
}

int PreselectedChoice(int column, const QString &cellText, const QStringList &entries)
{
    // The index of the first entry starting with prefix, or -1 when none does.
    const auto startingWith = [&entries](const QString &prefix) {
        for (int i = 0; i < entries.size(); ++i)
            if (entries[i].startsWith(prefix))
                return i;
        return -1;
    };
    if (column == Longitude)
        return startingWith(u"("_s + QString::asprintf("%04d", cellText.toInt()) + u")"_s);
    if (column == TransportNo)
        return startingWith(u"TP"_s + cellText + u" ("_s);
    if (isFlag(column))
        return cellText == u"Y"_s ? 1 : 0;
    if (column == audio_channel)
        return cellText == values::aAudioChannel().value(1) || cellText == u"1"_s ? 1 : 0;
    if (column == audio_mode)
        return qMax(0, static_cast<int>(values::aAudioMode().indexOf(cellText)));
    return -1;
}

QString ShownChoice(int column, const QString &entry)
{
    // "(0130) name": mid(1, 4) is "0130", which gives "130".
    if (column == Longitude)
        return QString::number(entry.mid(1, 4).toInt());
    if (column == TransportNo) {
        static const QRegularExpression number(u"^TP(\\d+)"_s);
        // captured(1) is empty when the entry does not start with TP and digits.
        return number.match(entry).captured(1);
    }
    if (isFlag(column))
        return FixedChoices(column).indexOf(entry) == 1 ? u"Y"_s : u"N"_s;
    return entry;
}

qint64 NumberOf(const QString &text)
{
    return text.toLongLong();
}

SqlStatus UpdateCell(Store &store, int serviceType, int channelNo, int column, const QString &text)
{
    const QString field = fieldOf(column);
    // ChannelNo, and any column without a field, succeeds without a statement.
    if (field.isEmpty())
        return std::nullopt;
    const QString where = u" WHERE ServiceType=? AND ChannelNo=?"_s;
    QVariant value;
    if (column == Longitude) {
        // A service on another satellite starts on its first transponder.
        return store.exec(u"UPDATE SatService SET Longitude=?, TransportNo=1"_s + where,
                          {text.toInt(), serviceType, channelNo});
    }
    if (column == TransportNo) {
        // Empty text fails here too, since isDigits rejects it.
        if (!isDigits(text))
            return SqlError{u"0"_s, u"A transponder number is expected."_s};
        value = text.toInt();
    } else if (column == ServiceName) {
        value = text;
    } else if (isFlag(column)) {
        value = text == u"Y"_s ? 1 : 0;
    } else if (column == audio_channel) {
        value = AudioChannelCode(text);
    } else if (column == audio_mode) {
        value = AudioModeCode(text);
    } else {
        // Only the typed numeric columns reach here. An empty cell passes and NumberOf stores 0.
        if (!AcceptsText(column, text))
            return SqlError{u"0"_s, u"A number from 0 to "_s + QString::number(LimitOf(column)) + u" is expected."_s};
        value = NumberOf(text);
    }
    return store.exec(u"UPDATE SatService SET "_s + field + u"=?"_s + where, {value, serviceType, channelNo});
}

int GetMaxChannelNo(Store &store, int longitude, int serviceType)
{
    // -1 counts every satellite of the type.
    if (longitude == -1)
        return static_cast<int>(MaxValue(store, u"ChannelNo"_s, u"FROM SatService WHERE ServiceType=?"_s, {serviceType}));
    return static_cast<int>(MaxValue(store, u"ChannelNo"_s, u"FROM SatService WHERE ServiceType=? AND Longitude=?"_s,
                                     {serviceType, longitude}));
}

int GetMinChannelNo(Store &store, int longitude, int serviceType)
{
    if (longitude == -1)
        return static_cast<int>(MinValue(store, u"ChannelNo"_s, u"FROM SatService WHERE ServiceType=?"_s, {serviceType}));
    return static_cast<int>(MinValue(store, u"ChannelNo"_s, u"FROM SatService WHERE ServiceType=? AND Longitude=?"_s,
                                     {serviceType, longitude}));
}

SqlStatus MoveChannelTo(Store &store, int serviceType, int origNo, int newNo, int maxNo)
{
    // A number outside the list would leave a gap or a duplicate behind.
    if (maxNo <= 0 || origNo == newNo || origNo < 1 || newNo < 1 || origNo > maxNo || newNo > maxNo)
        return std::nullopt;
    // The moved service is parked at maxNo + 1 while the others shift, so no two rows share a
    // number in between. With origNo 2, newNo 5 and maxNo 7, number 2 parks at 8, 3..5 become
    // 2..4, and 8 becomes 5.
    const int parked = maxNo + 1;
    Statements statements;
    // The same three steps run on both tables, so favourite entries keep pointing at the same
    // services.
    for (const QString &table : {u"SatService"_s, u"FavoriteListMember"_s}) {
        const QString update = u"UPDATE "_s + table + u" SET ChannelNo="_s;
        statements.append({update + u"? WHERE ServiceType=? AND ChannelNo=?"_s, {parked, serviceType, origNo}});
        if (origNo > newNo)
            statements.append({update + u"ChannelNo+1 WHERE ServiceType=? AND ChannelNo>=? AND ChannelNo<?"_s,
                               {serviceType, newNo, origNo}});
        else
            statements.append({update + u"ChannelNo-1 WHERE ServiceType=? AND ChannelNo>? AND ChannelNo<=?"_s,
                               {serviceType, origNo, newNo}});
        statements.append({update + u"? WHERE ServiceType=? AND ChannelNo=?"_s, {newNo, serviceType, parked}});
    }
    return runAll(store, statements);
}

int StepTarget(Store &store, int serviceType, int longitude, int current, int step)
{
    const int highest = GetMaxChannelNo(store, longitude, serviceType);
    const int lowest = GetMinChannelNo(store, longitude, serviceType);
    // The target wraps within the satellite: with lowest 3 and highest 9, current 9 plus step +1
    // gives 10, so the result is 3.
    if (highest == 0 || lowest == 0)
        return 0;
    const int target = current + step;
    if (target > highest)
        return lowest;
    if (target < lowest)
        return highest;
    return target;
}

bool ListFull(Store &store)
{
    // Counts the services of every type and satellite together.
    return CountRows(store, u"FROM SatService"_s) >= QMRGetMaximumServices(0);
}

SqlStatus Add(Store &store, int serviceType, const NewService &service)
{
    const int highest = GetMaxChannelNo(store, -1, serviceType);
    // With highest 40, numbers 1..41 pass, and 41 adds the service after the last.
    if (service.channelNo < 1 || service.channelNo > highest + 1)
        return SqlError{u"0"_s, u"The channel no must in 1 to "_s + QString::number(highest + 1) + u"."_s};
    Statements statements;
    // Shifting first frees channelNo for the insert, and the favourite entries shift with their
    // services.
    for (const QString &table : {u"SatService"_s, u"FavoriteListMember"_s})
        statements.append({u"UPDATE "_s + table + u" SET ChannelNo=ChannelNo+1 WHERE ServiceType=? AND ChannelNo>=?"_s,
                           {serviceType, service.channelNo}});
    // The teletext PID and the kept number start at 0: the saver writes
    // numbers, not gaps.
    statements.append(
        {u"INSERT INTO SatService (Longitude,TransportNo,ServiceType,ChannelNo,ServiceName,ServiceID,pmtPID,pcrPID,"
         u"vidPID,audPID,ttxPID,ParentLock,Scramble,Skip,AC3Flag,MultiAudio,HDTV,audio_channel,audio_mode,AudioVol,"
         u"CASystemID,PCN) VALUES (?,?,?,?,?,?,?,?,?,?,0,?,?,0,0,0,0,?,?,?,0,0)"_s,
         {service.longitude, service.transportNo, serviceType, service.channelNo, service.name.left(kNameLength),
          service.serviceID, service.pmtPID, service.pcrPID, service.vidPID, service.audPID, service.lock ? 1 : 0,
          service.scramble ? 1 : 0, service.audioChannel, service.audioMode, service.audioVol}});
    return runAll(store, statements);
}

SqlStatus Remove(Store &store, int serviceType, const QList<int> &channelNos)
{
    if (channelNos.isEmpty())
        return std::nullopt;
    // This transaction spans the deletes and the renumbering; its commit is the last step.
    Store::Transaction transaction(store);
    const QString numbers = u" IN ("_s + numberList(channelNos) + u")"_s;
    // Favourite entries go first, while these numbers still name the services about to be deleted.
    if (SqlStatus failed = runAll(
            store, {{u"DELETE FROM FavoriteListMember WHERE ServiceType=? AND ChannelNo"_s + numbers, {serviceType}},
                    {u"DELETE FROM SatService WHERE ServiceType=? AND ChannelNo"_s + numbers, {serviceType}}}))
        return failed;
    // Runs after both deletes to close the gaps they left.
    if (SqlStatus failed = RenumberChannels(store))
        return failed;
    if (!transaction.commit())
        return SqlError{u"0"_s, u"The changes could not be committed."_s};
    return std::nullopt;
}

SqlStatus Clear(Store &store, int serviceType, std::optional<int> longitude, std::optional<int> transportNo)
{
    QString where = u"ServiceType=?"_s;
    QVariantList values{serviceType};
    // transportNo is used only together with longitude.
    if (longitude) {
        where += u" AND Longitude=?"_s;
        values.append(*longitude);
        if (transportNo) {
            where += u" AND TransportNo=?"_s;
            values.append(*transportNo);
        }
    }
    Store::Transaction transaction(store);
    // The favourite statement has its own ServiceType placeholder ahead of the subquery's, so
    // serviceType is bound once more in front: type 0 on longitude 130 gives {0, 0, 130}.
    QVariantList favoriteValues{serviceType};
    favoriteValues.append(values);
    // Favourites go first because their subquery reads the SatService rows that the second
    // statement deletes.
    if (SqlStatus failed = runAll(
            store, {{u"DELETE FROM FavoriteListMember WHERE ServiceType=? AND ChannelNo IN (SELECT ChannelNo FROM "
                     u"SatService WHERE "_s + where + u")"_s,
                     favoriteValues},
                    {u"DELETE FROM SatService WHERE "_s + where, values}}))
        return failed;
    if (SqlStatus failed = RenumberChannels(store))
        return failed;
    if (!transaction.commit())
        return SqlError{u"0"_s, u"The changes could not be committed."_s};
    return std::nullopt;
}

QString SatelliteKey(int longitude)
{
    // 130 gives "S0130". A longitude with more than four digits gives a key that ParseKey's \d{4}
    // rejects.
    return u"S"_s + QString::asprintf("%04d", longitude);
}

QString TransponderKey(int longitude, int transportNo)
{
    return SatelliteKey(longitude) + u"TP"_s + QString::number(transportNo);
}

QString SatelliteText(int longitude, const QString &name)
{
    // 130 gives "[13.0E] ", followed by the name without its leading position.
    return u"["_s + QString::number(longitude / 10.0, 'f', 1) + u"E] "_s + NameWithoutPosition(longitude, name);
}

QString NameWithoutPosition(int longitude, const QString &name)
{
    // A value above 1800 tenths is read as west: 3300 gives 300 tenths, so the name must start
    // with "30.0" followed by W.
    const bool west = longitude > 1800;
    const int tenths = west ? 3600 - longitude : longitude;
    // Built from integer tenths, so 192 gives "19.2" and 130 gives "13.0" with no rounding.
    const QString number = QString::number(tenths / 10) + u'.' + QString::number(tenths % 10);
    const QString trimmed = name.trimmed();
    if (!trimmed.startsWith(number))
        return name;
    qsizetype at = number.size();
    if (at < trimmed.size() && trimmed.at(at) == u' ')
        ++at;
    // An optional degree sign may follow the optional single space.
    if (at < trimmed.size() && trimmed.at(at) == QChar(0x00B0))
        ++at;
    if (at >= trimmed.size() || trimmed.at(at).toUpper() != (west ? u'W' : u'E'))
        return name;
    ++at;
    // The position must be a word of its own ("19.2East" is not one).
    if (at < trimmed.size() && trimmed.at(at).isLetterOrNumber())
        return name;
    const QString rest = trimmed.mid(at).trimmed();
    // One leading '-' or ':' is dropped: "19.2°E - Sat" gives "Sat".
    const QString cleaned = rest.startsWith(u'-') || rest.startsWith(u':') ? rest.mid(1).trimmed() : rest;
    // A name that is nothing but the position is kept whole.
    return cleaned.isEmpty() ? name : cleaned;
}

QString TransponderText(int transportNo, qint64 frequency, qint64 symbolRate, int polarization)
{
    // Transponder 5 at 11013 and 27500 gives "TP5 (11013 MHz,27500 KS," then PolarizationText's
    // text and ")".
    return u"TP"_s + QString::number(transportNo) + u" ("_s + rightAligned(frequency) + u" MHz,"_s
        + rightAligned(symbolRate) + u" KS,"_s + PolarizationText(polarization) + u")"_s;
}

NodeKey ParseKey(const QString &key)
{
    // Exactly four digits after S, with an optional transponder part.
    static const QRegularExpression pattern(u"^S(\\d{4})(?:TP(\\d+))?$"_s);
    const QRegularExpressionMatch match = pattern.match(key);
    // A default NodeKey is Root, with longitude and transportNo both -1.
    if (!match.hasMatch())
        return {};
    NodeKey node;
    node.longitude = match.captured(1).toInt();
    // "S0130TP5" gives Transponder with longitude 130 and transportNo 5; "S0130" gives Satellite.
    if (!match.captured(2).isEmpty()) {
        node.kind = NodeKey::Transponder;
        node.transportNo = match.captured(2).toInt();
    } else {
        node.kind = NodeKey::Satellite;
    }
    return node;
}

} // namespace channel
