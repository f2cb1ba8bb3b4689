// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The service list of Linux receivers (enigma2 "lamedb"), versions 4 and 5.
// Version 4: a transponders section of "namespace:tsid:onid" lines, each
// followed by a tab-indented "s frequency:symbol_rate:polarization:..." line
// and "/", then a services section of three-line entries: "sid:namespace:
// tsid:onid:type:number", the name, and "p:provider,c:TTPPPP,...".
// Version 5 ("lamedb5") holds the same, one line each: "t:namespace:tsid:
// onid,s:frequency:..." and "s:sid:namespace:tsid:onid:type:number:source,
// "name",p:provider,c:TTPPPP,...". Satellite transponders are read whole;
// cable, terrestrial and ATSC ones are only counted, with their services.
namespace lamedb {

// The PID cache entries of a service ("c:TTPPPP") a receiver of ours uses.
enum CachedPid { Video = 0, Audio = 1, Teletext = 2, Pcr = 3, Ac3 = 4, CachedPids = 5 };

// Service types of the list: TV, radio, and HD TV (H.264/AVC).
constexpr int kTvType = 1;
constexpr int kRadioType = 2;
constexpr int kHdTvType = 25;

// A receiver's lamedb is a few MB; what is far larger is no service list
// and is refused before it is read.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

struct Transponder {
    quint64 key = 0;       // namespace, tsid and onid together
    int position = 0;      // tenths of a degree east, 0-3599
    int frequency = 0;     // kHz
    int symbolRate = 0;    // symbols/s
    int polarization = 0;  // 0 H, 1 V, 2 L, 3 R
    bool dvbS2 = false;    // delivery system 1 (DVB-S2) in the line
    int tsid() const { return int((key >> 16) & 0xFFFF); }
    int onid() const { return int(key & 0xFFFF); }
};

struct Service {
    quint64 key = 0; // of its transponder
    int serviceId = 0;
    int type = 0;    // 1 TV, 2 radio, 10 radio (HE-AAC), others TV-like
    QString name;
    QString provider; // "p:"
    int flags = 0;    // "f:", the receiver's own service flags
    std::array<int, CachedPids> pids{}; // 0 when not cached
    // Conditional-access systems listed ("C:" entries): scrambled, with the
    // first system's id.
    bool scrambled = false;
    int caSystemId = 0;
    bool isRadio() const { return isRadioType(type); }
    // MPEG-2 HD, H.264 HD, HEVC and HEVC UHD.
    bool isHd() const { return type == 17 || type == kHdTvType || type == 31 || type == 32; }
    static bool isRadioType(int type) { return type == kRadioType || type == 10; }
};

struct File {
    int version = 4;
    // Satellite transponders.
    QList<Transponder> transponders;
    QList<Service> services;
    // Cable, terrestrial and ATSC transponders: the database holds none.
    QSet<quint64> otherTransponders;
    // Lines that could not be read, and why, for the user.
    int skipped = 0;
    QStringList reasons;
    // Set when the file was not UTF-8 and its names were read otherwise.
    QString encodingNote;
};

// The key of a transponder: the same tsid:onid pair turns up on several
// satellites, and enigma2 splits a namespace further when it has to.
quint64 transponderKey(quint32 ns, quint32 tsid, quint32 onid);

// Reads the text of a lamedb (version 4 or 5). Nothing, with the reason in
// error, when it is no such service list.
std::optional<File> parse(const QString &text, QString *error = nullptr);
// The same from the file's bytes: UTF-8 as receivers write it; a byte-order
// mark is followed, and bytes that are no UTF-8 are read as Latin-1 (with
// a note in the file's encodingNote).
std::optional<File> parseBytes(const QByteArray &bytes, QString *error = nullptr);
// Text from the bytes of a receiver's settings file, as parseBytes reads
// it; note is set when it was not UTF-8.
QString decodeText(const QByteArray &bytes, QString *note = nullptr);

// A name as a receiver shows it: the DVB control codes (emphasis on and off,
// 0x80-0x9F) dropped, a line break (0x8A) made a blank, trimmed.
QString displayName(const QString &name);

// "19.2E", "30.0W".
QString positionName(int position);
// The position as a service list writes it: west of 180.0E negative
// (3300 is -300), as enigma2 writes it.
int writtenPosition(int position);
// The position read from a service list or a satellites.xml: negative
// ones (west) become 3600 less their value; -1 when it is out of range.
int readPosition(qint64 written);

// The store's polarisation code: left-hand circular rides on the horizontal
// LNB voltage, right-hand on the vertical one.
int storePolarization(int polarization);

} // namespace lamedb
