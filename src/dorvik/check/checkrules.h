// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "checkdata.h"
#include "databasecheck.h"

#include <QHash>

#include <utility>

// The rules of the check, over the database read once. Each rule appends
// what it finds; the order of the report is the order of the rules.
namespace dbcheck {

inline qint64 transponderKey(int longitude, int transportNo)
{
    return (qint64(longitude) << 32) | quint32(transportNo);
}

// The value kept for key, and whether it was value, put in just now.
template <typename Hash, typename Key, typename Value>
std::pair<Value, bool> keepFirst(Hash &hash, const Key &key, Value value)
{
    const auto it = hash.constFind(key);
    if (it != hash.cend())
        return {*it, false};
    hash.insert(key, value);
    return {value, true};
}

// Look-ups the rules share, and the words for where a row is.
class Checked {
public:
    explicit Checked(const Database &db);

    const Database &db;
    QHash<int, const SatelliteRow *> satellites;      // by longitude
    QHash<qint64, const TransponderRow *> transponders; // by transponderKey
    QHash<int, int> transpondersOf;                   // count by longitude
    QHash<qint64, int> servicesOf;                    // count by transponderKey

    Where at(const SatelliteRow &satellite) const;
    Where at(const TransponderRow &transponder) const;
    Where at(const ServiceRow &service) const;
    Where at(const FavoriteRow &favorite) const;
    // The channel of that type and number, when there is one.
    const ServiceRow *channel(int serviceType, int channelNo) const;

private:
    QHash<qint64, const ServiceRow *> m_channels; // by type and number, the first
};

QString longitudeText(int longitude);
QString serviceTypeText(int serviceType);

// The structure: what the file and the receiver hold, numbering, favourite
// entries, rows without their owner, empty and repeated rows, names.
void CheckStructure(const Checked &checked, const Context &context, QList<Problem> &out);
// What the receiver tunes: frequencies, symbol rates, PIDs, the LNB, the
// switch and the motor.
void CheckTuning(const Checked &checked, QList<Problem> &out);

} // namespace dbcheck
