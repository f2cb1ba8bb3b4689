// SPDX-License-Identifier: GPL-3.0-or-later
#include "databasediff.h"

#include "interchange/lamedbfile.h"

#include <QHash>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace interchange {

namespace {

QString polarizationName(int polarization)
{
    return polarization == 1 ? u"H"_s : u"V"_s;
}

QString transponderName(int longitude, int frequency, int polarization)
{
    return lamedb::positionName(longitude) + u' ' + QString::number(frequency) + u' '
        + polarizationName(polarization);
}

QString typeName(int serviceType)
{
    return serviceType == 1 ? u"Radio"_s : u"TV"_s;
}

// The fields that differ, as "name=value" lists for the two sides.
struct FieldDiff {
    QStringList first;
    QStringList second;
    void add(const QString &name, int a, int b)
    {
        if (a != b) {
            first << name + u'=' + QString::number(a);
            second << name + u'=' + QString::number(b);
        }
    }
    bool empty() const { return first.isEmpty(); }
};

QString favoriteText(int mask)
{
    QStringList lists;
    for (int n = 1; n <= kFavoriteLists; ++n)
        if (mask & (1 << (n - 1)))
            lists << QString::number(n);
    return lists.isEmpty() ? u"none"_s : lists.join(u',');
}

// Pairs the entries of both sides that share a key, in their order; calls
// pair(a, b) with -1 for a side that has none.
void match(const QStringList &firstKeys, const QStringList &secondKeys, const std::function<void(int, int)> &pair)
{
    QHash<QString, QList<int>> waiting;
    for (qsizetype j = secondKeys.size() - 1; j >= 0; --j)
        waiting[secondKeys[j]].append(int(j)); // reversed, so takeLast gives the first
    QList<bool> taken(secondKeys.size(), false);
    for (qsizetype i = 0; i < firstKeys.size(); ++i) {
        auto found = waiting.find(firstKeys[i]);
        if (found == waiting.end() || found->isEmpty()) {
            pair(int(i), -1);
            continue;
        }
        const int j = found->takeLast();
        taken[j] = true;
        pair(int(i), j);
    }
    for (qsizetype j = 0; j < secondKeys.size(); ++j)
        if (!taken[j])
            pair(-1, int(j));
}

class Comparer {
public:
    Comparer(const DatabaseSnapshot &a, const DatabaseSnapshot &b)
        : m_a(a)
        , m_b(b)
    {
    }

    DatabaseDiff run()
    {
        satellites();
        transponders();
        channels();
        return m_diff;
    }

private:
    void row(DiffRow::Kind kind, DiffRow::Change change, const QString &item, const QString &first,
             const QString &second, int longitude, int transportNo = 0, int serviceType = 0, int channelNo = 0)
    {
        m_diff.rows.append({kind, change, item, first, second, longitude, transportNo, serviceType, channelNo});
    }

    void satellites()
    {
        const auto keys = [](const DatabaseSnapshot &db) {
            QStringList out;
            for (const SatelliteRow &s : db.satellites)
                out << QString::number(s.longitude);
            return out;
        };
        match(keys(m_a), keys(m_b), [this](int i, int j) {
            const SatelliteRow *a = i >= 0 ? &m_a.satellites[i] : nullptr;
            const SatelliteRow *b = j >= 0 ? &m_b.satellites[j] : nullptr;
            const SatelliteRow &s = a ? *a : *b;
            const QString item = lamedb::positionName(s.longitude) + u' ' + s.name.trimmed();
            const auto number = [](const SatelliteRow &r) { return u"#"_s + QString::number(r.satNo); };
            if (!a || !b) {
                row(DiffRow::Satellite, a ? DiffRow::Removed : DiffRow::Added, item, a ? number(*a) : QString(),
                    b ? number(*b) : QString(), s.longitude);
                return;
            }
            if (a->satNo != b->satNo)
                row(DiffRow::Satellite, DiffRow::Moved, item, number(*a), number(*b), s.longitude);
            if (a->name != b->name)
                row(DiffRow::Satellite, DiffRow::Renamed, item, a->name, b->name, s.longitude);
            FieldDiff d;
            d.add(u"LNBPower"_s, a->lnbPower, b->lnbPower);
            d.add(u"LNBType"_s, a->lnbType, b->lnbType);
            d.add(u"LNB"_s, a->lnb, b->lnb);
            d.add(u"LNB_Hi"_s, a->lnbHi, b->lnbHi);
            d.add(u"22KTone"_s, a->tone22k, b->tone22k);
            d.add(u"DiSEqC"_s, a->diseqc, b->diseqc);
            d.add(u"Control12V"_s, a->control12v, b->control12v);
            d.add(u"MotorPosition"_s, a->motorPosition, b->motorPosition);
            d.add(u"DiSEqC_Toneburst"_s, a->diseqcToneburst, b->diseqcToneburst);
            d.add(u"ToneBurst"_s, a->toneBurst, b->toneBurst);
            if (!d.empty())
                row(DiffRow::Satellite, DiffRow::Changed, item, d.first.join(u' '), d.second.join(u' '), s.longitude);
        });
    }

    static QString transponderKey(const TransponderRow &t)
    {
        return QString::number(t.longitude) + u'/' + QString::number(t.frequency) + u'/'
            + QString::number(t.polarization);
    }

    void transponders()
    {
        const auto keys = [](const DatabaseSnapshot &db) {
            QStringList out;
            for (const TransponderRow &t : db.transponders)
                out << transponderKey(t);
            return out;
        };
        match(keys(m_a), keys(m_b), [this](int i, int j) {
            const TransponderRow *a = i >= 0 ? &m_a.transponders[i] : nullptr;
            const TransponderRow *b = j >= 0 ? &m_b.transponders[j] : nullptr;
            const TransponderRow &t = a ? *a : *b;
            const QString item = transponderName(t.longitude, t.frequency, t.polarization);
            const auto number = [](const TransponderRow &r) { return u"#"_s + QString::number(r.transportNo); };
            if (!a || !b) {
                row(DiffRow::Transponder, a ? DiffRow::Removed : DiffRow::Added, item, a ? number(*a) : QString(),
                    b ? number(*b) : QString(), t.longitude, t.transportNo);
                return;
            }
            if (a->transportNo != b->transportNo)
                row(DiffRow::Transponder, DiffRow::Moved, item, number(*a), number(*b), t.longitude, t.transportNo);
            FieldDiff d;
            d.add(u"SymbolRate"_s, a->symbolRate, b->symbolRate);
            d.add(u"OrgNID"_s, a->orgNid, b->orgNid);
            d.add(u"TPID"_s, a->tpid, b->tpid);
            d.add(u"LocalFrequency"_s, a->localFrequency, b->localFrequency);
            d.add(u"Control12V"_s, a->control12v, b->control12v);
            d.add(u"Tone22K"_s, a->tone22k, b->tone22k);
            d.add(u"DiSEqC"_s, a->diseqc, b->diseqc);
            d.add(u"DiSEqC_Toneburst"_s, a->diseqcToneburst, b->diseqcToneburst);
            d.add(u"ToneBurst"_s, a->toneBurst, b->toneBurst);
            if (!d.empty())
                row(DiffRow::Transponder, DiffRow::Changed, item, d.first.join(u' '), d.second.join(u' '),
                    t.longitude, t.transportNo);
        });
    }

    // A channel's key, and its transponder's name, in its own database.
    static QStringList channelKeys(const DatabaseSnapshot &db, QStringList *places)
    {
        QHash<qint64, const TransponderRow *> transponders;
        for (const TransponderRow &t : db.transponders)
            transponders.insert((qint64(t.longitude) << 32) | quint32(t.transportNo), &t);
        QStringList keys;
        for (const ChannelRow &c : db.channels) {
            const TransponderRow *t = transponders.value((qint64(c.longitude) << 32) | quint32(c.transportNo));
            const int tsid = t ? t->tpid : 0;
            const int onid = t ? t->orgNid : 0;
            const QString place = t ? transponderName(t->longitude, t->frequency, t->polarization)
                                    : lamedb::positionName(c.longitude) + u" #"_s + QString::number(c.transportNo);
            places->append(place);
            if (c.serviceId != 0 && (tsid != 0 || onid != 0))
                keys << u"i%1:%2:%3:%4"_s.arg(c.serviceId).arg(tsid).arg(onid).arg(c.serviceType);
            else
                keys << u"n"_s + c.name.trimmed() + u'\n' + place;
        }
        return keys;
    }

    void channels()
    {
        QStringList placesA, placesB;
        const QStringList keysA = channelKeys(m_a, &placesA);
        const QStringList keysB = channelKeys(m_b, &placesB);
        match(keysA, keysB, [&](int i, int j) {
            const ChannelRow *a = i >= 0 ? &m_a.channels[i] : nullptr;
            const ChannelRow *b = j >= 0 ? &m_b.channels[j] : nullptr;
            const ChannelRow &c = a ? *a : *b;
            const QString place = a ? placesA[i] : placesB[j];
            const QString item = typeName(c.serviceType) + u' ' + c.name.trimmed() + u" ("_s
                + (c.serviceId ? u"sid "_s + QString::number(c.serviceId) + u", "_s : QString()) + place + u')';
            const auto number = [](const ChannelRow &r) {
                return typeName(r.serviceType) + u' ' + QString::number(r.channelNo);
            };
            const auto add = [&](DiffRow::Change change, const QString &first, const QString &second) {
                row(DiffRow::Channel, change, item, first, second, c.longitude, c.transportNo, c.serviceType,
                    c.channelNo);
            };
            if (!a || !b) {
                add(a ? DiffRow::Removed : DiffRow::Added, a ? number(*a) : QString(), b ? number(*b) : QString());
                return;
            }
            if (a->serviceType != b->serviceType || a->channelNo != b->channelNo)
                add(DiffRow::Moved, number(*a), number(*b));
            if (a->name != b->name)
                add(DiffRow::Renamed, a->name, b->name);
            FieldDiff d;
            if (placesA[i] != placesB[j]) {
                d.first << u"transponder="_s + placesA[i];
                d.second << u"transponder="_s + placesB[j];
            }
            d.add(u"pmtPID"_s, a->pmtPid, b->pmtPid);
            d.add(u"pcrPID"_s, a->pcrPid, b->pcrPid);
            d.add(u"vidPID"_s, a->vidPid, b->vidPid);
            d.add(u"audPID"_s, a->audPid, b->audPid);
            d.add(u"ttxPID"_s, a->ttxPid, b->ttxPid);
            d.add(u"ParentLock"_s, a->parentLock, b->parentLock);
            d.add(u"Scramble"_s, a->scramble, b->scramble);
            d.add(u"Skip"_s, a->skip, b->skip);
            d.add(u"AC3Flag"_s, a->ac3, b->ac3);
            d.add(u"MultiAudio"_s, a->multiAudio, b->multiAudio);
            d.add(u"HDTV"_s, a->hdtv, b->hdtv);
            d.add(u"audio_channel"_s, a->audioChannel, b->audioChannel);
            d.add(u"audio_mode"_s, a->audioMode, b->audioMode);
            d.add(u"AudioVol"_s, a->audioVolume, b->audioVolume);
            d.add(u"CASystemID"_s, a->caSystemId, b->caSystemId);
            d.add(u"PCN"_s, a->pcn, b->pcn);
            if (a->favorites != b->favorites) {
                d.first << u"favourites="_s + favoriteText(a->favorites);
                d.second << u"favourites="_s + favoriteText(b->favorites);
            }
            if (!d.empty())
                add(DiffRow::Changed, d.first.join(u' '), d.second.join(u' '));
        });
    }

    const DatabaseSnapshot &m_a;
    const DatabaseSnapshot &m_b;
    DatabaseDiff m_diff;
};

QString csvField(const QString &value)
{
    if (!value.contains(u',') && !value.contains(u'"') && !value.contains(u'\n') && !value.contains(u'\r'))
        return value;
    QString quoted = value;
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
    switch (change) {
    case DiffRow::Added:
        return u"added"_s;
    case DiffRow::Removed:
        return u"removed"_s;
    case DiffRow::Moved:
        return u"moved"_s;
    case DiffRow::Renamed:
        return u"renamed"_s;
    case DiffRow::Changed:
        break;
    }
    return u"changed"_s;
}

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
