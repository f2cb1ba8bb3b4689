// SPDX-License-Identifier: GPL-3.0-or-later
#include "checkfixes.h"

#include "store/maintenance.h"

#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace dbcheck {

namespace {

// A removed channel takes its favourite entries along, unless another
// channel still has its number (then the entries are that one's).
SqlStatus removeService(Store &store, qint64 rowid)
{
    // First, the favourite entries with the removed channel's type and number go, but only when no
    // other row in SatService has that type and number. This must run before the channel's own
    // delete, since afterwards the first EXISTS could no longer find it.
    if (SqlStatus failed = store.exec(
            u"DELETE FROM FavoriteListMember WHERE EXISTS (SELECT 1 FROM SatService s WHERE s.rowid=? AND "
            u"s.ServiceType=FavoriteListMember.ServiceType AND s.ChannelNo=FavoriteListMember.ChannelNo) AND NOT "
            u"EXISTS (SELECT 1 FROM SatService o WHERE o.rowid<>? AND o.ServiceType=FavoriteListMember.ServiceType "
            u"AND o.ChannelNo=FavoriteListMember.ChannelNo)"_s,
            {rowid, rowid}))
        return failed;
    // If the favourites delete fails, its failure is returned and the channel is left in place.
    return store.exec(u"DELETE FROM SatService WHERE rowid=?"_s, {rowid});
}

SqlStatus removeTransponder(Store &store, const Target &target, QSet<int> &renumber)
{
    // Both counts are taken before anything is deleted. twins includes the target itself, so 1
    // means it is the only transponder with that longitude and number.
    const int services = CountRows(store, u"FROM SatService WHERE Longitude=? AND TransportNo=?"_s,
                                   {target.longitude, target.transportNo});
    const int twins = CountRows(store, u"FROM SatTransponder WHERE Longitude=? AND TransportNo=?"_s,
                                {target.longitude, target.transportNo});
    // A longitude whose transponders lose one is queued for renumbering after the round.
    if (twins > 0)
        renumber.insert(target.longitude);
    // Another transponder with the same number keeps the channels.
    if (services > 0 && twins == 1)
        return DeleteTransponder(store, target.longitude, target.transportNo);
    // This deletes the one row only. For example, when two transponders share number 5, removing
    // one by rowid leaves the channels with the other.
    return store.exec(u"DELETE FROM SatTransponder WHERE rowid=?"_s, {target.rowid});
}

// One round: the entries and rows first, the numbers after, so that the
// renumbering sees what is left.
FixOutcome applyRound(Store &store, const QList<Problem> &problems)
{
    FixOutcome outcome;
    // numbering counts only RenumberChannels problems, for the summary line. Removed channels also
    // set renumberChannels but add nothing to the count.
    bool renumberChannels = false;
    int numbering = 0;
    QSet<int> renumberTransponders;
    QSet<qint64> done;
    const auto line = [&outcome](const Problem &p) { outcome.changes << p.where.text() + u": "_s + p.fixText(); };
    for (const Problem &p : problems) {
        if (p.fix == Fix::RenumberChannels) {
            renumberChannels = true;
            ++numbering;
            continue;
        }
        // The key packs the fix kind into the top byte and XORs in the row, so the same fix on the
        // same row, reported by several rules, runs once.
        if (p.fix == Fix::None || done.contains((qint64(p.fix) << 56) ^ p.target.rowid))
            continue;
        done.insert((qint64(p.fix) << 56) ^ p.target.rowid);
        // Fix kinds not handled below leave status as constructed and are still listed by line(p).
        SqlStatus status;
        switch (p.fix) {
        case Fix::DropFavorite:
            status = store.exec(u"DELETE FROM FavoriteListMember WHERE rowid=?"_s, {p.target.rowid});
            break;
        case Fix::RemoveService:
            status = removeService(store, p.target.rowid);
            renumberChannels = true;
            break;
        case Fix::DropTransponder:
            status = removeTransponder(store, p.target, renumberTransponders);
            break;
        default:
            break;
        }
        // The first failure ends the round at once; the callers then drop the changes gathered so
        // far.
        if (status) {
            outcome.status = status;
            return outcome;
        }
        // A change is listed only after its statement succeeded.
        line(p);
    }
    // Renumbering runs after all deletions, so it numbers only what is left: transponders per
    // longitude first, then channels.
    for (const int longitude : std::as_const(renumberTransponders))
        if (SqlStatus failed = RenumberTransponders(store, longitude)) {
            outcome.status = failed;
            return outcome;
        }
    if (renumberChannels) {
        if (SqlStatus failed = RenumberChannels(store)) {
            outcome.status = failed;
            return outcome;
        }
        if (numbering > 0)
            outcome.changes << u"Channels renumbered 1 to n in each list ("_s + QString::number(numbering)
                                   + u" gap(s) or repeat(s))"_s;
    }
    return outcome;
}

} // namespace

FixOutcome ApplyFixes(Store &store, const QList<Problem> &problems)
{
    // The whole round runs in one transaction, committed only when every step succeeded. Changes
    // are cleared whenever status is set, so the caller gets either every change listed or none.
    Store::Transaction transaction(store);
    FixOutcome outcome = applyRound(store, problems);
    if (!outcome.status && !transaction.commit())
        outcome.status = SqlError{u"0"_s, u"The fixes could not be committed"_s};
    if (outcome.status)
        outcome.changes.clear();
    return outcome;
}

FixOutcome FixAllSafe(Store &store, const Context &context)
{
    // All rounds share one transaction. Check runs again each round on the uncommitted state, so
    // each round sees the fixes of the ones before.
    Store::Transaction transaction(store);
    FixOutcome all;
    // Each round removes rows or closes every gap, so a few rounds reach a
    // database with no safe fix left; the bound only guards against a rule
    // that keeps offering a fix that changes nothing.
    for (int round = 0; round < 4; ++round) {
        QList<Problem> safe;
        // Only problems marked safe and carrying a real fix are applied.
        for (const Problem &p : Check(store, context).problems)
            if (p.safe && p.fix != Fix::None)
                safe << p;
        // When no safe fix is left, the loop stops early and the transaction commits.
        if (safe.isEmpty())
            break;
        const FixOutcome outcome = applyRound(store, safe);
        if (outcome.status) {
            all.status = outcome.status;
            all.changes.clear();
            return all;
        }
        // Changes add up across rounds; a failure in any round clears them all, so nothing is
        // reported for work left uncommitted.
        all.changes << outcome.changes;
    }
    if (!transaction.commit()) {
        all.status = SqlError{u"0"_s, u"The fixes could not be committed"_s};
        all.changes.clear();
    }
    return all;
}

} // namespace dbcheck
