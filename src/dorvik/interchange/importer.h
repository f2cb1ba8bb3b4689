// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "interchange/lamedbfile.h"
#include "interchange/satellitesxml.h"
#include "store/store.h"

#include <QString>
#include <QStringList>

// Adding satellites, transponders and services read from the files of
// Linux receivers to the working store. Nothing already in the store is
// lost: a satellite already there (same longitude) only gets the
// transponders it lacks (and the ids of those it has without), a service
// already there (same transponder, service id and kind) is updated in place,
// new services are appended after the channels of their type, and numbers
// stay 1..n. The database's limits are respected; what does not fit is
// counted. Each import is one transaction: a failure leaves the store as it
// was.
namespace interchange {

struct ImportOptions {
    // The receiver tunes DVB-S only: DVB-S2 transponders of a service list
    // and their services are left out unless asked for.
    bool includeDvbS2 = false;
};

struct ImportReport {
    int satellitesAdded = 0;
    int transpondersAdded = 0;
    int servicesAdded = 0;
    // Already in the store.
    int transpondersPresent = 0;
    // Transponders already there whose ids (0) the service list gave.
    int transponderIdsFilled = 0;
    // Services already there: updated (name, PIDs or flags), or the same.
    int servicesUpdated = 0;
    int servicesUnchanged = 0;
    // New satellites set up for an LNB fed straight from the receiver
    // (13/18 V): a Universal LNB for Ku band, a C-band LNB otherwise.
    int satellitesUniversal = 0;
    int satellitesCBand = 0;
    // DVB-S2 transponders and their services: left out (or, when asked
    // for, added as DVB-S, which the receiver cannot tune).
    int dvbS2Transponders = 0;
    int dvbS2Services = 0;
    bool dvbS2Included = false;
    // Services of cable, terrestrial or ATSC transponders, left out.
    int servicesNotSatellite = 0;
    // Lines of their own (how the file was read), shown first.
    QStringList notes;
    // Left out because a limit of the database was reached.
    int satellitesLeftOut = 0;
    int transpondersLeftOut = 0;
    int servicesLeftOut = 0;
    // Services whose transponder was not imported (not a satellite one, or
    // left out itself).
    int servicesWithoutTransponder = 0;
    // Names written in ASCII letters because the receiver shows no others.
    int namesTransliterated = 0;
    // Entries of the file that could not be read, and why.
    int skipped = 0;
    QStringList skipReasons;
    // From the bouquets beside a service list: favourite entries added,
    // favourite lists that got bouquets, bouquets past the eighth left out,
    // bouquet entries naming services the list does not have, and whether
    // the channel order came from a bouquet holding every channel.
    int favoritesAdded = 0;
    // Entries a list had already (a second import, a bouquet named twice).
    int favoritesPresent = 0;
    int favoriteLists = 0;
    int bouquetsLeftOut = 0;
    int bouquetEntriesMissing = 0;
    bool orderFromBouquet = false;
    int bouquetProblems = 0;
    QStringList bouquetReasons;
    // Satellites named after a satellites.xml beside the service list.
    int satellitesNamed = 0;
    // Set when a statement failed; the store was rolled back.
    SqlStatus failed;

    bool changed() const
    {
        return !failed
            && (satellitesAdded + transpondersAdded + servicesAdded + servicesUpdated + transponderIdsFilled) > 0;
    }
    // What happened, in a few lines for a message box or the terminal.
    QString summary() const;
};

// A name the receiver can show: characters outside ASCII become their ASCII
// letters (ä to a, é to e, ß to ss, other letters to their base letter) or
// "?" when they have none. changed, when given, tells whether any did.
QString asciiName(const QString &name, bool *changed = nullptr);

ImportReport ImportSatellites(Store &store, const QList<satellitesxml::Satellite> &satellites);
// channels, when given, receives for each service of the file the channel
// number it has within its type (added or updated; 0 when it was left out).
ImportReport ImportServices(Store &store, const lamedb::File &file, QList<int> *channels = nullptr,
                            const ImportOptions &options = {});

// The satellites of a satellites.xml at the given longitudes (tenths of a
// degree east, west ones as 3600 less the value); all of them when empty.
QList<satellitesxml::Satellite> ChooseSatellites(const QList<satellitesxml::Satellite> &all,
                                                 const QList<int> &longitudes);

} // namespace interchange
