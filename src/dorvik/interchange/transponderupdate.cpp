// SPDX-License-Identifier: GPL-3.0-or-later
#include "transponderupdate.h"

#include "container/qmrdb.h"
#include "editor/channeledits.h"
#include "editor/transponderedits.h"
#include "interchange/lamedbfile.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <numeric>
#include <utility>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace interchange {

namespace {

// A transponder of the database at one position. Here channels is the number of SatService rows on
// it, which decides between InUse and Removed when the list has no match for it.
struct Ours {
    int transportNo;
    int frequency;
    int symbolRate;
    int polarization;
    int channels;
};

// Any value but 1 prints as V, in line with the header's 0 vertical, 1 horizontal.
QString polarizationLetter(int polarization)
{
    return polarization == 1 ? u"H"_s : u"V"_s;
}

// tuning(11362, 0, 22000) gives "11362 V 22000", the form text() uses for both the old and the new
// values.
QString tuning(int frequency, int polarization, int symbolRate)
{
    return u"%1 %2 %3"_s.arg(frequency).arg(polarizationLetter(polarization)).arg(symbolRate);
}

// The list's transponders of one position, each frequency and polarisation
// once (lists name some twice, and a satellite can appear twice).
QList<satellitesxml::Transponder> theirsAt(const QList<satellitesxml::Satellite> &list, int longitude)
{
    QList<satellitesxml::Transponder> out;
    QSet<qint64> seen;
    for (const satellitesxml::Satellite &sat : list) {
        if (sat.longitude != longitude)
            continue;
        for (const satellitesxml::Transponder &t : sat.transponders)
            if (!seen.contains(qint64(t.frequency) * 2 + t.polarization)) {
                seen.insert(qint64(t.frequency) * 2 + t.polarization);
                out.append(t);
            }
    }
    return out;
}

// Pairs ours with theirs: the closest frequencies of the same polarisation
// first, each transponder at most once. pairOf[i] is the index in theirs of
// our transponder i, or -1.
QList<qsizetype> pairUp(const QList<Ours> &ours, const QList<satellitesxml::Transponder> &theirs)
{
    // One possible pairing inside the tolerance, with distance the absolute frequency difference.
    struct Candidate {
        int distance;
        qsizetype our;
        qsizetype their;
    };
    // Theirs by polarisation and frequency, so that each of ours looks only
    // at those within the tolerance (a satellite can have thousands).
    QList<qsizetype> sorted(theirs.size());
    // sorted holds indices into theirs, so theirs keeps its order and pairOf can still name its
    // entries.
    std::iota(sorted.begin(), sorted.end(), 0);
    const auto key = [&](qsizetype j) { return std::pair(theirs[j].polarization, theirs[j].frequency); };
    std::stable_sort(sorted.begin(), sorted.end(), [&](qsizetype a, qsizetype b) { return key(a) < key(b); });
    QList<Candidate> candidates;
    for (qsizetype i = 0; i < ours.size(); ++i) {
        // Pairs compare polarisation first, so the range from lower_bound up to (polarisation,
        // frequency + tolerance) holds only the same polarisation. With a tolerance of 2, ours at
        // 11362 V collects theirs from 11360 to 11364 V.
        const std::pair from(ours[i].polarization, ours[i].frequency - kFrequencyTolerance);
        auto it = std::lower_bound(sorted.cbegin(), sorted.cend(), from,
                                   [&](qsizetype j, const std::pair<int, int> &k) { return key(j) < k; });
        for (; it != sorted.cend() && key(*it) <= std::pair(ours[i].polarization, ours[i].frequency + kFrequencyTolerance);
             ++it)
            candidates.append({std::abs(ours[i].frequency - theirs[*it].frequency), i, *it});
    }
    // Pairing is greedy, nearest first. The stable sort leaves equal distances in the order of
    // ours. Example: ours 11360 and 11363, theirs 11362. Distances are 2 and 1, so 11363 takes it
    // and 11360 stays unpaired.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) { return a.distance < b.distance; });
    QList<qsizetype> pairOf(ours.size(), -1);
    QList<bool> taken(theirs.size(), false);
    // A candidate counts only while both its transponders are still free, so each is used at most
    // once.
    for (const Candidate &c : candidates)
        if (pairOf[c.our] < 0 && !taken[c.their]) {
            pairOf[c.our] = c.their;
            taken[c.their] = true;
        }
    return pairOf;
}

void compare(TransponderPlan &plan, int longitude, const QString &name, const QList<Ours> &ours,
             const QList<satellitesxml::Transponder> &theirs)
{
    // Every one of ours gets a change unless its partner has the same frequency and symbol rate.
    // Polarisation always agrees, because pairUp matches only within one polarisation. Each of
    // theirs that is left over becomes Added.
    const QList<qsizetype> pairOf = pairUp(ours, theirs);
    QList<bool> paired(theirs.size(), false);
    for (qsizetype i = 0; i < ours.size(); ++i) {
        const Ours &o = ours[i];
        TransponderChange change;
        change.longitude = longitude;
        change.satellite = name;
        change.transportNo = o.transportNo;
        change.frequency = o.frequency;
        change.symbolRate = o.symbolRate;
        change.polarization = o.polarization;
        if (pairOf[i] >= 0) {
            const satellitesxml::Transponder &t = theirs[pairOf[i]];
            paired[pairOf[i]] = true;
            // A pair within the tolerance but with a different frequency, such as 11361 against
            // 11362, is still Changed.
            if (t.frequency == o.frequency && t.symbolRate == o.symbolRate)
                continue;
            change.kind = TransponderChange::Changed;
            change.newFrequency = t.frequency;
            change.newSymbolRate = t.symbolRate;
        } else {
            // Unpaired: with channels on it the transponder is only a warning, since removing it
            // would take those channels too.
            change.kind = o.channels > 0 ? TransponderChange::InUse : TransponderChange::Removed;
            change.channels = o.channels;
        }
        plan.changes.append(change);
    }
    QList<satellitesxml::Transponder> added;
    for (qsizetype j = 0; j < theirs.size(); ++j)
        if (!paired[j])
            added.append(theirs[j]);
    // Added changes come in frequency order, then polarisation, not in the list's order. Their
    // transportNo stays 0, and ApplyTransponderUpdate numbers them.
    std::stable_sort(added.begin(), added.end(), [](const auto &a, const auto &b) {
        return a.frequency != b.frequency ? a.frequency < b.frequency : a.polarization < b.polarization;
    });
    for (const satellitesxml::Transponder &t : added) {
        TransponderChange change;
        change.kind = TransponderChange::Added;
        change.longitude = longitude;
        change.satellite = name;
        change.frequency = t.frequency;
        change.symbolRate = t.symbolRate;
        change.polarization = t.polarization;
        change.dvbS2 = t.dvbS2;
        plan.changes.append(change);
    }
}

} // namespace

QString TransponderChange::text() const
{
    // Satellites are often named after their position already.
    QString name = channel::NameWithoutPosition(longitude, satellite).trimmed();
    // The position is printed first, so a name that is only the position is dropped and not shown
    // twice.
    if (name == lamedb::positionName(longitude))
        name.clear();
    const QString where = lamedb::positionName(longitude) + (name.isEmpty() ? QString() : u' ' + name) + u": "_s;
    const QString ours = u"TP%1 "_s.arg(transportNo) + tuning(frequency, polarization, symbolRate);
    switch (kind) {
    case Changed:
        return where + ours + u" -> "_s + tuning(newFrequency, polarization, newSymbolRate);
    case Added:
        return where + u"new "_s + tuning(frequency, polarization, symbolRate) + (dvbS2 ? u" (DVB-S2)"_s : QString());
    case Removed:
        return where + ours + u" is not in the list any more"_s;
    case InUse:
        return where + ours + u" is not in the list any more, but %1 channel(s) are on it: kept"_s.arg(channels);
    }
    // Reached only when kind holds a value outside the enum.
    return where;
}

TransponderPlan PlanTransponderUpdate(Store &store, const QList<satellitesxml::Satellite> &list,
                                      const QList<int> &longitudes)
{
    TransponderPlan plan;
    QList<QPair<int, QString>> satellites;
    QHash<int, QList<Ours>> ours;
    QSqlQuery query(store.database());
    query.setForwardOnly(true);
    // Satellites come in SatNo order, and the plan's changes follow that order.
    bool read = query.exec(u"SELECT Longitude, SatName FROM SatNetwork ORDER BY SatNo, Longitude"_s);
    while (read && query.next())
        satellites.append({query.value(0).toInt(), query.value(1).toString()});
    // The second query runs only when the first succeeded. It reuses the same QSqlQuery, so
    // lastError reports whichever query failed.
    read = read
        && query.exec(u"SELECT t.Longitude, t.TransportNo, t.Frequency, t.SymbolRate, t.Polarization, "
                      u"(SELECT COUNT(*) FROM SatService s WHERE s.Longitude=t.Longitude "
                      u"AND s.TransportNo=t.TransportNo) FROM SatTransponder t ORDER BY t.Longitude, t.TransportNo"_s);
    while (read && query.next())
        ours[query.value(0).toInt()].append({query.value(1).toInt(), query.value(2).toInt(), query.value(3).toInt(),
                                             query.value(4).toInt(), query.value(5).toInt()});
    // Any failed read returns a plan with no changes and only this note.
    if (!read) {
        plan.notes << u"The database cannot be read: "_s + query.lastError().text();
        return plan;
    }

    QSet<int> inList;
    for (const satellitesxml::Satellite &sat : list)
        inList.insert(sat.longitude);
    QSet<int> inDatabase;
    for (const auto &[longitude, name] : satellites)
        inDatabase.insert(longitude);
    // Notes cover only positions asked for. With an empty longitudes list there are none.
    for (int longitude : longitudes) {
        if (!inDatabase.contains(longitude))
            plan.notes << lamedb::positionName(longitude) + u": no satellite there in the database"_s;
        else if (!inList.contains(longitude))
            plan.notes << lamedb::positionName(longitude) + u": no satellite there in the list"_s;
    }
    // A position in the list but not in the database is skipped. One in the database with no
    // transponders gets an empty list from ours.value, so every transponder of theirs is Added.
    for (const auto &[longitude, name] : satellites) {
        if (!inList.contains(longitude) || (!longitudes.isEmpty() && !longitudes.contains(longitude)))
            continue;
        ++plan.satellitesCompared;
        compare(plan, longitude, name, ours.value(longitude), theirsAt(list, longitude));
    }
    return plan;
}

QString TransponderUpdateReport::summary() const
{
    // A refusal takes precedence over a failure, and both take precedence over the counts. The
    // kept line appears only when nonzero.
    if (!refused.isEmpty())
        return refused;
    if (failed)
        return u"The transponders were not updated: "_s + failed->text();
    QString text = u"%1 transponder(s) changed, %2 added, %3 removed."_s.arg(changed).arg(added).arg(removed);
    if (kept)
        text += u"\n%1 transponder(s) kept because channels are on them now."_s.arg(kept);
    return text;
}

TransponderUpdateReport ApplyTransponderUpdate(Store &store, const QList<TransponderChange> &changes)
{
    TransponderUpdateReport report;
    // InUse changes are counted by no check here and handled by no step below, so they pass
    // unused.
    const auto count = [&](TransponderChange::Kind kind) {
        return int(std::count_if(changes.cbegin(), changes.cend(),
                                 [kind](const TransponderChange &c) { return c.kind == kind; }));
    };
    const std::optional<QVariant> present = store.scalar(u"SELECT COUNT(*) FROM SatTransponder"_s);
    if (!present) {
        report.failed = SqlError{u"0"_s, u"The transponders cannot be counted."_s};
        return report;
    }
    // The estimate runs before anything is written. Example: 500 present, 3 removals and 10
    // additions gives 507. That figure is checked against QMRGetMaximumTransports(0).
    const int needed = present->toInt() - count(TransponderChange::Removed) + count(TransponderChange::Added);
    if (needed > QMRGetMaximumTransports(0)) {
        report.refused = u"The database holds at most %1 transponders; with these changes it would hold %2. "
                         u"Nothing was changed."_s.arg(QMRGetMaximumTransports(0))
                             .arg(needed);
        return report;
    }

    // Every early return below leaves commit uncalled.
    Store::Transaction transaction(store);
    // Changes name transponders by their numbers as they are now, so they
    // go first; removals renumber; additions go after the last number.
    for (const TransponderChange &c : changes) {
        // Changed goes first because it names transponders by the numbers they have before the
        // removals renumber them.
        if (c.kind != TransponderChange::Changed)
            continue;
        if ((report.failed = store.exec(u"UPDATE SatTransponder SET Frequency=?, SymbolRate=? "
                                        u"WHERE Longitude=? AND TransportNo=?"_s,
                                        {c.newFrequency, c.newSymbolRate, c.longitude, c.transportNo})))
            return report;
        ++report.changed;
    }
    QList<transponder::Key> removals;
    for (const TransponderChange &c : changes) {
        if (c.kind != TransponderChange::Removed)
            continue;
        // Removing a transponder takes its channels with it: never one that
        // has any, whatever the plan said.
        const std::optional<QVariant> channels = store.scalar(
            u"SELECT COUNT(*) FROM SatService WHERE Longitude=? AND TransportNo=?"_s, {c.longitude, c.transportNo});
        // A count that cannot be read also keeps the transponder.
        if (!channels || channels->toInt() > 0) {
            ++report.kept;
            continue;
        }
        removals.append({c.longitude, c.transportNo});
    }
    if (!removals.isEmpty()) {
        // All removals go to transponder::Remove in one call, and removed counts only those
        // passed.
        if ((report.failed = transponder::Remove(store, removals)))
            return report;
        report.removed = int(removals.size());
    }
    for (const TransponderChange &c : changes) {
        if (c.kind != TransponderChange::Added)
            continue;
        // The highest number is read again for each addition, so several additions at one position
        // get consecutive numbers. With a highest of 40 they become 41, then 42. A position with
        // no transponders gets 1, because IFNULL turns the empty MAX into 0.
        const std::optional<QVariant> highest = store.scalar(
            u"SELECT IFNULL(MAX(TransportNo),0) FROM SatTransponder WHERE Longitude=?"_s, {c.longitude});
        if (!highest) {
            report.failed = SqlError{u"0"_s, u"The transponders cannot be counted."_s};
            return report;
        }
        if ((report.failed = transponder::Add(store, c.longitude, highest->toInt() + 1, c.frequency, c.symbolRate,
                                              c.polarization)))
            return report;
        ++report.added;
    }
    // After a failed commit the counts are cleared, so the report shows nothing as done.
    if (!transaction.commit()) {
        report = {};
        report.failed = SqlError{u"0"_s, u"The changes could not be committed."_s};
    }
    return report;
}

} // namespace interchange
