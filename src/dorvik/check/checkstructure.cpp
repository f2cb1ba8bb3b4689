// SPDX-License-Identifier: GPL-3.0-or-later
#include "checkrules.h"

#include "container/datablock.h"
#include "container/qmrdb.h"
#include "ssu/ansi.h"
#include "ssu/ssuheader.h"
#include "state/stbinfo.h"
#include "store/records.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <type_traits>

using namespace Qt::Literals::StringLiterals;

namespace dbcheck {

namespace {

// Short number-to-text helper for the messages below; checktuning.cpp keeps its own copy in its
// own anonymous namespace.
QString n(qint64 value)
{
    return QString::number(value);
}

// Without the last three arguments a problem carries Fix::None, is not marked safe and has an
// empty target, which is what the rules that offer nothing to apply rely on.
Problem problem(Severity severity, Kind kind, const Where &where, const QString &message, Fix fix = Fix::None,
                bool safe = false, Target target = {})
{
    return Problem{severity, kind, where, message, fix, safe, target};
}

// The bytes the database takes in the file's banks: the records and the
// block around them.
qint64 dataBytes(const Database &db)
{
    // Each table's row count times its fixed record size, plus the info record and the block
    // overhead; the qint64 casts keep the products from overflowing int on large tables.
    return records::kInfoSize + qint64(db.satellites.size()) * records::kSatelliteSize
        + qint64(db.transponders.size()) * records::kTransponderSize
        + qint64(db.services.size()) * records::kServiceSize + datablock::kOverhead;
}

qint64 banksFor(qint64 bytes)
{
    // Rounds up to whole banks: one byte more than a bank needs 2 banks, and 0 bytes needs 0.
    return (bytes + ssu::kBankSize - 1) / ssu::kBankSize;
}

// Room for the default database in the receiver's share banks: from its
// offset to the next part that starts after it, or to the banks' end.
qint64 defaultDatabaseRoom(const STBInfo &r)
{
    // With no part starting after the default database, its room runs to the end of the share
    // banks.
    qint64 end = qint64(r.shareBanks) * ssu::kBankSize;
    // Only parts that start after the default database bound it; one before it or at the same
    // offset is ignored. Example: default database at 100, a logo at 50 and another at 400 give
    // room 300, if the share banks end beyond 400.
    for (const qint64 offset : {r.powerOnLogoOffset, r.tvLogoOffset, r.radioLogoOffset, r.systemParameterOffset,
                                r.remoteKeyOffset, r.gpioOffset})
        if (offset > r.defaultDbOffset)
            end = std::min(end, offset);
    return end - r.defaultDbOffset;
}

void checkBanks(const Database &db, const Context &context, QList<Problem> &out)
{
    const qint64 bytes = dataBytes(db);
    const qint64 needed = banksFor(bytes);
    const QString takes = u"The database takes "_s + n(bytes) + u" bytes ("_s + n(needed) + u" bank(s))"_s;
    // A dataBanks of 0 or less means the file's bank count is not known, and this test is skipped.
    if (context.dataBanks > 0 && needed > context.dataBanks)
        out << problem(Severity::Error, Kind::DataBanks, {},
                       takes + u", the file has "_s + n(context.dataBanks)
                           + u" data bank(s): saving it fails until channels are removed or the file gets more banks"_s);
    // The receiver tests need its description; without one only the file's own limit above is
    // checked.
    const STBInfo *r = context.receiver;
    if (!r)
        return;
    // A default database file is measured in bytes against its room, and the database-area tests
    // below do not apply to it.
    if (context.fileType == ssu::DefaultDatabase) {
        const qint64 room = defaultDatabaseRoom(*r);
        // With no share banks there is no room to measure, so nothing is reported.
        if (r->shareBanks > 0 && bytes > room)
            out << problem(Severity::Error, Kind::ReceiverBanks, {},
                           takes + u", the receiver keeps "_s + n(room) + u" bytes for its default database"_s);
        return;
    }
    // No known database area, nothing to compare against.
    if (r->dbBanks <= 0)
        return;
    // At most one of the two is reported: a database too large for the area hides a file whose
    // bank count overshoots it.
    if (needed > r->dbBanks)
        out << problem(Severity::Error, Kind::ReceiverBanks, {},
                       takes + u", the receiver's database area has "_s + n(r->dbBanks) + u" bank(s)"_s);
    else if (context.dataBanks > r->dbBanks)
        out << problem(Severity::Error, Kind::ReceiverBanks, {},
                       u"The file has "_s + n(context.dataBanks) + u" data bank(s), the receiver's database area "_s
                           + n(r->dbBanks) + u": sending it would write over the flash after that area"_s);
}

void checkLimits(const Database &db, QList<Problem> &out)
{
    // Count equal to the maximum passes; only a larger one is reported.
    const auto over = [&out](qsizetype count, int most, const QString &what) {
        if (count > most)
            out << problem(Severity::Error, Kind::Limit, {},
                           n(count) + u' ' + what + u", the database holds at most "_s + n(most));
    };
    over(qsizetype(db.satellites.size()), QMRGetMaximumNetworks(), u"satellites"_s);
    over(qsizetype(db.transponders.size()), QMRGetMaximumTransports(), u"transponders"_s);
    over(qsizetype(db.services.size()), QMRGetMaximumServices(), u"channels"_s);
}

void checkNumbering(const Checked &c, QList<Problem> &out)
{
    // Type -1 matches no row, so the first TV or radio row always starts a fresh count from 0.
    int type = -1;
    int last = 0;
    for (const ServiceRow &s : c.db.services) {
        // Only TV (0) and radio (1) are numbered lists; other types are passed over without
        // breaking the current run.
        if (s.serviceType != 0 && s.serviceType != 1)
            continue;
        // Rows are read in the order given and each change of type restarts at 0, so a type that
        // reappears after another starts its count again.
        if (s.serviceType != type) {
            type = s.serviceType;
            last = 0;
        }
        const Target target{s.rowid, -1, -1};
        // Example: TV numbers 1, 2, 2, 5 give a repeat at the second 2 and a gap "jumps from 2 to
        // 5"; a list whose first number is 3 "starts at 3". Both offer the safe renumbering.
        if (s.channelNo == last)
            out << problem(Severity::Error, Kind::ChannelRepeat, c.at(s),
                           u"The "_s + serviceTypeText(type) + u" list has channel number "_s + n(s.channelNo)
                               + u" more than once"_s,
                           Fix::RenumberChannels, true, target);
        else if (s.channelNo != last + 1)
            out << problem(Severity::Warning, Kind::ChannelGap, c.at(s),
                           u"The "_s + serviceTypeText(type) + u" list "_s
                               + (last == 0 ? u"starts at "_s + n(s.channelNo)
                                            : u"jumps from "_s + n(last) + u" to "_s + n(s.channelNo)),
                           Fix::RenumberChannels, true, target);
        // last follows every row, problem or not, so 1, 3, 4 reports one gap, not two.
        last = s.channelNo;
    }
}

void checkFavorites(const Checked &c, QList<Problem> &out)
{
    // Lists are numbered from 1 to this maximum.
    const int lists = QMRGetMaximumFavorites();
    QSet<qint64> seen;
    for (const FavoriteRow &f : c.db.favorites) {
        const Target target{f.rowid, -1, -1};
        const Where where = c.at(f);
        // The tests stop at the first hit, so an entry in a missing list is not also tested for
        // its channel or for repeats.
        if (f.listNo < 1 || f.listNo > lists) {
            out << problem(Severity::Warning, Kind::DanglingFavorite, where,
                           u"There is no favourite list "_s + n(f.listNo) + u" (the receiver has lists 1 to "_s
                               + n(lists) + u"): the entry is lost when the database is saved"_s,
                           Fix::DropFavorite, true, target);
            continue;
        }
        if (!c.channel(f.serviceType, f.channelNo)) {
            out << problem(Severity::Warning, Kind::DanglingFavorite, where,
                           u"The favourite entry points at "_s + serviceTypeText(f.serviceType) + u" channel "_s
                               + n(f.channelNo) + u", which does not exist"_s,
                           Fix::DropFavorite, true, target);
            continue;
        }
        // One key per list, type and channel: the list from bit 40, the type's low byte at bit 32,
        // the channel number in the low 32 bits.
        const qint64 key = (qint64(f.listNo) << 40) | (qint64(f.serviceType & 0xFF) << 32) | quint32(f.channelNo);
        // The first entry is kept quietly; only later copies are reported and offered for
        // dropping.
        if (seen.contains(key))
            out << problem(Severity::Warning, Kind::FavoriteTwice, where,
                           u"The favourite list holds this channel more than once"_s, Fix::DropFavorite, true, target);
        seen.insert(key);
    }
}

void checkOwners(const Checked &c, QList<Problem> &out)
{
    // transpondersOf holds only longitudes some transponder names, so a missing key means none; no
    // fix is offered for this.
    for (const SatelliteRow &s : c.db.satellites)
        if (!c.transpondersOf.contains(s.longitude))
            out << problem(Severity::Warning, Kind::EmptySatellite, c.at(s), u"The satellite has no transponders"_s);
    for (const TransponderRow &t : c.db.transponders) {
        const Target target{t.rowid, t.longitude, t.transportNo};
        // Whether any channel names this transponder decides below whether removing it is safe.
        const bool services = c.servicesOf.contains(transponderKey(t.longitude, t.transportNo));
        // Removing an orphan transponder is marked safe only while it has no channels, since they
        // would go with it.
        if (!c.satellites.contains(t.longitude))
            out << problem(Severity::Error, Kind::TransponderOrphan, c.at(t),
                           u"The transponder's satellite is missing: the transponder and its channels are left "
                           u"out when the database is saved"_s,
                           Fix::DropTransponder, !services, target);
        else if (!services)
            out << problem(Severity::Warning, Kind::EmptyTransponder, c.at(t), u"The transponder has no channels"_s,
                           Fix::DropTransponder, true, target);
    }
    for (const ServiceRow &s : c.db.services) {
        // A channel whose transponder is present passes here even if the satellite is missing;
        // that case is reported on the transponder.
        if (c.transponders.contains(transponderKey(s.longitude, s.transportNo)))
            continue;
        // Names the nearest missing owner: the satellite when even that is absent.
        const QString missing = c.satellites.contains(s.longitude) ? u"transponder"_s : u"satellite"_s;
        // Removing the channel is offered but never marked safe.
        out << problem(Severity::Error, Kind::ServiceOrphan, c.at(s),
                       u"The channel's "_s + missing + u" is missing: the channel is left out when the database is "
                       u"saved"_s,
                       Fix::RemoveService, false, {s.rowid, -1, -1});
    }
}

// The favourite lists of each channel, as a mask of list numbers.
QHash<qint64, quint32> favoriteMasks(const Database &db)
{
    // Bit n stands for list n; lists outside 1 to 31 do not fit the 32-bit mask and are skipped,
    // and bit 0 stays unused. The key reuses transponderKey to pack type and channel number.
    QHash<qint64, quint32> masks;
    for (const FavoriteRow &f : db.favorites)
        if (f.listNo >= 1 && f.listNo <= 31)
            masks[transponderKey(f.serviceType, f.channelNo)] |= 1u << f.listNo;
    return masks;
}

void checkDuplicates(const Checked &c, QList<Problem> &out)
{
    const QHash<qint64, quint32> masks = favoriteMasks(c.db);
    // Keyed by the transponder and type a channel is on, and its id or name.
    QHash<std::pair<qint64, int>, const ServiceRow *> byId;
    QHash<std::pair<qint64, QString>, const ServiceRow *> byName;
    byId.reserve(qsizetype(c.db.services.size()));
    byName.reserve(qsizetype(c.db.services.size()));
    // Packs the low 16 bits of longitude, transport number and type into one key, so duplicates
    // are only looked for among channels of the same type on the same transponder.
    const auto owner = [](const ServiceRow &s) {
        return (qint64(s.longitude & 0xFFFF) << 32) | (qint64(s.transportNo & 0xFFFF) << 16) | (s.serviceType & 0xFFFF);
    };
    for (const ServiceRow &s : c.db.services) {
        const ServiceRow *first = nullptr;
        QString same;
        // A zero id, like an empty name below, never counts as a match.
        if (s.serviceId != 0) {
            const auto [it, fresh] = keepFirst(byId, std::pair(owner(s), s.serviceId), &s);
            if (!fresh) {
                first = it;
                same = u"service id "_s + n(s.serviceId);
            }
        }
        if (!s.name.isEmpty()) {
            // The name is registered even when the id already matched, so later rows can still
            // meet this one by name; when both hit, the id decides the message.
            const auto [it, fresh] = keepFirst(byName, std::pair(owner(s), s.name), &s);
            if (!fresh && !first) {
                first = it;
                same = u"name"_s;
            }
        }
        if (!first)
            continue;
        // Removing it loses nothing only when it carries nothing the first
        // does not: the same PIDs and no favourite list of its own.
        const quint32 own = masks.value(transponderKey(s.serviceType, s.channelNo));
        const quint32 kept = masks.value(transponderKey(first->serviceType, first->channelNo));
        // Example: the first is in lists 1 and 2 (mask 0b110) and this one in list 2 (0b100): own
        // & ~kept is 0, so with equal PIDs and id removing it is safe; in list 3 it would not be.
        // A name match with differing ids is never safe.
        const bool safe = std::equal(std::begin(s.pids), std::end(s.pids), std::begin(first->pids))
            && s.serviceId == first->serviceId && (own & ~kept) == 0;
        out << problem(Severity::Warning, Kind::DuplicateService, c.at(s),
                       u"The channel has the same "_s + same + u" on the same transponder as "_s
                           + serviceTypeText(first->serviceType) + u' ' + n(first->channelNo)
                           + (safe ? QString() : u", but PIDs or favourite lists of its own"_s),
                       Fix::RemoveService, safe, {s.rowid, -1, -1});
    }
}

// What the receiver cannot show of a name: characters outside its
// character set, control characters, and (in a channel name) a byte from 129
// up, which it reads as the first half of a two-byte character.
QString unshownCharacters(const QString &name, bool twoByteLead)
{
    QString unshown;
    for (const QChar ch : name) {
        const char16_t u = ch.unicode();
        // Most characters are their own byte; the rest are looked up.
        const auto b = u < 0x80 || (u >= 0xA0 && u <= 0xFF)
            ? static_cast<unsigned char>(u)
            : static_cast<unsigned char>(ssu::toAnsi(QStringView(&ch, 1)).at(0));
        // A '?' from a character that is not '?' means the look-up found no byte for it. Example:
        // é is its own byte 0xE9, at least 129, so a channel name lists it and a satellite name
        // does not. Each character is listed once.
        if ((b == '?' && u != u'?') || b < 0x20 || b == 0x7F || (twoByteLead && b >= 129))
            if (!unshown.contains(ch))
                unshown += ch;
    }
    return unshown;
}

template<typename Row>
void checkNames(const Checked &c, const std::vector<Row> &rows, int size, bool channels, QList<Problem> &out)
{
    // Key: the list (one for the satellites, one per channel type) and the
    // bytes the file keeps of the name.
    QHash<QByteArray, const Row *> cut;
    for (const Row &row : rows) {
        // The bytes the file will store for this name, worked out from the current name and the
        // bytes it was loaded with.
        const QByteArray saved = channels ? records::savedServiceName(row.name, row.nameBytes)
                                          : records::savedSatelliteName(row.name, row.nameBytes);
        // A name that saves to the bytes it was loaded with is not checked for characters: it goes
        // back to the receiver as it came.
        const bool asLoaded = saved == row.nameBytes;
        if (!asLoaded) {
            const QString unshown = unshownCharacters(row.name, channels);
            if (!unshown.isEmpty())
                out << problem(Severity::Warning, Kind::NameCharacters, c.at(row),
                               u"The receiver cannot show the character(s) \""_s + unshown + u"\" of the name"_s);
        }
        // Only names longer than the field are cut, so only they enter the collision table.
        if (row.name.size() <= size)
            continue;
        QByteArray key = saved;
        // Channel names collide only within one type, so the type byte leads the key; the
        // satellites share one list.
        if constexpr (std::is_same_v<Row, ServiceRow>)
            key.prepend(char(row.serviceType));
        // The first long name with these bytes is kept; a later one with a different full name is
        // reported against it, while identical full names are not reported here.
        const auto [it, fresh] = keepFirst(cut, key, &row);
        if (!fresh && it->name != row.name)
            out << problem(Severity::Warning, Kind::NameCut, c.at(row),
                           u"The name is cut to "_s + n(size) + u" characters, \""_s + row.name.left(size)
                               + u"\", the same as "_s + it->name);
    }
    // A name the file keeps whole can still equal another's cut form.
    for (const Row &row : rows) {
        if (row.name.size() > size)
            continue;
        // The short name's bytes at the field size, with the same type prefix, are looked up among
        // the long names' keys; a hit is reported on the long name, once for each short name that
        // matches it.
        QByteArray key = records::nameBytes(row.name, size);
        if constexpr (std::is_same_v<Row, ServiceRow>)
            key.prepend(char(row.serviceType));
        if (const Row *longer = cut.value(key))
            out << problem(Severity::Warning, Kind::NameCut, c.at(*longer),
                           u"The name is cut to "_s + n(size) + u" characters, the same as "_s + row.name);
    }
}

} // namespace

void CheckStructure(const Checked &c, const Context &context, QList<Problem> &out)
{
    // The order of these calls is the report's order within each severity.
    checkBanks(c.db, context, out);
    checkLimits(c.db, out);
    checkNumbering(c, out);
    checkFavorites(c, out);
    checkOwners(c, out);
    checkDuplicates(c, out);
    // Satellite names are checked without the two-byte lead test, channel names with it.
    checkNames(c, c.db.satellites, records::kSatelliteNameSize, false, out);
    checkNames(c, c.db.services, records::kServiceNameSize, true, out);
}

} // namespace dbcheck
