// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// The records file: the channel database as the format library hands it over
// and takes it back. Fixed-size records in order: one information record,
// then per satellite its record followed, per transponder, by the transponder
// record and its service records. docs/formats.md gives every bit.
namespace records {

inline constexpr int kInfoSize = 8;
inline constexpr int kSatelliteSize = 30;
inline constexpr int kTransponderSize = 16;
inline constexpr int kServiceSize = 44;
inline constexpr int kSatelliteNameSize = 16;
inline constexpr int kServiceNameSize = 20;

struct Info {
    int systemType = 0; // 0 DVB-S
    int satellites = 0;
    int transponders = 0;
    int services = 0;
};

struct Satellite {
    QByteArray name; // the raw name bytes, NUL-padded
    int longitude = 0;
    int lnb = 0;
    int lnbHi = 0;
    int control12V = 0;
    int tone22K = 0;
    int motorPosition = 0;
    int diseqc = 0;
    int lnbPower = 0;
    int lnbType = 0;
    int diseqcToneburst = 0;
    int toneBurst = 0;
    int transponderCount = 0;
    int satNo = 0;
};

struct Transponder {
    int localFrequency = 0;
    int frequency = 0;
    int symbolRate = 0;
    int polarization = 0;
    int control12V = 0;
    int tone22K = 0;
    int diseqc = 0;
    int diseqcToneburst = 0;
    int toneBurst = 0;
    int orgNid = 0;
    int tpid = 0;
    int serviceCount = 0;
    int transportNo = 0;
};

struct Service {
    QByteArray name; // the raw name bytes, NUL-padded
    int serviceType = 0; // 0 TV, 1 radio
    int serviceId = 0;
    int pmtPid = 0;
    int pcrPid = 0;
    int vidPid = 0;
    int ac3Flag = 0;
    int multiAudio = 0;
    int audPid = 0;
    int ttxPid = 0;
    int parentLock = 0;
    int scramble = 0;
    int hdtv = 0;
    int favoriteBit = 0; // set when the service is in at least one favourite list
    int audioChannel = 0;
    int audioMode = 0;
    int audioVol = 0;
    int skip = 0;
    int favoriteMask = 0; // list n (1-8) is 2^(n-1)
    int caSystemId = 0;
    int pcn = 0;
    int channelNo = 0;
};

// Each decoder reads exactly its record size from p.
Info decodeInfo(const char *p);
Satellite decodeSatellite(const char *p);
Transponder decodeTransponder(const char *p);
Service decodeService(const char *p);

QByteArray encode(const Info &info);
QByteArray encode(const Satellite &satellite);
QByteArray encode(const Transponder &transponder);
QByteArray encode(const Service &service);

// Names as the store keeps them. A satellite name is its bytes up to the
// first NUL, one Windows-1252 character each, blanks trimmed. A service name
// is the same, except that a name starting with the selector 0x13 or 0x14 of
// a two-byte character set becomes one "-" for every two bytes, and any byte
// from 129 up starts a two-byte character shown as one "-".
QString satelliteName(const QByteArray &bytes);
QString serviceName(const QByteArray &bytes);
// The name bytes of a record: the first size characters in Windows-1252, the
// rest NUL.
QByteArray nameBytes(const QString &name, int size);
// The name bytes to save for a name the store holds as text, with the bytes
// it was loaded with (empty for a name that was never loaded): those bytes
// as they were while they still read as the text, that is while nobody
// edited the name; else the text's own bytes. Two-byte characters, selector
// names, trailing blanks and bytes after the first NUL survive that way.
QByteArray savedSatelliteName(const QString &name, const QByteArray &loaded);
QByteArray savedServiceName(const QString &name, const QByteArray &loaded);

} // namespace records
