// SPDX-License-Identifier: GPL-3.0-or-later
#include "networkedits.h"

#include "container/qmrdb.h"
#include "store/maintenance.h"
#include "store/valuetables.h"

#include <QSqlQuery>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace network {

namespace {

// Runs the statements in the given order inside one transaction. The first statement that fails
// returns its status before commit is reached. A failed commit gives an error with code "0". An
// empty list only commits.
SqlStatus runAll(Store &store, const QList<std::pair<QString, QVariantList>> &statements)
{
    Store::Transaction transaction(store);
    for (const auto &[sql, values] : statements)
        if (SqlStatus failed = store.exec(sql, values))
            return failed;
    if (!transaction.commit())
        return SqlError{u"0"_s, u"The changes could not be committed."_s};
    return std::nullopt;
}

// toLongLong accepts a sign, so this also rejects a leading '+' or '-' and any space. Only plain
// digit strings pass: "-3" parses but gives false. *value is written even when the result is
// false.
bool isWholeNumber(const QString &text, qint64 *value)
{
    bool ok = false;
    *value = text.toLongLong(&ok);
    return ok && !text.startsWith(u'+') && !text.startsWith(u'-') && !text.contains(u' ');
}

} // namespace

std::optional<DisplayRows> ReadDisplay(Store &store, const QString &orderBy)
{
    return ReadDisplayRows(store, u"tmpNetwork"_s, orderBy);
}

SqlStatus WriteDisplay(Store &store, qint64 rowid, const QString &field, const QString &text)
{
    return WriteDisplayCell(store, u"tmpNetwork"_s, field, rowid, text);
}

QString CleanName(const QString &name)
{
    // Other tools of the receiver's world put names into SQL text: an
    // apostrophe or a double quote would break them.
    QString clean = name;
    // The quotes go before the cut, so the 16 characters kept are counted without them: a
    // 17-character name with one apostrophe keeps all 16 others.
    clean.remove(u'\'').remove(u'"');
    return clean.left(kNameLength);
}

// The LNB columns show "---" for any text that decodes to 0: "9750" shows "9750", but "abc" or ""
// shows "---". A motor position above 32 shows "0". DiSEqC_Toneburst falls to the whole-number
// rule of CodeOf, so "x" shows "0".
QString ShownText(int column, const QString &typed)
{
    switch (column) {
    case SatName:
        return CleanName(typed);
    case LNB:
    case LNB_Hi: {
        const int value = CodeOf(column, typed);
        return value == 0 ? u"---"_s : QString::number(value);
    }
    case MotorPosition: {
        const int value = CodeOf(column, typed);
        return QString::number(value > kHighestMotorPosition ? 0 : value);
    }
    case DiSEqC_Toneburst:
        return QString::number(CodeOf(column, typed));
    default:
        return typed;
    }
}

SqlStatus RefillDisplay(Store &store, int switchType)
{
    // With a DiSEqC switch an unknown LNB type must show as such; otherwise
    // it stays empty as it always has.
    const QString lnbType = switchType == 1
        ? u"iif(LNBType=0,'C',iif(LNBType=1,'Ku',iif(LNBType=2,'Universal','Unknown'))),"_s
        : u"iif(LNBType=0,'C',iif(LNBType=1,'Ku',iif(LNBType=2,'Universal',NULL))),"_s;
    // DiSEqCText in SQL: a value the grid has no word for shows as itself,
    // so that a row update reads back the value that is stored.
    const QString diseqc = switchType == kSwitchMotor
        ? u"iif(DiSEqC=0,'OFF',CAST(DiSEqC AS TEXT)),"_s
        : u"iif(DiSEqC=0,'OFF',iif(DiSEqC BETWEEN 1 AND 4,'LNB'||DiSEqC,CAST(DiSEqC AS TEXT))),"_s;
    // The LNB power texts are those of values::aLNBPower(), so that the row update
    // reads back the code it came from.
    const QString sql =
        u"INSERT INTO tmpNetwork (SatNo,Longitude,SatName,LNBPower,LNBType,LNB,LNB_Hi,\"22KTone\",DiSEqC,"
        u"Control12V,MotorPosition,DiSEqC_Toneburst,ToneBurst) SELECT SatNo,Longitude,SatName,"
        u"iif(LNBPower=0,'System',iif(LNBPower=1,'OFF',iif(LNBPower=2,'13/18V',iif(LNBPower=3,'18V','13V')))),"_s
        + lnbType
        + u"iif(LNB=0,'---',LNB),iif(LNB_Hi=0,'---',LNB_Hi),iif(\"22KTone\"=0,'OFF','ON'),"_s + diseqc
        + u"iif(Control12V=0,'OFF','ON'),MotorPosition,DiSEqC_Toneburst,iif(ToneBurst=0,'OFF','ON') "
          u"FROM SatNetwork"_s;
    // The DELETE runs before the INSERT in the same transaction, so the rows are replaced, not
    // added to. LNBPower codes above 3 all show '13V'. DiSEqC 3 shows 'LNB3' outside Motor mode
    // and '3' in it.
    return runAll(store, {{u"DELETE FROM tmpNetwork"_s, {}}, {sql, {}}});
}

int CodeOf(int column, const QString &text)
{
    switch (column) {
    case LNBPower:
        return LNBPowerCode(text);
    case LNBType:
        return LNBTypeCode(text);
    case Tone22K:
        return OnOff1Code(text);
    case DiSEqC: {
        // A set number (Motor mode) or a value shown as itself.
        qint64 value = 0;
        // A plain number up to kHighestDiSEqC is kept, and a larger one becomes 0: "5" gives 5,
        // "12" gives 0. A word such as "LNB2" goes to the value-table lookup.
        if (isWholeNumber(text.trimmed(), &value))
            return value <= kHighestDiSEqC ? static_cast<int>(value) : 0;
        return DiSEqCCode(text);
    }
    case Control12V:
    case ToneBurst:
        return OnOffCode(text);
    default: {
        qint64 value = 0;
        // "---" and "" both fail the whole-number check and give 0.
        return isWholeNumber(text.trimmed(), &value) ? static_cast<int>(value) : 0;
    }
    }
}

QStringList ChoicesOf(int column, int switchType)
{
    switch (column) {
    case LNBPower:
        return values::aLNBPower();
    case LNBType:
        return values::aLNBType();
    case LNB:
        return values::aLNBLow();
    case LNB_Hi:
        return values::aLNBHigh();
    case Tone22K:
        return values::aOnOff1();
    case DiSEqC:
        // In Motor mode the list is "OFF", then "1" to "7". These are the texts DiSEqCText gives
        // in that mode, so each choice reads back as its set.
        if (switchType == kSwitchMotor) {
            QStringList sets{u"OFF"_s};
            for (int set = 1; set <= kMotorSets; ++set)
                sets << QString::number(set);
            return sets;
        }
        return values::aDiSEqC();
    case Control12V:
        return values::aOnOff3();
    case DiSEqC_Toneburst:
        // Shown, typed and stored as the number: an OFF/ON list here would
        // decode a typed 0 as ON.
        return {u"0"_s, u"1"_s};
    case ToneBurst:
        return values::aOnOff2();
    default:
        return {};
    }
}

bool IsDropDownOnly(int column)
{
    // These columns and those of HasDropDown never overlap. SatNo, Longitude, SatName and
    // MotorPosition are in neither.
    return column == LNBPower || column == LNBType || column == Tone22K || column == DiSEqC
        || column == Control12V || column == ToneBurst;
}

bool HasDropDown(int column)
{
    return column == LNB || column == LNB_Hi || column == DiSEqC_Toneburst;
}

bool AcceptsStartKey(int column, QChar key)
{
    switch (column) {
    case SatName:
        return true;
    case LNB:
    case LNB_Hi:
    case MotorPosition:
        // A null key (the mouse) is no digit, so it starts an edit only in SatName.
        return key >= u'0' && key <= u'9';
    case DiSEqC_Toneburst:
        return key == u'0' || key == u'1';
    default:
        return false;
    }
}

bool AcceptsText(int column, const QString &text)
{
    // Quotes are rejected in every column before anything else. An empty text then passes in each
    // column except SatName, so a cell can be emptied while typing.
    if (text.contains(u'\'') || text.contains(u'"'))
        return false;
    if (column == SatName)
        return text.size() <= kNameLength;
    if (text.isEmpty())
        return true;
    qint64 value = 0;
    switch (column) {
    case LNB:
    case LNB_Hi:
        // "+5" and "65536" are both rejected; "---" and "0" to "65535" pass.
        return (text == u"---"_s) || (isWholeNumber(text, &value) && value <= 65535);
    case MotorPosition:
        return isWholeNumber(text, &value) && value <= kHighestMotorPosition;
    case DiSEqC_Toneburst:
        return isWholeNumber(text, &value) && value <= 1;
    default:
        return true;
    }
}

SqlStatus UpdateColumn(Store &store, int longitude, int column, const QString &oldText, const QString &newText)
{
    // The texts are compared, not their codes: "09750" against "9750" still writes, although both
    // give 9750.
    if (oldText == newText)
        return std::nullopt;
    if (column == SatName)
        return store.exec(u"UPDATE SatNetwork SET SatName=? WHERE Longitude=?"_s, {CleanName(newText), longitude});

    // The satellite's field, and the copy each of its transponders holds.
    QString field;
    QString copy;
    // A column named only in field is written to the satellite alone. LNB also goes to each
    // transponder's LocalFrequency, and 22KTone to Tone22K. SatNo, Longitude and other columns
    // write nothing and report success. The field names come only from these literals; the value
    // and the longitude are bound.
    switch (column) {
    case LNBPower:
        field = u"LNBPower"_s;
        break;
    case LNBType:
        field = u"LNBType"_s;
        break;
    case LNB:
        field = u"LNB"_s;
        copy = u"LocalFrequency"_s;
        break;
    case LNB_Hi:
        field = u"LNB_Hi"_s;
        break;
    case Tone22K:
        field = u"\"22KTone\""_s;
        copy = u"Tone22K"_s;
        break;
    case DiSEqC:
        field = copy = u"DiSEqC"_s;
        break;
    case Control12V:
        field = copy = u"Control12V"_s;
        break;
    case MotorPosition:
        field = u"MotorPosition"_s;
        break;
    case DiSEqC_Toneburst:
        field = copy = u"DiSEqC_Toneburst"_s;
        break;
    case ToneBurst:
        field = copy = u"ToneBurst"_s;
        break;
    default:
        return std::nullopt;
    }
    int value = CodeOf(column, newText);
    // Same rule as ShownText: a stored position above 32 becomes 0.
    if (column == MotorPosition && value > kHighestMotorPosition)
        value = 0;
    QList<std::pair<QString, QVariantList>> statements{
        {u"UPDATE SatNetwork SET "_s + field + u"=? WHERE Longitude=?"_s, {value, longitude}}};
    if (!copy.isEmpty())
        statements.append({u"UPDATE SatTransponder SET "_s + copy + u"=? WHERE Longitude=?"_s, {value, longitude}});
    // The satellite and transponder updates commit together or not at all.
    return runAll(store, statements);
}

SqlStatus UpdateRow(Store &store, const QStringList &cells, int switchType)
{
    // The row is refused unless it has at least ColumnCount cells.
    if (cells.size() < ColumnCount)
        return SqlError{u"0"_s, u"The row is incomplete."_s};
    int motor = CodeOf(MotorPosition, cells[MotorPosition]);
    if (motor > kHighestMotorPosition)
        motor = 0;
    // The DiSEqC cell is written only when it no longer shows the stored
    // value: an edit of another column must never change it (a motor set
    // has no word in the DiSEqC list and would come back as 0).
    const int longitude = CodeOf(Longitude, cells[Longitude]);
    const std::optional<QVariant> stored =
        store.scalar(u"SELECT DiSEqC FROM SatNetwork WHERE Longitude=?"_s, {longitude});
    int diseqc = CodeOf(DiSEqC, cells[DiSEqC]);
    // If the stored value is 9, the cell shows "9", and CodeOf would give 0 because 9 is above
    // kHighestDiSEqC. Since DiSEqCText(9) equals the cell, 9 is kept. When the read fails or is
    // NULL, the cell is decoded.
    if (stored && !stored->isNull() && DiSEqCText(stored->toInt(), switchType) == cells[DiSEqC])
        diseqc = stored->toInt();
    return store.exec(u"UPDATE SatNetwork SET LNBPower=?,LNBType=?,LNB=?,LNB_Hi=?,\"22KTone\"=?,DiSEqC=?,"
                      u"Control12V=?,MotorPosition=?,DiSEqC_Toneburst=?,ToneBurst=? WHERE Longitude=?"_s,
                      {CodeOf(LNBPower, cells[LNBPower]), CodeOf(LNBType, cells[LNBType]), CodeOf(LNB, cells[LNB]),
                       CodeOf(LNB_Hi, cells[LNB_Hi]), CodeOf(Tone22K, cells[Tone22K]),
                       diseqc, CodeOf(Control12V, cells[Control12V]), motor,
                       CodeOf(DiSEqC_Toneburst, cells[DiSEqC_Toneburst]), CodeOf(ToneBurst, cells[ToneBurst]),
                       longitude});
}

void ApplyLnbCoupling(int column, const QString &choice, QStringList &row)
{
    if (row.size() < ColumnCount)
        return;
    // A high frequency other than "---" makes the type Universal. Choosing "---" takes the type
    // from the low frequency: 5150 gives C, 11300 gives Ku, and any other value leaves the type as
    // it was.
    if (column == LNB_Hi) {
        if (choice != u"---"_s)
            row[LNBType] = u"Universal"_s;
        else if (row[LNB] == u"5150"_s)
            row[LNBType] = u"C"_s;
        else if (row[LNB] == u"11300"_s)
            row[LNBType] = u"Ku"_s;
    } else if (column == LNBType) {
        // Choosing the type sets both frequencies. Any other choice, such as "Unknown", leaves
        // them alone. Only the row's texts change; nothing is written.
        if (choice == u"C"_s) {
            row[LNB] = u"5150"_s;
            row[LNB_Hi] = u"---"_s;
        } else if (choice == u"Ku"_s) {
            row[LNB] = u"11300"_s;
            row[LNB_Hi] = u"---"_s;
        } else if (choice == u"Universal"_s) {
            row[LNB] = u"9750"_s;
            row[LNB_Hi] = u"10600"_s;
        }
    }
}

bool ListFull(Store &store)
{
    // Compares the number of satellites with the limit from QMRGetMaximumNetworks; the list counts
    // as full once it reaches that limit.
    return CountRows(store, u"FROM SatNetwork"_s) >= QMRGetMaximumNetworks(0);
}

SqlStatus Add(Store &store, int longitude, const QString &name, int *satNo)
{
    // The new satellite takes the number after the highest one. Its defaults read back through
    // RefillDisplay as power 'OFF' (1), type 'C' (0) and LNB 5150, with everything else 0.
    const int number = HighestNumber(store) + 1;
    SqlStatus failed = store.exec(
        u"INSERT INTO SatNetwork (SatNo,Longitude,SatName,LNBPower,LNBType,LNB,LNB_Hi,\"22KTone\",DiSEqC,Control12V,"
        u"MotorPosition,DiSEqC_Toneburst,ToneBurst) VALUES (?,?,?,1,0,5150,0,0,0,0,0,0,0)"_s,
        {number, longitude, CleanName(name)});
    // satNo is set only when the insert succeeded.
    if (!failed && satNo)
        *satNo = number;
    return failed;
}

SqlStatus Remove(Store &store, const QList<int> &longitudes)
{
    // Every deletion and the renumbering run in one transaction; the first failure returns before
    // commit. An empty list still renumbers.
    Store::Transaction transaction(store);
    for (int longitude : longitudes)
        if (SqlStatus failed = DeleteSatellite(store, longitude, true))
            return failed;
    if (SqlStatus failed = RenumberSatellites(store))
        return failed;
    if (!transaction.commit())
        return SqlError{u"0"_s, u"The changes could not be committed."_s};
    return std::nullopt;
}

SqlStatus Move(Store &store, int highest, int from, int to)
{
    // A number outside the list would leave a gap or a duplicate behind.
    if (from == to || from < 1 || to < 1 || from > highest || to > highest)
        return std::nullopt;
    // The moved satellite is parked at highest + 1 so that the shifted numbers never meet it.
    // Example, highest 5, from 4 to 2: 4 becomes 6, then 2 and 3 become 3 and 4, then 6 becomes 2.
    // From 2 to 4: 2 becomes 6, 3 and 4 become 2 and 3, then 6 becomes 4.
    const int parked = highest + 1;
    QList<std::pair<QString, QVariantList>> statements{
        {u"UPDATE SatNetwork SET SatNo=? WHERE SatNo=?"_s, {parked, from}}};
    if (from > to)
        statements.append({u"UPDATE SatNetwork SET SatNo=SatNo+1 WHERE SatNo>=? AND SatNo<?"_s, {to, from}});
    else
        statements.append({u"UPDATE SatNetwork SET SatNo=SatNo-1 WHERE SatNo>? AND SatNo<=?"_s, {from, to}});
    statements.append({u"UPDATE SatNetwork SET SatNo=? WHERE SatNo=?"_s, {to, parked}});
    return runAll(store, statements);
}

int HighestNumber(Store &store)
{
    return static_cast<int>(MaxValue(store, u"SatNo"_s, u"FROM SatNetwork"_s));
}

SqlStatus ClearDiSEqC(Store &store)
{
    // Both tables are cleared in one transaction.
    return runAll(store, {{u"UPDATE SatNetwork SET DiSEqC=0"_s, {}}, {u"UPDATE SatTransponder SET DiSEqC=0"_s, {}}});
}

// Examples: (0, any) gives "OFF"; (3, 1) gives "LNB3"; (3, Motor) gives "3"; (6, 1) gives "6". For
// values 0 to 7, CodeOf on DiSEqC reads each of these texts back to its value.
QString DiSEqCText(int value, int switchType)
{
    if (value == 0)
        return u"OFF"_s;
    if (switchType != kSwitchMotor && value >= 1 && value <= 4)
        return u"LNB"_s + QString::number(value);
    return QString::number(value);
}

QString MotorEntryText(int longitude, const QString &name)
{
    // The longitude is in tenths, and "%05.1f" pads it to five characters: 130 gives "(013.0 E)
    // name", and 3599 gives "(359.9 E) name".
    return u"("_s + QString::asprintf("%05.1f", longitude / 10.0) + u" E) "_s + name;
}

int LongitudeOfEntry(const QString &text)
{
    return static_cast<int>(std::lround(text.mid(1, 5).trimmed().toDouble() * 10.0));
}

namespace {

QList<MotorEntry> satellites(Store &store, const QString &sql, const QVariantList &values, QList<int> *sets = nullptr)
{
    // Values are bound in order to the "?" marks. A failed query returns an empty list, the same
    // as a query with no rows. sets grows alongside the result, so index i of each belongs to the
    // same satellite.
    QSqlQuery query(store.database());
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    QList<MotorEntry> out;
    if (!query.exec())
        return out;
    while (query.next()) {
        const int longitude = query.value(u"Longitude"_s).toInt();
        out.append({longitude, MotorEntryText(longitude, query.value(u"SatName"_s).toString())});
        if (sets)
            sets->append(query.value(u"DiSEqC"_s).toInt());
    }
    return out;
}

} // namespace

QList<MotorEntry> MotorSets(Store &store)
{
    // The list starts with seven empty entries. Each satellite with DiSEqC 1 to 7 fills index
    // value - 1, and larger values are skipped. When two satellites share a set, the later one in
    // SatNo order wins.
    QList<MotorEntry> sets(kMotorSets);
    QList<int> numbers;
    const QList<MotorEntry> placed =
        satellites(store, u"SELECT * FROM SatNetwork WHERE DiSEqC>0 ORDER BY SatNo"_s, {}, &numbers);
    for (qsizetype i = 0; i < placed.size(); ++i)
        if (numbers[i] >= 1 && numbers[i] <= kMotorSets)
            sets[numbers[i] - 1] = placed[i];
    return sets;
}

QList<MotorEntry> SelectableSatellites(Store &store, const QList<int> &except)
{
    QString sql = u"SELECT * FROM SatNetwork "_s;
    QVariantList values;
    // One "?" is added per excluded longitude, so every value stays bound: {130, 192} gives "WHERE
    // Longitude NOT IN (?,?)". With no exceptions there is no WHERE, and every satellite is
    // listed.
    if (!except.isEmpty()) {
        QStringList marks;
        for (int longitude : except) {
            marks.append(u"?"_s);
            values.append(longitude);
        }
        sql += u"WHERE Longitude NOT IN ("_s + marks.join(u',') + u")"_s;
    }
    return satellites(store, sql + u" ORDER BY Longitude"_s, values);
}

QList<int> TakenLongitudes(const QList<MotorEntry> &sets)
{
    QList<int> out;
    // Empty sets are skipped, so an index here does not tell the set number.
    for (const MotorEntry &entry : sets)
        if (!entry.text.isEmpty())
            out.append(entry.longitude);
    return out;
}

SqlStatus ApplyMotorSets(Store &store, const QList<MotorEntry> &sets)
{
    // The transponders hold a copy of their satellite's DiSEqC, as the grid
    // keeps it when the column is edited.
    QList<std::pair<QString, QVariantList>> statements{{u"UPDATE SatNetwork SET DiSEqC=0"_s, {}},
                                                       {u"UPDATE SatTransponder SET DiSEqC=0"_s, {}}};
    // After the clearing, set i + 1 goes to the satellite at index i and to its transponders.
    // Entries past kMotorSets are ignored. Everything commits together.
    for (qsizetype i = 0; i < sets.size() && i < kMotorSets; ++i) {
        if (sets[i].text.isEmpty())
            continue;
        const QVariantList values{static_cast<int>(i + 1), sets[i].longitude};
        statements.append({u"UPDATE SatNetwork SET DiSEqC=? WHERE Longitude=?"_s, values});
        statements.append({u"UPDATE SatTransponder SET DiSEqC=? WHERE Longitude=?"_s, values});
    }
    return runAll(store, statements);
}

} // namespace network
