// SPDX-License-Identifier: GPL-3.0-or-later
#include "syntheticdb.h"

#include "container/qmrdb.h"
#include "store/records.h"

#include <QString>

using namespace Qt::Literals::StringLiterals;

namespace testsupport {

namespace {

// n items over k owners as evenly as possible: how many owner i gets.
int shareOf(int n, int k, int i)
{
    // Splits n as evenly as possible: the first n % k owners get one more than n / k. With n = 10
    // and k = 3, owner 0 gets 4 and owners 1 and 2 get 3, which add back up to 10.
    return n / k + (i < n % k ? 1 : 0);
}

} // namespace

QByteArray syntheticRecords(int satellites, int transponders, int services)
{
    QByteArray out = records::encode(records::Info{0, satellites, transponders, services});
    // The transponder and service indexes run over the whole file, not per parent, so shares are
    // taken by global index and the counts written add up to the totals in the Info record.
    int transponder = 0;
    int service = 0;
    // Next channel number for each service type, indexed by serviceType (0 or 1), so TV and radio
    // each count from 1.
    int channel[2] = {0, 0};
    for (int s = 0; s < satellites; ++s) {
        records::Satellite sat;
        sat.longitude = (s * 14) % 3600; // distinct for all 255
        sat.name = records::nameBytes(u"Sat %1"_s.arg(s + 1), records::kSatelliteNameSize);
        sat.lnb = 9750;
        sat.lnbHi = 10600;
        sat.lnbType = 2;
        sat.diseqc = s % 4;
        sat.transponderCount = shareOf(transponders, satellites, s);
        sat.satNo = s + 1;
        out += records::encode(sat);
        for (int t = 0; t < sat.transponderCount; ++t, ++transponder) {
            records::Transponder tp;
            // Frequencies cycle through 10700 to 12749 and the local frequency follows the 11700
            // split: transponder 30 gives 10700 + 1110 = 11810, so 10600.
            tp.frequency = 10700 + (transponder * 37) % 2050;
            tp.localFrequency = tp.frequency < 11700 ? 9750 : 10600;
            tp.symbolRate = transponder % 3 == 0 ? 22000 : 27500;
            tp.polarization = transponder % 2;
            tp.orgNid = 1 + transponder % 200;
            tp.tpid = transponder + 1;
            tp.serviceCount = shareOf(services, transponders, transponder);
            tp.transportNo = t + 1;
            out += records::encode(tp);
            for (int v = 0; v < tp.serviceCount; ++v, ++service) {
                records::Service sv;
                // Services 7, 15, 23 and so on are type 1 and named Radio.
                sv.serviceType = service % 8 == 7 ? 1 : 0;
                sv.name = records::nameBytes(u"%1 %2"_s.arg(sv.serviceType ? u"Radio"_s : u"Channel"_s).arg(service + 1),
                                             records::kServiceNameSize);
                sv.serviceId = (service + 1) & 0xFFFF;
                sv.pmtPid = 0x100 + service % 0x1000;
                sv.pcrPid = sv.serviceType ? 0 : 0x200 + service % 0x1000;
                sv.vidPid = sv.pcrPid;
                sv.audPid = 0x300 + service % 0x1000;
                sv.ttxPid = service % 4 == 0 ? 0x400 + service % 0x1000 : 0;
                sv.scramble = service % 3 == 0 ? 1 : 0;
                sv.caSystemId = sv.scramble ? 0x0500 : 0;
                sv.channelNo = ++channel[sv.serviceType];
                out += records::encode(sv);
            }
        }
    }
    return out;
}

QByteArray largestRecords()
{
    return syntheticRecords(QMRGetMaximumNetworks(), QMRGetMaximumTransports(), QMRGetMaximumServices());
}

} // namespace testsupport
