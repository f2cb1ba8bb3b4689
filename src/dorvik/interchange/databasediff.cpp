// SPDX-License-Identifier: GPL-3.0-or-later
#include "databasediff.h"

#include "interchange/lamedbfile.h"

#include <QHash>

#include <algorithm>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace interchange {

namespace {

// Polarization 1 gives "H"; every other value, 0 included, gives "V", so two different non-1
// values print alike.
QString polarizationName(int polarization)
{
    return polarization == 1 ? u"H"_s : u"V"_s;
}

// Joins the position name, the frequency and the polarization letter with spaces. The same text
// labels transponder rows and serves as a channel's place, so channels compare by place through
// this string.
QString transponderName(int longitude, int frequency, int polarization)
{
    return lamedb::positionName(longitude) + u' ' + QString::number(frequency) + u' '
        + polarizationName(polarization);
}

// Service type 1 gives "Radio" and every other type "TV". Channel numbers and plural labels are
// built on this text.
QString typeName(int serviceType)
{
    return serviceType == 1 ? u"Radio"_s : u"TV"_s;
}

// The fields that differ, as "name=value" lists for the two sides.
struct FieldDiff {
    QStringList first;
    QStringList second;
    // Records a field only when the two values differ, and appends to both lists together so they
    // stay the same length and in step; add("LNB", 9750, 10600) gives "LNB=9750" on the first side
    // and "LNB=10600" on the second.
    void add(const QString &name, int a, int b)
    {
        if (a != b) {
            first << name + u'=' + QString::number(a);
            second << name + u'=' + QString::number(b);
        }
    }
    // Checking only first is enough because every append, here and in the callers, goes to both
    // lists at once.
    bool empty() const { return first.isEmpty(); }
};

// Bit n-1 of mask stands for favourite list n, for n from 1 to kFavoriteLists. Mask 5 (bits 0 and
// 2) gives "1,3" and mask 0 gives "none"; bits above kFavoriteLists are not shown.
QString favoriteText(int mask)
{
    QStringList lists;
    for (int n = 1; n <= kFavoriteLists; ++n)
        if (mask & (1 << (n - 1)))
            lists << QString::number(n);
    return lists.isEmpty() ? u"none"_s : lists.join(u',');
}

// Pairs the entries of both sides that share a key, in their order: for
// each entry of the first side, the index of its pair in the second or -1;
// seconds gets the reverse.
QList<int> match(const QStringList &firstKeys, const QStringList &secondKeys, QList<int> *seconds)
{
    // Maps each key to the second-side indexes holding it, stored from highest to lowest.
    QHash<QString, QList<int>> waiting;
    waiting.reserve(secondKeys.size());
    // With second keys ["x","y","x"], waiting["x"] becomes [2,0]. The first "x" on the first side
    // takes 0 and the next takes 2, so the nth duplicate on one side pairs with the nth on the
    // other.
    for (qsizetype j = secondKeys.size() - 1; j >= 0; --j)
        waiting[secondKeys[j]].append(int(j)); // reversed, so takeLast gives the first
    QList<int> firsts(firstKeys.size(), -1);
    // Overwrites whatever seconds held and sizes it to the second side, so every unpaired second
    // entry reads -1.
    seconds->fill(-1, secondKeys.size());
    for (qsizetype i = 0; i < firstKeys.size(); ++i) {
        auto found = waiting.find(firstKeys[i]);
        // A key missing on the second side, or one whose duplicates are all used up, leaves the
        // entry at -1; surplus duplicates later become Removed or Added rows.
        if (found == waiting.end() || found->isEmpty())
            continue;
        const int j = found->takeLast();
        firsts[i] = j;
        (*seconds)[j] = int(i);
    }
    return firsts;
}

// Of a sequence of second-side indexes (their pairs taken in first-side
// order), the entries of the longest subsequence that rises: the pairs that
// kept their order. Patience sorting, n log n, so that two lists of 20,000
// channels align at once.
QList<bool> keptOrder(const QList<int> &seconds)
{
    // seconds comes from match, so its values are distinct and "rising" never has to handle ties.
    const qsizetype n = seconds.size();
    // tails[L-1] holds the index k of the entry that ends a rising run of length L with the
    // smallest possible last value; their values rise with L, which makes the binary search valid.
    QList<int> tails; // per length, the entry ending the lowest rise of it
    QList<int> before(n, -1);
    // Trace for seconds [2,0,1,3]: k0 gives tails [0]; k1 (value 0) replaces it with 1; k2 (value
    // 1) appends with before 1; k3 (value 3) appends with before 2. Walking back from 3 marks 3, 2
    // and 1, and entry 0 is left out.
    for (qsizetype k = 0; k < n; ++k) {
        // lower_bound finds the first tail whose value is not below seconds[k]; replacing that
        // tail keeps the lowest ending for its length, and an entry past every tail lengthens the
        // longest run.
        const auto at = std::lower_bound(tails.begin(), tails.end(), seconds[k],
                                         [&seconds](int t, int value) { return seconds[t] < value; });
        const qsizetype length = at - tails.begin();
        // Links the entry to the tail of the next shorter run, so the longest run can be rebuilt
        // backwards from its last entry.
        before[k] = length > 0 ? tails[length - 1] : -1;
        if (at == tails.end())
            tails.append(int(k));
        else
            *at = int(k);
    }
    QList<bool> kept(n, false);
    // Starts at the end of the longest run and follows the before links; an empty input leaves
    // tails empty and marks nothing.
    for (int k = tails.isEmpty() ? -1 : tails.last(); k >= 0; k = before[k])
        kept[k] = true;
    return kept;
}

// Where each paired entry of the first side stands after the alignment.
struct Alignment {
    QList<int> runLength; // > 0 where a renumbered stretch starts
    QList<int> runLast;   // there, the stretch's last entry
    QList<bool> moved;    // out of the kept order, with another number
};

// pairs: per first entry, its pair or -1. group and number give an entry's
// list (a satellite, a type) and its number there, on side 0 or 1; entries
// are aligned only with their own list.
Alignment align(const QList<int> &pairs, const std::function<qint64(int side, int index)> &group,
                const std::function<int(int side, int index)> &number)
{
    const qsizetype n = pairs.size();
    // Starts every entry with no stretch, no last entry and not moved; unpaired entries keep these
    // values.
    Alignment out{QList<int>(n, 0), QList<int>(n, -1), QList<bool>(n, false)};
    QHash<qint64, QList<int>> lists; // group -> first entries in order
    QList<qint64> order;
    // Collects the paired first-side entries of each group in first-side order; order lists the
    // groups as they first appear.
    for (qsizetype i = 0; i < n; ++i) {
        if (pairs[i] < 0)
            continue;
        const qint64 g = group(0, int(i));
        // A pair whose two sides fall in different groups counts as moved without comparing
        // numbers, and stays out of its group's alignment.
        if (g != group(1, pairs[i])) {
            out.moved[i] = true; // into another list
            continue;
        }
        auto found = lists.find(g);
        if (found == lists.end()) {
            order.append(g);
            found = lists.insert(g, {});
        }
        found->append(int(i));
    }
    for (const qint64 g : std::as_const(order)) {
        const QList<int> &entries = lists[g];
        QList<int> seconds;
        seconds.reserve(entries.size());
        for (const int i : entries)
            seconds.append(pairs[i]);
        // Each group is aligned on its own, so a shift in one satellite's or type's list never
        // affects another's.
        const QList<bool> kept = keptOrder(seconds);
        int start = -1;
        int startDelta = 0;
        for (qsizetype k = 0; k < entries.size(); ++k) {
            const int i = entries[k];
            // The shift of a paired entry: first number 5 and second number 7 give delta 2.
            const int delta = number(1, pairs[i]) - number(0, i);
            // An entry outside the kept run is marked moved only when its number changed; one that
            // ends on the same number gets no row. It also does not interrupt a stretch that runs
            // on past it.
            if (!kept[k]) {
                out.moved[i] = delta != 0;
                continue;
            }
            // An unshifted kept entry ends the current stretch, so a stretch holds consecutive
            // kept entries that share one nonzero delta.
            if (delta == 0) {
                start = -1;
                continue;
            }
            // Kept entries numbered 3, 4, 5 and 6 that become 4, 5, 6 and 8 have deltas 1, 1, 1
            // and 2. They form a stretch of three headed at 3 and ending at 5, and a new stretch
            // of one at 6.
            if (start >= 0 && delta == startDelta) {
                ++out.runLength[start];
                out.runLast[start] = i;
                continue;
            }
            start = i;
            startDelta = delta;
            out.runLength[i] = 1;
            out.runLast[i] = i;
        }
    }
    return out;
}

QString numberRange(const QString &prefix, int from, int to)
{
    // Prefix "#" with 4 and 9 gives "#4-9", and with 4 and 4 gives "#4".
    return from == to ? prefix + QString::number(from) : prefix + QString::number(from) + u'-' + QString::number(to);
}

class Comparer {
public:
    // Holds references only, so both snapshots must outlive the Comparer; CompareDatabases uses
    // one for a single run.
    Comparer(const DatabaseSnapshot &a, const DatabaseSnapshot &b)
        : m_a(a)
        , m_b(b)
    {
    }

    // Rows come out grouped by kind in this order. Within a kind, rows follow first-side order,
    // and the Added rows of second-side entries come last. Each pass also fills its pairs list.
    DatabaseDiff run()
    {
        satellites();
        transponders();
        channels();
        return m_diff;
    }

private:
    // Returns the element just appended so a caller can set location fields. The reference is
    // valid only until the next append to rows, which is why callers use it at once.
    DiffRow &row(DiffRow::Kind kind, DiffRow::Change change, const QString &item, const QString &first,
                 const QString &second, int firstIndex, int secondIndex)
    {
        DiffRow r;
        r.kind = kind;
        r.change = change;
        r.item = item;
        r.first = first;
        r.second = second;
        r.firstIndex = firstIndex;
        r.secondIndex = secondIndex;
        m_diff.rows.append(r);
        return m_diff.rows.last();
    }

    // A renumbered stretch from first entry start; label names an entry,
    // numbers gives "#4-#9" style ranges of the first and second side.
    DiffRow &stretch(DiffRow::Kind kind, const Alignment &alignment, const QList<int> &pairs, int start,
                     const QString &single, const QString &plural, const std::function<QString(int side, int index)> &label,
                     const std::function<QString(int side, int from, int to)> &numbers)
    {
        // Reads the stretch that align recorded at its head entry. A stretch of one is labelled
        // like a single entry; a longer one reads like "3 satellites, A to B".
        const int end = alignment.runLast[start];
        const int count = alignment.runLength[start];
        const QString item = count == 1 ? single
                                        : u"%1 %2, %3 to %4"_s.arg(count).arg(plural, label(0, start), label(0, end));
        // The second-side range runs from the pair of the head to the pair of the last entry. Both
        // indexes point at the head, and count carries the length.
        DiffRow &r = row(kind, DiffRow::Renumbered, item, numbers(0, start, end),
                         numbers(1, pairs[start], pairs[end]), start, pairs[start]);
        r.count = count;
        return r;
    }

    static QString satelliteItem(const SatelliteRow &s)
    {
        return lamedb::positionName(s.longitude) + u' ' + s.name.trimmed();
    }

    void satellites()
    {
        // A satellite's key is its longitude alone, so two satellites at one longitude pair in
        // their order.
        const auto keys = [](const DatabaseSnapshot &db) {
            QStringList out;
            for (const SatelliteRow &s : db.satellites)
                out << QString::number(s.longitude);
            return out;
        };
        const QList<int> pairs = match(keys(m_a), keys(m_b), &m_diff.satellitePairs);
        const DatabaseSnapshot *sides[2] = {&m_a, &m_b};
        // Every satellite falls in group 0, so the whole list is aligned as one by satNo.
        const Alignment aligned = align(
            pairs, [](int, int) { return qint64(0); },
            [&sides](int side, int i) { return sides[side]->satellites[i].satNo; });
        const auto number = [](const SatelliteRow &r) { return u"#"_s + QString::number(r.satNo); };
        for (qsizetype i = 0; i < pairs.size(); ++i) {
            const SatelliteRow &a = m_a.satellites[i];
            const QString item = satelliteItem(a);
            // Location fields always come from the first-side entry.
            const auto at = [&](DiffRow &r) { r.longitude = a.longitude; };
            if (pairs[i] < 0) {
                at(row(DiffRow::Satellite, DiffRow::Removed, item, number(a), QString(), int(i), -1));
                continue;
            }
            const SatelliteRow &b = m_b.satellites[pairs[i]];
            // Only a stretch head gets a Renumbered row; its other entries are covered by the
            // head's count and get none. Moved is checked only for entries that are not heads.
            // Rename and field changes are reported on their own, so one pair can yield several
            // rows.
            if (aligned.runLength[i] > 0)
                at(stretch(
                    DiffRow::Satellite, aligned, pairs, int(i), item, u"satellites"_s,
                    [&sides](int side, int k) { return satelliteItem(sides[side]->satellites[k]); },
                    [&sides](int side, int from, int to) {
                        return numberRange(u"#"_s, sides[side]->satellites[from].satNo,
                                           sides[side]->satellites[to].satNo);
                    }));
            else if (aligned.moved[i])
                at(row(DiffRow::Satellite, DiffRow::Moved, item, number(a), number(b), int(i), pairs[i]));
            // Names are compared as stored, spaces included, although item shows them trimmed.
            if (a.name != b.name)
                at(row(DiffRow::Satellite, DiffRow::Renamed, item, a.name, b.name, int(i), pairs[i]));
            FieldDiff d;
            d.add(u"LNBPower"_s, a.lnbPower, b.lnbPower);
            d.add(u"LNBType"_s, a.lnbType, b.lnbType);
            d.add(u"LNB"_s, a.lnb, b.lnb);
            d.add(u"LNB_Hi"_s, a.lnbHi, b.lnbHi);
            d.add(u"22KTone"_s, a.tone22k, b.tone22k);
            d.add(u"DiSEqC"_s, a.diseqc, b.diseqc);
            d.add(u"Control12V"_s, a.control12v, b.control12v);
            d.add(u"MotorPosition"_s, a.motorPosition, b.motorPosition);
            d.add(u"DiSEqC_Toneburst"_s, a.diseqcToneburst, b.diseqcToneburst);
            d.add(u"ToneBurst"_s, a.toneBurst, b.toneBurst);
            if (!d.empty())
                at(row(DiffRow::Satellite, DiffRow::Changed, item, d.first.join(u' '), d.second.join(u' '), int(i),
                       pairs[i]));
        }
        // Second-side satellites that match left unpaired are reported as Added, after every
        // first-side row.
        for (qsizetype j = 0; j < m_b.satellites.size(); ++j)
            if (m_diff.satellitePairs[j] < 0) {
                const SatelliteRow &b = m_b.satellites[j];
                row(DiffRow::Satellite, DiffRow::Added, satelliteItem(b), QString(), number(b), -1, int(j)).longitude
                    = b.longitude;
            }
    }

    static QString transponderKey(const TransponderRow &t)
    {
        // The transport number is not part of the key, so a renumbered transponder still pairs
        // with its old self.
        return QString::number(t.longitude) + u'/' + QString::number(t.frequency) + u'/'
            + QString::number(t.polarization);
    }

    static QString transponderItem(const TransponderRow &t)
    {
        return transponderName(t.longitude, t.frequency, t.polarization);
    }

    void transponders()
    {
        const auto keys = [](const DatabaseSnapshot &db) {
            QStringList out;
            for (const TransponderRow &t : db.transponders)
                out << transponderKey(t);
            return out;
        };
        const QList<int> pairs = match(keys(m_a), keys(m_b), &m_diff.transponderPairs);
        const DatabaseSnapshot *sides[2] = {&m_a, &m_b};
        // Transponders are grouped by longitude, so numbers are aligned within one satellite's
        // list.
        const Alignment aligned = align(
            pairs, [&sides](int side, int i) { return qint64(sides[side]->transponders[i].longitude); },
            [&sides](int side, int i) { return sides[side]->transponders[i].transportNo; });
        const auto number = [](const TransponderRow &r) { return u"#"_s + QString::number(r.transportNo); };
        for (qsizetype i = 0; i < pairs.size(); ++i) {
            const TransponderRow &a = m_a.transponders[i];
            const QString item = transponderItem(a);
            const auto at = [&](DiffRow &r) {
                r.longitude = a.longitude;
                r.transportNo = a.transportNo;
            };
            if (pairs[i] < 0) {
                at(row(DiffRow::Transponder, DiffRow::Removed, item, number(a), QString(), int(i), -1));
                continue;
            }
            const TransponderRow &b = m_b.transponders[pairs[i]];
            if (aligned.runLength[i] > 0)
                at(stretch(
                    DiffRow::Transponder, aligned, pairs, int(i), item,
                    lamedb::positionName(a.longitude) + u" transponders"_s,
                    [&sides](int side, int k) {
                        // Inside a stretch label, the position is left out because the plural
                        // already names the satellite.
                        const TransponderRow &t = sides[side]->transponders[k];
                        return QString::number(t.frequency) + u' ' + polarizationName(t.polarization);
                    },
                    [&sides](int side, int from, int to) {
                        return numberRange(u"#"_s, sides[side]->transponders[from].transportNo,
                                           sides[side]->transponders[to].transportNo);
                    }));
            else if (aligned.moved[i])
                at(row(DiffRow::Transponder, DiffRow::Moved, item, number(a), number(b), int(i), pairs[i]));
            FieldDiff d;
            d.add(u"SymbolRate"_s, a.symbolRate, b.symbolRate);
            d.add(u"OrgNID"_s, a.orgNid, b.orgNid);
            d.add(u"TPID"_s, a.tpid, b.tpid);
            d.add(u"LocalFrequency"_s, a.localFrequency, b.localFrequency);
            d.add(u"Control12V"_s, a.control12v, b.control12v);
            d.add(u"Tone22K"_s, a.tone22k, b.tone22k);
            d.add(u"DiSEqC"_s, a.diseqc, b.diseqc);
            d.add(u"DiSEqC_Toneburst"_s, a.diseqcToneburst, b.diseqcToneburst);
            d.add(u"ToneBurst"_s, a.toneBurst, b.toneBurst);
            if (!d.empty())
                at(row(DiffRow::Transponder, DiffRow::Changed, item, d.first.join(u' '), d.second.join(u' '), int(i),
                       pairs[i]));
        }
        for (qsizetype j = 0; j < m_b.transponders.size(); ++j)
            if (m_diff.transponderPairs[j] < 0) {
                const TransponderRow &b = m_b.transponders[j];
                DiffRow &r = row(DiffRow::Transponder, DiffRow::Added, transponderItem(b), QString(), number(b), -1,
                                 int(j));
                r.longitude = b.longitude;
                r.transportNo = b.transportNo;
            }
    }

    // A channel's key, and its transponder's name, in its own database.
    static QStringList channelKeys(const DatabaseSnapshot &db, QStringList *places)
    {
        // Finds each channel's transponder by (longitude, transportNo). When two transponders
        // share that place, insert keeps the later one.
        QHash<qint64, const TransponderRow *> transponders;
        transponders.reserve(db.transponders.size());
        for (const TransponderRow &t : db.transponders)
            transponders.insert((qint64(t.longitude) << 32) | quint32(t.transportNo), &t);
        QStringList keys;
        keys.reserve(db.channels.size());
        places->reserve(db.channels.size());
        for (const ChannelRow &c : db.channels) {
            const TransponderRow *t = transponders.value((qint64(c.longitude) << 32) | quint32(c.transportNo));
            // A channel without a transponder gets ids 0 and a place made of position and
            // "#number", so it can only take a name key.
            const int tsid = t ? t->tpid : 0;
            const int onid = t ? t->orgNid : 0;
            const QString place = t ? transponderName(t->longitude, t->frequency, t->polarization)
                                    : lamedb::positionName(c.longitude) + u" #"_s + QString::number(c.transportNo);
            places->append(place);
            // Uses the id key when the service id is nonzero and either stream id is nonzero. It
            // includes the service type, so a TV and a radio service with equal ids never pair.
            // The "i" and "n" prefixes keep the two key forms apart, and the name is trimmed
            // before "\n" and the place.
            if (c.serviceId != 0 && (tsid != 0 || onid != 0))
                keys << u"i%1:%2:%3:%4"_s.arg(c.serviceId).arg(tsid).arg(onid).arg(c.serviceType);
            else
                keys << u"n"_s + c.name.trimmed() + u'\n' + place;
        }
        return keys;
    }

    static QString channelItem(const ChannelRow &c, const QString &place)
    {
        // Gives, for example, "TV Name (sid 101, place)"; the sid part is dropped when the service
        // id is 0.
        return typeName(c.serviceType) + u' ' + c.name.trimmed() + u" ("_s
            + (c.serviceId ? u"sid "_s + QString::number(c.serviceId) + u", "_s : QString()) + place + u')';
    }

    void channels()
    {
        QStringList placesA, placesB;
        const QStringList keysA = channelKeys(m_a, &placesA);
        const QStringList keysB = channelKeys(m_b, &placesB);
        const QList<int> pairs = match(keysA, keysB, &m_diff.channelPairs);
        const DatabaseSnapshot *sides[2] = {&m_a, &m_b};
        // Channels are grouped by service type, so TV and radio numbers align separately.
        const Alignment aligned = align(
            pairs, [&sides](int side, int i) { return qint64(sides[side]->channels[i].serviceType); },
            [&sides](int side, int i) { return sides[side]->channels[i].channelNo; });
        const auto number = [](const ChannelRow &r) {
            return typeName(r.serviceType) + u' ' + QString::number(r.channelNo);
        };
        for (qsizetype i = 0; i < pairs.size(); ++i) {
            const ChannelRow &a = m_a.channels[i];
            const QString item = channelItem(a, placesA[i]);
            const auto at = [&](DiffRow &r) {
                r.longitude = a.longitude;
                r.transportNo = a.transportNo;
                r.serviceType = a.serviceType;
                r.channelNo = a.channelNo;
            };
            if (pairs[i] < 0) {
                at(row(DiffRow::Channel, DiffRow::Removed, item, number(a), QString(), int(i), -1));
                continue;
            }
            const int j = pairs[i];
            const ChannelRow &b = m_b.channels[j];
            if (aligned.runLength[i] > 0)
                at(stretch(
                    DiffRow::Channel, aligned, pairs, int(i), item, typeName(a.serviceType) + u" channels"_s,
                    [&sides](int side, int k) { return sides[side]->channels[k].name.trimmed(); },
                    [&sides](int side, int from, int to) {
                        const ChannelRow &c = sides[side]->channels[from];
                        return numberRange(typeName(c.serviceType) + u' ', c.channelNo,
                                           sides[side]->channels[to].channelNo);
                    }));
            else if (aligned.moved[i])
                at(row(DiffRow::Channel, DiffRow::Moved, item, number(a), number(b), int(i), j));
            if (a.name != b.name)
                at(row(DiffRow::Channel, DiffRow::Renamed, item, a.name, b.name, int(i), j));
            FieldDiff d;
            // The transponder is compared by its place text, not by index, since the two databases
            // number transponders independently.
            if (placesA[i] != placesB[j]) {
                d.first << u"transponder="_s + placesA[i];
                d.second << u"transponder="_s + placesB[j];
            }
            d.add(u"pmtPID"_s, a.pmtPid, b.pmtPid);
            d.add(u"pcrPID"_s, a.pcrPid, b.pcrPid);
            d.add(u"vidPID"_s, a.vidPid, b.vidPid);
            d.add(u"audPID"_s, a.audPid, b.audPid);
            d.add(u"ttxPID"_s, a.ttxPid, b.ttxPid);
            d.add(u"ParentLock"_s, a.parentLock, b.parentLock);
            d.add(u"Scramble"_s, a.scramble, b.scramble);
            d.add(u"Skip"_s, a.skip, b.skip);
            d.add(u"AC3Flag"_s, a.ac3, b.ac3);
            d.add(u"MultiAudio"_s, a.multiAudio, b.multiAudio);
            d.add(u"HDTV"_s, a.hdtv, b.hdtv);
            d.add(u"audio_channel"_s, a.audioChannel, b.audioChannel);
            d.add(u"audio_mode"_s, a.audioMode, b.audioMode);
            d.add(u"AudioVol"_s, a.audioVolume, b.audioVolume);
            d.add(u"CASystemID"_s, a.caSystemId, b.caSystemId);
            d.add(u"PCN"_s, a.pcn, b.pcn);
            if (a.favorites != b.favorites) {
                d.first << u"favourites="_s + favoriteText(a.favorites);
                d.second << u"favourites="_s + favoriteText(b.favorites);
            }
            if (!d.empty())
                at(row(DiffRow::Channel, DiffRow::Changed, item, d.first.join(u' '), d.second.join(u' '), int(i), j));
        }
        for (qsizetype j = 0; j < m_b.channels.size(); ++j)
            if (m_diff.channelPairs[j] < 0) {
                const ChannelRow &b = m_b.channels[j];
                DiffRow &r
                    = row(DiffRow::Channel, DiffRow::Added, channelItem(b, placesB[j]), QString(), number(b), -1, int(j));
                r.longitude = b.longitude;
                r.transportNo = b.transportNo;
                r.serviceType = b.serviceType;
                r.channelNo = b.channelNo;
            }
    }

    const DatabaseSnapshot &m_a;
    const DatabaseSnapshot &m_b;
    DatabaseDiff m_diff;
};

QString csvField(const QString &value)
{
    // Quotes a value only when it holds a comma, quote, CR or LF; the separator DiffLines uses is
    // always a comma.
    if (!value.contains(u',') && !value.contains(u'"') && !value.contains(u'\n') && !value.contains(u'\r'))
        return value;
    QString quoted = value;
    // Doubles inner quotes: a"b becomes "a""b".
    quoted.replace(u"\""_s, u"\"\""_s);
    return u'"' + quoted + u'"';
}

// One row, one line, and nothing a terminal would act on: a backslash,
// tab, line break and other control character inside a value is shown
// escaped.
QString plainField(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        // Escaping the backslash itself keeps the output unambiguous, since a literal "\n" in a
        // value then reads "\\n".
        if (c == u'\\')
            out += u"\\\\"_s;
        else if (c == u'\t')
            out += u"\\t"_s;
        else if (c == u'\n')
            out += u"\\n"_s;
        else if (c == u'\r')
            out += u"\\r"_s;
        else if (c.category() == QChar::Other_Control)
            out += u"\\x%1"_s.arg(uint(c.unicode()), 2, 16, QChar(u'0'));
        else
            out += c;
    }
    return out;
}

} // namespace

DatabaseDiff CompareDatabases(const DatabaseSnapshot &first, const DatabaseSnapshot &second)
{
    return Comparer(first, second).run();
}

QString kindName(DiffRow::Kind kind)
{
    // Channel falls through to the final return, which also answers for any value outside the
    // enum.
    switch (kind) {
    case DiffRow::Satellite:
        return u"satellite"_s;
    case DiffRow::Transponder:
        return u"transponder"_s;
    case DiffRow::Channel:
        break;
    }
    return u"channel"_s;
}

QString changeName(DiffRow::Change change)
{
    // Changed falls through to the final return, which also covers any value outside the enum.
    switch (change) {
    case DiffRow::Added:
        return u"added"_s;
    case DiffRow::Removed:
        return u"removed"_s;
    case DiffRow::Moved:
        return u"moved"_s;
    case DiffRow::Renamed:
        return u"renamed"_s;
    case DiffRow::Renumbered:
        return u"renumbered"_s;
    case DiffRow::Changed:
        break;
    }
    return u"changed"_s;
}

// Only kind, change, item, first and second are written; location, indexes and count are not. With
// no rows, CSV output is just the header and plain output is empty.
QStringList DiffLines(const DatabaseDiff &diff, bool csv)
{
    QStringList lines;
    if (csv)
        lines << u"Kind,Change,Item,First,Second"_s;
    for (const DiffRow &r : diff.rows) {
        const QStringList fields{kindName(r.kind), changeName(r.change), r.item, r.first, r.second};
        QStringList out;
        for (const QString &f : fields)
            out << (csv ? csvField(f) : plainField(f));
        lines << out.join(csv ? u',' : u'\t');
    }
    return lines;
}

} // namespace interchange
