// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "interchange/bouquets.h"
#include "interchange/importer.h"
#include "interchange/lamedbfile.h"
#include "interchange/satellitesxml.h"

#include <QString>

#include <optional>

class Store;

// A receiver's settings folder on the way in: the lamedb with the bouquets
// and the satellites.xml beside it, when they are there.
namespace interchange {

struct ServiceListFiles {
    lamedb::File services;
    bouquets::BouquetList bouquets;
    // From a satellites.xml beside the lamedb: names for the satellites
    // the service list brings (it knows only their positions).
    QList<satellitesxml::Satellite> satellites;
};

// The bytes of a settings file (lamedb, satellites.xml); nothing, with the
// reason in error, when it cannot be read or is far larger than such a file.
std::optional<QByteArray> ReadListFile(const QString &path, QString *error);

// Reads the lamedb at path (version 4 or 5) and what lies beside it. Nothing, with the
// reason in error, when the lamedb cannot be read or is no service list; a
// broken satellites.xml or bouquet beside it is passed over (the bouquets'
// problems are counted).
std::optional<ServiceListFiles> ReadServiceListFiles(const QString &lamedbPath, QString *error);

// Imports the services as ImportServices does, then: a bouquet that holds
// every service of its type (TV in bouquets.tv, radio in bouquets.radio)
// gives the channel order; the other bouquets, in their order, become the
// favourite lists 1 to 8 (TV and radio bouquet n both list n; a bouquet
// named in both is one list), a list without members before taking the
// bouquet's name, entries a list has already left alone; the satellites
// added are named after the satellites.xml. One transaction.
ImportReport ImportServiceList(Store &store, const ServiceListFiles &files, const ImportOptions &options = {});

} // namespace interchange
