// SPDX-License-Identifier: GPL-3.0-or-later
#include "checkrules.h"

#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <tuple>

using namespace Qt::Literals::StringLiterals;

namespace dbcheck {

namespace {

QString n(qint64 value)
{
    return QString::number(value);
}

// Tuning problems offer no fix: fix, safe and target keep their default values.
Problem problem(Severity severity, Kind kind, const Where &where, const QString &message)
{
    Problem p;
    p.severity = severity;
    p.kind = kind;
    p.where = where;
    p.message = message;
    return p;
}

bool tunable(int frequency)
{
    // Both ends of each band count as inside; anything between the two bands is refused.
    return (frequency >= kLowestC && frequency <= kHighestC) || (frequency >= kLowestKu && frequency <= kHighestKu);
}

QString satelliteText(const SatelliteRow &s)
{
    // Example: longitude 130 named Hotbird reads "13.0E Hotbird"; unnamed, just "13.0E".
    return s.name.isEmpty() ? longitudeText(s.longitude) : longitudeText(s.longitude) + u' ' + s.name;
}

void checkSatellites(const Checked &c, QList<Problem> &out)
{
    QHash<int, const SatelliteRow *> ports;  // by port and tone burst
    QHash<int, const SatelliteRow *> motors; // by motor position
    for (const SatelliteRow &s : c.db.satellites) {
        // Longitudes are in tenths of a degree east, so 3599 is 359.9E.
        if (s.longitude < 0 || s.longitude > 3599)
            out << problem(Severity::Error, Kind::Longitude, c.at(s),
                           u"The orbital position "_s + n(s.longitude) + u" is outside 0 to 3599 (0.0E to 359.9E)"_s);
        // Only reported when the satellite has transponders, since an unused satellite receives
        // nothing anyway.
        if (s.lnbPower == 1 && c.transpondersOf.contains(s.longitude))
            out << problem(Severity::Warning, Kind::LnbPower, c.at(s),
                           u"The LNB power is OFF: the receiver does not feed the LNB, which then receives nothing "
                           u"unless it is powered otherwise"_s);
        if (s.diseqc >= 1 && s.diseqc <= 4) {
            // The key is the port times two plus the tone burst: port 2 with burst is 5, without
            // it 4, so the same port with a different burst does not clash.
            const auto [it, fresh] = keepFirst(ports, s.diseqc * 2 + (s.toneBurst ? 1 : 0), &s);
            if (!fresh)
                out << problem(Severity::Warning, Kind::DiseqcTwice, c.at(s),
                               u"DiSEqC port LNB"_s + n(s.diseqc) + u" is also the port of "_s + satelliteText(*it)
                                   + u": the receiver switches both to the same LNB"_s);
        } else if (s.diseqc < 0 || s.diseqc > kMostMotorPosition) {
            // Values 0 and from 5 up to kMostMotorPosition pass as motor sets; only negatives and
            // values beyond that reach here.
            out << problem(Severity::Error, Kind::MotorRange, c.at(s),
                           u"The DiSEqC setting "_s + n(s.diseqc)
                               + u" is neither a switch port (1 to 4) nor a motor set (1 to 32)"_s);
        }
        if (s.motorPosition < 0 || s.motorPosition > kMostMotorPosition) {
            out << problem(Severity::Error, Kind::MotorRange, c.at(s),
                           u"The motor position "_s + n(s.motorPosition) + u" is outside 0 to 32"_s);
        } else if (s.motorPosition > 0) {
            // Position 0 is never compared, so any number of satellites may have it.
            const auto [it, fresh] = keepFirst(motors, s.motorPosition, &s);
            if (!fresh)
                out << problem(Severity::Warning, Kind::MotorTwice, c.at(s),
                               u"Motor position "_s + n(s.motorPosition) + u" is also the position of "_s
                                   + satelliteText(*it) + u": the dish turns to the same place for both"_s);
        }
    }
}

// The oscillator the receiver uses for a frequency under the satellite's
// LNB: a universal LNB switches to its high one from 11700 MHz up.
int oscillatorFor(const SatelliteRow &s, int frequency)
{
    // Example: a universal LNB of 9750/10600 MHz tunes 11900 MHz with 10600, an intermediate of
    // 1300 MHz, and 11000 MHz with 9750. Other types, or a zero high oscillator, always use lnb.
    if (s.lnbType == 2 && s.lnbHi > 0 && frequency >= 11700)
        return s.lnbHi;
    return s.lnb;
}

QString lnbText(const SatelliteRow &s)
{
    static const QStringList types = {u"C"_s, u"Ku"_s, u"Universal"_s};
    QString text = u"LNB "_s + n(s.lnb);
    if (s.lnbType == 2 && s.lnbHi > 0)
        text += u'/' + n(s.lnbHi);
    text += u" MHz"_s;
    // Types 0 to 2 get a label; any other type is shown without one.
    if (s.lnbType >= 0 && s.lnbType < types.size())
        text += u" ("_s + types[s.lnbType] + u')';
    return text;
}

void checkTransponders(const Checked &c, QList<Problem> &out)
{
    // Per satellite: how many of its transponders its LNB cannot bring into
    // the tuner's range, and the first of them.
    struct Unreceived {
        int count = 0;
        const TransponderRow *first = nullptr;
    };
    QHash<int, Unreceived> unreceived;
    for (const TransponderRow &t : c.db.transponders) {
        // Frequency and symbol rate are reported per transponder, unlike the LNB band, which is
        // gathered per satellite below.
        if (!tunable(t.frequency))
            out << problem(Severity::Error, Kind::Frequency, c.at(t),
                           u"The frequency "_s + n(t.frequency) + u" MHz is outside the bands the receiver tunes ("_s
                               + n(kLowestC) + u'-' + n(kHighestC) + u" and "_s + n(kLowestKu) + u'-'
                               + n(kHighestKu) + u" MHz)"_s);
        if (t.symbolRate < kLowestSymbolRate || t.symbolRate > kHighestSymbolRate)
            out << problem(Severity::Error, Kind::SymbolRate, c.at(t),
                           u"The symbol rate "_s + n(t.symbolRate) + u" kS/s is outside what the receiver locks on ("_s
                               + n(kLowestSymbolRate) + u'-' + n(kHighestSymbolRate) + u" kS/s)"_s);
        const SatelliteRow *s = c.satellites.value(t.longitude);
        // A transponder without its satellite, or outside the bands and so already reported, is
        // not also counted against the LNB.
        if (!s || !tunable(t.frequency))
            continue;
        // abs covers C-band LNBs whose oscillator lies above the frequency: 3800 MHz under 5150
        // gives 1350.
        const int intermediate = std::abs(t.frequency - oscillatorFor(*s, t.frequency));
        if (intermediate < kLowestIf || intermediate > kHighestIf) {
            Unreceived &u = unreceived[t.longitude];
            // Every one is counted; the first in database order is kept for the message.
            if (u.count++ == 0)
                u.first = &t;
        }
    }
    // One problem per satellite row for all its unreceivable transponders; each row with that
    // longitude gets it.
    for (const SatelliteRow &s : c.db.satellites) {
        const Unreceived u = unreceived.value(s.longitude);
        if (u.count == 0)
            continue;
        // The band is judged from the first transponder alone.
        const QString band = u.first->frequency <= kHighestC ? u"C band"_s : u"Ku band"_s;
        out << problem(Severity::Error, Kind::LnbBand, c.at(s),
                       n(u.count) + u" transponder(s), the first TP "_s + n(u.first->transportNo) + u" at "_s
                           + n(u.first->frequency) + u" MHz ("_s + band + u"), cannot be received through the "_s
                           + lnbText(s));
    }
}

void checkCloseTransponders(const Checked &c, QList<Problem> &out)
{
    // The transponders come by satellite; each satellite's are sorted by
    // polarisation and frequency, so close ones are neighbours.
    std::vector<const TransponderRow *> group;
    // Sorts and scans the current group, then empties it; on an empty group it does nothing.
    const auto flush = [&] {
        // transportNo breaks ties, so which of two equal frequencies is reported does not depend
        // on their input order.
        std::sort(group.begin(), group.end(), [](const TransponderRow *a, const TransponderRow *b) {
            return std::tie(a->polarization, a->frequency, a->transportNo)
                < std::tie(b->polarization, b->frequency, b->transportNo);
        });
        for (size_t i = 1; i < group.size(); ++i) {
            const TransponderRow &a = *group[i - 1];
            const TransponderRow &b = *group[i];
            // Only neighbours are compared, and the later one is reported: 11000, 11002 and 11004
            // MHz with a tolerance of at least 2 MHz warn at 11002 and 11004.
            if (a.polarization == b.polarization && b.frequency - a.frequency <= kTuningTolerance)
                out << problem(Severity::Warning, Kind::CloseTransponders, c.at(b),
                               u"Within "_s + n(kTuningTolerance) + u" MHz of TP "_s + n(a.transportNo) + u" ("_s
                                   + n(a.frequency) + u" MHz) on the same polarisation: the receiver tunes both "
                                   u"as one"_s);
        }
        group.clear();
    };
    int longitude = -1;
    for (const TransponderRow &t : c.db.transponders) {
        // Only consecutive rows with one longitude form a group; a longitude that reappears after
        // another starts a new group, and the two parts are never compared.
        if (t.longitude != longitude)
            flush();
        longitude = t.longitude;
        group.push_back(&t);
    }
    // The last group has no following row to flush it.
    flush();
}

void checkServices(const Checked &c, QList<Problem> &out)
{
    static const char16_t *const names[5] = {u"PMT", u"PCR", u"video", u"audio", u"teletext"};
    for (const ServiceRow &s : c.db.services) {
        QStringList wrong;
        // All out-of-range values of a channel go into one problem rather than one each.
        for (int i = 0; i < 5; ++i)
            if (s.pids[i] < 0 || s.pids[i] > kMostPid)
                wrong << QString::fromUtf16(names[i]) + u" PID "_s + n(s.pids[i]);
        if (s.serviceId < 0 || s.serviceId > 65535)
            wrong << u"service id "_s + n(s.serviceId);
        if (!wrong.isEmpty())
            out << problem(Severity::Error, Kind::Pid, c.at(s),
                           u"Out of range ("_s + u"PIDs 0-"_s + n(kMostPid) + u", service id 0-65535): "_s
                               + wrong.join(u", "_s));
    }
}

} // namespace

void CheckTuning(const Checked &c, QList<Problem> &out)
{
    checkSatellites(c, out);
    checkTransponders(c, out);
    checkCloseTransponders(c, out);
    checkServices(c, out);
}

} // namespace dbcheck
