// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The service list of Linux receivers (enigma2 "lamedb", version 4): a
// transponders section of "namespace:tsid:onid" lines, each followed by a
// tab-indented "s frequency:symbol_rate:polarization:..." line and "/", then
// a services section of three-line entries: "sid:namespace:tsid:onid:type:
// number", the name, and "p:provider,c:TTPPPP,...". Only satellite
// transponders are read; cable and terrestrial ones and their services are
// left out.
namespace lamedb {

// The PID cache entries of a service ("c:TTPPPP") a receiver of ours uses.
enum CachedPid { Video = 0, Audio = 1, Teletext = 2, Pcr = 3, Ac3 = 4, CachedPids = 5 };

// Service types of the list: TV, radio, and HD TV (H.264/AVC).
constexpr int kTvType = 1;
constexpr int kRadioType = 2;
constexpr int kHdTvType = 25;

struct Transponder {
    quint64 key = 0;       // namespace, tsid and onid together
    int position = 0;      // tenths of a degree east, 0-3599
    int frequency = 0;     // kHz
    int symbolRate = 0;    // symbols/s
    int polarization = 0;  // 0 H, 1 V, 2 L, 3 R
    int tsid() const { return int((key >> 16) & 0xFFFF); }
    int onid() const { return int(key & 0xFFFF); }
};

struct Service {
    quint64 key = 0; // of its transponder
    int serviceId = 0;
    int type = 0;    // 1 TV, 2 radio, 10 radio (HE-AAC), others TV-like
    QString name;
    std::array<int, CachedPids> pids{}; // 0 when not cached
    // Conditional-access systems listed ("C:" entries): scrambled, with the
    // first system's id.
    bool scrambled = false;
    int caSystemId = 0;
    bool isRadio() const { return type == 2 || type == 10; }
    // MPEG-2 HD, H.264 HD, HEVC and HEVC UHD.
    bool isHd() const { return type == 17 || type == kHdTvType || type == 31 || type == 32; }
};

struct File {
    QList<Transponder> transponders;
    QList<Service> services;
    // Lines that could not be read, and why, for the user.
    int skipped = 0;
    QStringList reasons;
};

// The key of a transponder: the same tsid:onid pair turns up on several
// satellites, and enigma2 splits a namespace further when it has to.
quint64 transponderKey(quint32 ns, quint32 tsid, quint32 onid);

// Reads the text of a lamedb. Nothing, with the reason in error, when it is
// not a version 4 service list.
std::optional<File> parse(const QString &text, QString *error = nullptr);

// A name as a receiver shows it: the DVB control codes (emphasis on and off,
// 0x80-0x9F) dropped, a line break (0x8A) made a blank, trimmed.
QString displayName(const QString &name);

// "19.2E", "30.0W".
QString positionName(int position);

// The store's polarisation code: left-hand circular rides on the horizontal
// LNB voltage, right-hand on the vertical one.
int storePolarization(int polarization);

} // namespace lamedb
