// SPDX-License-Identifier: GPL-3.0-or-later
#include "records.h"

#include "container/bitfields.h"
#include "ssu/ansi.h"

namespace records {

namespace {

// Reads the fields of one record in order; every field is an offset and a
// width in bits within the record's bit stream.
class FieldReader {
public:
    // Only views p, so the buffer must stay alive while fields are read. size is the record
    // length, passed on to every bit read.
    FieldReader(const char *p, int size)
        : m_p(reinterpret_cast<const std::uint8_t *>(p))
        , m_size(size)
    {
    }
    // byteAt and word are bit reads at byte * 8, so a word can start on any byte. For example, the
    // service ID at byte 21 takes bytes 21 and 22.
    int bits(int bitOffset, int count) const { return static_cast<int>(QMRInBitsEx(m_p, bitOffset, count, m_size)); }
    int byteAt(int byte) const { return bits(byte * 8, 8); }
    int word(int byte) const { return bits(byte * 8, 16); }
    // Copies count raw bytes from offset without going through the bit reader, so the name fields
    // arrive undecoded.
    QByteArray bytes(int offset, int count) const
    {
        return QByteArray(reinterpret_cast<const char *>(m_p) + offset, count);
    }

private:
    const std::uint8_t *m_p;
    int m_size;
};

class FieldWriter {
public:
    // The record starts all zero, so bits no encode writes stay 0. For a service these are byte
    // 43, bit offsets 0 and 1 of byte 39, bit 1 of byte 29 and bit 3 of byte 33. Decoding and then
    // encoding does not keep what those bits held.
    explicit FieldWriter(int size)
        : m_bytes(size, '\0')
    {
    }
    void bits(int bitOffset, int count, int value)
    {
        QMRWriteBits(reinterpret_cast<std::uint8_t *>(m_bytes.data()), bitOffset, count, static_cast<std::uint32_t>(value));
    }
    void byteAt(int byte, int value) { bits(byte * 8, 8, value); }
    void word(int byte, int value) { bits(byte * 8, 16, value); }
    // Overwrites value.size() bytes from offset and leaves the rest of the zeroed buffer. A
    // 10-byte satellite name fills bytes 0 to 9, and bytes 10 to 15 stay NUL.
    void bytes(int offset, const QByteArray &value) { m_bytes.replace(offset, value.size(), value); }
    QByteArray result() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// With no NUL the whole array is the name, so a name that fills its field is kept whole.
QByteArray upToNul(const QByteArray &bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

} // namespace

Info decodeInfo(const char *p)
{
    const FieldReader r(p, kInfoSize);
    // Reads the fields in Info's order: system type and satellite count in bytes 0 and 1, then the
    // transponder and service counts as words at 2 and 4. Bytes 6 and 7 are not read.
    return {r.byteAt(0), r.byteAt(1), r.word(2), r.word(4)};
}

Satellite decodeSatellite(const char *p)
{
    const FieldReader r(p, kSatelliteSize);
    Satellite s;
    // All 16 raw bytes are kept, including any after the first NUL, so savedSatelliteName can give
    // them back unchanged.
    s.name = r.bytes(0, kSatelliteNameSize);
    s.longitude = r.word(16);
    s.lnb = r.word(18);
    s.lnbHi = r.word(20);
    s.control12V = r.bits(22 * 8, 1);
    s.tone22K = r.bits(22 * 8 + 1, 1);
    s.motorPosition = r.bits(22 * 8 + 2, 6);
    s.diseqc = r.bits(23 * 8, 3);
    s.lnbPower = r.bits(23 * 8 + 3, 3);
    s.lnbType = r.bits(23 * 8 + 6, 2);
    s.diseqcToneburst = r.bits(24 * 8, 1);
    s.toneBurst = r.bits(24 * 8 + 1, 2);
    s.transponderCount = r.word(26);
    s.satNo = r.word(28);
    return s;
}

Transponder decodeTransponder(const char *p)
{
    const FieldReader r(p, kTransponderSize);
    Transponder t;
    t.localFrequency = r.word(0);
    t.frequency = r.word(2);
    t.symbolRate = r.word(4);
    t.polarization = r.bits(6 * 8, 1);
    t.control12V = r.bits(6 * 8 + 1, 1);
    t.tone22K = r.bits(6 * 8 + 2, 1);
    t.diseqc = r.bits(6 * 8 + 3, 3);
    t.diseqcToneburst = r.bits(6 * 8 + 6, 1);
    t.toneBurst = r.bits(7 * 8, 2);
    t.orgNid = r.word(8);
    t.tpid = r.word(10);
    t.serviceCount = r.word(12);
    t.transportNo = r.word(14);
    return t;
}

Service decodeService(const char *p)
{
    const FieldReader r(p, kServiceSize);
    Service s;
    s.name = r.bytes(0, kServiceNameSize);
    s.serviceType = r.byteAt(20);
    s.serviceId = r.word(21);
    s.pmtPid = r.word(23);
    s.pcrPid = r.word(25);
    s.vidPid = r.word(27);
    s.ac3Flag = r.bits(29 * 8, 1);
    s.multiAudio = r.bits(29 * 8 + 2, 1);
    // Thirteen bits from bit 3 of byte 29 to the end of byte 30, which leaves byte 31 free for the
    // teletext PID.
    s.audPid = r.bits(29 * 8 + 3, 13);
    s.ttxPid = r.word(31);
    s.parentLock = r.bits(33 * 8, 1);
    s.scramble = r.bits(33 * 8 + 1, 1);
    s.hdtv = r.bits(33 * 8 + 2, 1);
    s.favoriteBit = r.bits(33 * 8 + 4, 1);
    s.audioChannel = r.bits(33 * 8 + 5, 1);
    s.audioMode = r.bits(33 * 8 + 6, 2);
    s.audioVol = r.byteAt(34);
    s.skip = r.bits(35 * 8, 1);
    s.favoriteMask = r.bits(35 * 8 + 1, 15);
    s.caSystemId = r.word(37);
    s.pcn = r.bits(39 * 8 + 2, 14);
    s.channelNo = r.word(41);
    return s;
}

QByteArray encode(const Info &info)
{
    FieldWriter w(kInfoSize);
    w.byteAt(0, info.systemType);
    w.byteAt(1, info.satellites);
    w.word(2, info.transponders);
    w.word(4, info.services);
    return w.result();
}

QByteArray encode(const Satellite &s)
{
    FieldWriter w(kSatelliteSize);
    w.bytes(0, s.name.left(kSatelliteNameSize));
    w.word(16, s.longitude);
    w.word(18, s.lnb);
    w.word(20, s.lnbHi);
    w.bits(22 * 8, 1, s.control12V);
    w.bits(22 * 8 + 1, 1, s.tone22K);
    w.bits(22 * 8 + 2, 6, s.motorPosition);
    w.bits(23 * 8, 3, s.diseqc);
    w.bits(23 * 8 + 3, 3, s.lnbPower);
    w.bits(23 * 8 + 6, 2, s.lnbType);
    w.bits(24 * 8, 1, s.diseqcToneburst);
    w.bits(24 * 8 + 1, 2, s.toneBurst);
    w.word(26, s.transponderCount);
    w.word(28, s.satNo);
    return w.result();
}

QByteArray encode(const Transponder &t)
{
    FieldWriter w(kTransponderSize);
    w.word(0, t.localFrequency);
    w.word(2, t.frequency);
    w.word(4, t.symbolRate);
    w.bits(6 * 8, 1, t.polarization);
    w.bits(6 * 8 + 1, 1, t.control12V);
    w.bits(6 * 8 + 2, 1, t.tone22K);
    w.bits(6 * 8 + 3, 3, t.diseqc);
    w.bits(6 * 8 + 6, 1, t.diseqcToneburst);
    w.bits(7 * 8, 2, t.toneBurst);
    w.word(8, t.orgNid);
    w.word(10, t.tpid);
    w.word(12, t.serviceCount);
    w.word(14, t.transportNo);
    return w.result();
}

QByteArray encode(const Service &s)
{
    FieldWriter w(kServiceSize);
    w.bytes(0, s.name.left(kServiceNameSize));
    w.byteAt(20, s.serviceType);
    w.word(21, s.serviceId);
    w.word(23, s.pmtPid);
    w.word(25, s.pcrPid);
    w.word(27, s.vidPid);
    w.bits(29 * 8, 1, s.ac3Flag);
    w.bits(29 * 8 + 2, 1, s.multiAudio);
    w.bits(29 * 8 + 3, 13, s.audPid);
    w.word(31, s.ttxPid);
    w.bits(33 * 8, 1, s.parentLock);
    w.bits(33 * 8 + 1, 1, s.scramble);
    w.bits(33 * 8 + 2, 1, s.hdtv);
    w.bits(33 * 8 + 4, 1, s.favoriteBit);
    w.bits(33 * 8 + 5, 1, s.audioChannel);
    w.bits(33 * 8 + 6, 2, s.audioMode);
    w.byteAt(34, s.audioVol);
    w.bits(35 * 8, 1, s.skip);
    w.bits(35 * 8 + 1, 15, s.favoriteMask);
    w.word(37, s.caSystemId);
    w.bits(39 * 8 + 2, 14, s.pcn);
    w.word(41, s.channelNo);
    return w.result();
}

QString satelliteName(const QByteArray &bytes)
{
    return ssu::fromAnsi(upToNul(bytes)).trimmed();
}

QString serviceName(const QByteArray &bytes)
{
    // After the cut at the first NUL, a name led by 0x13 or 0x14 gives one '-' per two bytes. The
    // selector counts, and the result rounds up, so 5 bytes give 3 dashes.
    const QByteArray name = upToNul(bytes);
    if (!name.isEmpty() && (name[0] == '\x13' || name[0] == '\x14'))
        return QString((name.size() + 1) / 2, u'-');
    // Runs of one-byte characters are decoded at once; an empty name stays
    // a null text, as it always was.
    QString out;
    const QByteArrayView text(name);
    qsizetype run = 0;
    const auto takeRun = [&](qsizetype end) {
        if (end > run)
            out += ssu::fromAnsi(text.sliced(run, end - run));
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A byte of 129 or more closes the pending run, adds one '-' and skips the byte after it.
        // The bytes 'A', 'B', 0xA1, 0xA2, 'C' give "AB-C".
        if (static_cast<unsigned char>(text[i]) >= 129) {
            takeRun(i);
            out += u'-';
            // When the lead byte is the last byte, run passes the end, and the end > run check in
            // takeRun stops the final call from slicing.
            ++i; // the second byte of the character
            run = i + 1;
        }
    }
    takeRun(text.size());
    return out.trimmed();
}

QByteArray nameBytes(const QString &name, int size)
{
    // left counts characters, not bytes. resize then pads the encoded bytes with NUL or cuts them
    // to exactly size.
    QByteArray bytes = ssu::toAnsi(QStringView(name).left(size));
    bytes.resize(size, '\0');
    return bytes;
}

QByteArray savedSatelliteName(const QString &name, const QByteArray &loaded)
{
    // An empty or wrong-sized loaded never matches, so a name that was never loaded always gets
    // fresh bytes.
    if (loaded.size() == kSatelliteNameSize && satelliteName(loaded) == name)
        return loaded;
    return nameBytes(name, kSatelliteNameSize);
}

QByteArray savedServiceName(const QString &name, const QByteArray &loaded)
{
    // Example: loaded bytes 'A', 'B', 0xA1, 0xA2 read as "AB-". While the store still holds "AB-",
    // those 20 bytes are saved. After an edit to "ABC", nameBytes gives "ABC" padded with NUL.
    if (loaded.size() == kServiceNameSize && serviceName(loaded) == name)
        return loaded;
    return nameBytes(name, kServiceNameSize);
}

} // namespace records
