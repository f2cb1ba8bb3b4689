// SPDX-License-Identifier: GPL-3.0-or-later
#include "databasemerge.h"
#include "mergewriter.h"

#include "container/qmrdb.h"
#include "ssu/ssuheader.h"
#include "store/records.h"

#include <QHash>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace interchange {

namespace {

using namespace merging;

// The room the data block of our format leaves in the data banks.
constexpr qint64 kBlockOverhead = 24;

qint64 placeKey(int longitude, int number)
{
    return (qint64(longitude) << 32) | quint32(number);
}

class Merger {
public:
    // The model starts as a copy of the base in the same order, so model index i is base index i
    // for all three lists. take() and update() depend on this, because a row's firstIndex and the
    // diff's pair lists hold base indexes. Items brought over are appended after these.
    Merger(const DatabaseSnapshot &base, const DatabaseSnapshot &other, const DatabaseDiff &diff)
        : m_base(base)
        , m_other(other)
        , m_diff(diff)
    {
        for (const SatelliteRow &s : base.satellites) {
            m_satelliteAt.insert(s.longitude, int(m_model.satellites.size()));
            m_model.satellites.append({s});
        }
        for (const TransponderRow &t : base.transponders) {
            m_transponderAt.insert(placeKey(t.longitude, t.transportNo), int(m_model.transponders.size()));
            // Links each transponder to its satellite by longitude, or to -1 when the base has
            // none; channels are linked the same way to their transponder.
            m_model.transponders.append({t, int(m_satelliteAt.value(t.longitude, -1))});
        }
        for (const ChannelRow &c : base.channels)
            m_model.channels.append({c, int(m_transponderAt.value(placeKey(c.longitude, c.transportNo), -1))});
        for (qsizetype j = 0; j < other.transponders.size(); ++j)
            m_otherTransponderAt.insert(placeKey(other.transponders[j].longitude, other.transponders[j].transportNo),
                                        int(j));
        m_otherSatelliteAt.reserve(other.satellites.size());
        for (qsizetype j = 0; j < other.satellites.size(); ++j)
            m_otherSatelliteAt.insert(other.satellites[j].longitude, int(j));
        // Sized to the other database's channels, every entry -1 until addChannel brings one over.
        m_freshChannelOf.fill(-1, other.channels.size());
    }

    // False for a row that does not belong to these databases.
    bool take(const DiffRow &row)
    {
        // Indexes are first checked against the list of the row's kind, so a row from another diff
        // cannot reach past the end.
        const bool hasFirst = row.firstIndex >= 0;
        const bool hasSecond = row.secondIndex >= 0;
        const auto within = [](int index, qsizetype size) { return index >= 0 && index < size; };
        switch (row.kind) {
        case DiffRow::Satellite:
            if ((hasFirst && !within(row.firstIndex, m_base.satellites.size()))
                || (hasSecond && !within(row.secondIndex, m_other.satellites.size())))
                return false;
            break;
        case DiffRow::Transponder:
            if ((hasFirst && !within(row.firstIndex, m_base.transponders.size()))
                || (hasSecond && !within(row.secondIndex, m_other.transponders.size())))
                return false;
            break;
        case DiffRow::Channel:
            if ((hasFirst && !within(row.firstIndex, m_base.channels.size()))
                || (hasSecond && !within(row.secondIndex, m_other.channels.size())))
                return false;
            break;
        }
        switch (row.change) {
        case DiffRow::Removed:
            if (!hasFirst)
                return false;
            remove(row.kind, row.firstIndex);
            return true;
        case DiffRow::Added:
            if (!hasSecond)
                return false;
            // An Added satellite already in the store returns its index and changes nothing; it
            // returns -1 only when the store's satellite was removed earlier in this merge.
            if (row.kind == DiffRow::Satellite)
                return satelliteFor(m_other.satellites[row.secondIndex].longitude) >= 0;
            if (row.kind == DiffRow::Transponder)
                return transponderFor(row.secondIndex) >= 0;
            // Bringing over a transponder or channel also brings whatever it depends on. A
            // repeated Added row finds the earlier copy instead of adding twice.
            return addChannel(row.secondIndex);
        case DiffRow::Renamed:
        case DiffRow::Changed:
            if (!hasFirst || !hasSecond)
                return false;
            return update(row.kind, row.change == DiffRow::Renamed, row.firstIndex, row.secondIndex);
        case DiffRow::Moved:
        // Moves and renumbering are never taken; returning false makes Merge count them as
        // skipped.
        case DiffRow::Renumbered:
            break;
        }
        return false;
    }

    // Numbers closed up and opened, the channels placed; the counts of the
    // result go to outcome.
    void finish(bool afterPrevious, MergeOutcome *outcome)
    {
        // Numbering must come after every take, since it looks at the gone and fresh flags all
        // takes have set.
        numberSatellites();
        numberTransponders();
        numberChannels(afterPrevious);
        const auto count = [](const auto &list, int *added, int *changed, int *removed, int *left) {
            for (const auto &e : list) {
                // An entry both brought over and later gone counts nowhere. Every other entry not
                // gone adds to the total left, which Merge checks against the limits.
                if (e.gone && e.fresh)
                    continue;
                if (e.gone)
                    ++*removed;
                else if (e.fresh)
                    ++*added;
                else if (e.dirty)
                    ++*changed;
                if (!e.gone)
                    ++*left;
            }
        };
        count(m_model.satellites, &outcome->satellitesAdded, &outcome->satellitesChanged, &outcome->satellitesRemoved,
              &outcome->satellites);
        count(m_model.transponders, &outcome->transpondersAdded, &outcome->transpondersChanged,
              &outcome->transpondersRemoved, &outcome->transponders);
        count(m_model.channels, &outcome->channelsAdded, &outcome->channelsChanged, &outcome->channelsRemoved,
              &outcome->channels);
    }

    SqlStatus write(Store &store) const { return WriteMerge(store, m_model, m_base); }

private:
    // Removal cascades: a transponder takes its channels by transponder index, and a satellite
    // takes every transponder and channel at its longitude.
    void remove(DiffRow::Kind kind, int index)
    {
        if (kind == DiffRow::Channel) {
            m_model.channels[index].gone = true;
            return;
        }
        if (kind == DiffRow::Transponder) {
            m_model.transponders[index].gone = true;
            for (Channel &c : m_model.channels)
                if (c.transponder == index)
                    c.gone = true;
            return;
        }
        Satellite &s = m_model.satellites[index];
        s.gone = true;
        for (Transponder &t : m_model.transponders)
            if (t.row.longitude == s.row.longitude)
                t.gone = true;
        for (Channel &c : m_model.channels)
            if (c.row.longitude == s.row.longitude)
                c.gone = true;
    }

    // The satellite at longitude, brought over from the other database when
    // the store lacks it; -1 when neither has one.
    int satelliteFor(int longitude)
    {
        // The store's satellite wins over the other's; a removed one blocks bringing one over
        // again.
        const auto found = m_satelliteAt.constFind(longitude);
        if (found != m_satelliteAt.constEnd())
            return m_model.satellites[*found].gone ? -1 : *found;
        const auto there = m_otherSatelliteAt.constFind(longitude);
        if (there == m_otherSatelliteAt.constEnd())
            return -1;
        // rowid 0 marks the copy as new to the store, as for transponders and channels brought
        // over.
        Satellite s{m_other.satellites[*there]};
        s.row.rowid = 0;
        s.fresh = true;
        m_model.satellites.append(s);
        m_satelliteAt.insert(longitude, int(m_model.satellites.size() - 1));
        return int(m_model.satellites.size() - 1);
    }

    // The store's transponder for transponder j of the other database,
    // brought over with its satellite when the store lacks it.
    int transponderFor(int j)
    {
        // transponderPairs maps the other's index to the base's, which is also its model index.
        const int paired = m_diff.transponderPairs.value(j, -1);
        if (paired >= 0)
            return m_model.transponders[paired].gone ? -1 : paired;
        if (const auto made = m_freshTransponderOf.constFind(j); made != m_freshTransponderOf.constEnd())
            return m_model.transponders[*made].gone ? -1 : *made;
        const TransponderRow &t = m_other.transponders[j];
        const int satellite = satelliteFor(t.longitude);
        if (satellite < 0)
            return -1;
        Transponder made{t, satellite};
        made.row.rowid = 0;
        made.fresh = true;
        // A transponder whose satellite was brought over too keeps the other database's settings
        // unchanged.
        if (!m_model.satellites[satellite].fresh) {
            // On a satellite of the store: its antenna settings, as a
            // transponder added by hand gets them.
            const SatelliteRow &s = m_model.satellites[satellite].row;
            made.row.control12v = s.control12v;
            made.row.tone22k = s.tone22k;
            made.row.diseqc = s.diseqc;
            made.row.diseqcToneburst = s.diseqcToneburst;
            made.row.toneBurst = s.toneBurst;
        }
        m_model.transponders.append(made);
        m_freshTransponderOf.insert(j, int(m_model.transponders.size() - 1));
        return int(m_model.transponders.size() - 1);
    }

    // The store's transponder a channel of the other database is on; -1
    // when the other has none for it.
    int transponderOfOtherChannel(const ChannelRow &c)
    {
        const auto found = m_otherTransponderAt.constFind(placeKey(c.longitude, c.transportNo));
        // Looks the channel's place up among the other database's transponders, then resolves that
        // one into the store.
        return found == m_otherTransponderAt.constEnd() ? -1 : transponderFor(*found);
    }

    bool addChannel(int j)
    {
        // A channel already brought over counts as taken again without being duplicated.
        if (m_freshChannelOf[j] >= 0)
            return true;
        const int transponder = transponderOfOtherChannel(m_other.channels[j]);
        // Fails when the channel's transponder cannot be resolved: the other database lacks it, or
        // it or its satellite was removed in this merge.
        if (transponder < 0)
            return false;
        Channel c{m_other.channels[j], transponder};
        c.row.rowid = 0;
        c.fresh = true;
        m_model.channels.append(c);
        m_freshChannelOf[j] = int(m_model.channels.size() - 1);
        return true;
    }

    bool update(DiffRow::Kind kind, bool renamed, int i, int j)
    {
        if (kind == DiffRow::Satellite) {
            Satellite &s = m_model.satellites[i];
            const SatelliteRow &o = m_other.satellites[j];
            s.dirty = true;
            // A rename copies only the name and its raw bytes; the settings stay as the store had
            // them.
            if (renamed) {
                s.row.name = o.name;
                s.row.nameBytes = o.nameBytes;
                return true;
            }
            // Keeps the settings as they were so the transponder loop can tell which satellite
            // values actually changed.
            const SatelliteRow was = s.row;
            s.row.lnbPower = o.lnbPower;
            s.row.lnbType = o.lnbType;
            s.row.lnb = o.lnb;
            s.row.lnbHi = o.lnbHi;
            s.row.tone22k = o.tone22k;
            s.row.diseqc = o.diseqc;
            s.row.control12v = o.control12v;
            s.row.motorPosition = o.motorPosition;
            s.row.diseqcToneburst = o.diseqcToneburst;
            s.row.toneBurst = o.toneBurst;
            // The satellite's transponders hold copies of its switch
            // settings; they follow, as an edit in the satellite page has it.
            for (Transponder &t : m_model.transponders) {
                if (t.satellite != i)
                    continue;
                // A transponder copy follows only a setting the satellite changed, and only when
                // it differs from the new value. If the satellite's tone22k goes from 0 to 1, a
                // transponder holding 0 takes 1 and is marked dirty; a setting the satellite kept
                // stays as each transponder has it.
                const auto follow = [&t](int &copy, int before, int after) {
                    if (before != after && copy != after) {
                        copy = after;
                        t.dirty = true;
                    }
                };
                follow(t.row.control12v, was.control12v, o.control12v);
                follow(t.row.tone22k, was.tone22k, o.tone22k);
                follow(t.row.diseqc, was.diseqc, o.diseqc);
                follow(t.row.diseqcToneburst, was.diseqcToneburst, o.diseqcToneburst);
                follow(t.row.toneBurst, was.toneBurst, o.toneBurst);
            }
            return true;
        }
        if (kind == DiffRow::Transponder) {
            Transponder &t = m_model.transponders[i];
            // Transponders only take field changes, since the diff never reports a Renamed
            // transponder.
            const TransponderRow &o = m_other.transponders[j];
            t.dirty = true;
            t.row.symbolRate = o.symbolRate;
            t.row.orgNid = o.orgNid;
            t.row.tpid = o.tpid;
            t.row.localFrequency = o.localFrequency;
            t.row.control12v = o.control12v;
            t.row.tone22k = o.tone22k;
            t.row.diseqc = o.diseqc;
            t.row.diseqcToneburst = o.diseqcToneburst;
            t.row.toneBurst = o.toneBurst;
            return true;
        }
        const ChannelRow &o = m_other.channels[j];
        if (renamed) {
            m_model.channels[i].dirty = true;
            m_model.channels[i].row.name = o.name;
            m_model.channels[i].row.nameBytes = o.nameBytes;
            return true;
        }
        const int transponder = transponderOfOtherChannel(o);
        Channel &c = m_model.channels[i]; // after the transponder, which may grow the lists
        c.dirty = true;
        if (transponder >= 0)
            c.transponder = transponder;
        const ChannelRow was = c.row;
        // The channel takes every field of the other's channel except its type, number, name and
        // rowid; the store keeps its numbering and name, which have rows of their own.
        c.row = o;
        c.row.serviceType = was.serviceType;
        c.row.channelNo = was.channelNo;
        c.row.name = was.name;
        c.row.nameBytes = was.nameBytes;
        c.row.rowid = was.rowid;
        // When the other's transponder cannot be resolved, the channel stays at its old place so
        // its longitude and transportNo still match its transponder link.
        if (transponder < 0) {
            c.row.longitude = was.longitude;
            c.row.transportNo = was.transportNo;
        }
        return true;
    }

    // Numbers of a list that lost or gained entries run 1..n in its order,
    // as the editor keeps them; a list that did neither keeps its numbers.
    template <typename Entry, typename Number>
    static void number(QList<Entry> &entries, const QList<int> &order, Number old)
    {
        // A single gone or fresh entry in the list renumbers the whole list.
        bool touched = false;
        for (const int e : order)
            touched = touched || entries[e].gone || entries[e].fresh;
        int next = 0;
        // Gone entries are skipped but take no number: with numbers 1 to 4 and the second gone,
        // the rest become 1, 2, 3. An untouched list keeps its numbers, gaps included.
        for (const int e : order)
            if (!entries[e].gone)
                entries[e].newNo = touched ? ++next : old(entries[e]);
    }

    void numberSatellites()
    {
        QList<int> order; // the store's by number, then the added ones
        for (qsizetype i = 0; i < m_model.satellites.size(); ++i)
            order << int(i);
        // The model's own order is used: base entries as the base lists them, then the ones
        // appended.
        number(m_model.satellites, order, [](const Satellite &s) { return s.row.satNo; });
    }

    void numberTransponders()
    {
        QHash<int, QList<int>> lists; // longitude -> the store's in order, then the added ones
        QList<int> longitudes;
        // Transponders are numbered per longitude, in the order of first appearance in the model.
        for (qsizetype i = 0; i < m_model.transponders.size(); ++i) {
            const int longitude = m_model.transponders[i].row.longitude;
            if (!lists.contains(longitude))
                longitudes << longitude;
            lists[longitude] << int(i);
        }
        for (const int longitude : std::as_const(longitudes))
            number(m_model.transponders, lists[longitude], [](const Transponder &t) { return t.row.transportNo; });
    }

    // The place of the channel added from other channel j: after the
    // nearest channel before it in the other database, of its type, that
    // the result holds; -1 for the start of the list.
    int previousOf(int j) const
    {
        const int type = m_other.channels[j].serviceType;
        for (int k = j - 1; k >= 0; --k) {
            const ChannelRow &c = m_other.channels[k];
            // The walk stops at the first channel of another type, so a channel never goes after a
            // neighbour across the type boundary.
            if (c.serviceType != type)
                break; // the other's channels come by type
            // The neighbour may have been brought over too; otherwise its pair in the store is
            // used.
            int at = m_freshChannelOf[k];
            if (at < 0)
                at = m_diff.channelPairs.value(k, -1);
            // A neighbour that is gone, or whose store copy has a different type, is passed over
            // and the walk goes further back.
            if (at >= 0 && !m_model.channels[at].gone && m_model.channels[at].row.serviceType == type)
                return at;
        }
        return -1;
    }

    void numberChannels(bool afterPrevious)
    {
        // Per type, the order of the result: the store's channels as they
        // are (the removed ones too, for the gaps they leave), the added
        // ones where the choice puts them.
        QHash<int, QList<int>> after; // channel -> added channels right after it
        QHash<int, QList<int>> atStart;
        QHash<int, QList<int>> atEnd;
        for (qsizetype j = 0; j < m_freshChannelOf.size(); ++j) {
            const int fresh = m_freshChannelOf[j];
            if (fresh < 0)
                continue;
            const int type = m_model.channels[fresh].row.serviceType;
            // Without afterPrevious, every added channel goes to the end of its type, in the other
            // database's order.
            if (!afterPrevious) {
                atEnd[type].append(fresh);
                continue;
            }
            const int previous = previousOf(int(j));
            if (previous < 0)
                atStart[type].append(fresh);
            else
                after[previous].append(fresh);
        }
        // Types keep the base's order of first appearance; a type only added channels have comes
        // after them.
        QList<int> types;
        QHash<int, QList<int>> stored; // type -> the store's channels in order
        for (qsizetype i = 0; i < m_base.channels.size(); ++i) {
            const int type = m_model.channels[i].row.serviceType;
            if (!stored.contains(type))
                types.append(type);
            stored[type].append(int(i));
        }
        for (const auto *added : {&atStart, &atEnd})
            for (auto it = added->cbegin(); it != added->cend(); ++it)
                if (!types.contains(it.key()))
                    types.append(it.key());
        for (const int type : std::as_const(types)) {
            QList<int> order;
            // Places a channel and then, depth first, the channels added after it. The reverse
            // push makes takeLast yield next[0] first. With after[A] = [x, y] and after[x] = [z],
            // the order is A, x, z, y.
            const auto place = [&](int channel) {
                // The channel, then the added ones after it, and theirs.
                QList<int> stack{channel};
                while (!stack.isEmpty()) {
                    const int c = stack.takeLast();
                    order.append(c);
                    const QList<int> next = after.value(c);
                    for (qsizetype k = next.size() - 1; k >= 0; --k)
                        stack.append(next[k]);
                }
            };
            for (const int c : atStart.value(type))
                place(c);
            // Stored includes channels now gone; number() leaves them unnumbered but counts them
            // when deciding whether the list was touched.
            for (const int c : stored.value(type))
                place(c);
            for (const int c : atEnd.value(type))
                place(c);
            number(m_model.channels, order, [](const Channel &c) { return c.row.channelNo; });
        }
    }

    const DatabaseSnapshot &m_base;
    const DatabaseSnapshot &m_other;
    const DatabaseDiff &m_diff;
    MergeModel m_model;
    QHash<int, int> m_satelliteAt;       // longitude -> satellite
    // Keyed by placeKey of the store's transponders, for linking base channels when the model is
    // built.
    QHash<qint64, int> m_transponderAt;  // the store's place -> transponder
    QHash<int, int> m_otherSatelliteAt;  // longitude -> the other's satellite
    // The other's place -> its transponder index, for finding the transponder of a channel brought
    // over.
    QHash<qint64, int> m_otherTransponderAt;
    QHash<int, int> m_freshTransponderOf; // the other's transponder -> brought over
    QList<int> m_freshChannelOf;          // the other's channel -> brought over, or -1
};

} // namespace

bool CanMerge(const DiffRow &row)
{
    // Moved and Renumbered rows are never taken.
    return row.change == DiffRow::Added || row.change == DiffRow::Removed || row.change == DiffRow::Renamed
        || row.change == DiffRow::Changed;
}

MergeLimits LimitsForBanks(int banks)
{
    // Zero or fewer banks gives a byte limit of 0, which Merge reads as no byte limit at all.
    return {QMRGetMaximumNetworks(), QMRGetMaximumTransports(), QMRGetMaximumServices(),
            banks > 0 ? banks * ssu::kBankSize - kBlockOverhead : 0};
}

qint64 RecordsSize(int satellites, int transponders, int channels)
{
    // Counts are widened to qint64 before multiplying, so a large channel count cannot overflow
    // int.
    return records::kInfoSize + qint64(satellites) * records::kSatelliteSize
        + qint64(transponders) * records::kTransponderSize + qint64(channels) * records::kServiceSize;
}

QStringList MergeOutcome::summary() const
{
    const auto line = [](const QString &verb, int s, int t, int c) {
        return u"%1 %2 satellite(s), %3 transponder(s) and %4 channel(s)."_s.arg(verb)
            .arg(s)
            .arg(t)
            .arg(c);
    };
    QStringList lines;
    // Each line appears only when its three counts sum above zero; with none of them, the summary
    // says there is nothing to take.
    if (satellitesAdded + transpondersAdded + channelsAdded > 0)
        lines << line(u"Added"_s, satellitesAdded, transpondersAdded, channelsAdded);
    if (satellitesChanged + transpondersChanged + channelsChanged > 0)
        lines << line(u"Took the changes of"_s, satellitesChanged, transpondersChanged, channelsChanged);
    if (satellitesRemoved + transpondersRemoved + channelsRemoved > 0)
        lines << line(u"Removed"_s, satellitesRemoved, transpondersRemoved, channelsRemoved);
    if (lines.isEmpty())
        lines << u"Nothing to take."_s;
    if (skipped > 0)
        lines << u"%1 ticked entry(s) left as they were (moves and renumbering are not taken)."_s.arg(skipped);
    return lines;
}

} // namespace interchange

namespace interchange {

SqlStatus Merge(Store &store, const DatabaseSnapshot &base, const DatabaseSnapshot &other, const DatabaseDiff &diff,
                const MergeChoice &choice, const MergeLimits &limits, MergeOutcome *outcome)
{
    *outcome = {};
    Merger merger(base, other, diff);
    // Removals first, so that nothing is brought onto what goes.
    for (const bool removals : {true, false})
        for (const int r : choice.rows) {
            // An index outside the diff's rows is counted as skipped only once, in the removal
            // pass.
            if (r < 0 || r >= diff.rows.size()) {
                if (removals)
                    ++outcome->skipped;
                continue;
            }
            const DiffRow &row = diff.rows[r];
            // The removal pass takes only Removed rows and the second pass every other kind, so
            // each valid row is tried exactly once.
            if ((row.change == DiffRow::Removed) != removals)
                continue;
            if (!CanMerge(row) || !merger.take(row))
                ++outcome->skipped;
        }
    merger.finish(choice.afterPrevious, outcome);

    // The limits are checked on the counts after numbering. When one is exceeded, refused explains
    // why and nothing is written to the store.
    if (outcome->satellites > limits.satellites || outcome->transponders > limits.transponders
        || outcome->channels > limits.channels) {
        outcome->refused = u"The merged database would hold %1 satellite(s), %2 transponder(s) and %3 channel(s); "
                           u"a database holds at most %4, %5 and %6. Nothing was merged."_s.arg(outcome->satellites)
                               .arg(outcome->transponders)
                               .arg(outcome->channels)
                               .arg(limits.satellites)
                               .arg(limits.transponders)
                               .arg(limits.channels);
        return std::nullopt;
    }
    const qint64 size = RecordsSize(outcome->satellites, outcome->transponders, outcome->channels);
    // The size is computed from the counts left, so removals taken in the same merge make room for
    // additions.
    if (limits.bytes > 0 && size > limits.bytes) {
        outcome->refused = u"The merged database takes %1 bytes, more than the %2 bytes the file's banks hold. "
                           u"Nothing was merged."_s.arg(size)
                               .arg(limits.bytes);
        return std::nullopt;
    }
    if (!outcome->changed())
        return std::nullopt;
    // All rows are written inside one transaction. A failed commit is reported with code "0" and
    // the message below.
    Store::Transaction transaction(store);
    if (SqlStatus failed = merger.write(store))
        return failed;
    if (!transaction.commit())
        return SqlError{u"0"_s, u"The merge could not be committed."_s};
    return std::nullopt;
}

} // namespace interchange
