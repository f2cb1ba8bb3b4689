// SPDX-License-Identifier: GPL-3.0-or-later
#include "transponderedits.h"

#include "container/qmrdb.h"
#include "store/maintenance.h"
#include "store/valuetables.h"

using namespace Qt::Literals::StringLiterals;

namespace transponder {

namespace {

// Accepts only the ASCII digits 0 to 9, so a sign, a space, a decimal point or any other script's
// digit makes it false; "" is false too, while "00042" is true, and the length is not limited
// here.
bool isWholeNumber(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// One error value for every failed commit; the number "0" follows the other errors raised in this
// file.
SqlError commitFailed()
{
    return SqlError{u"0"_s, u"The changes could not be committed."_s};
}

} // namespace

// Binds this page to the tmpTransport table; the sorting and reading are left to ReadDisplayRows.
std::optional<DisplayRows> ReadDisplay(Store &store, const QString &orderBy)
{
    return ReadDisplayRows(store, u"tmpTransport"_s, orderBy);
}

SqlStatus WriteDisplay(Store &store, qint64 rowid, const QString &field, const QString &text)
{
    // Same as ReadDisplay: only the table name is fixed here, and rowid picks the display row to
    // change.
    return WriteDisplayCell(store, u"tmpTransport"_s, field, rowid, text);
}

// Bounds are exclusive: 10700 and 4200 both give "Unknown", 10701 gives "Ku" and 4199 gives "C",
// the same split the iif in RefillDisplay applies in SQL.
QString BandOf(qint64 frequency)
{
    if (frequency > 10700)
        return u"Ku"_s;
    if (frequency < 4200)
        return u"C"_s;
    return u"Unknown"_s;
}

SqlStatus RefillDisplay(Store &store, std::optional<int> longitude)
{
    // Delete and insert share one transaction, so a failed insert returns before commit and the
    // emptied table is not committed on its own.
    Store::Transaction transaction(store);
    if (SqlStatus failed = store.exec(u"DELETE FROM tmpTransport"_s))
        return failed;
    // Polarization code 0 is shown as "Vertical" and any other code as "Horizontal".
    QString sql = u"INSERT INTO tmpTransport (Longitude,TransportNo,Frequency,SymbolRate,Polarization,Band,OrgNID,TPID) "
                  u"SELECT Longitude,TransportNo,Frequency,SymbolRate,iif(Polarization=0,'Vertical','Horizontal'), "
                  u"iif(Frequency>10700,'Ku',iif(Frequency<4200,'C','Unknown')), OrgNID,TPID FROM SatTransponder"_s;
    QVariantList values;
    // Without a longitude no WHERE is added and every satellite's transponders are copied; the
    // longitude itself goes in as a bound value.
    if (longitude) {
        sql += u" WHERE Longitude=?"_s;
        values.append(*longitude);
    }
    if (SqlStatus failed = store.exec(sql, values))
        return failed;
    if (!transaction.commit())
        return commitFailed();
    return std::nullopt;
}

bool IsDropDownOnly(int column)
{
    // Polarization is the only column edited through a closed list, and ChoicesOf gives that list
    // only for it.
    return column == Polarization;
}

QStringList ChoicesOf(int column)
{
    return column == Polarization ? values::aPolarization() : QStringList();
}

bool IsEditable(int column)
{
    // Longitude and TransportNo form the key of a row and Band is derived from Frequency, so none
    // of the three can be edited.
    return column == Frequency || column == SymbolRate || column == Polarization || column == OrgNID
        || column == TPID;
}

bool AcceptsText(int column, const QString &text)
{
    if (column == Polarization)
        return true;
    // Empty text passes so the user can clear a cell while typing; the digit limit is
    // kNumberLength, so "12345" passes and "123456" is taken back.
    return text.isEmpty() || (isWholeNumber(text) && text.size() <= kNumberLength);
}

SqlStatus UpdateColumn(Store &store, int longitude, int number, int column, const QString &text)
{
    // Only names chosen by the switch are joined into the SQL text; the caller's text reaches the
    // statement only as a bound value.
    QString field;
    switch (column) {
    case Frequency:
        field = u"Frequency"_s;
        break;
    case SymbolRate:
        field = u"SymbolRate"_s;
        break;
    case Polarization:
        return store.exec(u"UPDATE SatTransponder SET Polarization=? WHERE Longitude=? AND TransportNo=?"_s,
                          {PolarizationCode(text), longitude, number});
    case OrgNID:
        field = u"OrgNID"_s;
        break;
    case TPID:
        field = u"TPID"_s;
        break;
    default:
        // A column that is not editable writes nothing and reports success.
        return std::nullopt;
    }
    // An empty cell would store NULL, which the saver cannot write.
    if (!isWholeNumber(text))
        return SqlError{u"0"_s, u"A whole number is expected."_s};
    return store.exec(u"UPDATE SatTransponder SET "_s + field + u"=? WHERE Longitude=? AND TransportNo=?"_s,
                      {text.toLongLong(), longitude, number});
}

SqlStatus UpdateRow(Store &store, const QStringList &cells)
{
    // Fewer than ColumnCount cells would make the indexing below go past the list, so such a row
    // is refused before anything else.
    if (cells.size() < ColumnCount)
        return SqlError{u"0"_s, u"The row is incomplete."_s};
    // All four numeric cells are checked before the one UPDATE, so a bad cell leaves the whole row
    // unwritten.
    for (int column : {Frequency, SymbolRate, OrgNID, TPID})
        if (!isWholeNumber(cells[column]))
            return SqlError{u"0"_s, u"A whole number is expected."_s};
    return store.exec(u"UPDATE SatTransponder SET Frequency=?,SymbolRate=?,Polarization=?,OrgNID=?,TPID=? "
                      u"WHERE Longitude=? AND TransportNo=?"_s,
                      {cells[Frequency].toLongLong(), cells[SymbolRate].toLongLong(),
                       PolarizationCode(cells[Polarization]), cells[OrgNID].toLongLong(), cells[TPID].toLongLong(),
                       cells[Longitude].toInt(), cells[TransportNo].toInt()});
}

bool ListFull(Store &store)
{
    // Counts the transponders of all satellites together, not those of one satellite, against the
    // limit QMRGetMaximumTransports gives.
    return CountRows(store, u"FROM SatTransponder"_s) >= QMRGetMaximumTransports(0);
}

SqlStatus Add(Store &store, int longitude, int number, int frequency, int symbolRate, int polarization)
{
    // Each call reads one column of the satellite's row; the satellite's 22KTone column fills
    // Tone22K and its LNB column fills LocalFrequency.
    const auto field = [&](const QString &column) { return SatelliteField(store, longitude, column).toInt(); };
    // OrgNID and TPID start at 0 as literals, leaving 11 placeholders that match the 11 values in
    // order.
    return store.exec(u"INSERT INTO SatTransponder (Longitude,TransportNo,Frequency,SymbolRate,Polarization,"
                      u"Control12V,Tone22K,DiSEqC,DiSEqC_Toneburst,ToneBurst,OrgNID,TPID,LocalFrequency) "
                      u"VALUES (?,?,?,?,?,?,?,?,?,?,0,0,?)"_s,
                      {longitude, number, frequency, symbolRate, polarization, field(u"Control12V"_s),
                       field(u"22KTone"_s), field(u"DiSEqC"_s), field(u"DiSEqC_Toneburst"_s),
                       field(u"ToneBurst"_s), field(u"LNB"_s)});
}

SqlStatus Remove(Store &store, const QList<Key> &keys)
{
    Store::Transaction transaction(store);
    // Each longitude is kept once: keys (130,2), (130,5) and (192,1) give touched = {130, 192}, so
    // each satellite is renumbered once.
    QList<int> touched;
    for (const Key &key : keys) {
        if (SqlStatus failed = DeleteTransponder(store, key.longitude, key.number))
            return failed;
        if (!touched.contains(key.longitude))
            touched.append(key.longitude);
    }
    // Rows of several satellites can be selected at once in the list of
    // all transponders: each of them needs its numbers closed up.
    for (int longitude : touched)
        if (SqlStatus failed = RenumberTransponders(store, longitude))
            return failed;
    if (!transaction.commit())
        return commitFailed();
    return std::nullopt;
}

SqlStatus Clear(Store &store, int longitude)
{
    Store::Transaction transaction(store);
    // Deletes the satellite's transponders inside the transaction; the channel numbers are then
    // renumbered across the store in the same transaction.
    if (SqlStatus failed = DeleteSatellite(store, longitude, false))
        return failed;
    if (SqlStatus failed = RenumberChannels(store))
        return failed;
    if (!transaction.commit())
        return commitFailed();
    return std::nullopt;
}

} // namespace transponder
