// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "interchange/databasesnapshot.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The channel database as the settings files of Linux (enigma2) receivers:
// "lamedb" (service list version 4: transponders and services with their
// ids, cached PIDs and UTF-8 names) and "lamedb5" (the same as version 5,
// which current receivers read), "bouquets.tv" and "bouquets.radio"
// (first the whole TV or radio list in channel order, then one bouquet per
// favourite list), the "userbouquet.*" files they name, and a
// "satellites.xml" of the database's satellites and transponders.
namespace interchange {

struct ExportFile {
    QString name;
    QByteArray bytes;
};

struct Enigma2Export {
    QList<ExportFile> files;
    int satellites = 0;
    int transponders = 0;
    int tvChannels = 0;
    int radioChannels = 0;
    int favoriteBouquets = 0;
    // Names holding characters the files cannot carry (control characters,
    // a line break), written with "?" in their place.
    int namesMended = 0;
    // Channels whose transponder is not in the database: a service list has
    // no place for them.
    int channelsWithoutTransponder = 0;
    // Channels of the same ids and kind as another, written with another
    // service type of their kind so that their references differ.
    int typesChanged = 0;
    // The names of those for which no such type was left: a receiver
    // keeps one service of a reference.
    QStringList notApart;

    // What was written, in a few lines for a message box or the terminal.
    QString summary() const;
};

// The file name of the bouquet that holds every channel of a type.
inline constexpr char16_t kAllTvBouquet[] = u"userbouquet.all.tv";
inline constexpr char16_t kAllRadioBouquet[] = u"userbouquet.all.radio";

Enigma2Export BuildEnigma2Export(const DatabaseSnapshot &db);

// Writes the files into folder together: every one first to a temporary
// file beside its target, and only when all of them are on disk are they
// renamed into place. A folder that is not there yet is made whole under a
// temporary name and renamed at the end. A failure leaves the folder as it
// was; false then, with the reason in error.
bool WriteFilesTogether(const QString &folder, const QList<ExportFile> &files, QString *error);

} // namespace interchange
