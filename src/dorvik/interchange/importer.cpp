// SPDX-License-Identifier: GPL-3.0-or-later
#include "importer.h"

#include "interchange/importstore.h"

#include <QHash>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace interchange {

namespace {

// Frequencies are compared in MHz: the services import divides lamedb's kHz by 1000 first, so
// 11778000 kHz counts as 11778, which is Ku band.
constexpr int kKuBandFrom = 10700; // MHz

// Letters whose Unicode form does not decompose into a base letter and
// marks.
QString spelledOut(char16_t c)
{
    // Anything not listed gives "", which asciiName takes as a sign to try decomposition next; for
    // example "Straße" becomes "Strasse".
    switch (c) {
    case u'ß':
        return u"ss"_s;
    case u'æ':
        return u"ae"_s;
    case u'Æ':
        return u"AE"_s;
    case u'œ':
        return u"oe"_s;
    case u'Œ':
        return u"OE"_s;
    case u'ø':
        return u"o"_s;
    case u'Ø':
        return u"O"_s;
    case u'đ':
    case u'ð':
        return u"d"_s;
    case u'Đ':
    case u'Ð':
        return u"D"_s;
    case u'ł':
        return u"l"_s;
    case u'Ł':
        return u"L"_s;
    case u'þ':
        return u"th"_s;
    case u'Þ':
        return u"TH"_s;
    case u'ı':
        return u"i"_s;
    default:
        return {};
    }
}

// Stops at the first transponder at or above 10700 MHz; a satellite with no transponders at all is
// counted as C band.
bool anyKuBand(const QList<satellitesxml::Transponder> &transponders)
{
    for (const satellitesxml::Transponder &t : transponders)
        if (t.frequency >= kKuBandFrom)
            return true;
    return false;
}

// A commit is tried only when no step failed, and a failed commit becomes the report's failure
// too. Only the counts of what was added or changed are zeroed; counts of things left out, already
// present or DVB-S2 are kept as counted.
ImportReport finish(Store::Transaction &transaction, ImportReport report)
{
    if (!report.failed && !transaction.commit())
        report.failed = SqlError{u"0"_s, u"The changes could not be committed."_s};
    if (report.failed) {
        // Rolled back: nothing of it is in the store.
        report.satellitesAdded = report.transpondersAdded = report.servicesAdded = 0;
        report.servicesUpdated = report.transponderIdsFilled = 0;
        report.satellitesUniversal = report.satellitesCBand = 0;
        report.namesTransliterated = 0;
    }
    return report;
}

} // namespace

// ASCII characters pass through unchanged. Any other character becomes its spelling, its base
// letter, or "?". For example "Télé" becomes "Tele", because é decomposes to e plus a combining
// accent. changed is set when any non-ASCII character was met, even if it was spelled out.
QString asciiName(const QString &name, bool *changed)
{
    QString out;
    out.reserve(name.size());
    bool any = false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.unicode() < 0x80) {
            out += c;
            continue;
        }
        any = true;
        if (const QString spelled = spelledOut(c.unicode()); !spelled.isEmpty()) {
            out += spelled;
            continue;
        }
        // A letter with accents decomposes into its base letter and marks.
        const QString decomposed = c.isLetter() ? c.decomposition() : QString();
        // The base must itself be an ASCII letter, so a letter whose decomposition starts with a
        // non-ASCII letter falls through to "?".
        if (!decomposed.isEmpty() && decomposed.at(0).unicode() < 0x80 && decomposed.at(0).isLetter()) {
            out += decomposed.at(0);
            continue;
        }
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate())
            ++i; // one character, one "?"
        out += u'?';
    }
    if (changed)
        *changed = any;
    return out;
}

// An empty longitude list selects every satellite. Otherwise the order of all is kept, and a
// longitude listed twice still picks a satellite only once.
QList<satellitesxml::Satellite> ChooseSatellites(const QList<satellitesxml::Satellite> &all,
                                                 const QList<int> &longitudes)
{
    if (longitudes.isEmpty())
        return all;
    QList<satellitesxml::Satellite> chosen;
    for (const satellitesxml::Satellite &s : all)
        if (longitudes.contains(s.longitude))
            chosen.append(s);
    return chosen;
}

// Everything runs in one transaction. A satellite already in the store keeps its name and band and
// only gains the transponders it lacks. When the satellite table is full, the satellite and all
// its transponders are counted as left out. A failure ends both loops, and finish undoes the whole
// import.
ImportReport ImportSatellites(Store &store, const QList<satellitesxml::Satellite> &satellites)
{
    Store::Transaction transaction(store);
    ImportStore view(store);
    ImportReport report;
    report.dvbS2Included = true; // a satellite list's transponders are taken as they are
    for (const satellitesxml::Satellite &sat : satellites) {
        if (!view.hasSatellite(sat.longitude)) {
            if (view.satellitesFull()) {
                ++report.satellitesLeftOut;
                report.transpondersLeftOut += int(sat.transponders.size());
                continue;
            }
            bool transliterated = false;
            QString name = asciiName(sat.name, &transliterated);
            if (transliterated)
                ++report.namesTransliterated;
            // A name that is empty after transliteration, such as a missing one, falls back to the
            // position's name.
            if (name.isEmpty())
                name = lamedb::positionName(sat.longitude);
            const bool kuBand = anyKuBand(sat.transponders);
            // The call's result is kept as the report's failure; when one is set, the import
            // stops.
            if ((report.failed = view.addSatellite(sat.longitude, name, kuBand)))
                break;
            ++report.satellitesAdded;
            ++(kuBand ? report.satellitesUniversal : report.satellitesCBand);
        }
        for (const satellitesxml::Transponder &t : sat.transponders) {
            // The match is on position, frequency and polarisation only, so a differing symbol
            // rate leaves the stored transponder as it is.
            if (view.findTransponder(sat.longitude, t.frequency, t.polarization)) {
                ++report.transpondersPresent;
                continue;
            }
            if (view.transpondersFull()) {
                ++report.transpondersLeftOut;
                continue;
            }
            int number = 0;
            // Network and transport ids are stored as 0; a later services import fills them
            // through fillTransponderIds.
            if ((report.failed
                 = view.addTransponder(sat.longitude, t.frequency, t.symbolRate, t.polarization, 0, 0, &number)))
                break;
            ++report.transpondersAdded;
            if (t.dvbS2)
                ++report.dvbS2Transponders;
        }
        if (report.failed)
            break;
    }
    return finish(transaction, report);
}

// There are two passes: transponders first, mapping each file key to a store position, then
// services placed by that map. For each file service, channels receives the channel it went to, or
// 0 when it was skipped; an early return on failure leaves later entries at 0.
ImportReport ImportServices(Store &store, const lamedb::File &file, QList<int> *channels,
                            const ImportOptions &options)
{
    if (channels)
        channels->fill(0, file.services.size());
    Store::Transaction transaction(store);
    ImportStore view(store);
    ImportReport report;
    report.skipped = file.skipped;
    report.skipReasons = file.reasons;
    report.dvbS2Included = options.includeDvbS2;
    if (!file.encodingNote.isEmpty())
        report.notes << file.encodingNote;

    // The satellites first, each with every transponder the file gives it.
    QHash<int, bool> kuBand;
    // The band is gathered over every transponder of a position before any satellite is added,
    // DVB-S2 ones included, so a position with a single Ku transponder becomes universal.
    for (const lamedb::Transponder &t : file.transponders)
        kuBand[t.position] = kuBand.value(t.position) || t.frequency / 1000 >= kKuBandFrom;

    struct Place {
        int longitude;
        int number;
    };
    QHash<quint64, Place> placed;
    QSet<quint64> dvbS2;
    for (const lamedb::Transponder &t : file.transponders) {
        // DVB-S2 keys are remembered even when excluded, so services on them count as DVB-S2
        // services rather than as services without a transponder.
        if (t.dvbS2) {
            ++report.dvbS2Transponders;
            dvbS2.insert(t.key);
            if (!options.includeDvbS2)
                continue;
        }
        // When the satellite table is full, this transponder is skipped. Its services then find no
        // place and are counted as without a transponder.
        if (!view.hasSatellite(t.position)) {
            if (view.satellitesFull()) {
                ++report.transpondersLeftOut;
                continue;
            }
            if ((report.failed = view.addSatellite(t.position, lamedb::positionName(t.position), kuBand[t.position])))
                return finish(transaction, report);
            ++report.satellitesAdded;
            ++(kuBand[t.position] ? report.satellitesUniversal : report.satellitesCBand);
        }
        const int frequency = t.frequency / 1000;
        const int polarization = lamedb::storePolarization(t.polarization);
        int number = view.findTransponder(t.position, frequency, polarization);
        if (number) {
            ++report.transpondersPresent;
            // A transponder from a satellites.xml has no ids yet.
            bool filled = false;
            if ((report.failed = view.fillTransponderIds(t.position, number, t.onid(), t.tsid(), &filled)))
                return finish(transaction, report);
            report.transponderIdsFilled += filled ? 1 : 0;
        } else if (view.transpondersFull()) {
            ++report.transpondersLeftOut;
            continue;
        } else {
            if ((report.failed = view.addTransponder(t.position, frequency, t.symbolRate / 1000, polarization, t.onid(),
                                                     t.tsid(), &number)))
                return finish(transaction, report);
            ++report.transpondersAdded;
        }
        // Only transponders now in the store reach this point. Those skipped above have no entry,
        // and their services are not written.
        placed.insert(t.key, {t.position, number});
    }

    for (qsizetype i = 0; i < file.services.size(); ++i) {
        const lamedb::Service &s = file.services[i];
        if (dvbS2.contains(s.key))
            ++report.dvbS2Services;
        const auto place = placed.constFind(s.key);
        if (place == placed.constEnd()) {
            // Services on transponders outside the satellite list are counted apart. Those on
            // excluded DVB-S2 transponders are counted only as DVB-S2 services.
            if (file.otherTransponders.contains(s.key))
                ++report.servicesNotSatellite;
            else if (!dvbS2.contains(s.key))
                ++report.servicesWithoutTransponder;
            continue;
        }
        const int type = s.isRadio() ? 1 : 0;
        bool transliterated = false;
        lamedb::Service ascii = s;
        ascii.name = asciiName(s.name, &transliterated);
        QVariantList old;
        // A nonzero channel means a matching service exists. old then holds its stored values, so
        // updateService can compare them and report through written whether anything changed.
        int channel = view.takeService(place->longitude, place->number, ascii, &old);
        bool written = true;
        if (channel) {
            if ((report.failed = view.updateService(type, channel, old, ascii, &written)))
                return finish(transaction, report);
            ++(written ? report.servicesUpdated : report.servicesUnchanged);
        } else {
            if (view.servicesFull(type)) {
                ++report.servicesLeftOut;
                continue;
            }
            // The number is asked for before addService adds the service, and that number is what
            // channels records.
            channel = view.nextChannel(type);
            if ((report.failed = view.addService(place->longitude, place->number, ascii)))
                return finish(transaction, report);
            ++report.servicesAdded;
        }
        if (channels)
            (*channels)[i] = channel;
        // An update that changed nothing does not count its name as transliterated, even if it
        // was.
        if (transliterated && written)
            ++report.namesTransliterated;
    }
    return finish(transaction, report);
}

} // namespace interchange
