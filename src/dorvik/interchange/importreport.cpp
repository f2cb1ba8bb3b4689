// SPDX-License-Identifier: GPL-3.0-or-later
#include "importer.h"

using namespace Qt::Literals::StringLiterals;

namespace interchange {

namespace {

QString count(int n, const QString &one, const QString &many)
{
    return QString::number(n) + u' ' + (n == 1 ? one : many);
}

QString satelliteSetUp(const ImportReport &r)
{
    QStringList kinds;
    if (r.satellitesUniversal)
        kinds << u"a Universal LNB (9750/10600 MHz) on "_s + count(r.satellitesUniversal, u"satellite"_s, u"satellites"_s);
    if (r.satellitesCBand)
        kinds << u"a C-band LNB (5150 MHz) on "_s + count(r.satellitesCBand, u"satellite"_s, u"satellites"_s);
    return u"New satellites were set up for an LNB fed straight from the receiver: LNB power 13/18V, "_s
        + kinds.join(u" and "_s)
        + u". Change them on the satellite page for a dish behind a switch or a motor."_s;
}

QString dvbS2Line(const ImportReport &r)
{
    const QString transponders = count(r.dvbS2Transponders, u"DVB-S2 transponder"_s, u"DVB-S2 transponders"_s);
    if (!r.dvbS2Included)
        return count(r.dvbS2Services, u"service"_s, u"services"_s) + u" on "_s + transponders
            + u" left out: the receiver tunes DVB-S only (\"Include DVB-S2\" or --include-dvb-s2 takes them)."_s;
    if (r.dvbS2Services)
        return count(r.dvbS2Services, u"service"_s, u"services"_s) + u" on "_s + transponders
            + u" taken as asked; the database keeps them as DVB-S, and the receiver cannot tune them."_s;
    return transponders + u" among those taken; the database keeps them as DVB-S, and the receiver cannot tune them."_s;
}

} // namespace

QString ImportReport::summary() const
{
    if (failed)
        return u"Nothing was imported: "_s + failed->text();
    QStringList lines = notes;
    lines << u"Added "_s + count(satellitesAdded, u"satellite"_s, u"satellites"_s) + u", "_s
            + count(transpondersAdded, u"transponder"_s, u"transponders"_s) + u" and "_s
            + count(servicesAdded, u"service"_s, u"services"_s) + u"."_s;
    if (servicesUpdated + servicesUnchanged)
        lines << u"Services already there: "_s + QString::number(servicesUpdated)
                + u" updated (name, PIDs or flags), "_s + QString::number(servicesUnchanged)
                + u" left as they were."_s;
    if (transpondersPresent)
        lines << count(transpondersPresent, u"transponder was"_s, u"transponders were"_s) + u" already there."_s;
    if (transponderIdsFilled)
        lines << count(transponderIdsFilled, u"transponder already there got its"_s,
                       u"transponders already there got their"_s)
                + u" network and transport stream ids from the service list."_s;
    if (satellitesUniversal + satellitesCBand)
        lines << satelliteSetUp(*this);
    if (dvbS2Transponders)
        lines << dvbS2Line(*this);
    if (servicesNotSatellite)
        lines << count(servicesNotSatellite, u"service"_s, u"services"_s)
                + u" of cable, terrestrial or ATSC transponders left out: the database holds satellite ones only."_s;
    if (satellitesLeftOut + transpondersLeftOut + servicesLeftOut)
        lines << u"Left out because the database is full: "_s + count(satellitesLeftOut, u"satellite"_s, u"satellites"_s)
                + u", "_s + count(transpondersLeftOut, u"transponder"_s, u"transponders"_s) + u", "_s
                + count(servicesLeftOut, u"service"_s, u"services"_s) + u"."_s;
    if (namesTransliterated)
        lines << count(namesTransliterated, u"name was"_s, u"names were"_s)
                + u" written in ASCII letters, since the receiver shows no others."_s;
    if (servicesWithoutTransponder)
        lines << count(servicesWithoutTransponder, u"service was"_s, u"services were"_s)
                + u" left out with its transponder (not imported)."_s;
    if (skipped)
        lines << count(skipped, u"entry"_s, u"entries"_s) + u" of the file could not be read and were skipped ("_s
                + skipReasons.join(u"; "_s) + u")."_s;
    if (satellitesNamed)
        lines << count(satellitesNamed, u"satellite was"_s, u"satellites were"_s)
                + u" named after the satellites.xml beside the service list."_s;
    if (orderFromBouquet)
        lines << u"The channels are numbered in the order of the bouquet that holds them all."_s;
    if (favoriteLists)
        lines << count(favoritesAdded, u"favourite entry"_s, u"favourite entries"_s) + u" added to "_s
                + count(favoriteLists, u"favourite list"_s, u"favourite lists"_s) + u" from the bouquets."_s;
    if (favoritesPresent)
        lines << count(favoritesPresent, u"favourite entry was"_s, u"favourite entries were"_s)
                + u" already there."_s;
    if (bouquetsLeftOut)
        lines << count(bouquetsLeftOut, u"bouquet"_s, u"bouquets"_s)
                + u" past the eighth left out: the database holds 8 favourite lists."_s;
    if (bouquetEntriesMissing)
        lines << count(bouquetEntriesMissing, u"bouquet entry names a service"_s,
                       u"bouquet entries name services"_s)
                + u" that the service list does not have; left out."_s;
    if (bouquetProblems)
        lines << count(bouquetProblems, u"bouquet line or file"_s, u"bouquet lines or files"_s)
                + u" could not be used ("_s + bouquetReasons.join(u"; "_s) + u")."_s;
    return lines.join(u'\n');
}

} // namespace interchange
